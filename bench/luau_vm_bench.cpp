// Speed of scripts: the same workloads as Luau through the script VM (JIT off,
// safepoints on, sandboxed), as hand-written Lua on the same LuaJIT (JIT off,
// no hook), and under PUC Lua 5.4 (the lua5.4 program). Times are CPU times
// of the running thread; the time is the Luau run's, the counters give the
// others and the ratios.
// Targets: within 1.3x of the hand-written Lua (string_format: 1.2x), at least
// 2x faster than Lua 5.4.
#include "modes/script/luau_vm.h"

#include "bench/paired_turns.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

struct Workload {
    const char* name;
    const char* luau; // defines the global run
    const char* lua;  // the same by hand, for LuaJIT and Lua 5.4
};

const Workload kWorkloads[] = {
    {"fib30",
     R"(local function fib(n: number): number
          if n < 2 then return n end
          return fib(n - 1) + fib(n - 2)
        end
        function run(): number return fib(30) end)",
     R"(local function fib(n)
          if n < 2 then return n end
          return fib(n - 1) + fib(n - 2)
        end
        function run() return fib(30) end)"},
    {"table_writes_2M",
     R"(function run(): number
          local t: {number} = {}
          for i = 1, 2_000_000 do t[i] = i end
          return #t
        end)",
     R"(function run()
          local t = {}
          for i = 1, 2000000 do t[i] = i end
          return #t
        end)"},
    {"string_building",
     R"(function run(): number
          local parts: {string} = {}
          for i = 1, 200_000 do
            parts[#parts + 1] = "item" .. i
          end
          local s = table.concat(parts, ",")
          local out = ""
          for i = 1, 2000 do out ..= "x" end
          return #s + #out
        end)",
     R"(function run()
          local parts = {}
          for i = 1, 200000 do
            parts[#parts + 1] = "item" .. i
          end
          local s = table.concat(parts, ",")
          local out = ""
          for i = 1, 2000 do out = out .. "x" end
          return #s + #out
        end)"},
    {"gmatch",
     R"(local text = string.rep("alpha beta-gamma 12 delta, ", 40_000)
        function run(): number
          local n = 0
          for word in text:gmatch("%a+") do n += #word end
          return n
        end)",
     R"(local text = string.rep("alpha beta-gamma 12 delta, ", 40000)
        function run()
          local n = 0
          for word in text:gmatch("%a+") do n = n + #word end
          return n
        end)"},
    {"string_format",
     R"(function run(): number
          local n = 0
          for i = 1, 200_000 do n += #string.format("%d:%s:%5.2f", i, "item", i / 3) end
          return n
        end)",
     R"(function run()
          local n = 0
          for i = 1, 200000 do n = n + #string.format("%d:%s:%5.2f", i, "item", i / 3) end
          return n
        end)"},
};

// CPU time of this thread (other work on the machine does not count), as
// os.clock gives it to the Lua 5.4 run.
double cpuSeconds() {
    return static_cast<double>(qor::modes::script::threadCpuNanos()) / 1e9;
}

// A plain LuaJIT state (JIT off, no hook) with the hand-written Lua loaded;
// null when it does not load.
lua_State* plainLuaJit(const char* source) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    if (luaL_dostring(L, source) != 0) {
        lua_close(L);
        return nullptr;
    }
    return L;
}

// Seconds per run of the hand-written Lua on a plain LuaJIT state.
double luajitSeconds(const char* source, int runs) {
    lua_State* L = plainLuaJit(source);
    if (!L)
        return -1;
    double start = cpuSeconds();
    for (int i = 0; i < runs; ++i) {
        lua_getglobal(L, "run");
        lua_call(L, 0, 1);
        lua_pop(L, 1);
    }
    double s = (cpuSeconds() - start) / runs;
    lua_close(L);
    return s;
}

