// Library functions whose work grows with their input charge that work to
// the budget: a script that loops on them, or makes one long call, ends near
// its budget of CPU time, and the budget's stop passes every pcall.
#include "modes/script/luau_vm.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

using qor::modes::script::LuauVm;
using qor::modes::script::threadCpuNanos;

constexpr const char* kSpent = "the script ran too long (its budget per call is spent)";

// A mod's limits: 64 MiB, 4,000,000 checks, 250 ms once 1,000,000 checks
// have passed, never more than 3 s.
constexpr LuauVm::Limits kModLimits{67108864, 4000000, 250, 1000000, 3000};

// Far under the hard budget, with room for a loaded machine: the faults
// these catch ran from 5 s to several minutes.
constexpr std::int64_t kAllowedMs = 1500;

struct Outcome {
    std::string error;
    std::int64_t cpuMs = 0;
};

// Loads `setup` (its time does not count), then calls the global `run` and
// measures the call's CPU time on this thread.
Outcome runUnderModLimits(const std::string& setup) {
    LuauVm vm(kModLimits);
    Outcome run;
    if (!vm.load("setup", setup, 0, run.error))
        return run;
    lua_getglobal(vm.thread(), "run");
    const std::int64_t start = threadCpuNanos();
    if (vm.call(0, 0, run.error))
        run.error = "returned";
    run.cpuMs = (threadCpuNanos() - start) / 1000000;
    return run;
}

struct Case {
    const char* name;
    const char* setup;
};

TEST(LuauNativeBudget, LoopsOverLongNativeWorkEndNearTheBudget) {
    const Case cases[] = {
        {"lower", "local s = string.rep('AbC', 1_000_000) function run() while true do local _ = s:lower() end end"},
        {"upper", "local s = string.rep('AbC', 1_000_000) function run() while true do local _ = s:upper() end end"},
        {"reverse",
         "local s = string.rep('abc', 2_000_000) function run() while true do local _ = s:reverse() end end"},
        {"sub", "local s = string.rep('abc', 2_000_000) function run() while true do local _ = s:sub(2) end end"},
        {"rep", "function run() while true do local _ = string.rep('ab', 3_000_000) end end"},
        {"format",
         "local s = string.rep('abc', 1_000_000) function run() while true do local _ = string.format('%s', s) end "
         "end"},
        {"concat operator",
         "local s = string.rep('abc', 2_000_000) function run() while true do local _ = s .. 'x' end end"},
        {"table.concat of numbers",
         "local t = {} for i = 1, 200_000 do t[i] = i end function run() while true do local _ = table.concat(t, ',') "
         "end end"},
        {"table.concat of floats",
         "local t = {} for i = 1, 200_000 do t[i] = i / 7 end function run() while true do local _ = table.concat(t) "
         "end end"},
        {"table.sort",
         "local t = {} for i = 1, 200_000 do t[i] = (i * 7919) % 200_003 end "
         "function run() while true do table.sort(t) end end"},
        {"table.sort with a comparator",
         "local t = {} for i = 1, 100_000 do t[i] = (i * 7919) % 100_003 end "
         "function run() while true do table.sort(t, function(a, b) return a > b end) end end"},
        {"buffer.fill", "local b = buffer.create(8_000_000) function run() while true do buffer.fill(b, 0, 7) end end"},
        {"buffer.copy",
         "local a, b = buffer.create(8_000_000), buffer.create(8_000_000) "
         "function run() while true do buffer.copy(b, 0, a) end end"},
        {"unpack", "local t = table.create(7000, 1) function run() while true do local _ = unpack(t) end end"},
    };
    for (const Case& c : cases) {
        Outcome run = runUnderModLimits(c.setup);
        EXPECT_NE(run.error.find(kSpent), std::string::npos) << c.name << ": " << run.error;
        EXPECT_LE(run.cpuMs, kAllowedMs) << c.name;
    }
}

TEST(LuauNativeBudget, OneLongNativeCallIsStopped) {
    const Case cases[] = {
        {"table.sort of 2e6 numbers",
         "local t = {} for i = 1, 2_000_000 do t[i] = (i * 7919) % 2_000_003 end function run() table.sort(t) end"},
        {"table.concat of 1e6 floats",
         "local t = {} for i = 1, 1_000_000 do t[i] = i / 7 end function run() local _ = table.concat(t, ',') end"},
    };
    for (const Case& c : cases) {
        Outcome run = runUnderModLimits(c.setup);
        EXPECT_NE(run.error.find(kSpent), std::string::npos) << c.name << ": " << run.error;
        EXPECT_LE(run.cpuMs, kAllowedMs) << c.name;
    }
}

TEST(LuauNativeBudget, CatchingErrorsDoesNotOutlastTheBudget) {
    const Case cases[] = {
        {"pcall(error)", "function run() while true do pcall(error) end end"},
        {"pcall of a loop", "function run() while true do pcall(function() while true do end end) end end"},
        {"xpcall with a handler",
         "function run() while true do xpcall(function() error('x') end, function(e) return e end) end end"},
        {"pcall of a long native",
         "local s = string.rep('abc', 2_000_000) "
         "function run() while true do pcall(function() while true do local _ = s:reverse() end end) end end"},
    };
    for (const Case& c : cases) {
        Outcome run = runUnderModLimits(c.setup);
        EXPECT_NE(run.error.find(kSpent), std::string::npos) << c.name << ": " << run.error;
        EXPECT_LE(run.cpuMs, kAllowedMs) << c.name;
    }
}

// The long-string paths give what the short ones give.
TEST(LuauNativeBudget, LongStringsKeepTheirResults) {
    LuauVm vm(kModLimits);
    std::string error;
    ASSERT_TRUE(vm.load("check", R"(
        local s = string.rep("aBc", 1000)
        assert(s:lower() == string.rep("abc", 1000) and s:upper() == string.rep("ABC", 1000))
        assert(s:reverse():sub(1, 3) == "cBa" and #s:reverse() == 3000)
        assert(#s:sub(2, 2900) == 2899 and s:sub(2, 2900):sub(1, 2) == "Bc")
        assert(s:sub(-2999) == s:sub(2) and s:sub(0) == s and s:sub(-100000, 100000) == s)
        assert(s:sub(5, 4) == "" and s:sub("2", "4") == "Bca" and s:sub(2.7, 4.2) == "Bca")
        local t = {}
        local parts = {}
        for i = 1, 5000 do t[i] = i; parts[i] = tostring(i) end
        local joined = ""
        for i = 1, 5000 do joined = joined .. (i > 1 and "," or "") .. parts[i] end
        assert(table.concat(t, ",") == joined and table.concat(t, ",", 3, 2) == "")
        assert(table.concat(t, "-", 1020, 1030) == table.concat({unpack(t, 1020, 1030)}, "-"))
        t[3000] = {}
        local ok, message = pcall(table.concat, t, ",")
        assert(not ok and message:find("3000"))
        assert(("x"):rep(3, ",") == "x,x,x" and #("ab"):rep(1000, "--") == 3998)
    )",
                        0, error))
        << error;
}

} // namespace
