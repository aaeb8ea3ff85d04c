// The first frames after a map load: a stock-size walled map from the
// builder, loaded through the map load, its 500 creatures on the update list
// because their type says so (MonsterCreate, MonsterUpdate), 32 players
// placed after the load as a host would. The worst and mean frame of the
// first 100 after the load and after a map change to the same map (the goal:
// none over 5 ms), and the allocations of the worst frame. Two worlds: one
// without a monster table, its creatures guarding with their type's defaults
// far from the players; and one built as a host builds it, a monster table
// giving each creature its record, the map's own creature records giving
// sight and aggression, and the players among the creatures, so that most of
// them see a player in the first frames and plan their first paths at once.
// The outfitted players and archers of a full host game are not in it.

#include "bench/ghoul_record.h"
#include "bench/heap_counter.h"
#include "bench/thread_cpu.h"
#include "bench/walled_map.h"
#include "server/world/player_record.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_file.h"
#include "qor/map/xfer_creatures.h"
#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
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
// doors in some gaps, 500 creatures and 1,000 potions on the floor. With
// `records`, each creature carries the record a map editor writes: guarding,
// alert, seeing 400 units.
// Other counts spread over the same map, a denser map for more.
qor::map::MapFile buildFirstFrameMap(bool records, int creatures = 500) {
    MapBuilder b;
    qor::bench::addWalledGrid(b);
    std::uint32_t extent = qor::bench::addGapDoors(b, 1);
    const int columns = creatures == 500 ? 25 : std::max(1, static_cast<int>(std::sqrt(creatures * 1.25)));
    const int rows = (creatures + columns - 1) / columns;
    const float dx = creatures == 500 ? 230.0f : 5750.0f / static_cast<float>(columns);
    const float dy = creatures == 500 ? 290.0f : 5800.0f / static_cast<float>(std::max(rows, 1));
    for (int i = 0; i < creatures; ++i) {
        auto& ghoul = b.addObject("Ghoul", extent++, 100 + static_cast<float>(i % columns) * dx,
                                  100 + static_cast<float>(i / columns) * dy);
        if (records) {
            qor::map::xfer::Monster m;
            m.status = 1u << 8; // alert
            m.sight = 400;
            m.aggression = 0.83f;
            m.health = 50;
            m.action = "ACTION_GUARD";
            ghoul.data = MapBuilder::kindData(m, ghoul.version, 0x2, 0x2, ghoul);
        }
    }
    for (int i = 0; i < 1000; ++i)
        b.addObject("Potion", extent++, static_cast<float>(70 + (i % 50) * 117),
                    static_cast<float>(60 + (i / 50) * 290));
    return b.build();
}

const qor::map::MapFile& firstFrameMap() {
    static const qor::map::MapFile map = buildFirstFrameMap(false);
    return map;
}

const qor::map::MapFile& hostLikeMap(int creatures = 500) {
    static std::map<int, qor::map::MapFile> maps;
    auto it = maps.find(creatures);
    if (it == maps.end())
        it = maps.emplace(creatures, buildFirstFrameMap(true, creatures)).first;
    return it->second;
}

// The creatures' fighting records, as a host loads them from its table.
const qor::things::MonsterDb& firstFrameMonsters() {
    static const qor::things::MonsterDb db = [] {
        qor::things::MonsterDb d;
        qor::things::MonsterRecord& r = d.records.emplace_back(qor::bench::ghoulRecord());
        r.status = 1u << 8; // alert
        return d;
    }();
    return db;
}

// Far from the creatures, or (`among`) each between four of them.
void placePlayers(qor::server::World& w, bool among = false) {
    for (int i = 0; i < 32; ++i) {
        const float x = among ? static_cast<float>(215 + (i % 8) * 690) : static_cast<float>(300 + (i % 8) * 700);
        const float y = among ? static_cast<float>(245 + (i / 8) * 1450) : static_cast<float>(250 + (i / 8) * 1400);
        qor::server::ServerObject* p = w.createObject(firstFrameThings(), "Hero", x, y);
        qor::server::resetPlayerRecord(w, *p, static_cast<std::uint8_t>(i % 3), w.flags, 1);
        p->playerData->slot = static_cast<std::uint8_t>(i);
        p->maxHealth = p->health = 150;
        p->baseSpeed = p->speed = 3;
    }
}

