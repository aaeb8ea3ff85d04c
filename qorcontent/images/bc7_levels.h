#pragma once

#include <cstdint>
#include <vector>

namespace videotools {

// One level of an HD image's chain: RGBA pixels (4 bytes a pixel, rows from
// the top) and its size.
struct MipLevel {
    std::vector<std::uint8_t> rgba;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Level 0 is the image itself; each further level halves the last (sides
// rounded up, colour weighted by alpha) while the chain holds fewer than 5
// levels and the last one is at least 16 pixels each way. Throws
// std::invalid_argument "encodeBc7: empty image" for a size not above 0 and
// "encodeBc7: pixels don't match the size" for a plane of the wrong length.
std::vector<MipLevel> mipLevels(const std::vector<std::uint8_t>& rgba, std::int32_t width, std::int32_t height);

// The BC7 blocks of every level of mipLevels, level 0 first: 16 bytes for
// each 4 x 4 block of the level padded with opaque black, rows of blocks
// from the top. lambda above 0 lets the encoder trade a little fidelity for
// bytes that compress better. Throws as mipLevels does. Calls share nothing:
// any number may run at once on their own threads.
std::vector<std::vector<std::uint8_t>> encodeBc7(const std::vector<std::uint8_t>& rgba, std::int32_t width,
                                                 std::int32_t height, float lambda);

} // namespace videotools
