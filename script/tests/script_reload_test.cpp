#include "script/carry_values.h"
#include "script/hot_reload.h"
#include "script/object_file.h"
#include "script/script_host.h"
#include "script/script_rebind.h"
#include "script/script_restart.h"

#include "qor/map/script_object.h"
#include "script/instruction_set.h"
#include "script/tests/fake_world.h"
#include "script/tests/reload_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::script {
namespace {

using test::FakeWorld;
using test::Fn;
using test::Script;
using test::Var;

constexpr std::uint32_t op(Opcode o) {
    return opcodeWord(o);
}
constexpr unsigned kPrint = 35;

std::vector<std::uint32_t> prints(std::int32_t k) {
    return {op(Opcode::PushInt), static_cast<std::uint32_t>(k), op(Opcode::CallBuiltin), kPrint, op(Opcode::Return)};
}

// Stores `value` in global `symbol`.
std::vector<std::uint32_t> setsGlobal(std::uint32_t symbol, std::int32_t value) {
    return {op(Opcode::LoadVarPtr), 1, symbol, op(Opcode::PushInt), static_cast<std::uint32_t>(value),
            op(Opcode::StoreInt)};
}

struct ReloadFixture : ::testing::Test {
    FakeWorld world;
    std::vector<std::int32_t> printed;
    DebugInfo runningInfo;

    ReloadFixture() {
        world.onBuiltin = [this](ScriptHost&, unsigned id, Vm& vm) {
            if (id == kPrint)
                printed.push_back(vm.pop());
            return 0;
        };
    }

    ScriptHost& run(const Script& s) {
        auto [program, info] = s.build();
        runningInfo = info;
        world.bytes = writeProgram(program);
        ScriptHost& host = world.load(std::move(program));
        host.start();
        return host;
    }
    ReloadReport hot(const Script& s) {
        auto [program, info] = s.build();
        ReloadReport r = hotReloadScripts(world, std::move(program), runningInfo, info);
        if (r.ok)
            runningInfo = info;
        return r;
    }
};

Script base() {
    Script s;
    s.strings = {"hello", "door"};
    s.globals = {{"count"}, {"name", 3}};
    s.objectVars = {{"hits"}};
    s.functions = {{"MapInitialize", {}, prints(1)},
                   {"MapEntry", {}, prints(2)},
                   {"Talk", {}, prints(3)},
                   {"Bye", {{"a"}, {"b", 3}}, prints(4)}};
    return s;
}

TEST_F(ReloadFixture, RestartRunsTheMapStartAgainAndKeepsObjectVariables) {
    ScriptHost& host = run(base());
    host.addTimer(3, 4, 0);
    host.vm.trigger = 9;
    host.setObjectVariable(0, 55);
    host.vm.globals()[4] = 12;
    world.objects[9] = {"Wizard", 1, {world.handler("Talk"), world.handler("Gone")}, DialogFunctions{4, 5}, {},
                        false,    {}};
    Script next = base();
    std::swap(next.functions[2], next.functions[3]); // Talk moves to 5, Bye to 4
    next.functions.pop_back();                       // Talk is gone
    ReloadReport r = restartScripts(world, next.build().first);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.timersCancelled, 1);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(host.vm.globals()[4], 0);
    EXPECT_EQ(host.objectVariables[9], std::vector<std::int32_t>{55});
    EXPECT_EQ(printed, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(world.objects[9].dialog, (DialogFunctions{-1, 4}));
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[0].text, "Wizard 9's dialog start function Talk was deleted: its dialog is cleared");
    EXPECT_EQ(r.lines[1].text,
              "the handler function Gone (named by Wizard 9) isn't in the script: those calls are "
              "skipped");
    EXPECT_EQ(r.lines[2].text,
              "the handler function Talk (named by Wizard 9) isn't in the script: those calls are "
              "skipped");
    EXPECT_EQ(r.lines[3].text, "scripts restarted: GLOBAL, MapInitialize and MapEntry ran again; 1 timers cleared");
    EXPECT_EQ(r.dialogsRemapped, 1);
    EXPECT_EQ(r.dialogsCleared, 1);
    EXPECT_EQ(reloadSummary(r),
              "globals 0 kept, 0 new (0 initialised), 0 dropped; locals 0 kept; timers 0 remapped, "
              "1 cancelled; dialogs 1 remapped, 1 cleared; 0 string values remapped; 2 handlers "
              "name missing functions");
    EXPECT_EQ(world.bytes, writeProgram(world.currentProgram));
}

