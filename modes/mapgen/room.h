// Rooms of six shapes: drawing a room's proportions, painting a blob's cells
// and carving a plot into open floor.
#pragma once

#include "modes/mapgen/cell_set.h"
#include "modes/mapgen/plot.h"
#include "modes/mapgen/random.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qor::mapgen {

enum RoomShape : std::uint8_t { kDiamond = 0, kHall = 1, kCross = 2, kRing = 3, kPillars = 4, kCavern = 5 };

// A room of the shape at (x, y), its extents drawn from rng; the radius
// answered may differ from the one asked. The shape must be 0 to 5.
Blob makeRoom(Mt19937& rng, std::int32_t x, std::int32_t y, std::int32_t radius, std::uint8_t shape);

// A cavern's diamonds, each a blob of shape 0.
std::vector<Blob> cavernBlobs(const Blob& cavern);

using Hole = std::vector<Cell>;
// Adds the blob's cells to the set (throwing past the grid) and appends the
// cells carving may take away again, whole, to holes.
void paintBlob(const Blob& blob, CellSet& set, std::vector<Hole>& holes);

struct CarveArgs {
    std::vector<Cell> ways;
    std::int64_t wayReach = 0;
    Cell keep;
    std::int64_t keepRadius = 0;
    bool pinholes = true;
};

// Closes each hole, taking its cells from the floor, unless one of them is in
// nearWays or within keepRadius (Manhattan) of keep: whole or not at all.
void closeHoles(CellSet& floor, const std::vector<Hole>& holes, const CellSet& nearWays, Cell keep,
                std::int64_t keepRadius);

// One pass of pinhole filling: every closed cell whose four sides are floor
// becomes floor. Whether it added any cell.
bool fillPinholes(CellSet& floor);

} // namespace qor::mapgen
