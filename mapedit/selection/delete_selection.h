#pragma once

// The edit that deletes the selection: objects with what they carry,
// walls, floor tiles, waypoints with the links into them, and polygons;
// the objects and waypoints it removes leave the groups that held them.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/grid/selection.h"

#include "qor/things/thing_db.h"

namespace qor::mapedit {

// Labelled "Delete N items", N counting what the edit removes (an item
// inside a removed container not counted). Members the document lacks are
// left out.
Edit deleteSelection(const MapDocument& doc, const Selection& sel);
// The same, the walls going as the wall tool erases them: with `reface` a
// standing neighbour that loses an arm is re-faced.
Edit deleteSelection(const MapDocument& doc, const Selection& sel, const things::ThingDb& things, bool reface);

} // namespace qor::mapedit
