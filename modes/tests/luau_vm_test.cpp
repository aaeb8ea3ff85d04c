// The script VM wrapper: sandbox, memory cap, budget per call, owner lookup.
#include "modes/script/luau_vm.h"

#include "luau/runtime.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <fstream>
#include <functional>
#include <latch>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using qor::modes::script::LuauVm;
using qor::modes::script::threadCpuNanos;

constexpr const char* kSpent = "the script ran too long (its budget per call is spent)";

LuauVm::Limits generous() {
    LuauVm::Limits limits;
    limits.maxChecks = std::numeric_limits<std::uint64_t>::max();
    limits.budgetMs = 10000;
    return limits;
}

std::string runText(LuauVm& vm, const std::string& source, std::string name = "test") {
    std::string error;
    if (!vm.load(name, source, 1, error))
        return "error: " + error;
    std::string result = lua_isstring(vm.thread(), -1) ? lua_tostring(vm.thread(), -1) : luaL_typename(vm.thread(), -1);
    lua_pop(vm.thread(), 1);
    return result;
}

// A native that passes one safepoint, as a loop iteration would.
int safepoint(lua_State* L) {
    qor::luau::lua_callbacks(L)->interrupt(L, -1);
    return 0;
}

// A native that calls its function argument back through the VM.
int nested(lua_State* L) {
    auto* vm = static_cast<LuauVm*>(LuauVm::ownerOf(L));
    lua_pushvalue(L, 1);
    std::string error;
    if (vm->call(0, 0, error))
        lua_pushliteral(L, "ok");
    else
        lua_pushstring(L, error.c_str());
    return 1;
}

void registerNatives(LuauVm& vm) {
    vm.setOwner(&vm);
    lua_pushcfunction(vm.thread(), safepoint);
    lua_setglobal(vm.thread(), "safepoint");
    lua_pushcfunction(vm.thread(), nested);
    lua_setglobal(vm.thread(), "nested");
}

TEST(LuauVm, CountBudgetIsExact) {
    for (std::uint64_t maxChecks : {1u, 3u, 10u}) {
        LuauVm::Limits limits = generous();
        limits.maxChecks = maxChecks;
        {
            LuauVm vm(limits);
            registerNatives(vm);
            std::string source = "for i = 1, " + std::to_string(maxChecks) + " do safepoint() end return 'done'";
            EXPECT_EQ(runText(vm, source), "done") << maxChecks;
        }
        {
            LuauVm vm(limits);
            registerNatives(vm);
            std::string source = "for i = 1, " + std::to_string(maxChecks + 1) + " do safepoint() end return 'done'";
            EXPECT_EQ(runText(vm, source, "count"), std::string("error: count:1: ") + kSpent) << maxChecks;
        }
    }
}

TEST(LuauVm, ASmallCountBudgetStopsShortLoops) {
    // The count hook's checks come in batches, but never so large that a
    // small count lets a loop run far past it.
    LuauVm::Limits limits = generous();
    limits.maxChecks = 2;
    LuauVm vm(limits);
    EXPECT_EQ(runText(vm, "return 'done'"), "done");
    EXPECT_EQ(runText(vm, "for i = 1, 200 do end return 'done'", "count"), std::string("error: count:1: ") + kSpent);
    limits.maxChecks = 1000;
    LuauVm larger(limits);
    EXPECT_EQ(runText(larger, "for i = 1, 1000 do end return 'done'"), "done");
    EXPECT_NE(runText(larger, "for i = 1, 40000 do end return 'done'").find(kSpent), std::string::npos);
}

TEST(LuauVm, TimeBudgetStopsARunawayLoopWithItsLine) {
    LuauVm::Limits limits;
    limits.maxChecks = std::numeric_limits<std::uint64_t>::max();
    limits.budgetMs = 20;
    LuauVm vm(limits);
    EXPECT_EQ(runText(vm, "local n = 0\nwhile true do\n  n += 1\nend", "loop").rfind("error: loop:", 0), 0u);
    std::string error = runText(vm, "local n = 0\nwhile true do\n  n += 1\nend", "loop");
    EXPECT_NE(error.find(kSpent), std::string::npos) << error;
    // The state stays usable and the next call has a fresh budget.
    EXPECT_EQ(runText(vm, "return 'after'"), "after");
}

