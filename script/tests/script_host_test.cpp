#include "script/script_host.h"

#include "qor/core/startup_globals.h"
#include "script/instruction_set.h"
#include "script/tests/fake_world.h"
#include "script/tests/script_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::script {
namespace {

using test::FakeWorld;
using test::makeFunction;
using test::makeProgram;

constexpr std::uint32_t op(Opcode o) {
    return opcodeWord(o);
}
constexpr unsigned kPrint = 35;      // records its argument in these tests
constexpr unsigned kFire = 200;      // fires the test's next handler, pops nothing
constexpr unsigned kFrameTimer = 10; // adds a timer of delay 0 to function 3

ScriptFunction function(std::string name, std::vector<std::uint32_t> code, std::uint32_t result = 0,
                        std::vector<std::uint32_t> sizes = {}, std::uint32_t args = 0) {
    ScriptFunction f = makeFunction(std::move(name), std::move(sizes), std::move(code));
    f.resultWords = result;
    f.argumentWords = args;
    return f;
}

// Calls Print with k.
ScriptFunction marker(std::string name, std::int32_t k) {
    return function(std::move(name), {op(Opcode::PushInt), static_cast<std::uint32_t>(k), op(Opcode::CallBuiltin),
                                      kPrint, op(Opcode::Return)});
}

struct HostFixture : ::testing::Test {
    FakeWorld world;
    std::vector<std::int32_t> printed;
    std::vector<std::pair<ScriptHandler*, std::uint32_t>> toFire;
    std::vector<std::string> sink;

    HostFixture() {
        world.onBuiltin = [this](ScriptHost& host, unsigned id, Vm& vm) {
            if (id == kPrint)
                printed.push_back(vm.pop());
            if (id == kFire) {
                for (auto& [handler, trigger] : toFire)
                    host.runHandler(*handler, 0, trigger);
                toFire.clear();
            }
            if (id == kFrameTimer) {
                vm.pop();
                vm.pop();
                vm.push(static_cast<std::int32_t>(host.addTimer(0, 3, 0)));
            }
            return 0;
        };
        setScriptProblemReceiver([this](std::string_view text) { sink.emplace_back(text); });
    }
    ~HostFixture() override { setScriptProblemReceiver({}); }
};

TEST_F(HostFixture, QueuedHandlersRunAfterTheDirectOneInQueueOrderAndOnce) {
    ScriptHost& host = world.load(
        makeProgram({}, 0, 4,
                    {function("A", {op(Opcode::PushInt), 1, op(Opcode::CallBuiltin), kFire, op(Opcode::PushInt), 10,
                                    op(Opcode::CallBuiltin), kPrint, op(Opcode::Return)}),
                     marker("B", 20), marker("C", 30), marker("Once", 40)}));
    ScriptHandler a = world.handler("A");
    ScriptHandler b = world.handler("B");
    ScriptHandler c = world.handler("C");
    ScriptHandler once = world.handler("Once", ScriptHandler::kOnceOnly);
    toFire = {{&b, 5}, {&b, 5}, {&once, 5}, {&c, 5}};
    ASSERT_EQ(host.runHandler(a, 0, 0), 0);
    EXPECT_EQ(printed, (std::vector<std::int32_t>{10, 20, 40, 30}));
    EXPECT_TRUE(host.handlerQueue.empty());
    EXPECT_EQ(host.runHandler(once, 0, 5), std::nullopt); // spent
    EXPECT_EQ(printed.size(), 4u);

    // The 33rd call queued in one busy stretch is dropped.
    std::vector<ScriptHandler> many(33, world.handler("B"));
    for (std::uint32_t i = 0; i < many.size(); ++i)
        toFire.push_back({&many[i], i + 1});
    host.vm.push(1);
    host.callBuiltin(kFire, host.vm);
    EXPECT_EQ(host.handlerQueue.size(), kMaxQueuedHandlers);
}

TEST_F(HostFixture, HandlersWithoutFunctionsAndModeHandlers) {
    ScriptHost& host =
        world.load(makeProgram({}, 0, 4, {function("Value", {op(Opcode::PushInt), 9, op(Opcode::Return)}, 1)}));
    ScriptHandler missing = world.handler("Nothing");
    ScriptHandler none = world.handler("");
    ScriptHandler value = world.handler("Value");
    ScriptHandler mode = world.handler("ModeThing", ScriptHandler::kOnceOnly, 1);
    EXPECT_EQ(host.runHandler(missing, 0, 0), std::nullopt);
    EXPECT_EQ(host.runHandler(none, 0, 0), std::nullopt);
    EXPECT_EQ(host.runHandler(value, 0, 0), 9);
    EXPECT_EQ(host.runHandler(mode, 0, 0), 7);
    EXPECT_EQ(host.runHandler(mode, 0, 0), std::nullopt);
    EXPECT_EQ(world.modeHandlerCalls, std::vector<std::string>{"ModeThing"});
}

TEST_F(HostFixture, EventsRunEveryFunctionOfThePrefix) {
    ScriptHost& host = world.load(
        makeProgram({}, 0, 4, {marker("Map", 1), marker("MapEntry", 2), marker("MapEntry2", 3), marker("Entry", 4)}));
    host.callEvent("MapEntry");
    EXPECT_EQ(printed, (std::vector<std::int32_t>{2, 3}));
}

TEST_F(HostFixture, ModeHooksTakeBuiltinsFirst) {
    ScriptHost& host = world.load(makeProgram({}, 0, 4, {marker("M", 1)}));
    world.onModeBuiltin = [](ScriptHost&, unsigned id, Vm& vm) -> std::optional<int> {
        if (id != kPrint)
            return std::nullopt;
        vm.pop();
        return 0;
    };
    host.callFunction(2, 0, 0);
    EXPECT_TRUE(world.builtinCalls.empty());
    EXPECT_TRUE(printed.empty());
}

TEST_F(HostFixture, TimersFireInOrderWithIdsThatWrap) {
    ScriptHost& host = world.load(
        makeProgram(
            {}, 0, 4,
            {function("WithArg", {op(Opcode::LoadVarInt), 0, 0, op(Opcode::CallBuiltin), kPrint, op(Opcode::Return)}, 0,
                      {1}, 1),
             marker("Zero", 99),
             function("AddsOne", {op(Opcode::PushInt), 0, op(Opcode::PushInt), 3, op(Opcode::CallBuiltin), kFrameTimer,
                                  op(Opcode::Return)})}),
        31999);
    host.now = 10;
    EXPECT_EQ(host.addTimer(5, 2, 42), 31999u);
    EXPECT_EQ(host.addTimer(0, 4, 0), 32000u);
    EXPECT_EQ(host.addTimer(100, 2, 1), 1u);
    host.runTimers(15);
    // AddsOne's delay-0 timer (function 3) fires in the same pass.
    EXPECT_EQ(printed, (std::vector<std::int32_t>{42, 99}));
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timers.front().id, 1u);
    EXPECT_EQ(host.nextTimerId, 3u);
    ScriptHost& next = world.load(makeProgram({}, 0, 4), host.nextTimerId);
    EXPECT_EQ(next.addTimer(1, 0, 0), 3u);
}

