// The map generator's plot search and layout: near on a plot of 5,000 blobs
// (target under 2 us a query), layout.winding of 16 segments (target under
// 50 ms), and the walls and back walls of that level.
#include "modes/mapgen/gen_vm.h"
#include "modes/mapgen/plot.h"
#include "modes/mapgen/tests/plot_scan.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <random>
#include <string>

namespace {

using qor::mapgen::Blob;
using qor::mapgen::Plot;
using qor::modes::script::GenModules;
using qor::modes::script::GenVm;

// 5,000 blobs in the wall grid, corridor cells of radius 0 to 2 and a room
// of radius 15 in every hundred: most queries find nothing, the worst case
// for a scan.
Plot benchPlot() {
    Plot plot;
    std::mt19937 rng(3);
    for (int i = 0; i < 5000; ++i) {
        Blob b;
        b.x = 10 + static_cast<std::int32_t>(rng() % 235);
        b.y = 10 + static_cast<std::int32_t>(rng() % 235);
        b.radius = i % 100 == 0 ? 15 : static_cast<std::int32_t>(rng() % 3);
        plot.lay(b, static_cast<std::int32_t>(i % 2));
    }
    return plot;
}

template <bool Scan>
void nearQueries(benchmark::State& state) {
    const Plot plot = benchPlot();
    std::mt19937 rng(5);
    std::int64_t found = 0;
    for (auto _ : state) {
        const std::int64_t x = 10 + rng() % 235, y = 10 + rng() % 235;
        found += Scan ? qor::mapgen::testing::nearByScan(plot, x, y, 0, 1, 5000) : plot.near(x, y, 0, 1, 5000);
    }
    benchmark::DoNotOptimize(found);
}
void BM_PlotNear(benchmark::State& state) {
    nearQueries<false>(state);
}
void BM_PlotNearByScan(benchmark::State& state) {
    nearQueries<true>(state);
}
BENCHMARK(BM_PlotNear);
BENCHMARK(BM_PlotNearByScan);

std::shared_ptr<const GenModules> benchModules() {
    static const std::shared_ptr<const GenModules> modules = [] {
        std::string error;
        return qor::modes::script::makeGenModules({{"b", R"(
local layout = require("layout")
local P = {segments = 16, corridor = 3, endRadius = 6, style = "Natural", seed = 9}
local level = layout.winding(P)
local walls = gen.wallsAround(level.open)
return {
  winding = function() return layout.winding(P).open:count() end,
  walls = function() return gen.wallsAround(level.open):count() end,
  backWalls = function() return gen.backWalls(walls, level.open):count() end,
})"}},
                                                  "bench", error);
    }();
    return modules;
}

void runFunction(benchmark::State& state, const char* function) {
    auto vm = GenVm::create(benchModules(), GenVm::Limits{});
    for (auto _ : state)
        vm->run("b", function, nullptr, 1, [](lua_State*) {});
}
void BM_LayoutWinding16(benchmark::State& state) {
    runFunction(state, "winding");
}
void BM_WallsAroundWinding(benchmark::State& state) {
    runFunction(state, "walls");
}
void BM_BackWallsWinding(benchmark::State& state) {
    runFunction(state, "backWalls");
}
BENCHMARK(BM_LayoutWinding16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WallsAroundWinding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackWallsWinding)->Unit(benchmark::kMicrosecond);

} // namespace