TEST_F(ReloadFixture, RefusalsLeaveTheWorldAsItWas) {
    ReloadReport none = restartScripts(world, base().build().first);
    EXPECT_FALSE(none.ok);
    ASSERT_EQ(none.lines.size(), 1u);
    EXPECT_EQ(none.lines[0].text, "no map script is running");
    EXPECT_EQ(hot(base()).lines.at(0).text, "no map script is running");

    ScriptHost& host = run(base());
    host.vm.globals()[4] = 8;
    host.addTimer(5, 2, 0);
    Script damaged = base();
    damaged.functions[0].code = {op(Opcode::PushString), 40};
    std::vector<std::uint8_t> bytes = world.bytes;
    for (ReloadReport r : {restartScripts(world, damaged.build().first), hot(damaged)}) {
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].text.rfind("the new script is damaged and was not put in place: MapInitialize at 0", 0),
                  0u);
    }
    Script other = base();
    other.globals.push_back({"extra"});
    DebugInfo wrong = other.build().second;
    ReloadReport r = hotReloadScripts(world, base().build().first, wrong, runningInfo);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].text,
              "the running script isn't the one its names came from: use Restart scripts or Restart map");
    r = hotReloadScripts(world, base().build().first, runningInfo, wrong);
    EXPECT_EQ(r.lines.at(0).text, "the new script and its debug info disagree (an internal error): nothing reloaded");
    EXPECT_EQ(reloadSummary(r), "not reloaded");
    EXPECT_EQ(host.vm.globals()[4], 8);
    EXPECT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(world.bytes, bytes);
    EXPECT_EQ(&host, world.host.get());
}

TEST_F(ReloadFixture, UnreadableScriptObjectSectionStaysAndTheRestartStillRuns) {
    run(base());
    world.sections = {{"MapInfo", {1}}, {"ScriptObject", {1, 0, 99, 0, 0, 0}}};
    ReloadReport r = restartScripts(world, base().build().first);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(world.sections[1].data, (std::vector<std::uint8_t>{1, 0, 99, 0, 0, 0}));
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].kind, 1);
    EXPECT_EQ(r.lines[0].text.rfind("the map's ScriptObject section can't be read, so it keeps the old script (", 0),
              0u);
    EXPECT_EQ(printed, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(world.bytes, writeProgram(world.currentProgram));

    world.sections[1].data = qor::map::writeScriptObject({7, {1, 2, 3}});
    restartScripts(world, base().build().first);
    qor::map::ScriptObject refreshed = qor::map::readScriptObject(world.sections[1].data);
    EXPECT_EQ(refreshed.version, 7);
    EXPECT_EQ(refreshed.bytes, world.bytes);
}

TEST_F(ReloadFixture, HandlerChecksCountAndLabel) {
    run(base());
    world.objects[3] = {"Door", 0, {world.handler("Gone"), world.handler("Talk")}, {}, {}, false, {}};
    world.objects[4] = {"", 0, {world.handler("Gone")}, {}, {}, false, {}};
    world.polygons = {{world.handler(""), world.handler("")}, {world.handler("Gone"), world.handler("Lost")}};
    ReloadReport r;
    checkHandlers(world, world.currentProgram, r);
    EXPECT_EQ(r.handlersMissing, 4);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].text,
              "the handler function Gone (named by Door 3 and 2 more) isn't in the script: those "
              "calls are skipped");
    EXPECT_EQ(r.lines[1].text,
              "the handler function Lost (named by polygon 2) isn't in the script: those calls are "
              "skipped");
    EXPECT_EQ(objectLabel(world, 4), " 4");

    // A dialog number past the old program's functions stays and counts nowhere.
    world.objects[5] = {"Ogre", 0, {}, DialogFunctions{40, -1}, {}, false, {}};
    ReloadReport d;
    remapDialogs(world, world.currentProgram, world.currentProgram, d);
    EXPECT_EQ(world.objects[5].dialog, (DialogFunctions{40, -1}));
    EXPECT_EQ(d.dialogsRemapped + d.dialogsCleared, 0);
}

