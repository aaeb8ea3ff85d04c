#pragma once

// The floor cells one dab of the floor brush covers: a round, square or
// diamond shape of a size in tiles, crisp at hardness 1, with a soft rim
// below it that a seeded value noise makes ragged.

#include "mapedit/grid/grid_geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qor::mapedit {

// Any other value covers the whole search square.
enum class BrushShape : std::uint8_t { Round = 0, Square = 1, Diamond = 2 };

// The floor cell nearest to the point; none outside the map or for a point
// that is not finite.
std::optional<FloorCell> nearestFloorCell(WorldPoint p);

// The cells of a dab at p, searched by y offset, then x offset. Sizes are
// used clamped to 1..16; the centre cell is always taken.
std::vector<FloorCell> brushCells(BrushShape shape, std::int32_t size, float hardness, float noise, std::uint32_t seed,
                                  WorldPoint p);

} // namespace qor::mapedit
