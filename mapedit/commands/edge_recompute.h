#pragma once

// The editor's Recompute Edges: the automatic edges of the selected tiles,
// or of every tile of the map when none is selected, with the map's edge
// rules and floor tool state.

#include "mapedit/commands/auto_edge.h"
#include "mapedit/commands/floor_tool_state.h"
#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/grid/selection.h"

#include "qor/things/thing_db.h"

namespace qor::mapedit {

// The options Recompute Edges computes with: wall block on, the state's side
// seed, nothing else set.
EdgeOptions recomputeEdgeOptions(const FloorToolState& state);

// An "Auto-edge N tiles" edit over the selection's tiles (every tile when it
// selects none); hand-edited tiles keep their edges. Reads the document only.
Edit recomputeEdgesEdit(const MapDocument& doc, const things::ThingDb& things, const FloorTools& tools,
                        const Selection& selection);

} // namespace qor::mapedit
