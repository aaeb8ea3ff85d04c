// The map generator's runtime: making a GenVm, a guarded call, the cell set
// methods and the engines as scripts call them, and reach over an open floor.
// Targets: GenVm::create under 5 ms; reach over a 235 x 235 floor under 5 ms.
#include "modes/mapgen/gen_vm.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <string>

namespace {

using qor::modes::script::GenModules;
using qor::modes::script::GenVm;

std::shared_ptr<const GenModules> benchModules() {
    static const std::shared_ptr<const GenModules> modules = [] {
        std::string error;
        return qor::modes::script::makeGenModules({{"b", R"(
local floor = gen.cells()
for x = 10, 244 do for y = 10, 244 do floor:add(x * 4096 + y + 2048) end end
return {
  empty = function() end,
  addHas = function()
    local s = gen.cells()
    local k = 100 * 4096 + 2048
    for i = 1, 1000000 do s:add(k + i % 200) end
    local n = 0
    for i = 1, 1000000 do if s:has(k + i % 300) then n += 1 end end
    return n
  end,
  minstd = function() local r = gen.minstd(1) for i = 1, 1000000 do r:next() end end,
  mt19937 = function() local r = gen.mt19937(1) for i = 1, 1000000 do r:next() end end,
  reach = function() return floor:reach(100 * 4096 + 100 + 2048):count() end,
})"}},
                                                  "bench", error);
    }();
    return modules;
}

void BM_GenVmCreate(benchmark::State& state) {
    auto modules = benchModules();
    for (auto _ : state)
        benchmark::DoNotOptimize(GenVm::create(modules, GenVm::Limits{}));
}
BENCHMARK(BM_GenVmCreate)->Unit(benchmark::kMillisecond);

void runFunction(benchmark::State& state, const char* function) {
    auto vm = GenVm::create(benchModules(), GenVm::Limits{});
    vm->run("b", "empty", nullptr, 0, nullptr); // loads the module once
    for (auto _ : state)
        vm->run("b", function, nullptr, 1, [](lua_State* L) { benchmark::DoNotOptimize(lua_tonumber(L, -1)); });
}

void BM_GenGuardedEmptyCall(benchmark::State& state) {
    runFunction(state, "empty");
}
BENCHMARK(BM_GenGuardedEmptyCall)->Unit(benchmark::kMicrosecond);

void BM_GenCellsAddHas1e6(benchmark::State& state) {
    runFunction(state, "addHas");
}
BENCHMARK(BM_GenCellsAddHas1e6)->Unit(benchmark::kMillisecond);

void BM_GenMinstdNext1e6(benchmark::State& state) {
    runFunction(state, "minstd");
}
BENCHMARK(BM_GenMinstdNext1e6)->Unit(benchmark::kMillisecond);

void BM_GenMt19937Next1e6(benchmark::State& state) {
    runFunction(state, "mt19937");
}
BENCHMARK(BM_GenMt19937Next1e6)->Unit(benchmark::kMillisecond);

void BM_GenReachOpenFloor235(benchmark::State& state) {
    runFunction(state, "reach");
}
BENCHMARK(BM_GenReachOpenFloor235)->Unit(benchmark::kMillisecond);

} // namespace
