#pragma once

// The map's own names as the value sets that script arguments naming map
// elements are checked against and completed from: objects (by script name),
// waypoints, and the three kinds of group.

#include "qor/things/things_fwd.h"
#include "script/name_references.h"

namespace qor::mapedit {

class MapDocument;

// Replaces the sets of kinds 12 (objects), 13 (waypoints), 14 (object
// groups, and groups of groups), 15 (waypoint groups) and 16 (wall groups)
// with the document's names, matched as map names (a name with ':' among the
// prefixed forms). A name's part after the first ':' is its entry; the whole
// name is one of its prefixed forms. An object entry carries its type's index
// in `things`, -1 without it. Entries keep the map's bytes; descriptions are
// UTF-8.
void addMapNames(script::NameLists& sets, const MapDocument& doc, const things::ThingDb* things);

} // namespace qor::mapedit
