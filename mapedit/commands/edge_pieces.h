#pragma once

// The geometry the floor tools share: which part of a tile's outline each
// piece of an edge set covers, which walls stand on a tile's borders, and
// the cell sets around walls and around tiles.

#include "mapedit/document/map_document.h"
#include "mapedit/grid/grid_geometry.h"

#include "qor/things/thing_db.h"

#include <array>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::mapedit {

// A tile's eight neighbours: its four sides (NE, SE, SW, NW), then the four
// tiles that touch it at a corner (N, E, S, W).
inline constexpr std::array<std::pair<int, int>, 8> floorNeighbours = {
    {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {0, -2}, {2, 0}, {0, 2}, {-2, 0}}};

// The class 0..11 of a piece position of a W x H set; -1 for none.
int edgePieceClass(int w, int h, int position);
// The name the edge tool shows for a class; empty for any other number.
std::string_view edgePieceClassName(int pieceClass);
// The positions of the class, ascending.
std::vector<int> edgeVariantsOfClass(int w, int h, int pieceClass);
// Whether the set has an image at the position that the automatic edges
// may use.
bool edgeVariantUsable(const things::ThingDb& things, int edge, int position);
// A usable position of the class, picked by the hash; -1 for none.
int pickEdgeVariant(const things::ThingDb& things, int edge, int pieceClass, std::uint32_t hash);

// The edge set's W (its record's second size) and H (the first).
inline int edgeWidth(const things::EdgeRecord& e) {
    return e.rows;
}
inline int edgeHeight(const things::EdgeRecord& e) {
    return e.columns;
}

// The arms of the wall at a wall cell (NW 1, NE 2, SW 4, SE 8); 0 without a
// wall or off the map.
std::uint8_t wallSides(const MapDocument& doc, int x, int y);
// Whether a wall stands on the border (or the corner) between the tile and
// its neighbour in direction 0..7.
bool wallBlocks(const MapDocument& doc, FloorCell cell, int direction);
// The tiles that have one of the wall cells as a corner.
std::set<FloorCell> tilesAroundWalls(const std::vector<Cell>& walls);

} // namespace qor::mapedit
