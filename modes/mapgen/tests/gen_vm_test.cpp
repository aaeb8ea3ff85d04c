// The generator runtime: guards, require, module names, failures and the
// stack, through GenVm::run.
#include "modes/mapgen/tests/gen_test_util.h"

#include "qor/core/format_error.h"
#include "qor/core/rounding.h"
#include "qor/core/tests/rounding_mode.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::mapgen::testing::call;
using qor::mapgen::testing::modules;
using qor::mapgen::testing::runOne;
using qor::modes::script::GenerationFailed;
using qor::modes::script::GenVm;
using qor::modes::script::makeGenModules;

std::string module(const std::string& body) {
    return "local M = {}\nfunction M.f()\n" + body + "\nend\nreturn M\n";
}

GenVm::Limits tiny(std::uint64_t memory, std::uint64_t ms, std::uint64_t safepoints) {
    GenVm::Limits limits;
    limits.memory = memory;
    limits.milliseconds = ms;
    limits.safepoints = safepoints;
    return limits;
}

constexpr std::uint64_t kMiB = 1048576;

TEST(GenVm, GuardsStopTheScriptWithTheirTexts) {
    EXPECT_EQ(runOne(module("while true do end"), tiny(256 * kMiB, 60000, 10000)),
              "throws GenerationFailed: mapgen: the generator failed (its safepoint guard was reached)");
    // The clock is read only on multiples of 1024 safepoints: 900 loop
    // iterations finish even with no time at all, 1100 don't.
    EXPECT_EQ(runOne(module("for i = 1, 900 do end return 'done'"), tiny(256 * kMiB, 0, 60000000000)), "done");
    EXPECT_EQ(runOne(module("for i = 1, 1100 do end return 'done'"), tiny(256 * kMiB, 0, 60000000000)),
              "throws GenerationFailed: mapgen: the generator failed (its time guard was reached)");
    EXPECT_EQ(runOne(module("local t = {} for i = 1, 8 do t[i] = gen.cellmap() end return 'kept'"),
                     tiny(2 * kMiB, 60000, 60000000000)),
              "throws GenerationFailed: mapgen: the generator failed (its memory guard was reached (2 MB, the "
              "native cell sets' memory counted))");
    EXPECT_EQ(runOne(module("local t = {} for i = 1, 1e7 do t[i] = {i} end return 'kept'"),
                     tiny(4 * kMiB, 60000, 60000000000)),
              "throws GenerationFailed: mapgen: the generator failed (the script ran out of memory (its guard is "
              "4 MB))");
}

TEST(GenVm, DroppedNativeStoresAreCollectedBeforeTheMemoryGuard) {
    EXPECT_EQ(runOne(module("for i = 1, 200 do local m = gen.cellmap() m:set(43018, 1) end return 'ok'"),
                     tiny(4 * kMiB, 60000, 60000000000)),
              "ok");
    // Failures a script catches are kept, at most 64 of them, until the next call.
    EXPECT_EQ(runOne(module("local n = 0 for i = 1, 300 do if not pcall(function() gen.cells():add(0) end) then n += 1 "
                            "end end return n")),
              "300");
}

TEST(GenVm, ACaughtGuardStopsTheScriptAgain) {
    const GenVm::Limits few = tiny(256 * kMiB, 60000, 10000);
    EXPECT_EQ(runOne(module("local ok = pcall(function() while true do end end)\n"
                            "for i = 1, 10 do end error('after the guard')"),
                     few),
              "throws GenerationFailed: mapgen: the generator failed (its safepoint guard was reached)");
    EXPECT_EQ(runOne(module("local ok = pcall(function() local t = {} for i = 1, 8 do t[i] = gen.cellmap() end end)\n"
                            "for i = 1, 100 do end return 'went on'"),
                     tiny(2 * kMiB, 60000, 60000000000)),
              "throws GenerationFailed: mapgen: the generator failed (its memory guard was reached (2 MB, the "
              "native cell sets' memory counted))");
    // A guard reached inside a coroutine stops its resumer too.
    EXPECT_EQ(runOne(module("local co = coroutine.wrap(function() while true do end end)\n"
                            "pcall(co) for i = 1, 10 do end return 'after'"),
                     few),
              "throws GenerationFailed: mapgen: the generator failed (its safepoint guard was reached)");
    // Each guarded call has the whole allowance: a VM stopped once runs again.
    auto vm = GenVm::create(modules({{"t", module("while true do end")}, {"u", module("return 'fine'")}}), few);
    EXPECT_NE(call(*vm, "t", "f").find("its safepoint guard"), std::string::npos);
    EXPECT_EQ(call(*vm, "u", "f"), "fine");
}