TEST_F(HostFixture, ATimerThatSetsItselfForThisFrameRunsUntilTheFrameBudgetBehindManyWaitingTimers) {
    constexpr unsigned kRearm = 11; // adds a timer of delay 0 to function 2 and counts
    int fired = 0;
    world.onBuiltin = [&](ScriptHost& host, unsigned id, Vm&) {
        if (id == kRearm) {
            ++fired;
            host.addTimer(0, 2, 0);
        }
        return 0;
    };
    ScriptHost& host =
        world.load(makeProgram({}, 0, 4, {function("Again", {op(Opcode::CallBuiltin), kRearm, op(Opcode::Return)})}));
    host.now = 10;
    for (int i = 0; i < 20000; ++i)
        ASSERT_NE(host.addTimer(50, 2, 0), 0u);
    host.addTimer(0, 2, 0);
    // Each firing sets the next for the same frame: the chain goes on within
    // the pass until the frame's instruction budget is spent, and the timers
    // waiting ahead of it are walked once, not once a firing.
    host.runTimers(10);
    EXPECT_GT(fired, 100000);
    EXPECT_EQ(host.timers.size(), 20000u);
}

TEST_F(HostFixture, TimersStillFireInOrderWhenAFiredFunctionRemovesTimers) {
    constexpr unsigned kForget = 12; // forgets object 7, whose timers go with it
    world.onBuiltin = [&](ScriptHost& host, unsigned id, Vm& vm) {
        if (id == kPrint)
            printed.push_back(vm.pop());
        if (id == kForget)
            host.forgetObject(7);
        return 0;
    };
    ScriptHost& host =
        world.load(makeProgram({}, 0, 4,
                               {function("Forget", {op(Opcode::PushInt), 1, op(Opcode::CallBuiltin), kPrint,
                                                    op(Opcode::CallBuiltin), kForget, op(Opcode::Return)}),
                                marker("Two", 2), marker("Three", 3)}));
    host.now = 10;
    host.addTimer(0, 2, 0);
    host.addTimer(0, 3, 0);
    host.timers.back().trigger = 7; // goes when object 7 is forgotten
    host.addTimer(0, 4, 0);
    host.addTimer(0, 3, 0);
    host.runTimers(10);
    EXPECT_EQ(printed, (std::vector<std::int32_t>{1, 3, 2}));
    EXPECT_TRUE(host.timers.empty());
}

