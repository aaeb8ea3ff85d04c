// The contact step on a dense crowd (500 circles, 100 boxes and 20 doors
// jammed inside a walled square, every object pulled towards the middle each
// frame), the motion between frames at 4 steps a frame with 2,000 moving
// creatures among walls, and the allocations of a steady frame of each (the
// goal is none).
#include "bench/heap_counter.h"
#include "server/world/simulation.h"

#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qor::server::ServerObject;
using qor::server::Simulation;
using qor::server::World;

qor::things::ThingDb contactTypes() {
    qor::things::ThingDb db;
    auto add = [&](std::string name, std::vector<std::string> lines) {
        qor::things::ThingType& t = db.types.emplace_back();
        t.name = std::move(name);
        t.lines = std::move(lines);
    };
    add("Ghoul", {"CLASS = MONSTER", "EXTENT = CIRCLE 10", "COLLIDE = MonsterCollide", "HEALTH = 60", "MASS = 3"});
    add("Crate", {"CLASS = OBSTACLE", "EXTENT = BOX 20 20", "COLLIDE = CrateCollide", "MASS = 5"});
    add("Door", {"CLASS = DOOR", "EXTENT = BOX 10 40", "COLLIDE = DoorCollide", "UPDATE = DoorUpdate"});
    db.buildIndex();
    return db;
}

// A wall of shape 1 or 0 (one diagonal) in every other cell along a square
// of cells [lo, hi]: a closed ring the crowd presses against.
void wallRing(World& w, std::int32_t lo, std::int32_t hi) {
    for (std::int32_t c = lo; c <= hi; ++c)
        for (auto [x, y] : {std::pair{c, lo}, std::pair{c, hi}, std::pair{lo, c}, std::pair{hi, c}})
            if (((x + y) & 1) == 0)
                w.makeWallCell(x, y).first->facing = static_cast<std::uint8_t>((x == lo || x == hi) ? 0 : 1);
}

struct Crowd {
    qor::things::ThingDb things = contactTypes();
    std::unique_ptr<Simulation> sim;
    std::vector<ServerObject*> objects;
    std::vector<qor::server::ContactEvent> events;
    std::uint32_t frame = 1;
    static constexpr float middle = 1500;

    Crowd() {
        sim = std::make_unique<Simulation>(things, Simulation::Options{});
        World& w = *sim->world;
        wallRing(w, 55, 75); // 1265 to 1725
        auto place = [&](const char* type, int i, int across, float spacing) {
            const float x = middle - across * spacing / 2 + static_cast<float>(i % across) * spacing;
            const float y = middle - across * spacing / 2 + static_cast<float>(i / across) * spacing;
            objects.push_back(w.createObject(things, type, x, y));
        };
        for (int i = 0; i < 500; ++i)
            place("Ghoul", i, 23, 17);
        for (int i = 0; i < 100; ++i)
            place("Crate", i, 10, 38);
        for (int i = 0; i < 20; ++i) {
            place("Door", i, 5, 60);
            ServerObject& d = *objects.back();
            d.doorDirection = d.doorCurrentSwing = d.doorShownSwing = static_cast<std::uint8_t>(i * 3 % 32);
            d.doorAngle = static_cast<std::uint16_t>(d.doorDirection * 8);
        }
        w.updateGrid();
        // Warm: the per-frame vectors reach their working size.
        for (int i = 0; i < 200; ++i)
            runFrame();
    }

    // One frame of the crowd: everything pulled to the middle, queued, the
    // step, and the positions committed as the objects pass would.
    void runFrame() {
        World& w = *sim->world;
        for (ServerObject* o : objects) {
            if (o->deleted)
                continue;
            o->pushX = (middle - o->x) * 0.01f;
            o->pushY = (middle - o->y) * 0.01f;
            w.queueContact(*o);
        }
        events.clear();
        w.contactStep(sim->rng, frame++, &events);
        for (ServerObject* o : objects) {
            o->x = o->frameStartX = o->newX;
            o->y = o->frameStartY = o->newY;
            o->pushX = o->pushY = 0;
        }
    }
};

void contactStepCrowd(benchmark::State& state) {
    Crowd crowd;
    std::uint64_t allocations = 0, frames = 0;
    std::size_t eventCount = 0;
    for (auto _ : state) {
        const std::uint64_t before = qor::bench::allocationCount();
        crowd.runFrame();
        allocations += qor::bench::allocationCount() - before;
        eventCount += crowd.events.size();
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["events_per_frame"] = static_cast<double>(eventCount) / static_cast<double>(frames);
}
BENCHMARK(contactStepCrowd)->Unit(benchmark::kMicrosecond);

// 2,000 creatures walking in all directions over a field with walls.
void subStepsAtFourAFrame(benchmark::State& state) {
    const qor::things::ThingDb things = contactTypes();
    Simulation::Options options;
    options.stepsPerFrame = 4;
    Simulation sim(things, options);
    World& w = *sim.world;
    for (std::int32_t ring = 0; ring < 6; ++ring)
        wallRing(w, 10 + ring * 40, 40 + ring * 40);
    for (int i = 0; i < 2000; ++i) {
        const float x = 300.0f + static_cast<float>((i * 37) % 5200);
        const float y = 300.0f + static_cast<float>((i * 91) % 5200);
        ServerObject* o = w.createObject(things, "Ghoul", x, y);
        o->vx = static_cast<float>(i % 7) - 3;
        o->vy = static_cast<float>(i % 5) - 2;
        o->updating = 1;
    }
    w.updateGrid();
    for (int i = 0; i < 2000 + 1; ++i) // warm up the lists
        sim.seams().motion->subStep(sim, 1 + static_cast<std::uint32_t>(i % 3), 4);
    std::uint64_t allocations = 0, calls = 0;
    for (auto _ : state) {
        const std::uint64_t before = qor::bench::allocationCount();
        for (std::uint32_t phase = 1; phase < 4; ++phase)
            sim.seams().motion->subStep(sim, phase, 4);
        // The full frame that follows puts them back.
        for (std::uint32_t id : sim.subStepMoved)
            if (ServerObject* o = w.objectById(id)) {
                o->x = o->frameStartX;
                o->y = o->frameStartY;
            }
        sim.subStepMoved.clear();
        allocations += qor::bench::allocationCount() - before;
        calls += 3;
    }
    // A frame is three sub-steps here.
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) * 3 / static_cast<double>(calls);
}
BENCHMARK(subStepsAtFourAFrame)->Unit(benchmark::kMicrosecond);

} // namespace
