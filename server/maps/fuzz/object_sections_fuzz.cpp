// Loads arbitrary map container bytes into a world and, when the load
// succeeds, saves the world's objects again: whatever the map held, the save
// ends without a crash, every object it cannot write is noted, and the
// sections it makes are written and read back by the format's own code.

#include "server/maps/object_sections.h"
#include "server/world/world.h"

#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

qor::things::ThingDb makeThings() {
    qor::things::ThingDb db;
    auto add = [&](const char* name, std::initializer_list<const char*> lines) {
        auto& t = db.types.emplace_back();
        t.name = name;
        for (const char* l : lines)
            t.lines.emplace_back(l);
        // One image, so that objects of every type are written.
        t.draw = qor::things::DrawRecord{"StaticDraw", {100, 0, 0, 0}};
    };
    add("Chest", {"CLASS = OBSTACLE", "EXTENT = BOX 20 20"});
    add("Potion", {"CLASS = FOOD"});
    add("Door", {"CLASS = DOOR", "EXTENT = BOX 10 40", "XFER = DoorXfer"});
    add("Ghoul", {"CLASS = MONSTER", "SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "CREATE = MonsterCreate",
                  "XFER = MonsterXfer"});
    add("Villager", {"CLASS = MONSTER", "SUBCLASS = NPC", "CREATE = MonsterCreate", "XFER = NPCXfer"});
    add("Generator", {"CLASS = MONSTERGENERATOR", "XFER = MonsterGeneratorXfer"});
    add("Tree", {"CLASS = IMMOBILE", "FLAGS = NO_COLLIDE"});
    add("Light", {"CLASS = IMMOBILE", "FLAGS = NO_COLLIDE", "XFER = InvisibleLightXfer"});
    add("Elevator", {"CLASS = ELEVATOR", "XFER = ElevatorXfer"});
    add("Teleporter", {"CLASS = TRANSPORTER", "XFER = TransporterXfer"});
    add("Trigger", {"CLASS = TRIGGER", "XFER = TriggerXfer"});
    add("Exit", {"CLASS = EXIT", "XFER = ExitXfer"});
    add("Sign", {"CLASS = READABLE", "XFER = ReadableXfer"});
    add("Staff", {"CLASS = WAND + WEAPON", "SUBCLASS = STAFF_OBLIVION_ORB", "XFER = WeaponXfer"});
    add("Marker", {"CLASS = OBSTACLE", "XFER = RewardMarkerXfer"});
    db.buildIndex();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = makeThings();
    qor::server::World world;
    try {
        const qor::map::MapFile map(data, size);
        world.readMapSections(map, things, 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    } catch (const std::exception&) {
        return 0; // a clean refusal of the map
    }
    // The save itself never throws on what a map brought in.
    const qor::server::ObjectSections s = qor::server::objectSections(world, things, nullptr, world.frame);
    const auto toc = qor::map::writeObjectToc(s.toc);
    const auto bytes = qor::map::writeObjectData(s.data);
    if (qor::map::readObjectToc(toc) != s.toc)
        std::abort();
    const qor::map::ObjectData back = qor::map::readObjectData(bytes);
    if (back.records.size() != s.data.records.size())
        std::abort();
    for (const auto& record : back.records)
        (void)qor::map::ObjectXfer(record.data); // every record parses
    return 0;
}
