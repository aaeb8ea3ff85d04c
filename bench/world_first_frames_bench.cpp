// The first frames after a map load: a stock-size walled map from the
// builder, loaded through the map load, its 500 creatures on the update list
// because their type says so (MonsterCreate, MonsterUpdate), 32 players
// placed after the load as a host would. The worst and mean frame of the
// first 100 after the load and after a map change to the same map (the goal:
// none over 5 ms), and the allocations of the worst frame. No monster table
// is loaded here, so the creatures guard with their type's defaults; the
// outfitted players and archers of a full host game are not in it yet.

#include "bench/heap_counter.h"
#include "server/world/player_record.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_file.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace {

using qor::testdata::MapBuilder;

const qor::things::ThingDb& firstFrameThings() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 3"});
        b.addTypeOfClass("Ghoul", "MONSTER",
                         {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "SPEED = 2",
                          "CREATE = MonsterCreate", "UPDATE = MonsterUpdate", "COLLIDE = MonsterCollide"});
        b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
        b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"});
        b.addWall("Stone", 1, 20);
        b.addFloor("Plain");
        return b.parsed();
    }();
    return db;
}

// Walls round the edge and in every eighth row with a gap every 16 cells,
// doors in some gaps, 500 creatures and 1,000 potions on the floor.
const qor::map::MapFile& firstFrameMap() {
    static const qor::map::MapFile map = [] {
        MapBuilder b;
        for (int i = 0; i < 255; ++i) {
            b.addWall(static_cast<std::uint8_t>(i), 0, 0);
            b.addWall(0, static_cast<std::uint8_t>(i), 1);
            b.addWall(static_cast<std::uint8_t>(i), 254, 0);
            b.addWall(254, static_cast<std::uint8_t>(i), 1);
        }
        for (int y = 8; y < 254; y += 8)
            for (int x = 2; x < 253; ++x)
                if (x % 16 != 0)
                    b.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0);
        std::uint32_t extent = 1;
        for (int y = 8; y < 254; y += 32)
            for (int x = 16; x < 253; x += 64)
                b.addObject("Door", extent++, static_cast<float>(x * 23), static_cast<float>(y * 23));
        for (int i = 0; i < 500; ++i)
            b.addObject("Ghoul", extent++, static_cast<float>(100 + (i % 25) * 230),
                        static_cast<float>(100 + (i / 25) * 290));
        for (int i = 0; i < 1000; ++i)
            b.addObject("Potion", extent++, static_cast<float>(70 + (i % 50) * 117),
                        static_cast<float>(60 + (i / 50) * 290));
        return b.build();
    }();
    return map;
}

void placePlayers(qor::server::World& w) {
    for (int i = 0; i < 32; ++i) {
        qor::server::ServerObject* p =
            w.createObject(firstFrameThings(), "Hero", static_cast<float>(300 + (i % 8) * 700),
                           static_cast<float>(250 + (i / 8) * 1400));
        qor::server::resetPlayerRecord(w, *p, static_cast<std::uint8_t>(i % 3), w.flags, 1);
        p->playerData->slot = static_cast<std::uint8_t>(i);
        p->maxHealth = p->health = 150;
        p->baseSpeed = p->speed = 3;
    }
}

struct FirstFrames {
    double worst = 0, mean = 0;
    std::uint64_t worstAllocations = 0;
};

FirstFrames stepFirstFrames(qor::server::Simulation& sim) {
    FirstFrames r;
    double total = 0;
    for (int f = 0; f < 100; ++f) {
        const std::uint64_t before = qor::bench::allocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        sim.step();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const std::uint64_t allocations = qor::bench::allocationCount() - before;
        sim.world->clientMessages.clear();
        sim.world->soundEvents.clear();
        total += ms;
        if (ms > r.worst) {
            r.worst = ms;
            r.worstAllocations = allocations;
        }
    }
    r.mean = total / 100;
    return r;
}

void worldFirstFramesAfterLoad(benchmark::State& state) {
    FirstFrames load, change;
    for (auto _ : state) {
        qor::server::Simulation::Options o;
        o.flags = 0x2100;
        qor::server::Simulation sim(firstFrameThings(), o);
        sim.loadMap(firstFrameMap(), "bench");
        placePlayers(*sim.world);
        const FirstFrames a = stepFirstFrames(sim);
        sim.loadMap(firstFrameMap(), "bench");
        placePlayers(*sim.world);
        const FirstFrames b = stepFirstFrames(sim);
        if (a.worst > load.worst)
            load = a;
        if (b.worst > change.worst)
            change = b;
    }
    state.counters["load_worst_ms"] = load.worst;
    state.counters["load_mean_ms"] = load.mean;
    state.counters["load_worst_allocs"] = static_cast<double>(load.worstAllocations);
    state.counters["change_worst_ms"] = change.worst;
    state.counters["change_mean_ms"] = change.mean;
    state.counters["change_worst_allocs"] = static_cast<double>(change.worstAllocations);
}
BENCHMARK(worldFirstFramesAfterLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
