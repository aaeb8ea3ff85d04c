// The thing database the map writer's tests write into: one type of each
// kind the writers fill, floors of one and four variations, an edge and
// two wall sets.
#pragma once

#include "qor/map/xfer_registry.h"
#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include <string>

namespace qor::mapgen::testing {

inline qor::things::ThingDb mapThings() {
    qor::testdata::ThingDbBuilder b;
    b.addType("Plain", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 8"});
    b.addType("Rock", {"CLASS = OBSTACLE", "XFER = DefaultXfer"});
    b.addType("Door", {"CLASS = DOOR + IMMOBILE", "EXTENT = BOX 8 40", "FLAGS = SHADOW", "XFER = DoorXfer"});
    b.addType("Plate", {"CLASS = TRIGGER", "FLAGS = NO_COLLIDE + BELOW + SHADOW", "XFER = TriggerXfer"});
    b.addType("Glyph", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 4", "XFER = GlyphXfer"});
    b.addType("Pit", {"CLASS = HOLE", "XFER = HoleXfer"});
    b.addType("Teleporter", {"CLASS = TRANSPORTER", "XFER = TransporterXfer"});
    b.addType("Light", {"CLASS = LIGHT", "XFER = InvisibleLightXfer"});
    b.addType("Mover", {"XFER = MoverXfer"});
    b.addType("Sign", {"CLASS = READABLE", "XFER = ReadableXfer"});
    b.addType("Exit", {"CLASS = EXIT", "XFER = ExitXfer"});
    b.addType("RewardMarkerPlus", {"XFER = RewardMarkerXfer"});
    b.addType("Obelisk", {"CLASS = IMMOBILE", "XFER = ObeliskXfer"});
    b.addType("Zombie",
              {"CLASS = MONSTER", "SUBCLASS = UNDEAD + MIGRATE", "HEALTH = 20", "HEALTH = 35hp", "XFER = MonsterXfer"});
    b.addType("Bat", {"CLASS = MONSTER", "XFER = MonsterXfer"});
    b.addType("Trader", {"CLASS = MONSTER", "SUBCLASS = SHOPKEEPER", "XFER = MonsterXfer"});
    // One more of every kind the records know, for the fuzz target.
    for (const auto& row : qor::map::xferReaders)
        b.addType("Kind" + std::string(row.kind), {"XFER = " + std::string(row.kind)});
    b.addFloor("Stone");
    b.addFloor("Mosaic", 2, 2);
    b.addFloor("Moss");
    b.addEdge("Border");
    b.addWall("Brick");
    b.addWall("Glass", 4);
    return b.parsed();
}

} // namespace qor::mapgen::testing
