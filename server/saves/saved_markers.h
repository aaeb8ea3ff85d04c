#pragma once

// The marker sections of a saved map from the world: waypoints and groups
// as they stand now, and the polygons with the loaded map's shapes and the
// world's minimap groups, handlers and flags.

#include "qor/map/group_data.h"
#include "qor/map/polygons.h"
#include "qor/map/waypoints.h"

#include <functional>
#include <string_view>

namespace qor::map {
class MapFile;
}

namespace qor::server {

class World;

// WayPoints version 4: the world's waypoints in its order, names cut at
// their first NUL, each link with the class at its index (0 past the list).
qor::map::WayPoints savedWayPoints(const World& world);

// GroupData version 3: the world's groups from the last to the first, names
// cut at their first NUL and to 75 bytes, each stored with its NUL.
qor::map::GroupData savedGroupData(const World& world);

// Whether the map's script has a function of exactly that name.
using HasScriptFunction = std::function<bool(std::string_view)>;

// Polygons version 4 (see map_sections.h). Throws std::logic_error when the
// world holds polygons and `loaded` has none, or another count, and what the
// loaded section's reader throws.
qor::map::Polygons savedPolygons(const World& world, const qor::map::MapFile& loaded,
                                 const HasScriptFunction& hasFunction);

} // namespace qor::server
