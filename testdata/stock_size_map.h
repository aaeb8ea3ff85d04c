#pragma once

// The stock-size map of the editor's large-map trials: 254 x 254 cells of
// floor, 5,000 walls in rows and 5,000 crates in rows of 100. The fixture
// game writes it as "Expanse"; the benchmarks lay out the same walls and
// crates in the editor's own terms.

#include "testdata/map_builder.h"

#include <cstdint>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qor::testdata {

constexpr std::uint32_t kStockSizeCrates = 5000;
constexpr std::size_t kStockSizeWalls = 5000;

struct CrateSpot {
    float x = 0, y = 0;
};

// Crate `i`'s place: rows of 100, 57 units apart, the rows 113 apart, from
// (100, 100).
constexpr CrateSpot stockSizeCrateSpot(std::uint32_t i) {
    return {100.0f + static_cast<float>(i % 100) * 57, 100.0f + static_cast<float>(i / 100) * 113};
}

struct WallCell {
    std::uint8_t x = 0, y = 0;
};

// The cells of the 5,000 walls: every fourth row from row 4, every other
// cell from cell 4 (123 a row).
std::vector<WallCell> stockSizeWallCells();

// The whole map over the things of `things`: the floor of its first grass
// (the floor a new map of the editor takes), the walls facing 1 of its
// first wall, the crates with extents from 1, a player start in the middle
// and a bright ambient light; listed under no game type.
MapBuilder stockSizeMap(const qor::things::ThingDb& things);

} // namespace qor::testdata
