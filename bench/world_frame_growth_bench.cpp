// The world's frame as its store grows: maps of 8,000, 16,000 and 32,000
// objects (chests with four potions each, a few creatures), one player, and
// every frame a short-lived object made and another expiring, so the object
// count moves and a deletion is swept each frame, as missiles do in a game.
// per_thousand_us is the frame's CPU time over the objects: what every
// frame must walk (positions, expiry) is linear, and what changes only when
// the world's players or deletions change must not add a walk of its own.

#include "server/world/simulation.h"
#include "server/world/world.h"

#include "bench/paired_turns.h"
#include "bench/stock_map.h"
#include "bench/thread_cpu.h"

#include "qor/map/map_file.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

qor::server::Simulation::Options options() {
    qor::server::Simulation::Options o;
    o.startEventsWithoutClient = 1;
    o.flags = 0x2100;
    return o;
}

void BM_WorldFrameGrowth(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    constexpr int creatures = 16;
    const qor::map::MapFile map = qor::bench::stockMap((objects - creatures) / 5, creatures).build();
    const auto& things = qor::bench::stockMapThings();
    auto sim = std::make_unique<qor::server::Simulation>(things, options());
    sim->loadMap(map, "grown.map");
    qor::server::World& w = *sim->world;
    qor::server::ServerObject& hero = *w.createObject(things, "Hero", 3000, 3000);
    hero.playerData.make().slot = 0;
    ++w.playerListRevision;
    for (int i = 0; i < 30; ++i)
        sim->step();
    std::vector<double> ms;
    std::size_t removed = 0;
    for (auto _ : state) {
        // A potion dropped that fades two frames later.
        if (qor::server::ServerObject* fading = w.createObject(things, "Potion", 3100, 3100))
            fading->decayFrame = w.frame + 2;
        const std::size_t before = w.objects.size();
        const double t0 = qor::bench::threadCpuMs();
        sim->step();
        ms.push_back(qor::bench::threadCpuMs() - t0);
        removed += before - std::min(before, w.objects.size());
        w.clientMessages.clear();
        w.soundEvents.clear();
    }
    const double median = qor::bench::median(ms);
    state.counters["objects"] = static_cast<double>(w.objects.size());
    state.counters["cpu_median_ms"] = median;
    state.counters["per_thousand_us"] = 1e6 * median / objects;
    state.counters["removed_per_frame"] =
        state.iterations() ? static_cast<double>(removed) / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_WorldFrameGrowth)->Arg(8000)->Arg(16000)->Arg(32000)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace
