// The walls round open floor with their shapes, and the back walls: the
// straight walls the view looks at, each with the open cell in front of it.
#pragma once

#include "modes/mapgen/cell_map.h"
#include "modes/mapgen/cell_set.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qor::mapgen {

// A wall's shape by its index (1 NE, 2 SE, 4 SW, 8 NW for walls on those
// sides); -1 for a wall touching no other.
inline constexpr std::int16_t kWallShapes[16] = {-1, 0, 1, 8, 0, 0, 9, 5, 1, 7, 1, 4, 10, 3, 6, 2};

// Every closed cell beside or two across from an open cell, with its shape;
// those with none are left out. Throws past the grid when the floor comes
// within two cells of the grid's edge.
void wallsAround(const CellSet& open, CellMap& walls);

struct BackWall {
    Cell wall;
    Cell mount;
};

// The walls of shape 1 with open floor SW of them and of shape 0 with open
// floor SE of them, in the map's order; secret walls (may be null) left out.
std::vector<BackWall> backWalls(const CellMap& walls, const CellSet& open, const CellSet* secret);

struct MountsQuery {
    std::int64_t shape = 0;
    std::span<const Cell> path;
    std::int64_t from = 0, to = 0, within = 0, apart = 0, most = 0;
};
// 0-based indices of up to most back walls of that shape with free mounts
// near the path's range, each apart from those chosen before it. step() is
// called for each back wall looked at, so that a caller can pass safepoints.
std::vector<std::size_t> chooseMounts(std::span<const BackWall> backs, const CellMap& walls, const CellSet& open,
                                      const CellSet& used, const MountsQuery& q, const std::function<void()>& step);

// The wall cell of the back wall in a straight run of the shape nearest the
// cell and more than 4 from every avoided cell; false when none.
bool straightBack(std::span<const BackWall> backs, const CellMap& walls, std::int64_t shape, Cell cell,
                  std::span<const Cell> avoid, Cell& found, const std::function<void()>& step);

} // namespace qor::mapgen