TEST(LuauVm, LongNativesWithFewSafepointsMeetTheTimeBudget) {
    // A balanced-match scan and the plain search do work that grows with
    // their input inside one native call; with the default limits both end
    // with the budget error soon after the 20 ms.
    const char* scripts[] = {
        "return string.find(string.rep('(', 200000), '%b()')",
        "local s = string.rep('a', 1e6) for i = 1, 1000 do s:find('aab') end return 'x'",
        "local s = string.rep('a', 1e6) for i = 1, 1000 do s:find('aab', 1, true) end return 'x'",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        LuauVm vm{LuauVm::Limits{}};
        std::string error;
        timespec before{}, after{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        EXPECT_FALSE(vm.load("x", script, 1, error));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        EXPECT_NE(error.find(kSpent), std::string::npos) << error;
        const double ms = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
        EXPECT_LT(ms, 60.0);
    }
    // Short searches and balanced matches still run to their results.
    LuauVm vm{LuauVm::Limits{}};
    EXPECT_EQ(runText(vm, "return string.find('x(a(b)c)y', '%b()')"), "2");
    EXPECT_EQ(runText(vm, "return string.rep('ab', 5000):find('ba', 1, true)"), "2");
}

TEST(LuauVm, EveryKindOfLoopAndCallReachesASafepoint) {
    LuauVm::Limits limits = generous();
    limits.maxChecks = 100;
    LuauVm vm(limits);
    const char* endless[] = {
        "while true do end",
        "repeat local x = 1 until false",
        "for i = 1, math.huge do end",
        "for k in function() return 1 end do end",
        "local t = setmetatable({}, {__iter = function() return function() return 1 end end}) for k in t do end",
        "local function f() return f() end f()",
        "local function f(n) if n == 0 then return 0 end return 1 + f(n - 1) end while true do f(10) end",
        "local t = setmetatable({}, {__index = function(s, k) return if k > 50 then 0 else s[k + 1] end}) "
        "while true do local _ = t[1] end",
        "while true do pcall(error, 'x') end",
        "local co = coroutine.wrap(function() while true do coroutine.yield() end end) while true do co() end",
    };
    for (const char* source : endless) {
        std::string error = runText(vm, source, "loop");
        EXPECT_NE(error.find(kSpent), std::string::npos) << source << " -> " << error;
    }
    // tostring calls a __tostring as a native calling back: a __tostring that
    // calls tostring on itself ends at the nesting limit, as in Luau.
    std::string nested = runText(
        vm, "local t = setmetatable({}, {}) getmetatable(t).__tostring = function(x) return tostring(x) end print(t)",
        "loop");
    EXPECT_NE(nested.find("stack overflow"), std::string::npos) << nested;
    // A short loop stays far below the count.
    EXPECT_EQ(runText(vm, "local n = 0 for i = 1, 1000 do n += i end return tostring(n)"), "500500");
}

TEST(LuauVm, LibraryFunctionsThatBuildOrMoveMuchStayInsideTheCaps) {
    // The memory cap (16 MiB) with no count of checks in its way: the
    // bytes a library function builds are charged as work too, and a small
    // count would stop the build first.
    LuauVm roomy(generous());
    const char* tooBig[] = {
        "local s = string.pack('c900000000', '')",
        "local t = table.create(100000000, true)",
    };
    for (const char* source : tooBig) {
        std::string error = runText(roomy, source);
        EXPECT_NE(error.find("ran out of memory"), std::string::npos) << source << " -> " << error;
    }
    LuauVm::Limits limits;
    limits.maxChecks = 1000;
    LuauVm vm(limits);
    // Through metamethods every index is visited, and the budget stops a long move.
    std::string error = runText(vm,
                                "local src = setmetatable({}, {__index = {}}) "
                                "table.move(src, 1, 1e12, 1, {})");
    EXPECT_NE(error.find(kSpent), std::string::npos) << error;
    // Plain tables move only what is there, whatever the range.
    EXPECT_EQ(runText(vm, "local t = table.move({1, [1e9] = 2}, -1e12, 1e12, 1, {}) return tostring(t[1e12 + 2])"),
              "1");
}

double cpuMsOf(const std::function<void()>& work) {
    const std::int64_t before = threadCpuNanos();
    work();
    return static_cast<double>(threadCpuNanos() - before) / 1e6;
}

TEST(LuauVm, TheTimeBudgetAppliesWhateverTheCount) {
    // The shorter of the two budgets holds from the call's start, however
    // few checks the call has passed: a loop of slow turns ends near it.
    LuauVm::Limits limits;
    limits.maxChecks = std::numeric_limits<std::uint64_t>::max();
    limits.budgetMs = 20;
    limits.budgetAfterChecks = std::numeric_limits<std::uint64_t>::max();
    limits.hardBudgetMs = 3000;
    LuauVm vm(limits);
    std::string error;
    double ms = cpuMsOf([&] {
        error =
            runText(vm, "local a = string.rep('a', 4e6) local b = a:sub(2) .. 'b' while true do local _ = a < b end");
    });
    EXPECT_NE(error.find(kSpent), std::string::npos) << error;
    EXPECT_LT(ms, 150.0);
    limits.budgetMs = 3000;
    limits.hardBudgetMs = 20;
    LuauVm hard(limits);
    ms = cpuMsOf([&] { error = runText(hard, "while true do local _ = setmetatable({}, {}) end"); });
    EXPECT_NE(error.find(kSpent), std::string::npos) << error;
    EXPECT_LT(ms, 150.0);
}

// A native of one VM that runs a call of another on the same thread: the
// inner call's alarm gives way to the outer's again when it ends, so the
// outer loop, whose turns pass few safepoints, still ends near its budget.
int runInner(lua_State* L) {
    auto* inner = static_cast<LuauVm*>(lua_touserdata(L, lua_upvalueindex(1)));
    std::string error;
    EXPECT_EQ(runText(*inner, "local n = 0 for i = 1, 1000 do n += i end return tostring(n)"), "500500");
    return 0;
}

TEST(LuauVm, AnInnerVmsCallGivesTheOuterCallsAlarmBack) {
    LuauVm::Limits limits;
    limits.memoryBytes = 64u << 20;
    limits.maxChecks = std::numeric_limits<std::uint64_t>::max();
    limits.budgetMs = 30;
    LuauVm outer(limits);
    limits.budgetMs = 10000;
    LuauVm inner(limits);
    lua_pushlightuserdata(outer.thread(), &inner);
    lua_pushcclosure(outer.thread(), runInner, 1);
    lua_setglobal(outer.thread(), "inner");
    std::string error;
    double ms = cpuMsOf([&] {
        error = runText(outer,
                        "local a = string.rep('a', 8e6) local b = a:sub(2) .. 'b' "
                        "while true do inner() local _ = a < b end");
    });
    EXPECT_NE(error.find(kSpent), std::string::npos) << error;
    EXPECT_LT(ms, 200.0);
    // The inner VM's own calls keep their budgets.
    EXPECT_NE(runText(inner, "return 'fine'"), "");
}

TEST(LuauVm, CatchingTheBudgetErrorDoesNotKeepAScriptRunning) {
    LuauVm::Limits limits;
    limits.maxChecks = 20000;
    limits.budgetMs = 10000;
    LuauVm vm(limits);
    std::string error = runText(vm, "while true do pcall(function() while true do end end) end");
    EXPECT_NE(error.find(kSpent), std::string::npos) << error;
}

TEST(LuauVm, NestedCallsShareTheOuterBudget) {
    LuauVm::Limits limits = generous();
    limits.maxChecks = 3;
    LuauVm vm(limits);
    registerNatives(vm);
    EXPECT_EQ(runText(vm, "safepoint() return nested(function() safepoint() safepoint() end)"), "ok");
    std::string error = runText(vm, "safepoint() safepoint() return nested(function() safepoint() safepoint() end)");
    EXPECT_NE(error.find(kSpent), std::string::npos) << error;
}

TEST(LuauVm, MemoryCapIsExactAndTheStateStaysUsable) {
    LuauVm::Limits limits = generous();
    limits.memoryBytes = 4 * 1048576;
    LuauVm vm(limits);
    void* ud = nullptr;
    lua_Alloc alloc = lua_getallocf(vm.state(), &ud);
    std::size_t room = static_cast<std::size_t>(limits.memoryBytes - vm.bytesInUse());
    void* exact = alloc(ud, nullptr, 0, room);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(vm.bytesInUse(), limits.memoryBytes);
    EXPECT_EQ(alloc(ud, nullptr, 0, 1), nullptr);
    alloc(ud, exact, room, 0);

    std::string error = runText(vm, "local t = {} for i = 1, 1e9 do t[i] = tostring(i) end");
    EXPECT_EQ(error, "error: the script ran out of memory (its cap is 4 MB)");
    EXPECT_LT(vm.bytesInUse(), limits.memoryBytes / 2);
    EXPECT_EQ(runText(vm, "return `still {1 + 1}`"), "still 2");
}

TEST(LuauVm, BlocksKeepTheirContentsWhenResizedAndCountTheBytesAsked) {
    LuauVm vm(generous());
    void* ud = nullptr;
    lua_Alloc alloc = lua_getallocf(vm.state(), &ud);
    const std::uint64_t base = vm.bytesInUse();
    auto fill = [](void* block, std::size_t size, unsigned seed) {
        for (std::size_t k = 0; k < size; ++k)
            static_cast<unsigned char*>(block)[k] = static_cast<unsigned char>(seed * 31 + k);
    };
    auto holds = [](const void* block, std::size_t size, unsigned seed) {
        for (std::size_t k = 0; k < size; ++k)
            if (static_cast<const unsigned char*>(block)[k] != static_cast<unsigned char>(seed * 31 + k))
                return false;
        return true;
    };
    // Grown and shrunk in small steps and large ones, from and to the
    // smallest blocks and larger ones.
    const std::size_t sizes[] = {1, 8, 15, 16, 17, 100, 511, 512, 513, 4096};
    unsigned seed = 0;
    for (std::size_t from : sizes) {
        for (std::size_t to : sizes) {
            void* block = alloc(ud, nullptr, 0, from);
            ASSERT_NE(block, nullptr);
            fill(block, from, ++seed);
            void* moved = alloc(ud, block, from, to);
            ASSERT_NE(moved, nullptr);
            EXPECT_TRUE(holds(moved, std::min(from, to), seed)) << from << " -> " << to;
            EXPECT_EQ(vm.bytesInUse(), base + to);
            fill(moved, to, seed); // the whole new size is usable
            alloc(ud, moved, to, 0);
            EXPECT_EQ(vm.bytesInUse(), base);
        }
    }
    // Blocks given back and taken again are never handed out twice.
    std::vector<std::pair<void*, unsigned>> live;
    for (unsigned k = 0; k < 3000; ++k) {
        const std::size_t size = 24 + k % 7 * 40;
        void* block = alloc(ud, nullptr, 0, size);
        ASSERT_NE(block, nullptr);
        fill(block, size, k);
        live.emplace_back(block, k);
        if (k % 3 == 0) {
            const auto [gone, id] = live[live.size() / 2];
            alloc(ud, gone, 24 + id % 7 * 40, 0);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(live.size() / 2));
        }
    }
    for (const auto& [block, id] : live) {
        EXPECT_TRUE(holds(block, 24 + id % 7 * 40, id)) << id;
        alloc(ud, block, 24 + id % 7 * 40, 0);
    }
    EXPECT_EQ(vm.bytesInUse(), base);
    // The cap counts the bytes asked for, whatever the allocator keeps free.
    LuauVm::Limits limits = generous();
    limits.memoryBytes = 2 * 1048576;
    LuauVm capped(limits);
    alloc = lua_getallocf(capped.state(), &ud);
    const std::size_t room = static_cast<std::size_t>(limits.memoryBytes - capped.bytesInUse());
    void* small = alloc(ud, nullptr, 0, 40);
    alloc(ud, small, 40, 0);
    void* exact = alloc(ud, nullptr, 0, room);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(alloc(ud, nullptr, 0, 1), nullptr);
    alloc(ud, exact, room, 0);
    EXPECT_EQ(runText(capped,
                      "local s = {} for i = 1, 2000 do s[i] = string.format('%d:%s', i, 'x') end "
                      "return #s[2000]"),
              "6");
}

