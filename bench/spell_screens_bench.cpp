// The spell screens' per-frame work: the missile tracker over a busy world
// (target: update over 2,000 objects and 30 casts under 0.2 ms), the spell
// gestures' step and the award flight's step.

#include "client/world.h"
#include "qor/things/spells.h"
#include "qorsdl/src/spells/award_flight.h"
#include "qorsdl/src/spells/missile_tracker.h"
#include "qorsdl/src/spells/spell_gestures.h"
#include "testdata/thing_db_builder.h"

#include <benchmark/benchmark.h>

namespace {

const qor::things::ThingDb& trackerThings() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        for (const char* name : {"NewPlayer", "SmallFist", "DeathBall", "Meteor", "MagicMissile", "Pixie", "Barrel"})
            b.addType(name);
        return b.parsed();
    }();
    return db;
}

void BM_MissileTrackerUpdate(benchmark::State& state) {
    qor::client::World world(&trackerThings());
    for (std::uint16_t id = 1; id <= 2000; ++id) {
        auto& d = world.drawables[id];
        d.id = id;
        d.type = static_cast<std::uint16_t>(1 + id % 7);
        d.x = (id * 37) % 5000;
        d.y = (id * 91) % 5000;
    }
    qorsdl::MissileTracker tracker;
    std::uint32_t now = 1000;
    for (int i = 0; i < 30; ++i)
        tracker.addCast({50 + (i % 3) * 2, now, float(i * 100), float(i * 80), float(i * 60), float(i * 40)});
    tracker.update(world, 1, now);
    std::uint16_t churn = 2001;
    for (auto _ : state) {
        // A few objects come and go each frame, as missiles do.
        world.drawables.erase(static_cast<std::uint16_t>(churn - 2000 + 1));
        auto& d = world.drawables[churn];
        d.id = churn;
        d.type = 5;
        d.x = (churn * 37) % 5000;
        d.y = (churn * 91) % 5000;
        churn = static_cast<std::uint16_t>(churn == 60000 ? 2001 : churn + 1);
        tracker.update(world, 1, now);
        benchmark::DoNotOptimize(qorsdl::spentMissileSpells(tracker, world, nullptr, 0, false));
    }
}
BENCHMARK(BM_MissileTrackerUpdate)->Unit(benchmark::kMicrosecond);

void BM_SpellGesturesStep(benchmark::State& state) {
    qorsdl::SpellGestures g;
    g.phonemes[5] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint32_t now = 1;
    for (auto _ : state) {
        if (g.spell == 0)
            g.start(5, now);
        g.step(now++, false, [](std::uint16_t s) { benchmark::DoNotOptimize(s); });
    }
}
BENCHMARK(BM_SpellGesturesStep);

void BM_AwardFlightStep(benchmark::State& state) {
    qorsdl::GlowOverlay glows;
    qorsdl::AwardFlight f = qorsdl::makeAwardFlight(27, false, 0, 0, 0, 100, 200, 300, 550);
    for (auto _ : state) {
        if (!f.on || qorsdl::stepAwardFlight(f, glows, 800, {}))
            f = qorsdl::makeAwardFlight(27, false, 0, 0, 0, 100, 200, 300, 550);
        if (glows.glows().size() > 1000)
            glows.glows().clear();
    }
}
BENCHMARK(BM_AwardFlightStep);

} // namespace
