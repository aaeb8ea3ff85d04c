// What an outermost call cost its thread: its CPU time, and the real time
// its natives waited off the CPU (a file, a lock, another thread's work),
// never the CPU time a native used while it waited nor anything after the
// call.
#include "modes/script/luau_vm.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

using qor::modes::script::LuauVm;
using qor::modes::script::threadCpuNanos;

constexpr std::int64_t kMs = 1000000;

// Sleeps so many milliseconds as a native that waits.
int sleepWaiting(lua_State* L) {
    const auto ms = static_cast<int>(luaL_checknumber(L, 1));
    LuauVm::Wait wait(L);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

// Spins so many milliseconds of this thread's CPU inside a wait's span: the
// CPU is the call's, not a wait.
int spinWaiting(lua_State* L) {
    const auto ns = static_cast<std::int64_t>(luaL_checknumber(L, 1)) * kMs;
    LuauVm::Wait wait(L);
    const std::int64_t until = threadCpuNanos() + ns;
    while (threadCpuNanos() < until) {
    }
    return 0;
}

TEST(LuauVmCallCost, ACallsCpuTimeAndItsNativesOwnWaits) {
    LuauVm vm(LuauVm::Limits{16u << 20, 100000000, 2000, 0, 0});
    lua_pushcfunction(vm.thread(), sleepWaiting);
    lua_setglobal(vm.thread(), "sleepWaiting");
    lua_pushcfunction(vm.thread(), spinWaiting);
    lua_setglobal(vm.thread(), "spinWaiting");
    struct Case {
        const char* what;
        const char* body;
        std::int64_t cpuFromMs, cpuToMs, waitFromMs, waitToMs;
    };
    const Case cases[] = {
        {"an empty call", "", 0, 1, 0, 0},
        {"a native's sleep", "sleepWaiting(40)", 0, 10, 35, 400},
        {"a native's CPU", "spinWaiting(40)", 39, 400, 0, 10},
        {"the script's own loop", "local t = os.clock() while os.clock() - t < 0.04 do end", 39, 400, 0, 0},
        {"sleeps and CPU", "sleepWaiting(20) spinWaiting(20) sleepWaiting(20)", 19, 400, 35, 400},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(vm.load("case", std::string("function run() ") + c.body + " end", 0, error)) << error;
        lua_getglobal(vm.thread(), "run");
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(vm.call(0, 0, error)) << c.what << ": " << error;
        const std::int64_t wall =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        // Nothing after the call is its.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_GE(vm.lastCallCpuNs(), c.cpuFromMs * kMs) << c.what;
        EXPECT_LE(vm.lastCallCpuNs(), c.cpuToMs * kMs) << c.what;
        EXPECT_GE(vm.lastCallWaitNs(), c.waitFromMs * kMs) << c.what;
        // On a loaded machine a native inside a wait is also taken off the
        // CPU by others: that time is off the CPU, and its wait, but never
        // its own CPU time.
        const std::int64_t taken = std::max<std::int64_t>(0, wall - vm.lastCallCpuNs() - c.waitFromMs * kMs);
        EXPECT_LE(vm.lastCallWaitNs(), c.waitToMs * kMs + taken) << c.what;
    }
    // A wait outside a call counts for no call.
    { LuauVm::Wait outside(vm.thread()); }
    LuauVm::addWait(vm.thread(), 1000 * kMs);
    std::string error;
    ASSERT_TRUE(vm.load("case", "function run() end", 0, error)) << error;
    lua_getglobal(vm.thread(), "run");
    ASSERT_TRUE(vm.call(0, 0, error)) << error;
    EXPECT_EQ(vm.lastCallWaitNs(), 0);
}

} // namespace
