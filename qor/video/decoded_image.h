#pragma once

#include <cstdint>
#include <vector>

namespace qor::video {

// The image types of the stock image bag.
enum class ImageType : std::uint8_t {
    FloorTile = 0,
    TileEdge = 1,
    FullImage = 2,
    Sprite = 3,
    Sprite4 = 4,
    Sprite4444 = 5,
    Sprite6 = 6,
    FullImage7 = 7,
    Sprite565 = 8,
};

// One image record of the bag, decoded: RGBA pixels (red, green, blue, alpha
// in memory order), the material plane (slot + 1 where a material pixel lies,
// empty when the record has no material run) and, for tile edges, the edge
// mask (0 untouched, 1 the edge's own colour, 2 taken from another tile).
struct DecodedImage {
    std::uint8_t type = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::uint8_t headerByte = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> materials;
    std::vector<std::uint8_t> edgeMask;
    std::uint64_t trailing = 0; // record bytes left unread
};

} // namespace qor::video
