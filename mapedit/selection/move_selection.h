#pragma once

// The edit that moves the selection: objects, waypoints and polygons by
// world units, kept inside the map; walls and floor tiles by whole cells that keep the
// floor lattice and the grid.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/grid/selection.h"

#include <utility>

namespace qor::mapedit {

// Labelled "Move N items", N the whole selection's size. `out`, when given,
// receives the selection as it is after the move. An offset that is not a
// finite number moves nothing.
Edit moveSelection(const MapDocument& doc, const Selection& sel, Selection* out, float dx, float dy);

// The whole-cell offset (x + y even) nearest the world offset that keeps
// every selected wall and tile on the grid.
std::pair<int, int> snapMoveOffset(const Selection& sel, float dx, float dy);

} // namespace qor::mapedit
