#pragma once

#include <cstddef>
#include <cstdint>

// Counts of the bench program's heap use, kept by its replaced global
// operator new and delete: allocations made, and bytes live now and at most
// since the last resetPeak.
namespace qor::bench {

std::uint64_t allocationCount();
std::size_t liveHeapBytes();
std::size_t peakHeapBytes();
// Starts a new peak from the bytes live now.
void resetPeakHeap();

} // namespace qor::bench
