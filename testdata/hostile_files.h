#pragma once

// Files that never end or claim far more than they hold, made by the test
// itself, and the peak memory a step takes: the readers' bounds are tried
// against them.

#include <cstdint>
#include <filesystem>
#include <string>

namespace qor::testdata {

// A file of `size` bytes that takes no room: made as long as that by
// truncate, nothing written (the reader sees zero bytes).
void writeSparseFile(const std::filesystem::path& path, std::uint64_t size);

// A FIFO no one writes to: a reader that waits on it waits for ever.
void makeFifo(const std::filesystem::path& path);

// `size` bytes of the two-byte line "<c>\n" (a last byte of c when size is odd).
std::string twoByteLines(std::uint64_t size, char c = 'x');

// The process's peak resident memory since the last resetPeakMemory (or
// since it started, where the kernel can't reset it).
void resetPeakMemory();
std::uint64_t peakMemoryBytes();

} // namespace qor::testdata
