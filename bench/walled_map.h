#pragma once

#include "testdata/map_builder.h"

#include <cstdint>

// The walls and doors of the benches' stock-size map, 255 by 255 cells.
namespace qor::bench {

// Walls round the edge and in every eighth row, with a gap every 16 cells.
void addWalledGrid(testdata::MapBuilder& b);
// A door in some of the gaps, the first with that extent; the next free extent.
std::uint32_t addGapDoors(testdata::MapBuilder& b, std::uint32_t extent);

} // namespace qor::bench
