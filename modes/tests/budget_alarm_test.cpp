// The budget's CPU timer: left armed across calls, set again only when it
// fires or when a call's deadline comes first, and never early or late for
// the call that runs.
#include "modes/script/budget_alarm.h"
#include "modes/script/luau_vm.h"

#include "luau/runtime.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <ctime>
#include <functional>
#include <limits>
#include <string>

namespace {

using qor::modes::script::BudgetAlarm;
using qor::modes::script::LuauVm;
using qor::modes::script::threadCpuNanos;

constexpr const char* kSpent = LuauVm::kBudgetSpentMessage;

// What a mod's scripts run with: 250 ms a call, a hard 3 s.
constexpr LuauVm::Limits kModLimits{67108864, 4000000, 250, 1000000, 3000};

LuauVm::Limits timeOnly(std::int64_t budgetMs) {
    LuauVm::Limits limits;
    limits.memoryBytes = 64u << 20;
    limits.maxChecks = std::numeric_limits<std::uint64_t>::max();
    limits.budgetMs = budgetMs;
    return limits;
}

double cpuMsOf(const std::function<void()>& work) {
    const std::int64_t before = threadCpuNanos();
    work();
    return static_cast<double>(threadCpuNanos() - before) / 1e6;
}

std::string run(LuauVm& vm, const std::string& source) {
    std::string error;
    if (!vm.load("test", source, 1, error))
        return "error: " + error;
    std::string result = lua_isstring(vm.thread(), -1) ? lua_tostring(vm.thread(), -1) : "?";
    lua_pop(vm.thread(), 1);
    return result;
}

// A native that works a millisecond of CPU and charges nothing: a loop of
// its calls passes one safepoint a millisecond, and the count hook's pace
// would look at the clock only every few seconds. Only the timer stops such a
// loop near its budget.
int burn(lua_State*) {
    timespec begin{}, now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &begin);
    do
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    while ((now.tv_sec - begin.tv_sec) * 1000000000 + (now.tv_nsec - begin.tv_nsec) < 1000000);
    return 0;
}

constexpr const char* kNativeLoop = "while true do burn() end";

LuauVm& withBurn(LuauVm& vm) {
    lua_pushcfunction(vm.thread(), burn);
    lua_setglobal(vm.thread(), "burn");
    return vm;
}

void burnCpuMs(double ms) {
    volatile std::uint64_t sink = 0;
    timespec begin{}, now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &begin);
    do {
        for (int i = 0; i < 10000; ++i)
            sink = sink + static_cast<std::uint64_t>(i);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    } while ((now.tv_sec - begin.tv_sec) * 1e3 + (now.tv_nsec - begin.tv_nsec) / 1e6 < ms);
}

TEST(BudgetAlarm, ShortCallsLeaveTheTimerArmedAndARunawayAfterThemStillEnds) {
    LuauVm vm(kModLimits);
    withBurn(vm);
    lua_State* T = vm.thread();
    std::string error;
    ASSERT_TRUE(vm.load("empty", "return function() end", 1, error)) << error;
    const int empty = qor::luau::lua_ref(T, -1);
    lua_pop(T, 1);
    const std::uint64_t before = BudgetAlarm::timerSetsOnThisThread();
    constexpr int kCalls = 20000;
    for (int i = 0; i < kCalls; ++i) {
        lua_rawgeti(T, LUA_REGISTRYINDEX, empty);
        ASSERT_TRUE(vm.call(0, 0, error)) << error;
    }
    const std::uint64_t sets = BudgetAlarm::timerSetsOnThisThread() - before;
    // One when a call finds it fired between calls, one when it fires early
    // inside one: a few for the whole run, never one a call.
    EXPECT_LE(sets, static_cast<std::uint64_t>(kCalls / 100)) << sets;
    double ms = cpuMsOf([&] { error = run(vm, kNativeLoop); });
    EXPECT_NE(error.find(kSpent), std::string::npos) << error;
    EXPECT_LT(ms, 500.0);
    qor::luau::lua_unref(T, empty);
}

TEST(BudgetAlarm, ACallWhoseDeadlineComesFirstSetsTheTimerForIt) {
    // A call with a long budget leaves the timer armed far ahead; a VM with a
    // short one must not wait for that.
    LuauVm slow(timeOnly(10000));
    LuauVm quick(timeOnly(20));
    withBurn(slow);
    withBurn(quick);
    // Long enough for a repeat left from an earlier call to fire and set
    // the timer for this one's deadline.
    EXPECT_EQ(run(slow, "for i = 1, 5 do burn() end return 'armed far ahead'"), "armed far ahead");
    std::string error;
    double ms = cpuMsOf([&] { error = run(quick, kNativeLoop); });
    EXPECT_NE(error.find(kSpent), std::string::npos) << error;
    EXPECT_LT(ms, 150.0);
}

TEST(BudgetAlarm, ATimerLeftFromAnEarlierCallNeitherStopsNorDelaysTheRunningOne) {
    // The timer is left at a short call's deadline. A longer call that runs
    // past that time keeps running to its own budget, and is stopped there.
    LuauVm brief(timeOnly(10));
    LuauVm longer(timeOnly(150));
    withBurn(longer);
    EXPECT_EQ(run(brief, "return 'set for 10 ms'"), "set for 10 ms");
    EXPECT_EQ(run(longer, "for i = 1, 60 do burn() end return 'ran 60 ms'"), "ran 60 ms");
    std::string error;
    double ms = cpuMsOf([&] { error = run(longer, kNativeLoop); });
    EXPECT_NE(error.find(kSpent), std::string::npos) << error;
    EXPECT_GT(ms, 140.0);
    EXPECT_LT(ms, 300.0);
}

TEST(BudgetAlarm, ATimerFiringBetweenCallsIsDisarmedAndReachesNoState) {
    // Past a call's deadline with no call running, the signal touches no
    // state (its hook count stays at its pace) and disarms the timer; the
    // next call arms it again and is bounded as before.
    LuauVm vm(timeOnly(5));
    withBurn(vm);
    EXPECT_EQ(run(vm, "return 'done'"), "done");
    const int pace = lua_gethookcount(vm.state());
    const std::uint64_t before = BudgetAlarm::timerSetsOnThisThread();
    burnCpuMs(30);
    EXPECT_EQ(lua_gethookcount(vm.state()), pace);
    EXPECT_EQ(BudgetAlarm::timerSetsOnThisThread() - before, 1u);
    burnCpuMs(10);
    EXPECT_EQ(BudgetAlarm::timerSetsOnThisThread() - before, 1u); // disarmed: no repeats
    std::string error;
    double ms = cpuMsOf([&] { error = run(vm, kNativeLoop); });
    EXPECT_NE(error.find(kSpent), std::string::npos) << error;
    EXPECT_LT(ms, 100.0);
}

} // namespace
