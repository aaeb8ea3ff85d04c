// Loads arbitrary map container bytes into a running simulation, as a first
// load or as a change of map with a player and its belongings: every input
// ends in a clean error or an entered map, never a crash; after a failure
// the game that was running steps on exactly as one that never saw the bytes.

#include "server/world/simulation.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <tuple>
#include <vector>

namespace {

qor::things::ThingDb makeThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Wolf", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER + MIGRATE", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Generator", "MONSTERGENERATOR", {"XFER = MonsterGeneratorXfer", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Tree", "IMMOBILE", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("TownExit", "EXIT", {"EXTENT = CIRCLE 10", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addTypeOfClass("ImaginaryCaster", "OBSTACLE", {"EXTENT = CIRCLE 2"});
    b.addWall("Stone", 1, 20);
    b.addFloor("Plain");
    return b.parsed();
}

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = makeThings();
    return db;
}

const qor::map::MapFile& firstMap() {
    static const qor::map::MapFile map = [] {
        qor::testdata::MapBuilder b;
        b.addWall(4, 4);
        b.addWaypoint(1, 300, 300).name = "Gate";
        auto& chest = b.addObject("Chest", 1, 200, 200);
        b.addCarried(chest, "Potion", 2);
        b.addObject("Ghoul", 3, 600, 600);
        return b.build();
    }();
    return map;
}

qor::server::Simulation::Options options(std::uint32_t flags) {
    qor::server::Simulation::Options o;
    o.startEventsWithoutClient = 1;
    o.flags = flags;
    return o;
}

// A running game: the first map, a player with two items and a follower.
void startGame(qor::server::Simulation& sim) {
    sim.loadMap(firstMap(), "first.map");
    qor::server::World& w = *sim.world;
    qor::server::ServerObject& hero = *w.createObject(things(), "Hero", 100, 100);
    hero.playerData.make().slot = 31;
    ++w.playerListRevision;
    for (const char* type : {"Potion", "Potion"}) {
        qor::server::ServerObject& item = *w.createObject(things(), type, 100, 100);
        item.holderId = hero.id;
        hero.inventory.push_back(item.id);
    }
    qor::server::ServerObject& wolf = *w.createObject(things(), "Wolf", 120, 100);
    w.changeOwner(&hero, wolf);
    w.creaturesFollow = 1;
    sim.run(2);
}

using Fingerprint = std::vector<std::tuple<std::uint32_t, float, float, std::uint32_t, std::uint8_t>>;

Fingerprint fingerprint(const qor::server::Simulation& sim) {
    Fingerprint out;
    const qor::server::World& w = *sim.world;
    out.emplace_back(w.frame, 0.0f, 0.0f, w.flags, static_cast<std::uint8_t>(w.stepCount));
    for (const auto& [id, o] : w.objects)
        out.emplace_back(id, o.x, o.y, o.flags, o.deleted);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const bool change = (data[0] & 1) != 0;
    const std::uint32_t flags = (data[0] & 2) ? 0x800u : 0x2100u;
    qor::server::Simulation sim(things(), options(flags));
    qor::server::Simulation same(things(), options(flags));
    startGame(sim);
    startGame(same);
    const qor::server::World* before = sim.world.get();
    bool failed = false;
    try {
        const qor::map::MapFile map(data + 1, size - 1);
        if (change)
            sim.changeMap(map, "next.map", "Gate");
        else
            sim.loadMap(map, "next.map");
    } catch (const qor::FormatError&) {
        failed = true;
    } catch (const std::exception&) {
        // Other refusals of the readers (lengths, arguments) are clean errors too.
        failed = true;
    }
    sim.run(3);
    if (failed) {
        same.run(3);
        if (sim.world.get() != before || fingerprint(sim) != fingerprint(same))
            std::abort();
    }
    return 0;
}