TEST_F(ReloadFixture, HotReloadOfTheSameScriptKeepsEverything) {
    Script s = base();
    ScriptHost& host = run(s);
    host.vm.globals()[4] = 31;
    host.vm.globals()[5] = static_cast<std::int32_t>(host.vm.addString("made at run time"));
    host.vm.storage[5] = {6, 7}; // Bye's a and b (a string word past the pool stays as it is)
    host.vm.trigger = 2;
    host.setObjectVariable(0, 44);
    host.addTimer(10, 4, 0);
    ReloadReport r = hot(s);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(reloadSummary(r),
              "globals 2 kept, 0 new (0 initialised), 0 dropped; locals 2 kept; timers 0 remapped; "
              "object variables 1 kept, 0 new (on 1 objects); 0 string values remapped");
    EXPECT_EQ(host.vm.globals()[4], 31);
    EXPECT_EQ(host.vm.string(static_cast<std::uint32_t>(host.vm.globals()[5])), "made at run time");
    EXPECT_EQ(host.vm.storage[5], (std::vector<std::int32_t>{6, 7}));
    EXPECT_EQ(host.objectVariables[2], std::vector<std::int32_t>{44});
    EXPECT_EQ(host.vm.globals()[0], -2);
    EXPECT_EQ(host.timers.size(), 1u);
}

TEST_F(ReloadFixture, HotReloadCarriesByName) {
    Script s = base();
    s.functions[3].symbols = {{"a"}, {"b", 3, 3}};
    ScriptHost& host = run(s);
    host.vm.globals()[4] = 31;         // count
    host.vm.globals()[5] = 1;          // name = "door"
    host.vm.storage[5] = {6, 7, 8, 9}; // Bye's a, b
    host.vm.trigger = 2;
    host.setObjectVariable(0, 44);
    host.now = 100;
    host.addTimer(10, 4, 0); // Talk
    host.addTimer(20, 5, 0); // Bye

    Script next = base();
    next.strings = {"new", "hello"}; // "door" is gone
    next.globals = {{"total", 1, 1, 3, 5}, {"name", 3}, {"count", 3, 1, 4, 2}};
    next.globalCode = {op(Opcode::Return)};
    next.globalCode = setsGlobal(4, 70);
    auto tail = setsGlobal(6, 90);
    next.globalCode.insert(next.globalCode.end(), tail.begin(), tail.end());
    next.globalCode.push_back(op(Opcode::Return));
    next.inits = {{6, 6, 12, 0, 0}, {4, 0, 6, 0, 0}};
    next.objectVars = {{"hits", 2, 1, 9, 1}};
    next.functions = {{"Bye", {{"a"}, {"a"}, {"b", 1, 3, 8, 4}}, prints(4)},
                      {"MapInitialize", {}, prints(1)},
                      {"MapEntry", {}, prints(2)}};
    ReloadReport r = hot(next);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.globalsKept, 1);
    EXPECT_EQ(r.globalsNew, 2);
    EXPECT_EQ(r.globalsInitialised, 2);
    EXPECT_EQ(r.localsKept, 1);
    EXPECT_EQ(r.localsReset, 1);
    EXPECT_EQ(r.timersRemapped, 1);
    EXPECT_EQ(r.timersCancelled, 1);
    EXPECT_EQ(r.objectVariablesReset, 1);
    std::span<std::int32_t> g = host.vm.globals();
    EXPECT_EQ(g[4], 70);                                                       // total, fresh
    EXPECT_EQ(host.vm.string(static_cast<std::uint32_t>(g[5])), "door");       // kept as a run-time string
    EXPECT_EQ(g[6], 90);                                                       // count changed type: initialised afresh
    EXPECT_EQ(host.vm.storage[2], (std::vector<std::int32_t>{6, 0, 0, 0, 0})); // first a kept, second a new
    EXPECT_EQ(host.objectVariables[2], std::vector<std::int32_t>{});
    EXPECT_EQ(host.timers.front().function, 2u);
    std::vector<std::string> texts;
    for (const ReloadReport::Line& line : r.lines)
        texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "the global count changed from int to string: initialised afresh",
                         "Bye's local b changed from string[3] to int[3]: reset",
                         "object.hits changed from int to float: 0 again on 1 object",
                         "1 string values held text the new script no longer has: kept as run-time strings",
                         "timer 1 (to call Talk in 10 frames) is cancelled: Talk was deleted",
                     }));
    EXPECT_EQ(r.lines[0].position, sourcePosition(4, 2));
    EXPECT_EQ(r.lines[4].kind, 1);

    Script renamed = next;
    renamed.globals[0].name = "sum";
    r = hot(renamed);
    EXPECT_EQ(r.globalsDropped, 1);
    EXPECT_EQ(r.globalsNew, 1);
    EXPECT_EQ(r.globalsInitialised, 1);
    EXPECT_EQ(r.lines.at(0).text, "the global total was removed: its value is dropped");
}

