// The map-script machine against PUC Lua 5.4 on the same three loops: an
// arithmetic loop, a loop calling a script function and a loop calling a
// builtin that does nothing. Both count their turns down in a while loop.
// Each benchmark iteration times one chunk of turns on each side (the
// thread's CPU time), taking turns and swapping the order every iteration.
// Counters: ns a turn on each side (all chunks, and the quietest chunk) and
// `speed_vs_lua`, Lua's time over ours (the target is at least 1.0).
//
// Lua 5.4 lives in its own program because it and the LuaJIT of the Luau
// runtime export the same C names.

#include "qor/script/builtin_table.h"
#include "script/instruction_set.h"
#include "script/tests/script_fixtures.h"
#include "script/vm.h"

#include <benchmark/benchmark.h>
#include <lua5.4/lua.hpp>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace {

using qor::script::Opcode;
using qor::script::opcodeWord;

constexpr std::uint32_t op(Opcode o) {
    return opcodeWord(o);
}

constexpr std::int32_t kTurns = 20000;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Takes each builtin's arguments and gives 0 for its result.
struct NoOpHost : qor::script::Host {
    int callBuiltin(unsigned id, qor::script::Vm& vm) override {
        qor::script::StackEffect effect = qor::script::builtinStackEffect(id);
        for (unsigned i = 0; i < effect.arguments; ++i)
            vm.pop();
        if (effect.results != 0)
            vm.push(0);
        return 0;
    }
};

// The same for Lua: takes its arguments, gives 0.
int noOp(lua_State* L) {
    lua_settop(L, 0);
    lua_pushinteger(L, 0);
    return 1;
}

// Function 2, "Loop" (locals n, a, b and the turn counter i), runs `body`
// while i counts down from n; function 3, "Leaf", gives x + 1.
qor::script::Program looping(std::vector<std::uint32_t> body) {
    std::vector<std::uint32_t> code = {op(Opcode::LoadVarPtr), 0, 3, op(Opcode::LoadVarInt), 0, 0, op(Opcode::StoreInt),
                                       op(Opcode::JumpIfNot),  9};
    const std::uint32_t top = static_cast<std::uint32_t>(code.size());
    code.insert(code.end(), body.begin(), body.end());
    // The statement's value leaves the stack through a jump to the next word.
    code.insert(code.end(), {op(Opcode::JumpIfNot), static_cast<std::uint32_t>(code.size() + 2)});
    code.insert(code.end(), {op(Opcode::LoadVarPtr), 0, 3, op(Opcode::PushInt), 1, op(Opcode::StoreIntSub),
                             op(Opcode::JumpIf), top, op(Opcode::Return)});
    qor::script::ScriptFunction loop = qor::script::test::makeFunction("Loop", {1, 1, 1, 1}, code);
    loop.argumentWords = 1; // n, copied to the counter i
    qor::script::ScriptFunction leaf = qor::script::test::makeFunction(
        "Leaf", {1}, {op(Opcode::LoadVarInt), 0, 0, op(Opcode::PushInt), 1, op(Opcode::IntAdd), op(Opcode::Return)});
    leaf.argumentWords = 1;
    leaf.resultWords = 1;
    return qor::script::test::makeProgram({}, 0, 4, {std::move(loop), std::move(leaf)});
}

struct Side {
    double seconds = 0;
    double quietest = std::numeric_limits<double>::max();
    void add(double s) {
        seconds += s;
        quietest = std::min(quietest, s);
    }
};

void compare(benchmark::State& state, std::vector<std::uint32_t> body, const char* luaLoop) {
    qor::script::Program program = looping(std::move(body));
    NoOpHost host;
    qor::script::Vm vm;
    vm.reset(program, host);

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, noOp);
    lua_setglobal(L, "noop");
    std::string source = std::string(
                             "local noop = noop\nlocal function leaf(x) return x + 1 end\n"
                             "return function(n)\n  local a, b, i = 0, 0, n\n  while i ~= 0 do\n    ") +
                         luaLoop + "\n    i = i - 1\n  end\n  return b\nend\n";
    if (luaL_loadstring(L, source.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    const int loopRef = luaL_ref(L, LUA_REGISTRYINDEX);

    auto ours = [&] {
        double t = threadSeconds();
        vm.frameInstructions = 0;
        vm.push(kTurns);
        bool ok = vm.call(2, 0, 0);
        benchmark::DoNotOptimize(ok);
        return threadSeconds() - t;
    };
    auto theirs = [&] {
        double t = threadSeconds();
        lua_rawgeti(L, LUA_REGISTRYINDEX, loopRef);
        lua_pushinteger(L, kTurns);
        lua_call(L, 1, 1);
        lua_pop(L, 1);
        return threadSeconds() - t;
    };
    Side our, lua;
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            our.add(ours());
            lua.add(theirs());
        } else {
            lua.add(theirs());
            our.add(ours());
        }
        oursFirst = !oursFirst;
    }
    if (vm.lastStopReason != qor::script::StopReason::none)
        state.SkipWithError("the script loop stopped at its budget");
    const double turns = static_cast<double>(state.iterations()) * kTurns;
    state.counters["ours_ns_per_turn"] = our.seconds / turns * 1e9;
    state.counters["lua_ns_per_turn"] = lua.seconds / turns * 1e9;
    state.counters["speed_vs_lua"] = lua.seconds / our.seconds;
    state.counters["quietest_ours_ns"] = our.quietest / kTurns * 1e9;
    state.counters["quietest_lua_ns"] = lua.quietest / kTurns * 1e9;
    state.counters["quietest_speed_vs_lua"] = lua.quietest / our.quietest;
    lua_close(L);
}

// b = b * 3 + a ^ 5
void BM_ArithmeticLoopVsLua54(benchmark::State& state) {
    compare(state,
            {op(Opcode::LoadVarPtr), 0, 2, op(Opcode::LoadVarInt), 0, 2, op(Opcode::PushInt), 3, op(Opcode::IntMul),
             op(Opcode::LoadVarInt), 0, 1, op(Opcode::IntAdd), op(Opcode::PushInt), 5, op(Opcode::IntXor),
             op(Opcode::StoreInt)},
            "b = (b * 3 + a) ~ 5");
}
BENCHMARK(BM_ArithmeticLoopVsLua54)->Unit(benchmark::kMicrosecond);

// b = Leaf(a)
void BM_ScriptCallLoopVsLua54(benchmark::State& state) {
    compare(
        state,
        {op(Opcode::LoadVarPtr), 0, 2, op(Opcode::LoadVarInt), 0, 1, op(Opcode::CallScript), 3, op(Opcode::StoreInt)},
        "b = leaf(a)");
}
BENCHMARK(BM_ScriptCallLoopVsLua54)->Unit(benchmark::kMicrosecond);

// b = Random(1, 6) on a host that does nothing
void BM_BuiltinCallLoopVsLua54(benchmark::State& state) {
    compare(state,
            {op(Opcode::LoadVarPtr), 0, 2, op(Opcode::PushInt), 1, op(Opcode::PushInt), 6, op(Opcode::CallBuiltin), 45,
             op(Opcode::StoreInt)},
            "b = noop(1, 6)");
}
BENCHMARK(BM_BuiltinCallLoopVsLua54)->Unit(benchmark::kMicrosecond);

} // namespace
