#pragma once

// Pasting a clip: walls and tiles shifted by whole cells, objects and
// waypoints by world units under fresh ids and extents, with unique script
// names and their references among each other rewritten. Whatever would
// leave the map is dropped without a message; the label counts what is
// pasted. Each function only reads the document and gives the edit.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/grid/selection.h"
#include "mapedit/selection/clip.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::mapedit {

struct PastedContent {
    std::vector<ObjectEntry> objects;
    std::vector<WaypointChange> waypoints;
};

// The clip's objects and waypoints moved by the offset as entries to put
// into the document; their top-level objects and waypoints join `out`.
// Objects and waypoints at a position that is not a finite number inside
// 0 to 5888 are dropped, and items whose container was. Throws FormatError
// "map editor: no free extent", "map editor: no free object id" or "map
// editor: no free waypoint id" when the document's numbers run out.
PastedContent placePasted(const MapDocument& doc, const Clip& clip, float ox, float oy, Selection* out);

// The clip with its anchor at the cell (moved onto the floor lattice);
// labelled "Paste N items". `out`, when given, receives what is pasted.
Edit pasteClip(const MapDocument& doc, const Clip& clip, std::uint8_t x, std::uint8_t y, Selection* out);

// Only the clip's objects and waypoints, moved by the world offset.
Edit pasteClipAt(const MapDocument& doc, const Clip& clip, float dx, float dy, Selection* out);

// "<verb> 1 item" or "<verb> N items".
std::string countLabel(const std::string& verb, std::size_t count);

} // namespace qor::mapedit