TEST(GenVm, RequireCachesFindsAndRefusesCycles) {
    auto vm = GenVm::create(
        modules({
            {"a", "local b = require('b') return {f = function() return 1 end}"},
            {"b", "local a = require('a') return {}"},
            {"e", "local x = 1"},
            {"n", "return 5"},
            {"bad", "error('boom')"},
            {"t", module("local x, y = require('e'), require('e') local u = require('util')\n"
                         "return tostring(x == true and y == true) .. ' ' .. u.ROW")},
            {"again", module("pcall(require, 'bad') local ok, e = pcall(require, 'bad') return e")},
            {"meta", "return setmetatable({}, {__index = function(_, k) return function() return k end end})"},
            {"raises", "return setmetatable({}, {__index = function() error('no lookups') end})"},
        }),
        GenVm::Limits{});
    EXPECT_EQ(call(*vm, "t", "f"), "true 4096");
    EXPECT_EQ(call(*vm, "a", "f"),
              "throws GenerationFailed: mapgen: the generator failed (fixture/gen/b.luau:1: "
              "require: a requires itself (a cycle))");
    EXPECT_EQ(call(*vm, "again", "f"), "require: bad requires itself (a cycle)");
    EXPECT_EQ(call(*vm, "nope", "f"),
              "throws GenerationFailed: mapgen: the generator failed (require: no generator script nope)");
    // Modules that can't be indexed, and a missing function.
    EXPECT_EQ(call(*vm, "e", "f"), "throws GenerationFailed: mapgen: the generator failed (e has no function f)");
    EXPECT_EQ(call(*vm, "n", "f"), "throws GenerationFailed: mapgen: the generator failed (n has no function f)");
    EXPECT_EQ(call(*vm, "t", "g"), "throws GenerationFailed: mapgen: the generator failed (t has no function g)");
    EXPECT_EQ(call(*vm, "meta", "anything"), "anything");
    EXPECT_NE(call(*vm, "raises", "f").find("no lookups"), std::string::npos);
}

TEST(GenVm, ModuleNamesFollowTheRules) {
    const std::string ok32(32, 'a');
    const std::string long33(33, 'a');
    struct Name {
        std::string name;
        std::string error;
    };
    const Name names[] = {
        {"a", ""},
        {ok32, ""},
        {"rooms_2", ""},
        {long33, "gen/" + long33 + ".luau: a generator module's name is 1-32 of a-z, 0-9 and _"},
        {"Rooms", "gen/Rooms.luau: a generator module's name is 1-32 of a-z, 0-9 and _"},
        {"a-b", "gen/a-b.luau: a generator module's name is 1-32 of a-z, 0-9 and _"},
        {"", "gen/.luau: a generator module's name is 1-32 of a-z, 0-9 and _"},
        {"layout", "gen/layout.luau: \"layout\" is a built-in generator module's name"},
        {"util", "gen/util.luau: \"util\" is a built-in generator module's name"},
    };
    for (const Name& n : names) {
        std::string error;
        auto made = makeGenModules({{n.name, "return {}"}, {"zz", "return {}"}}, "m", error);
        EXPECT_EQ(error, n.error) << n.name;
        EXPECT_EQ(made == nullptr, !n.error.empty()) << n.name;
        if (made) {
            EXPECT_EQ(made->chunkPrefix, "=m/gen/");
            EXPECT_EQ(made->modules.size(), 2u);
        }
    }
    // The first bad name in name order stops it.
    std::string error;
    EXPECT_FALSE(makeGenModules({{"B", ""}, {"A", ""}}, "m", error));
    EXPECT_EQ(error, "gen/A.luau: a generator module's name is 1-32 of a-z, 0-9 and _");
    // A syntax error is kept for the load to report.
    auto vm = GenVm::create(modules({{"broken", "return {"}}), GenVm::Limits{});
    EXPECT_NE(call(*vm, "broken", "f").find("fixture/gen/broken.luau:1"), std::string::npos);
}

TEST(GenVm, GenIsReadOnlyAndSeesOnlyTheSandbox) {
    EXPECT_NE(runOne(module("gen.x = 1")).find("attempt to modify a readonly table"), std::string::npos);
    EXPECT_NE(runOne(module("gen.cells = nil")).find("attempt to modify a readonly table"), std::string::npos);
    EXPECT_NE(runOne(module("getmetatable(gen.minstd(1)).__index.next = nil")).find("attempt to index"),
              std::string::npos);
    EXPECT_EQ(runOne(module("return tostring(qor) .. tostring(loadstring) .. tostring(getfenv)")), "nilnilnil");
}