TEST(LuauVm, SandboxRemovesEscapesAndKeepsLibrariesReadOnly) {
    LuauVm vm(generous());
    struct Escape {
        const char* source;
        const char* expected;
    } escapes[] = {
        {"return type(getfenv)", "nil"},
        {"return type(setfenv)", "nil"},
        {"return type(loadstring)", "nil"},
        {"return type(io)", "nil"},
        {"return type(require)", "nil"},
        {"return type(package)", "nil"},
        {"return type(jit)", "nil"},
        {"return type(dofile) .. type(loadfile) .. type(load)", "nilnilnil"},
        {"return type(os.execute) .. type(os.exit) .. type(os.getenv) .. type(os.remove)", "nilnilnilnil"},
        {"return type(os.clock) .. type(os.time)", "functionfunction"},
        {"return type(string.dump)", "nil"},
        {"return type(debug.setmetatable) .. type(debug.getregistry) .. type(debug.sethook)", "nilnilnil"},
        {"math.pi = 4", "error: esc:1: attempt to modify a readonly table"},
        {"string.format = nil", "error: esc:1: attempt to modify a readonly table"},
        {"rawset(math, 'x', 1)", "error: esc:1: attempt to modify a readonly table"},
        {"table.insert(table, 1)", "error: esc:1: attempt to modify a readonly table"},
        {"local ok = pcall(setmetatable, math, {}) return tostring(ok)", "false"},
        {"return tostring(getmetatable(math))", "nil"},
        {"local ok = pcall(function() getmetatable('').__index = {} end) return tostring(ok)", "false"},
        {"return tostring(pcall(collectgarbage, 'stop'))", "false"},
        {"return type(collectgarbage('count'))", "number"},
        {"local function f() return 1 + f() end local ok, e = pcall(f) return tostring(ok)", "false"},
        {"return type(require) .. type(package) .. type(module)", "nilnilnil"},
        {"return type(bit32.band) .. type(utf8.len) .. type(buffer.create) .. type(debug.info)",
         "functionfunctionfunctionfunction"},
        {"return type(debug.getinfo) .. type(debug.getlocal) .. type(debug.getupvalue)", "nilnilnil"},
        {"return tostring(pcall(collectgarbage, 'setpause', 1000))", "false"},
        {"return tostring(pcall(collectgarbage, 'collect'))", "false"},
        {"return tostring(pcall(function() string.rep = nil end))", "false"},
        // _G is the base globals, frozen already: freezing them again is refused.
        {"return tostring(pcall(function() table.freeze(_G) end))", "false"},
        {"local ok = pcall(function() bit32.band = print end) return tostring(ok)", "false"},
    };
    for (const auto& e : escapes)
        EXPECT_EQ(runText(vm, e.source, "esc"), e.expected) << e.source;
    // Assigning a global shadows the base one in this thread only.
    EXPECT_EQ(runText(vm, "print = 5 return tostring(print)"), "5");
    // One set to nil reads the base one again.
    EXPECT_EQ(runText(vm, "print = nil return type(print)"), "function");
    vm.renewThread();
    EXPECT_EQ(runText(vm, "return type(print)"), "function");
    // A renewed thread starts from the base names, not from the last one's.
    EXPECT_EQ(runText(vm, "string = 1 return type(string)"), "number");
    vm.renewThread();
    EXPECT_EQ(runText(vm, "return type(string.format)"), "function");
}

