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

// A mode's UI script on a client: 16 MiB, 1,000,000 checks, 20 ms.
constexpr LuauVm::Limits kUiLimits{};

// Loads `setup` (its time does not count), then calls the global `run` and
// measures the call's CPU time on this thread.
Outcome runUnder(const LuauVm::Limits& limits, const std::string& setup) {
    LuauVm vm(limits);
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

Outcome runUnderModLimits(const std::string& setup) {
    return runUnder(kModLimits, setup);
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

namespace {

// Loops around one call of a library function that does much in that call
// and passes few safepoints (or none, inside the VM's own operators), and
// loops of cheap turns that once ran until the hard budget: each ends by its
// budget of time, whatever its count of checks. `{n}` stands for the input's
// size: the mods' 64 MiB take the sizes that once held a host, a UI script's
// 16 MiB a quarter of them.
struct SizedCase {
    const char* name;
    const char* setup;
};

std::string sized(const char* setup, long long n) {
    std::string text = setup;
    for (std::size_t at; (at = text.find("{n}")) != std::string::npos;)
        text.replace(at, 3, std::to_string(n));
    return text;
}

constexpr SizedCase kSlowNativeLoops[] = {
    {"string.packsize of a long format",
     "local f = string.rep('i', {n}) function run() while true do local _ = string.packsize(f) end end"},
    {"os.date of a long format",
     "local f = string.rep('%Y', {n} // 10) function run() while true do local _ = os.date(f, 0) end end"},
    {"tonumber in base 16",
     "local s = string.rep('f', {n}) function run() while true do local _ = tonumber(s, 16) end end"},
    {"tonumber", "local s = string.rep('1', {n}) function run() while true do local _ = tonumber(s) end end"},
    {"utf8.offset",
     "local s = string.rep('a', {n}) function run() while true do local _ = utf8.offset(s, {n}) end end"},
    {"< on long strings",
     "local a = string.rep('a', {n} // 2) local b = a:sub(2) .. 'b' "
     "function run() while true do local _ = a < b end end"},
    {"next over a long empty array",
     "local t = table.create({n} // 2) t[{n} // 2] = 1 function run() while true do local _ = next(t) end end"},
    {"pairs over a long empty array",
     "local t = table.create({n} // 2) t[1] = 1 function run() while true do for _ in pairs(t) do end end end"},
    {"debug.traceback deep down",
     "local function deep(n) if n == 0 then while true do local _ = debug.traceback() end end deep(n - 1) end "
     "function run() deep(15000) end"},
    {"string.unpack of a long zero-ended string",
     "local s = string.rep('a', {n}) .. '\\0' function run() while true do local _ = string.unpack('z', s) end end"},
    {"tostring of large numbers",
     "function run() local x = 1.2345678901234567e300 while true do local _ = tostring(x) x = x * 1.0000001 end end"},
    {"debug.info", "function run() while true do local _ = debug.info(1, 'sln') end end"},
    {"an __index chain of 99 tables",
     "local t = {} for i = 1, 99 do t = setmetatable({}, {__index = t}) end "
     "function run() while true do local _ = t.missing end end"},
    {"setmetatable", "local mt = {} function run() while true do local _ = setmetatable({}, mt) end end"},
    {"vector arithmetic",
     "function run() local v = vector.create(1, 2, 3) while true do v = v * 1.0001 + vector.create(0, 1, 0) end end"},
};

TEST(LuauNativeBudget, LoopsAroundNativesThatPassFewSafepointsEndWithinTheBudget) {
    struct Limit {
        const char* name;
        LuauVm::Limits limits;
        long long size;
    };
    const Limit limits[] = {{"a mod's", kModLimits, 10'000'000}, {"a UI script's", kUiLimits, 2'500'000}};
    for (const Limit& limit : limits) {
        for (const SizedCase& c : kSlowNativeLoops) {
            Outcome run = runUnder(limit.limits, sized(c.setup, limit.size));
            EXPECT_NE(run.error.find(kSpent), std::string::npos)
                << limit.name << " limits, " << c.name << ": " << run.error;
            EXPECT_LE(run.cpuMs, 500) << limit.name << " limits, " << c.name;
        }
    }
}

} // namespace

namespace {

// One call that reads a long format: a budget lowered to 20 ms stops it
// near there, where reading the whole format took from 150 ms to half a
// second.
TEST(LuauNativeBudget, OneCallOverALongFormatStopsWhileItReads) {
    constexpr LuauVm::Limits kShort{67108864, ~std::uint64_t{0}, 20, 0, 0};
    const Case cases[] = {
        {"string.packsize", "local f = string.rep('i', 30_000_000) function run() local _ = string.packsize(f) end"},
        {"string.pack of spaces", "local f = string.rep(' ', 30_000_000) function run() local _ = string.pack(f) end"},
        {"string.unpack of spaces",
         "local f = string.rep(' ', 30_000_000) function run() local _ = string.unpack(f, '') end"},
        {"os.date", "local f = string.rep('%d', 6_000_000) function run() local _ = os.date(f, 0) end"},
    };
    for (const Case& c : cases) {
        Outcome run = runUnder(kShort, c.setup);
        EXPECT_NE(run.error.find(kSpent), std::string::npos) << c.name << ": " << run.error;
        EXPECT_LE(run.cpuMs, 100) << c.name;
    }
}

// A long format is made in pieces: the text is the one made whole, with
// the UTC mark, conversions and '%%' where pieces meet, '!' inside, and a
// lone '%' at the end.
TEST(LuauNativeBudget, ALongDateFormatGivesTheTextOfItsParts) {
    LuauVm vm(kModLimits);
    std::string error;
    ASSERT_TRUE(vm.load("dates", R"(
        local t = 86400 * 400 + 3723
        local function same(unit, n)
            for _, mark in {"", "!"} do
                local whole = os.date(mark .. string.rep(unit, n), t)
                local parts = string.rep(os.date(mark .. unit, t), n)
                assert(whole == parts, unit .. " " .. mark .. ": " .. #whole .. " " .. #parts)
            end
        end
        same("%Y-%m-%d %H:%M:%S|", 3000)
        same("%%!", 6000)
        same("a!", 10000)
        same("x%j", 7001)
        -- A long format that ends on a lone '%' keeps it; '*t' inside is text.
        local f = string.rep("%d", 9000) .. "*t%"
        assert(os.date(f, t) == string.rep(os.date("%d", t), 9000) .. "*t%")
        assert(type(os.date("*t", t)) == "table" and os.date("!*t", t).hour == 1)
        -- Without a time every piece takes the same one.
        local now = os.date(string.rep("%S", 20000))
        assert(now == string.rep(now:sub(1, 2), 20000))
    )",
                        0, error))
        << error;
}

} // namespace