TEST_F(HostFixture, TimersAreBoundedAndReportedOnce) {
    ScriptHost& host = world.load(makeProgram({}, 0, 4));
    for (std::size_t i = 0; i < kMaxPendingTimers; ++i)
        ASSERT_NE(host.addTimer(1, 0, 0), 0u);
    EXPECT_EQ(host.addTimer(1, 0, 0), 0u);
    EXPECT_EQ(host.addTimer(1, 0, 0), 0u);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0],
              "script: map Test: 32000 timers are pending; further timers aren't set (not logged "
              "again on this map)");
    EXPECT_EQ(sink, host.reports);
}

TEST_F(HostFixture, StopsAreReportedOncePerFunctionAndReason) {
    // Loops for ever while global 4 is 0; calls itself without end otherwise.
    ScriptHost& host = world.load(
        makeProgram({}, 0, 5,
                    {function("Runaway", {op(Opcode::LoadVarInt), 1, 4, op(Opcode::JumpIf), 7, op(Opcode::Jump), 0,
                                          op(Opcode::CallScript), 2, op(Opcode::Return)}),
                     function("Other", {op(Opcode::Jump), 0})}));
    EXPECT_FALSE(host.callFunction(2, 0, 0));
    host.vm.frameInstructions = 0;
    EXPECT_FALSE(host.callFunction(2, 0, 0));
    host.vm.frameInstructions = 0;
    host.vm.globals()[4] = 1;
    EXPECT_FALSE(host.callFunction(2, 0, 0));
    EXPECT_EQ(host.failures, 3u);
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_EQ(host.reports[0],
              "script: map Test: Runaway stopped: it ran 1000000 instructions in one call (a loop "
              "that doesn't end?) (not logged again for it on this map)");
    EXPECT_EQ(host.reports[1],
              "script: map Test: Runaway stopped: its script calls nested deeper than 256 (a "
              "function that calls itself without end?) (not logged again for it on this map)");

    // Only the call that ran the frame's budget out is reported.
    world.name.clear();
    host.vm.frameInstructions = 1500000;
    EXPECT_FALSE(host.callFunction(3, 0, 0));
    EXPECT_FALSE(host.callFunction(2, 0, 0));
    ASSERT_EQ(host.reports.size(), 3u);
    EXPECT_EQ(host.reports[2],
              "script: map (unnamed): Other stopped: the frame's 2000000 script instructions ran out "
              "in it; the frame's later script calls were stopped too (not logged again for it on "
              "this map)");
    EXPECT_EQ(sink.size(), 3u);
}

TEST_F(HostFixture, ObjectVariablesArePerTriggerAndBounded) {
    ScriptHost& host = world.load(makeProgram({}, 6, 4));
    host.setObjectVariable(5, 1); // no trigger: ignored
    EXPECT_TRUE(host.objectVariables.empty());
    host.vm.trigger = 10;
    host.setObjectVariable(5, 8);
    EXPECT_EQ(host.objectVariables[10], (std::vector<std::int32_t>{0, 0, 0, 0, 0, 8}));
    EXPECT_EQ(host.objectVariable(5), 8);
    EXPECT_EQ(host.objectVariable(6), 0);
    host.setObjectVariable(6, 1); // past the block of 6 words
    host.setObjectVariable(-1, 1);
    EXPECT_EQ(host.objectVariables[10].size(), 6u);
    host.vm.trigger = 0;
    EXPECT_EQ(host.objectVariable(5), 0);

    Program big = makeProgram({}, 0, 4);
    big.functions[0] = makeFunction("GLOBAL", {0, 3000000});
    ScriptHost& bounded = world.load(std::move(big));
    for (std::uint32_t object : {1u, 2u, 3u}) {
        bounded.vm.trigger = object;
        bounded.setObjectVariable(2999999, 1);
    }
    EXPECT_EQ(bounded.objectVariables.size(), 1u);
    ASSERT_EQ(bounded.reports.size(), 1u);
    EXPECT_NE(bounded.reports[0].find("reached 4194304 words"), std::string::npos);
    bounded.forgetObject(1);
    bounded.vm.trigger = 2;
    bounded.setObjectVariable(2999999, 1);
    EXPECT_EQ(bounded.objectVariables.size(), 1u);
}