TEST(LuauVm, DeepRecursionEndsInAClearErrorNotACrash) {
    LuauVm vm(generous());
    registerNatives(vm);
    const std::pair<const char*, const char*> cases[] = {
        {"local function f(n) return 1 + f(n + 1) end f(1)", "stack overflow"},
        {"local function f() pcall(f) end f() error('unwound')", "unwound"},
        {"local t = setmetatable({}, {}) getmetatable(t).__index = function(s, k) return s[k] end return t.x",
         "stack overflow"},
        {"local function f(s) return (string.gsub(s, '.', f)) end f('abc')", "overflow"},
        {"local function f() local co = coroutine.wrap(f) co() end f()", "overflow"},
        {"local t = setmetatable({}, {__tostring = function(x) return string.format('%s', x) end}) print(t)",
         "overflow"},
        {"local t = setmetatable({}, {__tostring = function(x) return string.format('%d %*', 1, x) end}) "
         "return string.format('%s', t)",
         "overflow"},
        {"local t = {3, 2, 1} local function f(a, b) table.sort({2, 1}, f) return a < b end table.sort(t, f)",
         "overflow"},
        {"local function f() local r = nested(f) if r ~= 'ok' then error(r, 0) end end f()", "overflow"},
    };
    for (const auto& [source, expected] : cases) {
        std::string result = runText(vm, source, "deep");
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << source << " -> " << result;
        EXPECT_NE(result.find(expected), std::string::npos) << source << " -> " << result;
        EXPECT_EQ(runText(vm, "return 'alive'"), "alive");
    }
}

