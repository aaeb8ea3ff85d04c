#pragma once

// The cells of the wall tool's shapes: a line along a diagonal or straight
// toward the pointer, the outline of a rectangle whose sides run along the
// diagonals, and the outline of a floor area with the arms each of its
// cells is to join.

#include "mapedit/commands/wall_commands.h"
#include "mapedit/document/map_document.h"
#include "mapedit/grid/grid_geometry.h"

#include <cstddef>
#include <vector>

namespace qor::mapedit {

// From the start along the diagonal nearest the end, stopping level with it.
std::vector<Cell> wallLine(Cell start, Cell end);
// The wall tool's Line as the drag shows it: the straight run of wall
// cells from the start to the cell under the pointer, in the drag's own
// direction (a level drag zigzags along its row, a 45-degree one keeps to
// its diagonal). Where the diagonal steps cannot land on the pointer's cell
// the line ends on the neighbour nearest the pointer; a pointer off the
// lattice stops it at the edge; just the start when the pointer is not a
// finite point.
std::vector<Cell> wallLineToward(Cell start, WorldPoint pointer);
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