TEST_F(ReloadFixture, AFullPoolLosesRunTimeStringsRatherThanRenumberThem) {
    Script s = base();
    ScriptHost& host = run(s);
    while (host.vm.strings.size() < kMaxStrings - 1)
        host.vm.addString("filler");
    host.vm.globals()[5] = static_cast<std::int32_t>(host.vm.addString("last"));
    Script next = s;
    next.strings.push_back("one more constant"); // the old run-time strings no longer all fit
    ReloadReport r = hot(next);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(host.vm.globals()[5], kLostString);
    EXPECT_EQ(host.vm.string(static_cast<std::uint32_t>(host.vm.globals()[5])), "");
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back().text,
              "1 string values lost their text: the string pool is full, so they read as empty "
              "text");
    EXPECT_EQ(r.lines.back().kind, 1);
}

TEST(CarryValues, DebugInfoMatches) {
    Program one;
    one.functions.push_back(test::makeFunction("GLOBAL", {0, 1}));
    DebugInfo info;
    info.objectVars = {{"x", 1, 1, 1}};
    EXPECT_TRUE(debugInfoMatches(one, info));
    info.globals = {{"g", 1, 0, 1}};
    EXPECT_FALSE(debugInfoMatches(one, info));

    auto [program, described] = base().build();
    EXPECT_TRUE(debugInfoMatches(program, described));
    std::swap(described.globals[4], described.globals[5]);
    EXPECT_FALSE(debugInfoMatches(program, described));
}

TEST(CarryValues, StringRemap) {
    Program oldProgram;
    oldProgram.strings = {"a", "b", "a", "c", "d"};
    Program newProgram;
    newProgram.strings = {"x", "a", "y", "z", "b", "w", "v"};
    Vm oldVm;
    struct NoHost : Host {
        int callBuiltin(unsigned, Vm&) override { return 0; }
    } host;
    oldVm.reset(oldProgram, host);
    for (const char* t : {"r5", "r6", "r7", "r8", "r9"})
        oldVm.addString(t);
    VmSnapshot snapshot = snapshotVm(oldVm);
    Vm vm;
    vm.reset(newProgram, host);
    StringRemap remap(snapshot, newProgram, vm);
    EXPECT_EQ(remap.cache, (std::vector<std::int32_t>{1, 4, 1, -1, -1}));
    std::vector<std::int32_t> source = {0, 2, 3, 3, 9, -1, 5000};
    std::vector<std::int32_t> target(7, 0);
    copyScriptValues(source, 0, target, 0, 7, true, remap);
    EXPECT_EQ(target, (std::vector<std::int32_t>{1, 1, 12, 12, 11, -1, 5000}));
    EXPECT_EQ(vm.string(12), "c");
    EXPECT_EQ(remap.keptAsRuntime, 1);
    EXPECT_EQ(remap.valuesRemapped, 5);

    // Two occurrences on each side map first to first, second to second.
    newProgram.strings = {"a", "a"};
    oldProgram.strings = {"a", "a"};
    Vm twice;
    twice.reset(newProgram, host);
    VmSnapshot s2 = snapshotVm(twice);
    StringRemap pairs(s2, newProgram, twice);
    EXPECT_EQ(pairs.cache, (std::vector<std::int32_t>{0, 1}));

    std::vector<std::int32_t> small(5, 0);
    copyScriptValues(std::vector<std::int32_t>{7, 8, 9}, 0, small, 3, 3, false, remap);
    EXPECT_EQ(small, (std::vector<std::int32_t>{0, 0, 0, 7, 8}));
}

TEST(CarryValues, VariableTypeText) {
    EXPECT_EQ(variableTypeText({"x", 1, 0, 1}), "int");
    EXPECT_EQ(variableTypeText({"x", 3, 0, 4}), "string[4]");
    EXPECT_EQ(variableTypeText({"x", 9, 0, 0}), "?");
}

} // namespace
} // namespace qor::script
