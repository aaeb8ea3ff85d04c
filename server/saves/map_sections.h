#pragma once

// The map half of a saved game: the live world, together with the map file
// it was loaded from, turned into the map's sections as they stand now. The
// saved-game writer appends the script state and the objects and writes the
// result with the map writer.

#include "qor/map/map_file.h"

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class World;

// MapInfo, WallMap, FloorMap, SecretWalls, DestructableWalls, WayPoints,
// DebugData, WindowWalls, GroupData, ScriptObject, AmbientData, Polygons and
// MapIntro, in that order. Broken walls and walls standing in for a door are
// left out; secret walls keep their current state; walls the host player has
// seen are marked seen; waypoints, groups and the polygons' minimap groups,
// handlers and flags come from the world; texts, light, script, floor and the
// polygons' shapes from `loaded`.
//
// The world is left as it was: walls the Wall spell reshaped are written with
// the facing they had before the spell, and get their facing in play back on
// every exit. Throws what a reader of `loaded` or a section writer throws
// (qor::FormatError), and std::logic_error when the world's polygons are not
// the loaded map's.
qor::map::MapFile saveMapSections(World& world, const qor::things::ThingDb& things, const qor::map::MapFile& loaded);

} // namespace qor::server
