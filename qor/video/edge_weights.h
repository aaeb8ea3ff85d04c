#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qor::video {

// The weights with which a tile edge is blended over the floor at a larger
// scale: per output pixel, the share of mask class 1 (the edge's own colour)
// and of mask class 2 (colour taken from another tile); mask1 + mask2 <= 1,
// the rest belongs to what lies under the edge. Planes are side x side,
// row-major.
struct EdgeWeights {
    std::int32_t side = 0;
    std::vector<float> mask1;
    std::vector<float> mask2;
};

// mask: side x side bytes of 0, 1 or 2. inside: empty, or side x side bytes,
// non-zero where a pixel belongs to the tile. The result has side * scale.
// Boundaries between classes stay crisp; isolated pixels, spike tips and
// checkered patches get a softer blend. Throws std::invalid_argument "edgeWeights:
// mask or inside isn't side x side" for a side or scale below 1 or planes of
// the wrong size.
EdgeWeights edgeWeights(std::span<const std::uint8_t> mask, int side, int scale,
                        std::span<const std::uint8_t> inside = {});

namespace edge_detail {
// 1.0 per pixel of the tile (inside: empty, or its non-zero bytes), else 0.0.
std::vector<float> insidePlane(std::size_t count, std::span<const std::uint8_t> inside);
// The first working plane of edgeWeights: 1.0 where a pixel's side
// neighbours inside the tile (in) mostly, three in four, differ from it and
// its like-classed diagonal neighbours are none or more than two, else 0.0.
std::vector<float> speckleOf(std::span<const std::uint8_t> mask, int side, const std::vector<float>& in);
} // namespace edge_detail

} // namespace qor::video