TEST(GenVm, FailuresReachTheCallerAsThrown) {
    auto vm = GenVm::create(modules({{"t",
                                      "return {\n"
                                      "add = function() gen.cells():add(0) end,\n"
                                      "caught = function() return pcall(function() gen.cells():add(0) end) end,\n"
                                      "refuse = function() gen.refuse('too small for 3 rooms') end,\n"
                                      "refuseCaught = function() pcall(gen.refuse, 'no') return 'on' end,\n"
                                      "thrown = function() error({}) end,\n"
                                      "sum = function(a, b) return a + b end,\n"
                                      "}"}}),
                            GenVm::Limits{});
    try {
        vm->run("t", "add", nullptr, 0, nullptr);
        ADD_FAILURE() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "mapgen: a cell past the grid (0, -2048)");
    }
    EXPECT_EQ(call(*vm, "t", "caught"), "false");
    try {
        vm->run("t", "refuse", nullptr, 0, nullptr);
        ADD_FAILURE() << "no throw";
    } catch (const qor::FormatError& e) {
        EXPECT_STREQ(e.what(), "too small for 3 rooms");
    }
    EXPECT_EQ(call(*vm, "t", "refuseCaught"), "on");
    EXPECT_EQ(call(*vm, "t", "thrown"), "throws GenerationFailed: mapgen: the generator failed (the script failed)");

    // Arguments in, results out, the stack as it was whatever happens.
    lua_State* T = vm->thread();
    const int top = lua_gettop(T);
    double sum = 0;
    vm->run(
        "t", "sum",
        [](lua_State* L) {
            lua_pushnumber(L, 2);
            lua_pushnumber(L, 40);
            return 2;
        },
        1, [&](lua_State* L) { sum = lua_tonumber(L, -1); });
    EXPECT_EQ(sum, 42);
    EXPECT_EQ(lua_gettop(T), top);
    EXPECT_THROW(vm->run(
                     "t", "sum", [](lua_State*) -> int { throw std::invalid_argument("bad push"); }, 1, nullptr),
                 std::invalid_argument);
    EXPECT_EQ(lua_gettop(T), top);
    EXPECT_THROW(vm->run(
                     "t", "sum",
                     [](lua_State* L) {
                         lua_pushnumber(L, 1);
                         lua_pushnumber(L, 2);
                         return 2;
                     },
                     1, [](lua_State*) { throw qor::FormatError("bad result"); }),
                 qor::FormatError);
    EXPECT_EQ(lua_gettop(T), top);
    EXPECT_THROW(vm->run("t", "add", nullptr, 0, nullptr), std::out_of_range);
    EXPECT_EQ(lua_gettop(T), top);
}

TEST(GenVm, AnArgumentPushMeetingTheCapFailsWithTheMemoryText) {
    auto vm = GenVm::create(modules({{"t", module("return 1")}}), tiny(4 * kMiB, 60000, 60000000000));
    const int top = lua_gettop(vm->thread());
    try {
        vm->run(
            "t", "f",
            [](lua_State* L) {
                lua_newtable(L);
                for (int i = 1; i <= 10000000; ++i) {
                    lua_pushnumber(L, i);
                    lua_rawseti(L, -2, i);
                }
                return 1;
            },
            1, nullptr);
        ADD_FAILURE() << "no throw";
    } catch (const GenerationFailed& e) {
        EXPECT_STREQ(e.what(), "mapgen: the generator failed (the script ran out of memory (its guard is 4 MB))");
    }
    EXPECT_EQ(lua_gettop(vm->thread()), top);
}

TEST(GenVm, RunsUnderRoundToNearestAndRestoresTheMode) {
    const int saved = qor::setTruncation(true);
    const double nearest = [] {
        qor::RoundingScope scope(false);
        volatile double two = 2, three = 3;
        return two / three;
    }();
    std::string got = runOne(module("return tonumber('2') / tonumber('3')"));
    EXPECT_TRUE(qor::truncationOn());
    if (saved != -1)
        qor::restoreRounding(saved);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.17g", nearest);
    EXPECT_EQ(got, expected);
}

TEST(GenVm, NativeBytesComeAndGoWithTheValues) {
    auto vm = GenVm::create(modules({{"t",
                                      "return {\n"
                                      "keep = function() held = gen.cellmap() held2 = gen.cells() end,\n"
                                      "drop = function() held = nil held2 = nil end,\n"
                                      "}"}}),
                            GenVm::Limits{});
    vm->run("t", "keep", nullptr, 0, nullptr);
    EXPECT_EQ(vm->nativeBytes(), 557640u + 32840u);
    vm->run("t", "drop", nullptr, 0, nullptr);
    lua_gc(vm->thread(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(vm->nativeBytes(), 0u);
    vm->run("t", "keep", nullptr, 0, nullptr);
    vm.reset();
    EXPECT_EQ(GenVm::nativeBytesLeftAtClose(), 0u);
}

// Builds on several threads at once share the built-in modules, each with its
// own VM.
TEST(GenVm, BuildsRunSideBySide) {
    auto shared = modules({{"t",
                            "local util = require('util')\nreturn {f = function()\n"
                            "local r = gen.mt19937(util.hash(7, 11, 13)) local s = gen.cells()\n"
                            "for i = 1, 2000 do s:add(util.cell(r:below(200), r:below(200))) end\n"
                            "return s:count() end}"}});
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (std::string& result : results)
        threads.emplace_back([&shared, &result] {
            auto vm = GenVm::create(shared, GenVm::Limits{});
            result = call(*vm, "t", "f");
        });
    for (std::thread& t : threads)
        t.join();
    for (const std::string& result : results)
        EXPECT_EQ(result, results[0]);
    EXPECT_EQ(results[0].find("throws"), std::string::npos) << results[0];
}

} // namespace
