#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qor::map {

// One wall on the 256 x 256 grid of 23-unit cells, as its 7 stored bytes.
struct Wall {
    std::uint8_t x = 0; // 0 to 254: 255 ends the stored list
    std::uint8_t y = 0;
    // Bits 0 to 6: the shape (0 to 12); bit 7: a flag kept with the wall.
    std::uint8_t facing = 0;
    std::uint8_t material = 0;     // index into the wall materials
    std::uint8_t variant = 0;      // which picture of material and shape
    std::uint8_t minimapGroup = 0; // 100 when no polygon holds it
    // Not 0: the minimap shows the wall as already seen.
    std::uint8_t extra = 0;

    bool operator==(const Wall&) const = default;
};

// Wall shapes (the low seven bits of Wall::facing).
enum WallFacing : std::uint8_t {
    wallStraightSwNe = 0,
    wallStraightNwSe = 1,
    wallCross = 2,
    wallTeeNwNeSw = 3,
    wallTeeNwNeSe = 4,
    wallTeeNeSeSw = 5,
    wallTeeNwSwSe = 6,
    wallCornerNwNe = 7,
    wallCornerNeSe = 8,
    wallCornerSeSw = 9,
    wallCornerNwSw = 10,
    wallWindowSwNe = 11,
    wallWindowNwSe = 12,
};

// The "WallMap" section. The header words are the bounding box of the walls'
// cells as the writer of the map computed it; nothing here recomputes them.
struct WallMap {
    std::uint16_t version = 7; // any value is read
    std::uint32_t baseX = 0;
    std::uint32_t baseY = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Wall> walls;

    bool operator==(const WallMap&) const = default;
};

WallMap readWallMap(std::span<const std::uint8_t> bytes);
// Throws FormatError "WallMap: wall x of 0xFF would end the list".
void putWallMap(ByteWriter& w, const WallMap& map);
std::vector<std::uint8_t> writeWallMap(const WallMap& map);

} // namespace qor::map
