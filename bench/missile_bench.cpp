// The world's missile pass: 100 and 1,000 missiles bouncing about a walled
// map among pillars, one frame of flight, contact tests and
// wall bounces per iteration, with the allocations of a steady frame (the
// goal is none).
#include "bench/heap_counter.h"
#include "server/world/fight.h"
#include "server/world/simulation.h"

#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using qor::server::ServerObject;
using qor::server::Simulation;
using qor::server::World;

qor::things::ThingDb missileTypes() {
    qor::things::ThingDb db;
    auto add = [&](std::string name, std::vector<std::string> lines) {
        qor::things::ThingType& t = db.types.emplace_back();
        t.name = std::move(name);
        t.lines = std::move(lines);
    };
    // Homing shots have no age limit; death balls bounce off walls and are
    // never removed by what they touch.
    add("Shot",
        {"CLASS = MISSILE", "EXTENT = CIRCLE 2", "COLLIDE = DeathBallCollide", "UPDATE = HomingProjectileUpdate"});
    add("Pillar", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 8", "COLLIDE = DamageCollide"});
    db.buildIndex();
    return db;
}

// A closed diamond of diagonal walls about cell (cx, cy), r cells from the
// middle to each corner: the walls of the map run along the diagonals.
void wallDiamond(World& w, std::int32_t cx, std::int32_t cy, std::int32_t r) {
    auto wall = [&](std::int32_t x, std::int32_t y, std::uint8_t shape) { w.makeWallCell(x, y).first->facing = shape; };
    for (std::int32_t i = 0; i <= r; ++i) {
        wall(cx + i, cy - r + i, 1); // top to right
        wall(cx + r - i, cy + i, 0); // right to bottom
        wall(cx - i, cy + r - i, 1); // bottom to left
        wall(cx - r + i, cy - i, 0); // left to top
    }
    for (auto [x, y] : {std::pair{cx, cy - r}, std::pair{cx + r, cy}, std::pair{cx, cy + r}, std::pair{cx - r, cy}})
        wall(x, y, 2);
}

struct Barrage {
    qor::things::ThingDb things = missileTypes();
    std::unique_ptr<Simulation> sim;
    std::uint32_t frame = 1;

    explicit Barrage(int missiles) {
        sim = std::make_unique<Simulation>(things, Simulation::Options{});
        World& w = *sim->world;
        w.wallMaterialFlags = {0};
        // An outer diamond holds everything in; an inner one stands in the way.
        constexpr std::int32_t centreCell = 64;
        const float centre = (static_cast<float>(centreCell) + 0.5f) * 23.0f;
        wallDiamond(w, centreCell, centreCell, 50);
        wallDiamond(w, centreCell, centreCell, 14);
        auto around = [&](int i, float from, float to, float& x, float& y) {
            const float turn = static_cast<float>(i) * 0.61803f * 6.2831853f;
            const float d = from + (to - from) * static_cast<float>((i * 37) % 101) / 100.0f;
            x = centre + d * std::cos(turn);
            y = centre + d * std::sin(turn);
        };
        for (int i = 0; i < 200; ++i) {
            float x = 0, y = 0;
            around(i, 450, 750, x, y);
            w.createObject(things, "Pillar", x, y);
        }
        for (int i = 0; i < missiles; ++i) {
            float x = 0, y = 0;
            around(i + 1000, 450, 750, x, y);
            ServerObject* m = w.createObject(things, "Shot", x, y);
            const float turn = static_cast<float>(i) * 2.39996f;
            m->vx = 14.0f * std::cos(turn); // three sub-steps a frame
            m->vy = 14.0f * std::sin(turn);
        }
        w.updateGrid();
        for (int i = 0; i < 100; ++i) // warm: every list at its working size
            runFrame();
    }

    void runFrame() {
        World& w = *sim->world;
        w.frame = frame;
        qor::server::Fight ctx = sim->fight(frame++);
        w.missilePass(ctx);
    }

    std::size_t flying() const {
        std::size_t n = 0;
        for (const auto& [id, o] : sim->world->objects)
            n += (o.classes & 1u) && !o.deleted;
        return n;
    }
};

void missilePass(benchmark::State& state) {
    Barrage barrage(static_cast<int>(state.range(0)));
    std::uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = qor::bench::allocationCount();
        barrage.runFrame();
        allocations += qor::bench::allocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["flying"] = static_cast<double>(barrage.flying());
}
BENCHMARK(missilePass)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
