#pragma once

// The session host's renumbering of what an incoming edit creates: new
// waypoints, new objects and the extents new objects on the map claim get
// numbers free in the working document, the whole edit is rewritten to
// match, and each change of number is recorded.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/session/id_remap.h"

namespace qor::mapedit {

// Reads the document, never changes it; fills the remap's objects, extents
// and waypoints tables when one is given. FormatError "map editor session:
// no free object id" (or "extent") when the numbers run out: none wraps
// round to 0, which means "none".
void freshenIds(const MapDocument& doc, Edit& edit, IdRemap* remap);

} // namespace qor::mapedit
