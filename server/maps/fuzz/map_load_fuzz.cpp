// Loads arbitrary map container bytes into a fresh world with a small thing
// database: every input ends in a clean error or a loaded world, never a
// crash, a hang or a read past the data.

#include "server/world/world.h"

#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

qor::things::ThingDb makeThings() {
    qor::things::ThingDb db;
    auto add = [&](const char* name, std::initializer_list<const char*> lines) {
        auto& t = db.types.emplace_back();
        t.name = name;
        for (const char* l : lines)
            t.lines.emplace_back(l);
    };
    add("Chest", {"CLASS = OBSTACLE", "EXTENT = BOX 20 20"});
    add("Potion", {"CLASS = FOOD"});
    add("Door", {"CLASS = DOOR", "EXTENT = BOX 10 40"});
    add("Ghoul", {"CLASS = MONSTER", "SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "CREATE = MonsterCreate"});
    add("Generator", {"CLASS = MONSTERGENERATOR", "XFER = MonsterGeneratorXfer"});
    add("Tree", {"CLASS = IMMOBILE", "FLAGS = NO_COLLIDE"});
    add("Elevator", {"CLASS = ELEVATOR"});
    add("Shaft", {"CLASS = ELEVATOR_SHAFT"});
    add("Teleporter", {"CLASS = TRANSPORTER"});
    add("Trigger", {"CLASS = TRIGGER"});
    db.buildIndex();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = makeThings();
    try {
        const qor::map::MapFile map(data, size);
        qor::server::World world;
        world.readMapSections(map, things, 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    } catch (const qor::FormatError&) {
    } catch (const std::exception&) {
        // Other refusals of the readers (lengths, arguments) are clean errors too.
    }
    return 0;
}
