// Maps entering the host's simulation: a stock-size map from its container
// bytes to its first frame, and a change of map that carries 32 players with
// 20 items each.

#include "server/world/simulation.h"

#include "bench/heap_counter.h"
#include "bench/paired_turns.h"
#include "bench/stock_map.h"

#include "qor/map/map_file.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using qor::bench::stockMap;

const qor::things::ThingDb& things() {
    return qor::bench::stockMapThings();
}

qor::server::Simulation::Options options() {
    qor::server::Simulation::Options o;
    o.startEventsWithoutClient = 1;
    o.flags = 0x2100;
    return o;
}

// A game's first map comes into a host that has run before (menus, a
// previous game): the time is from the bytes to the first frame, and the
// simulation's teardown is timed apart.
void BM_StockMapBytesToFirstFrame(benchmark::State& state) {
    const auto& bytes = qor::bench::stockMapBytes();
    double teardown = 0;
    for (auto _ : state) {
        auto sim = std::make_unique<qor::server::Simulation>(things(), options());
        const qor::map::MapFile map(bytes.data(), bytes.size());
        sim->loadMap(map, "stock.map");
        sim->step();
        benchmark::DoNotOptimize(sim->world->objects.size());
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        sim.reset();
        teardown += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    state.counters["objects"] = 8000;
    state.counters["teardown_ms"] = state.iterations() ? teardown / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_StockMapBytesToFirstFrame)->Unit(benchmark::kMillisecond);

// The load alone, the target of under 10 ms: from the container bytes to a
// world ready for its first frame, timed on the thread's CPU clock, without
// the frame itself or the old world's teardown.
void BM_StockMapLoad(benchmark::State& state) {
    const auto& bytes = qor::bench::stockMapBytes();
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        auto sim = std::make_unique<qor::server::Simulation>(things(), options());
        const std::uint64_t allocationsBefore = qor::bench::allocationCount();
        const double start = qor::bench::threadSeconds();
        const qor::map::MapFile map(bytes.data(), bytes.size());
        sim->loadMap(map, "stock.map");
        state.SetIterationTime(qor::bench::threadSeconds() - start);
        allocations = qor::bench::allocationCount() - allocationsBefore;
        benchmark::DoNotOptimize(sim->world->objects.size());
        state.PauseTiming();
        sim.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = 8000;
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_StockMapLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

// The load's growth with its objects: maps of 800, 8,000, 16,000 and 32,000 objects
// in the stock map's proportions. per_thousand_ms is the load over the
// objects, level when the load is linear in them.
void BM_MapLoadGrowth(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> bytes = stockMap(objects * 3 / 16, objects / 16).build().bytes();
    std::vector<double> seconds;
    for (auto _ : state) {
        auto sim = std::make_unique<qor::server::Simulation>(things(), options());
        const double start = qor::bench::threadSeconds();
        const qor::map::MapFile map(bytes.data(), bytes.size());
        sim->loadMap(map, "grown.map");
        const double took = qor::bench::threadSeconds() - start;
        state.SetIterationTime(took);
        seconds.push_back(took);
        benchmark::DoNotOptimize(sim->world->objects.size());
        state.PauseTiming();
        sim.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = objects;
    state.counters["per_thousand_ms"] = 1e6 * qor::bench::median(seconds) / objects;
}
BENCHMARK(BM_MapLoadGrowth)
    ->Arg(800)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Changes back and forth between two maps; the players and their items go
// along every time. The argument is the number of chests of each map.
void BM_ChangeMap32PlayersWith20Items(benchmark::State& state) {
    const int chests = static_cast<int>(state.range(0));
    const qor::map::MapFile a = stockMap(chests, chests / 3).build();
    const qor::map::MapFile b = stockMap(chests, chests / 3).build();
    qor::server::Simulation sim(things(), options());
    sim.loadMap(a, "a.map");
    qor::server::World& w = *sim.world;
    for (std::uint8_t slot = 0; slot < 32; ++slot) {
        qor::server::ServerObject& hero = *w.createObject(things(), "Hero", 200.0f + slot * 20, 300);
        hero.playerData.make().slot = slot;
        for (int i = 0; i < 20; ++i) {
            qor::server::ServerObject& item = *w.createObject(things(), "Potion", hero.x, hero.y);
            item.holderId = hero.id;
            hero.inventory.push_back(item.id);
        }
    }
    ++w.playerListRevision;
    bool toB = true;
    for (auto _ : state) {
        sim.changeMap(toB ? b : a, toB ? "b.map" : "a.map", "Entry");
        toB = !toB;
        benchmark::DoNotOptimize(sim.idRemap.size());
    }
    state.counters["carried"] = static_cast<double>(sim.idRemap.size());
}
BENCHMARK(BM_ChangeMap32PlayersWith20Items)->Arg(0)->Arg(300)->Arg(1500)->Unit(benchmark::kMillisecond);

} // namespace
