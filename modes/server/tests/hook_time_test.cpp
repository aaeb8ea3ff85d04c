// A mode's time on the host's thread: overruns counted over a window of its
// calls, its CPU time bounded by a share of each second of the game, and the
// mode stopped with a line that names it when it takes more.
#include "modes/server/hook_time.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/tests/scripted_mode_rig.h"

#include "server/world/world.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using qor::modes::script::HookTime;
using qor::modes::script::kModScriptLimits;
using qor::modes::script::LuauVm;
using qor::modes::script::ScriptedMode;
using qor::modes::script::test::ScriptedModeRig;

constexpr std::int64_t kMs = 1000000;

struct Call {
    std::int64_t cpuMs = 0;
    bool overran = false;
};

// Calls one a world frame after the first, each as `pattern` says for its
// index, under the mods' bounds: the index of the call that stops the mode
// and its reason, or none within `calls`.
std::optional<std::pair<int, std::string>> firstStop(const std::function<Call(int)>& pattern, int calls) {
    HookTime time(HookTime::boundsFor(kModScriptLimits));
    for (int i = 0; i < calls; ++i) {
        const Call c = pattern(i);
        if (auto why = time.charge("tick", c.cpuMs * kMs, c.overran, static_cast<std::uint32_t>(1000 + i)))
            return std::pair{i, *why};
    }
    return std::nullopt;
}

TEST(HookTime, ModesThatHoldTheHostAreStoppedAndBusyOnesAreNot) {
    struct Case {
        const char* what;
        std::function<Call(int)> pattern;
        int stopsBy; // -1: never within the calls
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"every call overruns",
         [](int) {
             return Call{250, true};
         },
         2, "ran past its budget, 3 of its last 3"},
        {"two calls of three overrun",
         [](int i) {
             return Call{i % 3 == 2 ? 1 : 250, i % 3 != 2};
         },
         3, "ran past its budget, 3 of its last 4"},
        {"200 ms of every call",
         [](int) {
             return Call{200, false};
         },
         20, "of the host's CPU"},
        {"one overrun in 60 calls",
         [](int i) {
             return Call{i % 60 == 0 ? 250 : 1, i % 60 == 0};
         },
         -1, ""},
        {"15 ms every frame (450 ms a second)",
         [](int) {
             return Call{15, false};
         },
         -1, ""},
        {"one call of the hard budget, then little",
         [](int i) {
             return Call{i == 0 ? 3000 : 2, false};
         },
         -1, ""},
        {"a hard budget's call every two seconds",
         [](int i) {
             return Call{i % 60 == 0 ? 3000 : 1, false};
         },
         300, "of the host's CPU"},
    };
    for (const Case& c : cases) {
        const auto stop = firstStop(c.pattern, 3000);
        if (c.stopsBy < 0) {
            EXPECT_FALSE(stop) << c.what << ": stopped at call " << stop->first << ": " << stop->second;
            continue;
        }
        ASSERT_TRUE(stop) << c.what;
        EXPECT_LE(stop->first, c.stopsBy) << c.what;
        EXPECT_NE(stop->second.find(c.reason), std::string::npos) << c.what << ": " << stop->second;
    }
}

TEST(HookTime, NoShareComesInWithoutTheGameMoving) {
    HookTime time(HookTime::boundsFor(kModScriptLimits));
    // Before a game runs, and in one frame over and over, calls spend the
    // credit they start with.
    EXPECT_FALSE(time.charge("configure", 2000 * kMs, false, std::nullopt));
    EXPECT_FALSE(time.charge("start", 1000 * kMs, false, std::nullopt));
    EXPECT_FALSE(time.charge("onChat", 400 * kMs, false, 7u));
    const auto why = time.charge("onChat", 400 * kMs, false, 7u);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("its onChat hook the last"), std::string::npos) << *why;
    // A frame number far from the last (another game's) brings nothing.
    HookTime other(HookTime::boundsFor(kModScriptLimits));
    EXPECT_FALSE(other.charge("tick", 3400 * kMs, false, 5u));
    EXPECT_TRUE(other.charge("tick", 200 * kMs, false, 5u - 1));
}

// A clock the tests move by hand: what the mode's CPU time reads.
std::int64_t fakeCpuNs = 0;
std::int64_t fakeCpu() {
    return fakeCpuNs;
}

struct ModeTime : ::testing::Test {
    std::vector<std::string> log;
    std::unique_ptr<ScriptedModeRig> rig;
    int ticks = 0;

    ScriptedMode::Impl* impl = nullptr;

