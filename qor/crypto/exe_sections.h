#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qor {

// A half-open range of byte offsets in a file.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The file ranges of a Windows executable's sections that hold initialised,
// non-executable data (where a compiler puts constant tables), sorted and
// merged, clipped to the file. Empty when the bytes are not such an
// executable or its headers do not hold together; never throws.
std::vector<ByteRange> initializedDataRanges(std::span<const std::uint8_t> executable);

} // namespace qor
