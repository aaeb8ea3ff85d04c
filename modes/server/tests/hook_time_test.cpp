// A mode's time on the host's thread: overruns counted over time, its CPU
// time bounded by a share of each second of the game, its hold of the thread
// bounded by half of real time, and the mode stopped with a line that names
// it when it takes more.
#include "modes/server/hook_time.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/tests/scripted_mode_rig.h"

#include "server/world/world.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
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
constexpr std::int64_t kFrameNs = 1000000000 / 30;

struct Call {
    std::int64_t cpuMs = 0;
    bool overran = false;
};

// Calls one a world frame after the first, each as `pattern` says for its
// index, under the mods' bounds, on a host whose frames come `frameNs` apart
// of real time unless a call takes longer (the next waits for it): the index
// of the call that stops the mode and its reason, or none within `calls`.
std::optional<std::pair<int, std::string>> firstStop(const std::function<Call(int)>& pattern, int calls,
                                                     std::int64_t frameNs = kFrameNs) {
    HookTime time(HookTime::boundsFor(kModScriptLimits));
    std::int64_t now = 0;
    for (int i = 0; i < calls; ++i) {
        const Call c = pattern(i);
        HookTime::Call call;
        call.cpuNs = c.cpuMs * kMs;
        call.startNs = std::max(now, i * frameNs);
        call.endNs = now = call.startNs + call.cpuNs;
        call.overran = c.overran;
        call.frame = static_cast<std::uint32_t>(1000 + i);
        if (auto why = time.charge("tick", call))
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
        // Overruns add up however far apart while they come more often
        // than one in ten minutes.
        {"one overrun in 60 calls",
         [](int i) {
             return Call{i % 60 == 0 ? 250 : 1, i % 60 == 0};
         },
         120, "ran past its budget, 3 of its last 121"},
        {"one overrun in 32 calls",
         [](int i) {
             return Call{i % 32 == 0 ? 250 : 1, i % 32 == 0};
         },
         64, "ran past its budget, 3 of its last 65"},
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
        // Held in bursts within every bound of the game's share: 13 calls
        // of 235 ms in a row every 100.
        {"13 calls of 235 ms every 100",
         [](int i) {
             return Call{i % 100 < 13 ? 235 : 1, false};
         },
         12, "took the host's thread"},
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

// A call of `cpuMs` that starts at `atMs` of real time and takes as long.
HookTime::Call callAt(std::int64_t cpuMs, std::int64_t atMs, std::optional<std::uint32_t> frame, bool overran = false) {
    HookTime::Call c;
    c.cpuNs = cpuMs * kMs;
    c.startNs = atMs * kMs;
    c.endNs = (atMs + cpuMs) * kMs;
    c.overran = overran;
    c.frame = frame;
    return c;
}

TEST(HookTime, NoShareComesInWithoutTheGameMoving) {
    HookTime time(HookTime::boundsFor(kModScriptLimits));
    // Before a game runs, and in one frame over and over, calls spend the
    // credit they start with, however much real time passes between them.
    EXPECT_FALSE(time.charge("configure", callAt(2000, 0, std::nullopt)));
    EXPECT_FALSE(time.charge("start", callAt(1000, 10000, std::nullopt)));
    EXPECT_FALSE(time.charge("onChat", callAt(400, 20000, 7u)));
    const auto why = time.charge("onChat", callAt(400, 30000, 7u));
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("its onChat hook the last"), std::string::npos) << *why;
    // A frame number far from the last (another game's) brings nothing.
    HookTime other(HookTime::boundsFor(kModScriptLimits));
    EXPECT_FALSE(other.charge("tick", callAt(3400, 0, 5u)));
    EXPECT_TRUE(other.charge("tick", callAt(200, 10000, 5u - 1)));
}

TEST(HookTime, TheThreadsHoldIsTheModesCpuAndItsOwnWaits) {
    // The game's share comes in with the frames, and the host catches up on
    // the frames a slow call made it miss. A call holds the thread for its
    // CPU time and the time its natives waited: on a machine busy with other
    // work a short call takes longer in real time than its CPU time, and
    // that is the machine's cost, not the mode's.
    struct Case {
        const char* what;
        std::int64_t cpuMs, tookMs, waitMs, gapMs; // each call, and the real time after it
        int stopsBy;                               // -1: never within the calls
    };
    const std::vector<Case> cases = {
        // A call of more than a frame's CPU holds the game's frame for all
        // the real time it takes.
        {"200 ms of CPU in 600 ms of real time, back to back", 200, 600, 0, 33, 4},
        {"20 ms of CPU and 400 ms waiting in a native, back to back", 20, 420, 400, 33, 8},
        {"200 ms of CPU in 600 ms, a second after each", 200, 600, 0, 1000, -1},
        {"12 ms of CPU in 15 ms, a call a frame", 12, 15, 0, 18, -1},
        {"30 ms of CPU in 30 ms, a call a frame", 30, 30, 0, 3, 100},
        // 24 players chatting eight lines a second each, the chat hook's
        // millisecond taking four on a core shared four ways.
        {"1 ms of CPU in 4 ms, 192 calls a second", 1, 4, 0, 1, -1},
        // A wait counts as long as the call took, no longer.
        {"a wait longer than the call", 1, 2, 900, 3, -1},
    };
    for (const Case& c : cases) {
        HookTime time(HookTime::boundsFor(kModScriptLimits));
        std::int64_t now = 0;
        std::optional<std::pair<int, std::string>> stop;
        for (int i = 0; i < 600 && !stop; ++i) {
            HookTime::Call call = callAt(c.cpuMs, now, static_cast<std::uint32_t>(now / 33));
            call.endNs = (now + c.tookMs) * kMs;
            call.waitNs = c.waitMs * kMs;
            now += c.tookMs + c.gapMs;
            if (auto why = time.charge("tick", call))
                stop = std::pair{i, *why};
        }
        if (c.stopsBy < 0) {
            EXPECT_FALSE(stop) << c.what << ": stopped at call " << stop->first << ": " << stop->second;
            continue;
        }
        ASSERT_TRUE(stop) << c.what;
        EXPECT_LE(stop->first, c.stopsBy) << c.what;
        EXPECT_NE(stop->second.find("its hooks took the host's thread"), std::string::npos) << stop->second;
        EXPECT_NE(stop->second.find("its tick hook the last"), std::string::npos) << stop->second;
    }
}

TEST(HookTime, OverrunsAddUpOverTimeAndAreForgottenSlowly) {
    // One call a second: overruns five minutes apart stop the mode (ten
    // minutes forget one), a quarter of an hour apart never.
    const auto every = [](int calls) {
        return [calls](int i) { return Call{i % calls == 0 ? 250 : 1, i % calls == 0}; };
    };
    const auto fiveMinutes = firstStop(every(300), 20000, 1000 * kMs);
    ASSERT_TRUE(fiveMinutes);
    EXPECT_EQ(fiveMinutes->first, 900); // the fourth: the first was forgotten
    EXPECT_NE(fiveMinutes->second.find("3 of its last 601 hook calls"), std::string::npos) << fiveMinutes->second;
    EXPECT_FALSE(firstStop(every(900), 20000, 1000 * kMs));
}

// Clocks the tests move by hand: what the mode's CPU time reads, and the
// steady clock, which a spent millisecond moves by `fakeSlowdown` (the
// thread's wait for a core on a busy machine).
std::int64_t fakeCpuNs = 0;
std::int64_t fakeWallNs = 0;
std::int64_t fakeSlowdown = 1;
std::int64_t fakeCpu() {
    return fakeCpuNs;
}
std::int64_t fakeWall() {
    return fakeWallNs;
}

struct ModeTime : ::testing::Test {
    std::vector<std::string> log;
    std::unique_ptr<ScriptedModeRig> rig;
    int ticks = 0;

    ScriptedMode::Impl* impl = nullptr;

    void begin(const std::string& script, const LuauVm::Limits& limits) {
        rig.reset(); // its folder goes before the next takes the name
        ScriptedModeRig::Setup s;
        s.folder = "qor-hook-time";
        s.packageId = "hog";
        s.script = script;
        s.limits = limits;
        s.context = [this](qor::modes::ServerContext& c, const std::filesystem::path&) {
            c.log = [this](std::string_view line) { log.emplace_back(line); };
        };
        s.ownerFunctions["spend"] = [this](lua_State* L) {
            const auto ns = static_cast<std::int64_t>(luaL_checknumber(L, 1) * kMs);
            fakeCpuNs += ns;
            fakeWallNs += ns * fakeSlowdown;
            ++ticks;
            return 0;
        };
        // A wait of so many milliseconds in a native: real time passes, the
        // thread's CPU time does not.
        s.ownerFunctions["wait"] = [this](lua_State* L) {
            const auto ns = static_cast<std::int64_t>(luaL_checknumber(L, 1) * kMs);
            fakeWallNs += ns;
            LuauVm::addWait(L, ns);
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
        fakeWallNs = 0;
        fakeSlowdown = 1;
        rig = std::make_unique<ScriptedModeRig>(s);
        impl = &rig->mode->impl();
        impl->cpuClock = fakeCpu;
        impl->clock = fakeWall;
    }
    // Frames until the mode is stopped, or `most` when it isn't. A frame
    // comes a thirtieth of a second after the last unless the mode held the
    // thread longer.
    int framesToStop(int most) {
        const std::int64_t from = fakeWallNs;
        for (int n = 0; n < most; ++n) {
            fakeWallNs = std::max(fakeWallNs, from + n * kFrameNs);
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

// Modes that hold the host's thread within every single call's budget, run
// as the host runs them: a tick a step, the world's frames catching up with
// real time after a slow step, on a machine whose other work leaves the
// host's thread `slowdown` times its CPU time in real time. Those that hold
// it are stopped, with their names, within ten seconds of their first hold;
// one of short calls, which costs the thread no more than its share however
// slow the machine makes each, runs on for two minutes.
TEST_F(ModeTime, ModesHoldingTheHostAreStoppedAndHonestOnesOnABusyMachineRunOn) {
    // Overruns by the count of checks: quick, where the time budget would
    // spin a real quarter of a second.
    const LuauVm::Limits quickOverruns{64u << 20, 100000, 250, 1000000, 3000};
    struct Case {
        const char* what;
        const char* tick;
        LuauVm::Limits limits;
        std::int64_t slowdown;
        const char* reason; // none: it runs on
        int ticksToStop;    // the tick that stops it, or 0: any within the time
    };
    const std::vector<Case> cases = {
        {"13 calls of 235 ms every 100 ticks", "if n % 100 < 13 then owner.spend(235) end", kModScriptLimits, 1,
         "its hooks took the host's thread", 0},
        {"an overrun every 32 ticks", "if n % 32 == 0 then owner.spend(240) while true do end end", quickOverruns, 1,
         "ran past its budget, 3 of its last 65", 96},
        {"a wait of 400 ms in a native every tick", "owner.spend(5) owner.wait(400)", kModScriptLimits, 1,
         "its hooks took the host's thread", 0},
        // Its lines a frame, a millisecond each, on a core shared four ways:
        // the clock's hold is three times its CPU time.
        {"24 players' chat, 6 ms a tick on a quarter of a core", "for i = 1, 6 do owner.spend(1) end", kModScriptLimits,
         4, nullptr, 0},
        {"200 ms a tick, the thread a third of a core", "owner.spend(200)", kModScriptLimits, 3,
         "its hooks took the host's thread", 0},
        {"13 calls of 235 ms every 100 ticks on a quarter of a core", "if n % 100 < 13 then owner.spend(235) end",
         kModScriptLimits, 4, "its hooks took the host's thread", 0},
    };
    for (const Case& c : cases) {
        log.clear();
        begin(std::string("local mode = {}\nlocal n = 0\nfunction mode.tick(frame)\n    n = n + 1\n    ") + c.tick +
                  "\nend\nreturn mode\n",
              c.limits);
        fakeSlowdown = c.slowdown;
        std::optional<std::int64_t> firstHold;
        int tickCalls = 0;
        std::int64_t nextStep = 0;
        while (!impl->halted && fakeWallNs < 120 * 1000 * kMs) {
            fakeWallNs = std::max(fakeWallNs, nextStep);
            nextStep = fakeWallNs + kFrameNs;
            auto& frame = rig->host->world().frame;
            frame = std::max<std::uint32_t>(frame + 1, static_cast<std::uint32_t>(fakeWallNs / kFrameNs));
            const std::int64_t before = fakeCpuNs;
            const std::int64_t at = fakeWallNs;
            rig->mode->tick(*rig->host, static_cast<std::uint32_t>(at / kMs));
            ++tickCalls;
            if (!firstHold && fakeCpuNs > before)
                firstHold = at;
        }
        if (!c.reason) {
            EXPECT_FALSE(impl->halted) << c.what << ": " << (log.empty() ? "" : log.back());
            EXPECT_EQ(stops(), 0u) << c.what;
            EXPECT_GT(tickCalls, 150) << c.what;
            continue;
        }
        ASSERT_TRUE(impl->halted) << c.what;
        ASSERT_TRUE(firstHold) << c.what;
        EXPECT_LE(fakeWallNs - *firstHold, 10000 * kMs) << c.what;
        if (c.ticksToStop > 0) {
            EXPECT_EQ(tickCalls, c.ticksToStop) << c.what;
        }
        ASSERT_EQ(stops(), 1u) << c.what;
        EXPECT_NE(log.back().find(c.reason), std::string::npos) << c.what << ": " << log.back();
        EXPECT_NE(log.back().find("; the game goes on without it"), std::string::npos) << log.back();
    }
}

} // namespace
