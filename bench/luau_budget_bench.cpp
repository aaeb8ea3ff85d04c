// How far past its budget a hostile script runs before the budget's error
// ends it: long pattern matches, recursion through pcall at the top of a full
// stack, xpcall with looping handlers, a script that catches the error and
// loops again. The time is the CPU time of one call with a 20 ms budget; the
// counter "past_budget_ms" is how much of it came after the budget.
// Target: every script ends within 100 ms of its budget.
#include "modes/script/luau_vm.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <limits>
#include <string>

namespace {

const char* const kHostile[] = {
    "return string.find(string.rep('a', 45), string.rep('a-', 15) .. 'b')",
    "for _ in string.gmatch(string.rep('a', 40), string.rep('a-', 14) .. 'b') do end",
    "local function f() while true do pcall(f) end end return f()",
    "local function loop() while true do pcall(loop) end end return xpcall(loop, loop)",
    "local function loop() while true do xpcall(loop, loop) end end return loop()",
    "while true do pcall(function() while true do end end) end",
};

void BM_LuauBudgetOvershoot(benchmark::State& state) {
    using qor::modes::script::LuauVm;
    LuauVm::Limits limits;
    limits.maxChecks = std::numeric_limits<std::uint64_t>::max();
    limits.budgetMs = 20;
    const char* source = kHostile[state.range(0)];
    double worstPastMs = 0;
    bool ended = true;
    for (auto _ : state) {
        LuauVm vm(limits);
        std::string error;
        std::int64_t start = qor::modes::script::threadCpuNanos();
        bool ok = vm.load("hostile", source, 0, error);
        double ms = static_cast<double>(qor::modes::script::threadCpuNanos() - start) / 1e6;
        state.SetIterationTime(ms / 1000);
        ended = ended && !ok && error.find("budget per call is spent") != std::string::npos;
        worstPastMs = std::max(worstPastMs, ms - static_cast<double>(limits.budgetMs));
    }
    state.counters["past_budget_ms"] = worstPastMs;
    state.counters["ended_by_budget"] = ended ? 1 : 0;
    state.SetLabel(source);
}

} // namespace

BENCHMARK(BM_LuauBudgetOvershoot)
    ->DenseRange(0, static_cast<int>(std::size(kHostile)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
