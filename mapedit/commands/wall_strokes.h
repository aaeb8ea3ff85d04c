#pragma once

// The cells of the wall tool's shapes: a line along a diagonal, the outline
// of a rectangle whose sides run along the diagonals, and the outline of a
// floor area with the arms each of its cells is to join.

#include "mapedit/commands/wall_commands.h"
#include "mapedit/document/map_document.h"
#include "mapedit/grid/grid_geometry.h"

#include <cstddef>
#include <vector>

namespace qor::mapedit {

// From the start along the diagonal nearest the end, stopping level with it.
std::vector<Cell> wallLine(Cell start, Cell end);
// The outline of the rectangle with these opposite corners, cut at the
// lattice's edges.
std::vector<Cell> wallRectangle(Cell corner, Cell opposite);
// The wall cells round the floor area that holds the start tile, with their
// arms; empty without a tile at the start or for an area of more than
// `largest` tiles.
ArmMap floorOutline(const MapDocument& doc, FloorCell start, std::size_t largest);
// The outline's cells in cell order.
std::vector<Cell> outlineCells(const ArmMap& outline);

} // namespace qor::mapedit
