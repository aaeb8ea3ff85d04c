// The world's sounds and map devices: choosing what 32 clients hear of a
// frame of 4,096 sound events, the update dispatch over 2,000 devices, and
// the allocations of a steady frame with both (the goal is none).
#include "bench/heap_counter.h"
#include "server/devices/update_dispatch.h"
#include "server/world/simulation.h"
#include "server/world/world_sounds.h"

#include "qor/audio/sound_names.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using qor::server::ServerObject;
using qor::server::Simulation;
using qor::server::SoundListener;
using qor::server::World;

qor::things::ThingDb deviceTypes() {
    qor::things::ThingDb db;
    auto add = [&](std::string name, std::vector<std::string> lines) {
        qor::things::ThingType& t = db.types.emplace_back();
        t.name = std::move(name);
        t.lines = std::move(lines);
    };
    add("Trigger", {"CLASS = TRIGGER", "EXTENT = BOX 20 20", "UPDATE = TriggerUpdate"});
    add("Lever", {"CLASS = TRIGGER", "EXTENT = BOX 20 20", "UPDATE = ToggleUpdate"});
    add("Switch", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 10", "UPDATE = SwitchUpdate"});
    add("Spinner", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 10", "UPDATE = LoopAndDamageUpdate"});
    add("Lift", {"CLASS = ELEVATOR", "EXTENT = BOX 40 40", "UPDATE = ElevatorUpdate", "MATERIAL = METAL"});
    add("Pipe", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 10", "UPDATE = BlowUpdate"});
    add("Sentry", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 10", "UPDATE = SentryGlobeUpdate"});
    add("Obelisk", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 20", "UPDATE = ObeliskUpdate"});
    add("Hole", {"CLASS = HOLE", "EXTENT = BOX 30 30", "UPDATE = TrapDoorUpdate"});
    add("Barrel", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 10", "MASS = 5"});
    const char* names[] = {"LevelUp", "BigBell", "SecretFound", "HarpoonBroken", "AwardGuide", "PunchMissing"};
    for (int i = 0; i < 6; ++i) {
        qor::things::SoundRecord& s = db.sounds.emplace_back();
        s.name = names[i];
        s.samples = {"a", "b"};
        s.maxInstances = static_cast<std::int8_t>(i % 3 == 0 ? 0 : i); // some unlimited, some capped
        s.range = static_cast<std::int16_t>(40 + 20 * i);
        s.hearing = static_cast<std::uint16_t>(i & 1);
    }
    db.buildIndex();
    return db;
}

Simulation::Options benchOptions() {
    Simulation::Options o;
    o.stepsPerFrame = 1;
    return o;
}

// 4,096 events of six sounds over the middle of the map, a few tagged
// polygons, and 32 listeners spread over it.
struct SoundScene {
    qor::things::ThingDb things = deviceTypes();
    Simulation sim{things, benchOptions()};
    std::vector<SoundListener> listeners;
    std::vector<std::vector<std::uint8_t>> outs;
    std::vector<qor::server::SoundEvent> events;

    SoundScene() {
        World& w = *sim.world;
        std::minstd_rand rng(7);
        std::uniform_real_distribution<float> at(1000, 5000);
        const std::uint32_t ids[] = {902, 774, 904, 998, 227, 879};
        for (int i = 0; i < 4096; ++i) {
            qor::server::SoundEvent e;
            e.sound = ids[i % 6];
            e.x = at(rng);
            e.y = at(rng);
            e.mode = static_cast<std::uint8_t>(i % 17 == 0 ? 1 : 0);
            e.value = 1;
            events.push_back(e);
        }
        for (int p = 0; p < 8; ++p) {
            qor::server::MapPolygon poly;
            const std::int32_t x0 = 1000 + p * 500, y0 = 1000 + p * 400;
            poly.points = {{x0, y0}, {x0 + 400, y0}, {x0 + 400, y0 + 300}, {x0, y0 + 300}};
            poly.minX = x0;
            poly.minY = y0;
            poly.maxX = x0 + 400;
            poly.maxY = y0 + 300;
            poly.minimapGroup = static_cast<std::uint8_t>(p % 3);
            w.polygons.push_back(poly);
        }
        for (int c = 0; c < 32; ++c) {
            SoundListener l;
            l.id = 100000u + static_cast<std::uint32_t>(c);
            l.team = static_cast<std::uint8_t>(c % 2);
            l.x = 1200.0f + 110.0f * static_cast<float>(c);
            l.y = 1500.0f + 70.0f * static_cast<float>(c);
            l.panExtent = 400;
            listeners.push_back(l);
        }
        outs.resize(listeners.size());
        w.soundEvents = events;
    }

    // One listener at a time, or all in one choice (as the game host asks).
    void hearAll(bool atOnce) {
        World& w = *sim.world;
        if (atOnce) {
            w.soundsForListeners(listeners, outs);
            return;
        }
        for (std::size_t c = 0; c < listeners.size(); ++c)
            w.soundsForListener(listeners[c], outs[c]);
    }
};

void hearListeners(benchmark::State& state, bool atOnce) {
    SoundScene scene;
    scene.hearAll(atOnce); // the scratch list and the outputs reach their size
    std::uint64_t allocated = 0, frames = 0, bytes = 0;
    for (auto _ : state) {
        const std::uint64_t before = qor::bench::allocationCount();
        scene.hearAll(atOnce);
        allocated += qor::bench::allocationCount() - before;
        ++frames;
        for (const auto& out : scene.outs)
            bytes += out.size();
    }
    state.counters["allocs/frame"] = static_cast<double>(allocated) / static_cast<double>(frames);
    state.counters["messages/client"] =
        static_cast<double>(bytes) / 4.0 / static_cast<double>(frames) / static_cast<double>(scene.outs.size());
}
void soundsForListeners(benchmark::State& state) {
    hearListeners(state, false);
}
BENCHMARK(soundsForListeners)->Unit(benchmark::kMicrosecond);

void soundsForListenersAtOnce(benchmark::State& state) {
    hearListeners(state, true);
}
BENCHMARK(soundsForListenersAtOnce)->Unit(benchmark::kMicrosecond);

// 2,000 devices of nine kinds over the map, placed in the grid, with a
// few barrels for the pipes and sentries to find.
struct DeviceScene {
    qor::things::ThingDb things = deviceTypes();
    Simulation sim{things, benchOptions()};
    std::vector<ServerObject*> devices;

    DeviceScene() {
        World& w = *sim.world;
        const char* kinds[] = {"Trigger", "Lever", "Switch", "Spinner", "Lift", "Pipe", "Sentry", "Obelisk", "Hole"};
        for (int i = 0; i < 2000; ++i) {
            const float x = 500.0f + static_cast<float>((i * 37) % 5000);
            const float y = 500.0f + static_cast<float>((i * 91) % 5000);
            ServerObject* o = w.createObject(things, kinds[i % 9], x, y);
            o->updating = 1;
            o->facing = static_cast<std::uint16_t>((i * 29) % 256);
            if (o->sentryData)
                o->sentryData->values = {0, 0, 0.05f};
            if (i % 9 == 7)
                o->param = 50;
            devices.push_back(o);
        }
        for (int i = 0; i < 300; ++i)
            w.createObject(things, "Barrel", 520.0f + static_cast<float>((i * 53) % 5000),
                           510.0f + static_cast<float>((i * 17) % 5000));
        for (int i = 0; i < 4; ++i)
            sim.step();
    }
};

void dispatchDevices(benchmark::State& state) {
    DeviceScene scene;
    World& w = *scene.sim.world;
    std::uint32_t frame = w.frame;
    std::uint64_t allocated = 0, frames = 0;
    for (auto _ : state) {
        ++frame;
        w.frame = frame;
        qor::server::Fight ctx = scene.sim.fight(frame);
        const std::uint64_t before = qor::bench::allocationCount();
        for (ServerObject* o : scene.devices)
            qor::server::runUpdateHandler(ctx, *o);
        allocated += qor::bench::allocationCount() - before;
        ++frames;
        w.soundEvents.clear();
        w.creatureNoises.clear();
        w.clientMessages.clear();
    }
    state.counters["allocs/frame"] = static_cast<double>(allocated) / static_cast<double>(frames);
}
BENCHMARK(dispatchDevices)->Unit(benchmark::kMicrosecond);

// Whole frames of the simulation with the 2,000 devices, then every client's
// sounds, the events emptied as the game host does.
void steadyDeviceFrame(benchmark::State& state) {
    DeviceScene scene;
    SoundScene sounds;
    World& w = *scene.sim.world;
    std::vector<std::vector<std::uint8_t>> outs(sounds.listeners.size());
    auto frame = [&] {
        scene.sim.step();
        w.soundsForListeners(sounds.listeners, outs);
        w.soundEvents.clear();
        w.creatureNoises.clear();
        w.clientMessages.clear();
    };
    for (int i = 0; i < 64; ++i)
        frame();
    std::uint64_t allocated = 0, frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = qor::bench::allocationCount();
        frame();
        allocated += qor::bench::allocationCount() - before;
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(allocated) / static_cast<double>(frames);
}
BENCHMARK(steadyDeviceFrame)->Unit(benchmark::kMicrosecond);

} // namespace
