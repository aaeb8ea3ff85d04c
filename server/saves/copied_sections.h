#pragma once

// The sections of a saved map that come from the map file the world was
// loaded from: its information, floor, debug pairs, script, light and
// intro, each at the version a saved map holds.

#include "qor/map/ambient_data.h"
#include "qor/map/debug_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/map_info.h"
#include "qor/map/map_intro.h"
#include "qor/map/script_object.h"

namespace qor::map {
class MapFile;
}

namespace qor::server {

// Version 3: the loaded texts, game types and player counts (the counts are
// not stored at version 3); the quest title and picture, cut at their first
// NUL, only from a loaded version above 2. All empty without a MapInfo.
qor::map::MapInfo savedMapInfo(const qor::map::MapFile& loaded);

// Version 4: the loaded tile pairs merged by position and written row by row
// in the box they fill. Without any tile, the grid header of an empty box
// (all zero) and no pair, which reads back as a floor without tiles.
qor::map::FloorMap savedFloorMap(const qor::map::MapFile& loaded);

// Version 1: the loaded pairs from the last to the first, each text cut at
// its first NUL; none without a DebugData.
qor::map::DebugData savedDebugData(const qor::map::MapFile& loaded);

// Version 1: the loaded compiled script's bytes; none without one.
qor::map::ScriptObject savedScriptObject(const qor::map::MapFile& loaded);

// Version 1: the loaded light; 25, 25, 25 without one.
qor::map::AmbientData savedAmbientData(const qor::map::MapFile& loaded);

// Version 1: the loaded intro text when `keepIntro`, else empty.
qor::map::MapIntro savedMapIntro(const qor::map::MapFile& loaded, bool keepIntro);

} // namespace qor::server
