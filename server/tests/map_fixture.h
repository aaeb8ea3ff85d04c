#pragma once

// A small map of every section kind and a thing database for it, shared by
// the map-load, sweep and path tests.

#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/object_data.h"
#include "qor/things/thing_db.h"

namespace qor::server::test {

inline qor::things::ThingDb makeMapThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    b.addTypeOfClass(
        "Ghoul", "MONSTER",
        {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "SPEED = 3", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Generator", "MONSTERGENERATOR", {"XFER = MonsterGeneratorXfer", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Tree", "IMMOBILE", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("SilverKey", "KEY", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4", "COLLIDE = PickupCollide"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

inline std::uint32_t monsterClassBits() {
    return 0x2;
}

// The kind data of a ghoul whose AI state was saved at frame 5000.
inline std::vector<std::uint8_t> savedGhoulData(const qor::testdata::MapBuilder::Object& o) {
    qor::map::xfer::Monster m;
    m.direction = {-1, 1};
    m.aggression = 0.7f;
    m.action = "ACTION_GUARD";
    m.actionData.version = 4;
    m.actionData.present = 1;
    qor::map::xfer::ActionData::Body body;
    body.value1 = 5000; // saved frame
    body.value4 = 4990; // local plan frame
    body.value9 = 100;  // progress frame
    qor::map::xfer::ActionData::Entry e;
    e.name = "DEPENDENCY_ALIVE";
    body.stack.push_back(e);
    body.extra = qor::map::xfer::ActionData::Extra{};
    m.actionData.body = body;
    return qor::testdata::MapBuilder::kindData(m, o.version, monsterClassBits(), 0x2, o);
}

// Door raw data: direction, lock, current swing.
inline std::vector<std::uint8_t> doorData(std::uint32_t direction, std::uint32_t lock) {
    std::vector<std::uint8_t> d(12, 0);
    d[0] = static_cast<std::uint8_t>(direction);
    d[4] = static_cast<std::uint8_t>(lock);
    d[8] = static_cast<std::uint8_t>(direction);
    return d;
}

} // namespace qor::server::test