// Seconds per run under Lua 5.4, timed inside the interpreter; -1 when the
// program is missing or fails.
double lua54Seconds(const char* source, int runs) {
    char path[] = "/tmp/qor-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    std::FILE* file = fdopen(fd, "w");
    std::fprintf(file, "%s\nrun()\nlocal t0 = os.clock()\nfor i = 1, %d do run() end\nprint(os.clock() - t0)\n", source,
                 runs);
    std::fclose(file);
    std::string command = fmt::format("lua5.4 {} 2>/dev/null", path);
    double total = -1;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%lf", &total) != 1)
            total = -1;
        if (pclose(pipe) != 0)
            total = -1;
    }
    std::remove(path);
    return total < 0 ? -1 : total / runs;
}

// Limits no workload comes near: the runs time the scripts, not the limits.
qor::modes::script::LuauVm::Limits roomyLimits() {
    qor::modes::script::LuauVm::Limits limits;
    limits.memoryBytes = 1u << 30;
    limits.maxChecks = std::numeric_limits<std::uint64_t>::max();
    limits.budgetMs = 600000;
    return limits;
}

// The benchmark's workload (its argument), named in its label, its Luau
// loaded; null, the benchmark skipped with the error, when it does not load.
const Workload* loadWorkload(benchmark::State& state, qor::modes::script::LuauVm& vm, std::string& error) {
    const Workload& w = kWorkloads[state.range(0)];
    state.SetLabel(w.name);
    if (vm.load(w.name, w.luau, 0, error))
        return &w;
    state.SkipWithError(error.c_str());
    return nullptr;
}

void BM_LuauVsLua(benchmark::State& state) {
    qor::modes::script::LuauVm vm(roomyLimits());
    std::string error;
    const Workload* w = loadWorkload(state, vm, error);
    if (!w)
        return;
    int runs = 0;
    double luauTotal = 0;
    for (auto _ : state) {
        lua_getglobal(vm.thread(), "run");
        double start = cpuSeconds();
        if (!vm.call(0, 1, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        double s = cpuSeconds() - start;
        state.SetIterationTime(s);
        luauTotal += s;
        ++runs;
        lua_pop(vm.thread(), 1);
    }
    double luau = luauTotal / runs;
    double luajit = luajitSeconds(w->lua, runs);
    double lua54 = lua54Seconds(w->lua, std::max(1, runs / 2));
    state.counters["luau_ms"] = luau * 1e3;
    state.counters["lua_luajit_ms"] = luajit * 1e3;
    state.counters["luau_over_lua"] = luau / luajit;
    if (lua54 > 0) {
        state.counters["lua54_ms"] = lua54 * 1e3;
        state.counters["lua54_over_luau"] = lua54 / luau;
    }
}
BENCHMARK(BM_LuauVsLua)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same workloads against the hand-written Lua on LuaJIT (JIT off) in
// turns, one run of each an iteration, so that the machine's load falls on
// both alike: `speed_vs_ref` above 1/1.3 (string_format: 1/1.2) meets the
// target.
void BM_LuauVsLuaJitInTurns(benchmark::State& state) {
    qor::modes::script::LuauVm vm(roomyLimits());
    std::string error;
    const Workload* w = loadWorkload(state, vm, error);
    if (!w)
        return;
    lua_State* L = plainLuaJit(w->lua);
    if (!L) {
        state.SkipWithError("the hand-written Lua does not load");
        return;
    }
    bool ok = true;
    qor::bench::runInTurns(
        state,
        [&] {
            lua_getglobal(vm.thread(), "run");
            ok = vm.call(0, 1, error) && ok;
            lua_pop(vm.thread(), 1);
        },
        [&] {
            lua_getglobal(L, "run");
            lua_call(L, 0, 1);
            lua_pop(L, 1);
        });
    lua_close(L);
    if (!ok)
        state.SkipWithError(error.c_str());
}
BENCHMARK(BM_LuauVsLuaJitInTurns)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
