#pragma once

// The Workshop: a room of the fixture game for the editor's script tools,
// listed under no game type (no host cycles to it). Around the room's
// centre (1483.5, 1483.5): two unlinked Teleporters (extents 7 and 8), an
// InvisibleLight (9), a Pit that calls OnPit (10), a Chest named
// "Strongbox" (11) carrying a StaffLong (12), an Ogre (13) and an
// OgreGenerator (14) with one Ogre template; its compiled script keeps a
// count that MapInitialize sets, OnPit raises, TestCount checks (it passes)
// and TestWrong checks wrongly (it fails).

#include "testdata/map_builder.h"

#include <string_view>

namespace qor::things {
class ThingDb;
}

namespace qor::testdata {

// The script's source, as it was compiled into the map.
extern const std::string_view kWorkshopScript;

// Puts the Workshop's objects (from extent 7 on) and script into `room`.
void furnishWorkshop(MapBuilder& room, const qor::things::ThingDb& things);

} // namespace qor::testdata
