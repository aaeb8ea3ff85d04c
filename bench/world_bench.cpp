// The host's world core: a step over 5,000 objects (idle, moving, on the
// update list) at 1 and 4 steps a frame with its 99th percentile, id lookups,
// grid queries, atom lookups, creation through the prototype cache and
// without it, and the allocations of a steady frame (the goal is none).
#include "bench/heap_counter.h"
#include "server/host/flags_ball.h"
#include "server/world/handler_atom.h"
#include "server/world/simulation.h"

#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

qor::things::ThingDb worldTypes() {
    qor::things::ThingDb db;
    auto add = [&](std::string name, std::vector<std::string> lines) {
        qor::things::ThingType& t = db.types.emplace_back();
        t.name = std::move(name);
        t.lines = std::move(lines);
    };
    add("Barrel", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 10", "COLLIDE = DamageCollide 10 0 DAMAGE_FLAME", "MASS = 5",
                   "HEALTH = 40", "MATERIAL = WOOD"});
    add("Ghoul", {"CLASS = MONSTER", "SUBCLASS = MEDIUM_MONSTER", "EXTENT = CIRCLE 12", "SPEED = 40", "HEALTH = 60",
                  "UPDATE = MonsterUpdate", "COLLIDE = MonsterCollide"});
    add("Arrow", {"CLASS = MISSILE", "SPEED = 200", "EXTENT = CENTER", "UPDATE = ProjectileUpdate"});
    add("Wand", {"CLASS = WAND", "USE = WandUse 20 Fireball 0.5 MULTI_SHOT", "PICKUP = WandPickup"});
    add("GameBall", {"EXTENT = CIRCLE 8", "UPDATE = BallUpdate"});
    db.buildIndex();
    return db;
}

// 5,000 objects on a 70 x 70 spread: a third idle, a third drifting by their
// velocity, a third on the update list with a handler.
std::unique_ptr<qor::server::Simulation> populated(const qor::things::ThingDb& things, std::uint32_t steps) {
    qor::server::Simulation::Options o;
    o.stepsPerFrame = steps;
    auto sim = std::make_unique<qor::server::Simulation>(things, o);
    qor::server::World& w = *sim->world;
    for (int i = 0; i < 5000; ++i) {
        // Away from the edges, so that drifting objects stay in the field
        // for thousands of frames and a frame's work stays the same.
        const float x = 1000.0f + static_cast<float>((i * 37) % 3900);
        const float y = 1000.0f + static_cast<float>((i * 91) % 3900);
        qor::server::ServerObject* obj = w.createObject(things, i % 3 == 2 ? "Ghoul" : "Barrel", x, y);
        if (i % 3 == 1)
            obj->vx = (i % 2) ? 0.1f : -0.1f;
        if (i % 3 == 2)
            obj->updating = 1;
    }
    // A few frames first: the per-frame lists reach their working size.
    for (std::uint32_t i = 0; i < 8 * steps; ++i)
        sim->step();
    return sim;
}

void stepFrames(benchmark::State& state) {
    const auto things = worldTypes();
    const auto steps = static_cast<std::uint32_t>(state.range(0));
    auto sim = populated(things, steps);
    std::vector<double> ms;
    ms.reserve(1 << 16);
    std::uint64_t allocated = 0, frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = qor::bench::allocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        for (std::uint32_t s = 0; s < steps; ++s)
            sim->step();
        const auto t1 = std::chrono::steady_clock::now();
        allocated += qor::bench::allocationCount() - before;
        ++frames;
        if (ms.size() < ms.capacity())
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters["median_ms"] = ms[ms.size() / 2];
    }
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocated) / static_cast<double>(frames) : 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(stepFrames)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void objectById(benchmark::State& state) {
    const auto things = worldTypes();
    auto sim = populated(things, 1);
    const qor::server::World& w = *sim->world;
    std::uint32_t id = 16384;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.objectById(id));
        id = id == 16384 + 4999 ? 16384 : id + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(objectById);

void gridQuery(benchmark::State& state) {
    const auto things = worldTypes();
    auto sim = populated(things, 1);
    qor::server::World& w = *sim->world;
    float x = 100;
    std::uint64_t found = 0;
    for (auto _ : state) {
        const qor::server::GridBox box{x - 100, x - 100, x + 100, x + 100};
        w.objectGrid.query(box, qor::server::ObjectGrid::CellList::Box, [&](qor::server::ServerObject&) {
            ++found;
            return true;
        });
        x = x > 5800 ? 100 : x + 37;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(gridQuery);

void atomLookup(benchmark::State& state) {
    const std::vector<std::string> names = {"DoorCollide",           "MonsterUpdate",  "Gold",
                                            "SpellProjectileUpdate", "SomeModHandler", "PlayerDamage"};
    for (const auto& n : names)
        qor::server::handlerAtom(n);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qor::server::handlerAtom(names[i]));
        i = i + 1 == names.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(atomLookup);

void creation(benchmark::State& state) {
    const auto things = worldTypes();
    qor::server::Simulation sim(things, {});
    qor::server::World& w = *sim.world;
    w.prototypes.enabled = state.range(0) != 0;
    const char* types[] = {"Barrel", "Ghoul", "Wand"};
    std::size_t n = 0;
    for (auto _ : state) {
        qor::server::ServerObject* o = w.createObject(things, types[n % 3], 100, 100);
        benchmark::DoNotOptimize(o);
        w.eraseObject(o->id);
        w.newObjectIds.clear();
        ++n;
    }
    state.SetLabel(state.range(0) ? "cached" : "uncached");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(creation)->Arg(1)->Arg(0);

// The ball a unit holds, asked at each throw input, among 1,000 to 32,000
// objects with two balls (one held): the lookup (argument 0) keeps level
// while the walk over every object it replaced (argument 1) grows with them.
void ballHolderLookup(benchmark::State& state) {
    const auto things = worldTypes();
    qor::server::Simulation sim(things, {});
    qor::server::World& w = *sim.world;
    const auto count = static_cast<int>(state.range(0));
    qor::server::ServerObject* holder = nullptr;
    for (int i = 0; i < count; ++i) {
        const float x = 100.0f + static_cast<float>((i * 37) % 5700);
        const float y = 100.0f + static_cast<float>((i * 91) % 5700);
        qor::server::ServerObject* o = w.createObject(things, i % 3 == 2 ? "Ghoul" : "Barrel", x, y);
        if (i == count / 2)
            holder = o;
    }
    w.createObject(things, "GameBall", 300, 300);
    qor::server::ServerObject* ball = w.createObject(things, "GameBall", 400, 400);
    w.changeOwner(holder, *ball);
    const bool walk = state.range(1) != 0;
    for (auto _ : state) {
        qor::server::ServerObject* found = nullptr;
        if (walk) {
            for (auto& [id, o] : w.objects)
                if (o.listedKindData && o.ownerId == holder->id && !o.destroyed()) {
                    found = &o;
                    break;
                }
        } else {
            found = qor::server::ballOf(w, *holder);
        }
        if (found != ball)
            state.SkipWithError("the wrong ball");
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(walk ? "walk over every object" : "lookup");
    state.counters["objects"] = static_cast<double>(w.objects.size());
}
BENCHMARK(ballHolderLookup)->ArgsProduct({{1000, 8000, 32000}, {0, 1}});

} // namespace