TEST_F(HostFixture, ForgetObjectDropsItsTimersVariablesAndQueuedCalls) {
    ScriptHost& host = world.load(makeProgram({}, 2, 4));
    host.addTimer(1, 0, 0);
    host.timers.back().trigger = 7;
    host.addTimer(1, 0, 0);
    host.timers.back().caller = 7;
    host.vm.trigger = 7;
    host.setObjectVariable(1, 3);
    ScriptHandler h = world.handler("X");
    host.handlerQueue.push_back({&h, 0, 7});
    host.forgetObject(7);
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timers.front().caller, 0u);
    EXPECT_TRUE(host.objectVariables.empty());
    EXPECT_TRUE(host.handlerQueue.empty());
}

TEST_F(HostFixture, SavedStateMovesTimersToTheNewFrameAndACutStateChangesNothing) {
    world.objects[10] = {"Door", 3, {}, {}, {}, false, {}};
    ScriptHost& host = world.load(makeProgram({}, 0, 5));
    host.start();
    host.vm.globals()[4] = 77;
    host.now = 100;
    host.addTimer(30, 1, 5);
    host.timers.back().trigger = 10;
    ScriptState state = host.saveState(100);
    ASSERT_EQ(state.hasData, 1);
    EXPECT_EQ(state.bytes.size(), 5 * 4 + 2 + 4 + 4 + 20u);

    ScriptHost& restored = world.load(makeProgram({}, 0, 5));
    ASSERT_TRUE(restored.loadState(state, 1000));
    restored.setPredefinedGlobals();
    EXPECT_EQ(restored.vm.globals()[4], 77);
    ASSERT_EQ(restored.timers.size(), 1u);
    EXPECT_EQ(restored.timers.front().due, 1030u);
    EXPECT_EQ(restored.timers.front().argument, 5);
    EXPECT_EQ(restored.timers.front().pendingTrigger, 3u);
    restored.resolveTimerObjects();
    EXPECT_EQ(restored.timers.front().trigger, 10u);
    EXPECT_EQ(restored.timers.front().pendingTrigger, 0u);

    ScriptHost& again = world.load(makeProgram({}, 0, 5));
    again.vm.globals()[4] = 5;
    for (std::size_t cut = 0; cut < state.bytes.size(); ++cut) {
        ScriptState bad = state;
        bad.bytes.resize(cut);
        EXPECT_FALSE(again.loadState(bad, 1000)) << cut;
    }
    ScriptState marker = state;
    marker.bytes[20] = 2;
    EXPECT_FALSE(again.loadState(marker, 1000));
    ScriptState version = state;
    version.version = 2;
    EXPECT_FALSE(again.loadState(version, 1000));
    EXPECT_EQ(again.vm.globals()[4], 5);
    EXPECT_TRUE(again.timers.empty());
    EXPECT_TRUE(again.loadState(ScriptState{1, 0, {}}, 1000));

    world.worldFlags = ScriptWorld::kNoScriptData;
    EXPECT_EQ(again.saveState(5).hasData, 0);
}

TEST_F(HostFixture, DamagedScriptIsRefusedAndRunsNothing) {
    ScriptHost& host = world.load(makeProgram({}, 0, 4, {function("MapEntry", {op(Opcode::PushString), 99})}));
    EXPECT_TRUE(host.refused);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].rfind("script: map Test: the script is damaged and doesn't run: MapEntry at 0", 0), 0u)
        << host.reports[0];
    host.start();
    host.callEvent("MapEntry");
    EXPECT_TRUE(world.builtinCalls.empty());
    EXPECT_TRUE(host.vm.globals().empty());
}

TEST_F(HostFixture, StartSetsThePredefinedGlobalsAndRunsTheInitialisers) {
    Program p = makeProgram({}, 0, 5);
    p.functions[1].code = {op(Opcode::LoadVarPtr), 1, 4, op(Opcode::PushInt), 12, op(Opcode::StoreInt),
                           op(Opcode::Return)};
    ScriptHost& host = world.load(std::move(p));
    host.start();
    std::span<std::int32_t> g = host.vm.globals();
    EXPECT_EQ(std::vector<std::int32_t>(g.begin(), g.end()), (std::vector<std::int32_t>{-2, -1, 1, 0, 12}));
}

} // namespace
} // namespace qor::script