struct FirstFrames {
    double worst = 0, mean = 0;
    std::uint64_t worstAllocations = 0;
    int worstFrame = 0;
    // The same by the thread's CPU time, which a busy machine moves less.
    double worstCpu = 0;
    int worstCpuFrame = 0;
};

FirstFrames stepFirstFrames(qor::server::Simulation& sim) {
    FirstFrames r;
    double total = 0;
    for (int f = 0; f < 100; ++f) {
        const std::uint64_t before = qor::bench::allocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = qor::bench::threadCpuMs();
        sim.step();
        const double cpu = qor::bench::threadCpuMs() - cpu0;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (cpu > r.worstCpu) {
            r.worstCpu = cpu;
            r.worstCpuFrame = f;
        }
        const std::uint64_t allocations = qor::bench::allocationCount() - before;
        sim.world->clientMessages.clear();
        sim.world->soundEvents.clear();
        total += ms;
        if (ms > r.worst) {
            r.worst = ms;
            r.worstAllocations = allocations;
            r.worstFrame = f;
        }
    }
    r.mean = total / 100;
    return r;
}

// The map loaded (again, for a change to the same map), the players placed,
// then the first frames stepped.
FirstFrames loadAndStep(qor::server::Simulation& sim, const qor::map::MapFile& map, bool playersAmong) {
    sim.loadMap(map, "bench");
    placePlayers(*sim.world, playersAmong);
    return stepFirstFrames(sim);
}

// The worst run's first frames after the load and after the change.
struct LoadAndChange {
    FirstFrames load, change;

    double loadWorstCpu = 0, changeWorstCpu = 0;
    int loadWorstCpuFrame = 0;

    void keepWorst(const FirstFrames& afterLoad, const FirstFrames& afterChange) {
        if (afterLoad.worst > load.worst)
            load = afterLoad;
        if (afterChange.worst > change.worst)
            change = afterChange;
        if (afterLoad.worstCpu > loadWorstCpu) {
            loadWorstCpu = afterLoad.worstCpu;
            loadWorstCpuFrame = afterLoad.worstCpuFrame;
        }
        changeWorstCpu = std::max(changeWorstCpu, afterChange.worstCpu);
    }
    void report(benchmark::State& state) const {
        state.counters["load_worst_ms"] = load.worst;
        state.counters["load_mean_ms"] = load.mean;
        state.counters["load_worst_allocs"] = static_cast<double>(load.worstAllocations);
        state.counters["change_worst_ms"] = change.worst;
        state.counters["change_mean_ms"] = change.mean;
        state.counters["change_worst_allocs"] = static_cast<double>(change.worstAllocations);
        state.counters["load_worst_cpu_ms"] = loadWorstCpu;
        state.counters["load_worst_cpu_frame"] = loadWorstCpuFrame;
        state.counters["change_worst_cpu_ms"] = changeWorstCpu;
    }
};

void worldFirstFramesAfterLoad(benchmark::State& state) {
    LoadAndChange worst;
    for (auto _ : state) {
        qor::server::Simulation::Options o;
        o.flags = 0x2100;
        qor::server::Simulation sim(firstFrameThings(), o);
        const FirstFrames a = loadAndStep(sim, firstFrameMap(), false);
        worst.keepWorst(a, loadAndStep(sim, firstFrameMap(), false));
    }
    worst.report(state);
}
BENCHMARK(worldFirstFramesAfterLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

// The world as a host builds it: the monster table and the map's creature
// records loaded, the players among the creatures.
void worldFirstFramesOfAHostWorld(benchmark::State& state) {
    const int creatures = static_cast<int>(state.range(0));
    LoadAndChange worst;
    std::size_t engaged = 0;
    for (auto _ : state) {
        qor::server::Simulation::Options o;
        o.flags = 0x2100;
        o.monsters = &firstFrameMonsters();
        qor::server::Simulation sim(firstFrameThings(), o);
        const FirstFrames a = loadAndStep(sim, hostLikeMap(creatures), true);
        engaged = 0;
        for (const auto& [id, c] : sim.world->objects)
            engaged += c.monsterData && c.monsterData->enemy != 0 ? 1 : 0;
        worst.keepWorst(a, loadAndStep(sim, hostLikeMap(), true));
    }
    worst.report(state);
    state.counters["load_worst_frame"] = worst.load.worstFrame;
    state.counters["change_worst_frame"] = worst.change.worstFrame;
    state.counters["creatures_with_an_enemy"] = static_cast<double>(engaged);
}
BENCHMARK(worldFirstFramesOfAHostWorld)->Arg(500)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