TEST(LuauVm, LuauLibraryAdditionsArePresent) {
    LuauVm vm(generous());
    const std::pair<const char*, const char*> cases[] = {
        {"return typeof(1) .. typeof({})", "numbertable"},
        {"return tostring(math.clamp(5, 1, 3)) .. tostring(math.clamp(-1, 0, 3))", "30"},
        {"return tostring(math.sign(-2)) .. tostring(math.sign(0))", "-10"},
        {"return tostring(math.round(2.5)) .. tostring(math.round(-2.5))", "3-3"},
        {"return table.concat(('a,b,,c'):split(','), '|')", "a|b||c"},
        {"return tostring(table.find({5, 6, 7}, 6))", "2"},
        {"local t = table.freeze({1}) return tostring(table.isfrozen(t)) .. tostring(pcall(function() t[2] = 1 end))",
         "truefalse"},
        {"local t = {1, x = 2} table.clear(t) return tostring(next(t))", "nil"},
        {"local c = table.clone({1, 2}) return tostring(#c)", "2"},
        {"return tostring(#table.create(3, 0))", "3"},
        {"return tostring(pcall(table.clear, math))", "false"},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(runText(vm, source), expected) << source;
}

TEST(LuauVm, LoadKeepsTheCompileInsideTheMemoryCapAndAllowsLargeScripts) {
    // A legitimate large script (about 2 MiB, 100,000 lines) loads under the
    // ordinary time budget: its compile takes longer than one call's budget,
    // and the compile's time grows with the source.
    std::string large = "local M = {}\n";
    for (int i = 0; i < 20000; ++i)
        large += "function M.f" + std::to_string(i) + "(a, b)\n  local c = a + b * " + std::to_string(i) +
                 "\n  if c > 10 then return c end\n  return M.f" + std::to_string(i / 2) + "(c, b)\nend\n";
    LuauVm::Limits limits;
    limits.memoryBytes = 256u << 20;
    LuauVm vm(limits);
    EXPECT_EQ(runText(vm, large + "return 'loaded'"), "loaded");
    // A source whose front end would need more than the cap stops with a
    // memory error while compiling, and the state stays usable.
    std::string wide = "return {";
    for (int i = 0; i < 600000; ++i)
        wide += "{1, 2}, ";
    wide += "}";
    LuauVm small(LuauVm::Limits{});
    std::string result = runText(small, wide);
    EXPECT_NE(result.find("not enough memory"), std::string::npos) << result.substr(0, 200);
    EXPECT_LE(small.bytesInUse(), LuauVm::Limits{}.memoryBytes);
    EXPECT_EQ(runText(small, "return 'alive'"), "alive");
}

TEST(LuauVm, RenewThreadDropsScriptGlobals) {
    LuauVm vm(generous());
    EXPECT_EQ(runText(vm, "x = 'set' return x"), "set");
    EXPECT_EQ(runText(vm, "return x"), "set");
    vm.renewThread();
    EXPECT_EQ(runText(vm, "return tostring(x)"), "nil");
    EXPECT_EQ(runText(vm, "return tostring(math.floor(2.5))"), "2");
}

TEST(LuauVm, OwnerIsFoundFromAnyThreadOfTheState) {
    LuauVm vm(generous());
    int owner = 0;
    EXPECT_EQ(LuauVm::ownerOf(vm.thread()), nullptr);
    vm.setOwner(&owner);
    EXPECT_EQ(LuauVm::ownerOf(vm.state()), &owner);
    EXPECT_EQ(LuauVm::ownerOf(vm.thread()), &owner);
    lua_State* other = luaL_newstate();
    EXPECT_EQ(LuauVm::ownerOf(other), nullptr);
    lua_close(other);
}

TEST(LuauVm, SyntaxErrorsSurfaceThroughLoadWithTheirLine) {
    LuauVm vm(generous());
    std::string error;
    EXPECT_FALSE(vm.load("mod", "local a = 1\nlocal b = )\n", 0, error));
    EXPECT_EQ(error, "mod:2: Expected identifier when parsing expression, got ')'");
    EXPECT_FALSE(vm.load("mod", "error({})", 0, error));
    EXPECT_EQ(error, "the script failed");
    EXPECT_FALSE(vm.load("mod", "local t = nil\nreturn t.x", 0, error));
    EXPECT_EQ(error.rfind("mod:2:", 0), 0u) << error;
}

TEST(LuauVm, TypedConformanceScriptRunsSandboxed) {
    std::ifstream in(std::string(QOR_LUAU_CONFORMANCE_DIR) + "/program.luau");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    LuauVm vm(generous());
    std::string error;
    EXPECT_TRUE(vm.load("program", text.str(), 0, error)) << error;
}

TEST(LuauVm, TwoVmsRunApartOnTwoThreads) {
    // Both threads start together and do everything a VM does: compile, run,
    // intern strings, walk tables, hit the budget and the memory cap.
    std::latch start(2);
    auto work = [&start](std::string& result) {
        start.arrive_and_wait();
        LuauVm::Limits limits;
        limits.memoryBytes = 2 * 1048576;
        limits.maxChecks = 5000;
        limits.budgetMs = 10000;
        LuauVm vm(limits);
        for (int round = 0; round < 20; ++round) {
            result = runText(vm, R"(
                local t = {}
                for i = 1, 200 do t["k" .. i] = i / 3 end
                local order = {}
                for k in pairs(t) do order[#order + 1] = k end
                x = #order
                return `{x} {table.concat(order, ","):sub(1, 30)} {t.k3}`)");
            std::string spent = runText(vm, "while true do end");
            std::string memory = runText(vm, "local s = {} for i = 1, 1e7 do s[i] = {} end");
            if (spent.find(kSpent) == std::string::npos || memory.find("out of memory") == std::string::npos)
                result = "unexpected: " + spent + " / " + memory;
        }
    };
    std::string a, b;
    std::thread first(work, std::ref(a));
    std::thread second(work, std::ref(b));
    first.join();
    second.join();
    EXPECT_EQ(a.substr(0, 4), "200 ") << a;
    EXPECT_NE(a.find(" 1"), std::string::npos) << a;
    EXPECT_EQ(a, b); // the same order of string keys in both states
}

} // namespace