    void begin(const std::string& script, const LuauVm::Limits& limits) {
        ScriptedModeRig::Setup s;
        s.folder = "qor-hook-time";
        s.packageId = "hog";
        s.script = script;
        s.limits = limits;
        s.context = [this](qor::modes::ServerContext& c, const std::filesystem::path&) {
            c.log = [this](std::string_view line) { log.emplace_back(line); };
        };
        s.ownerFunctions["spend"] = [this](lua_State* L) {
            fakeCpuNs += static_cast<std::int64_t>(luaL_checknumber(L, 1) * kMs);
            ++ticks;
            return 0;
        };
        // Calls the mode's hook `inner` from inside the running call.
        s.ownerFunctions["nest"] = [this](lua_State*) {
            if (impl->fetchHook("inner"))
                impl->callHook("inner", 0, 0);
            return 0;
        };
        fakeCpuNs = 0;
        rig = std::make_unique<ScriptedModeRig>(s);
        impl = &rig->mode->impl();
        impl->cpuClock = fakeCpu;
    }
    // Frames until the mode is stopped, or `most` when it isn't.
    int framesToStop(int most) {
        for (int n = 0; n < most; ++n) {
            rig->host->world().frame += 1;
            rig->mode->tick(*rig->host, static_cast<std::uint32_t>(n * 33));
            if (impl->halted)
                return n + 1;
        }
        return most;
    }
    std::size_t stops() const {
        std::size_t n = 0;
        for (const std::string& line : log)
            n += line.starts_with("mode hog stopped: ") ? 1 : 0;
        return n;
    }
};

TEST_F(ModeTime, AModeOverrunningTwoCallsOfThreeIsStopped) {
    // Budgets cut to a few milliseconds: each overrun is a real one.
    begin(R"lua(
local mode = {}
function mode.tick(frame)
    owner.spend(0)
    if frame % 3 ~= 0 then while true do end end
end
return mode
)lua",
          LuauVm::Limits{16u << 20, 4000000, 5, 0, 0});
    EXPECT_LE(framesToStop(100), 6);
    EXPECT_EQ(stops(), 1u);
    const int ticksAtStop = ticks;
    framesToStop(30);
    EXPECT_EQ(ticks, ticksAtStop) << "a stopped mode's hooks ran";
}

TEST_F(ModeTime, AModeTakingTwoHundredMillisecondsOfEveryCallIsStopped) {
    begin(R"lua(
local mode = {}
function mode.tick(frame) owner.spend(200) end
return mode
)lua",
          kModScriptLimits);
    // Its calls keep to their budget; the host would run its frames at five
    // a second. Stopped within a second of the game.
    EXPECT_LE(framesToStop(300), 30);
    ASSERT_EQ(stops(), 1u);
    EXPECT_NE(log.back().find("of the host's CPU"), std::string::npos) << log.back();
    EXPECT_NE(log.back().find("the game goes on without it"), std::string::npos) << log.back();
}

TEST_F(ModeTime, OnTheThreadsOwnClockAModeKeepingToItsBudgetButHoldingTheHostIsStopped) {
    // Budgets of 50 ms; each tick spins 20 ms, within them, so only the
    // share of the game's time stops it.
    begin(R"lua(
local mode = {}
function mode.tick(frame)
    local t = os.clock()
    while os.clock() - t < 0.02 do end
end
return mode
)lua",
          LuauVm::Limits{16u << 20, 4000000, 50, 0, 0});
    impl->cpuClock = qor::modes::script::threadCpuNanos;
    const int frames = framesToStop(300);
    EXPECT_LT(frames, 300);
    ASSERT_EQ(stops(), 1u);
    EXPECT_NE(log.back().find("its hooks took"), std::string::npos) << log.back();
    EXPECT_NE(log.back().find("its tick hook the last"), std::string::npos) << log.back();
}

TEST_F(ModeTime, ABusyModeWithinItsShareRunsOn) {
    // 12 ms of every frame, and a long call now and then: a third of the
    // host's thread over ten minutes of the game.
    begin(R"lua(
local mode = {}
function mode.tick(frame) owner.spend(frame % 300 == 0 and 900 or 12) end
return mode
)lua",
          kModScriptLimits);
    EXPECT_EQ(framesToStop(18000), 18000);
    EXPECT_EQ(stops(), 0u);
}

TEST_F(ModeTime, AHookCalledFromInsideAnotherIsChargedOnce) {
    // A native that calls a hook while another runs (as the world's damage
    // does for onDamage): the inner calls' time is part of the outer one's.
    begin(R"lua(
local mode = {}
function mode.inner() owner.spend(1000) end
function mode.console(line)
    owner.nest()
    owner.nest()
    return "ok"
end
return mode
)lua",
          kModScriptLimits);
    // 2000 ms in one outermost call: within what one call may take at once;
    // counted twice it would not be.
    EXPECT_EQ(rig->mode->console(*rig->host, "x").value_or(std::vector<std::string>{}), std::vector<std::string>{"ok"});
    EXPECT_EQ(stops(), 0u);
    EXPECT_EQ(impl->hookDepth, 0);
    EXPECT_EQ(impl->hookTime.creditNs(), impl->hookTime.bounds().cpuAtOnceNs - 2000 * kMs);
}

} // namespace
