#include "script/script_tests.h"

#include "script/compile.h"
#include "script/tests/compile_helpers.h"
#include "script/tests/fake_world.h"
#include "script/tests/script_test_report.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qor::script {
namespace {

using test::scriptTestReport;

// A fake world running a compiled program: its start runs the initialisers,
// a step advances the frame and fires the due timers.
class FakeTestWorld : public ScriptTestWorld {
public:
    test::FakeWorld world;

    explicit FakeTestWorld(const Program& program) {
        ScriptHost& h = world.load(program);
        h.start();
        h.callEvent("MapInitialize");
        step();
    }
    ScriptHost* scriptHost() override { return world.host.get(); }
    void step() override {
        ScriptHost& h = *world.host;
        ++h.now;
        h.vm.frameInstructions = 0;
        h.runTimers(h.now);
    }
};

struct Runner {
    CompileResult compiled;
    int worldsMade = 0;

    explicit Runner(std::string_view source) : compiled(compile(source, {})) {}

    ScriptTestResults run(ScriptTestOptions options = {}) {
        EXPECT_TRUE(compiled.program) << test::problemsOf(compiled);
        ScriptTestWorldFactory factory = [this](const qor::map::MapFile&, std::string_view,
                                                const ScriptTestOptions&) -> std::unique_ptr<ScriptTestWorld> {
            ++worldsMade;
            return std::make_unique<FakeTestWorld>(*compiled.program);
        };
        return runScriptTests(qor::map::MapFile(), "EDTEST.map", factory, options);
    }
};

constexpr std::string_view kScript = R"(
int x;
void MapInitialize()
{
    x = 1;
    assert(x == 2, "x is 2 at the start");
}
void Test()
{
    PrintToAll("hello");
    assert(x > 1, "x > 1");
}
void TestWaits()
{
    Wait(100);
    PrintToAll("waited");
}
void test1() { }
void Tes() { }
void TestWithArg(int a) { }
void TestLoops()
{
    while (true) { x = x + 1; }
}
void TestPasses()
{
    assert(x == 1, "fine");
}
)";

TEST(ScriptTestRunner, FindsTestsCollectsAssertsWaitsAndReports) {
    Runner r(kScript);
    ScriptTestResults res = r.run();
    ASSERT_TRUE(res.mapError.empty());
    ASSERT_EQ(res.tests.size(), 4u);
    EXPECT_EQ(res.tests[0].name, "Test");
    EXPECT_EQ(res.tests[1].name, "TestWaits");
    EXPECT_EQ(res.tests[2].name, "TestLoops");
    EXPECT_EQ(res.tests[3].name, "TestPasses");
    EXPECT_EQ(r.worldsMade, 5);

    // The map start's failed assert is reported once, not in every test.
    EXPECT_EQ(res.mapStartFailures, std::vector<std::string>{"line 6: x is 2 at the start"});
    EXPECT_EQ(res.tests[0].problems, std::vector<std::string>{"line 11: x > 1"});
    EXPECT_EQ(res.tests[0].output, std::vector<std::string>{"hello"});
    EXPECT_TRUE(res.tests[1].problems.empty());
    EXPECT_EQ(res.tests[1].output, std::vector<std::string>{"waited"});
    EXPECT_TRUE(res.tests[2].stopped);
    EXPECT_TRUE(res.tests[2].problems.empty());
    EXPECT_EQ(res.passed(), 2u);
    EXPECT_EQ(res.failed(), 2u);
    EXPECT_EQ(scriptTestReport(res),
              "FAIL (map start): line 6: x is 2 at the start\n"
              "FAIL Test\n"
              "    line 11: x > 1\n"
              "PASS TestWaits\n"
              "FAIL TestLoops (stopped: it ran too long)\n"
              "PASS TestPasses\n"
              "2 passed, 2 failed\n");
}

TEST(ScriptTestRunner, AWaitLongerThanAllowedFailsAndTheRunGoesOn) {
    Runner r(kScript);
    ScriptTestOptions options;
    options.maxWaitFrames = 50;
    ScriptTestResults res = r.run(options);
    ASSERT_EQ(res.tests.size(), 4u);
    EXPECT_EQ(
        res.tests[1].problems,
        std::vector<std::string>{"still waiting after 50 frames (ScriptTestOptions::maxWaitFrames): stopped there"});
    EXPECT_TRUE(res.tests[1].output.empty());
}

TEST(ScriptTestRunner, AssertPrefixNeedsItsBlank) {
    test::FakeWorld w;
    ScriptHost& h = w.load(Program{});
    for (const char* text : {"ASSERT ", "ASSERT", "ASSERT x", "other"}) {
        ScriptEvent e;
        e.kind = ScriptEventKind::printToAll;
        e.text = text;
        h.logEvent(e);
    }
    ScriptEvent chat;
    chat.kind = ScriptEventKind::chat;
    chat.text = "ASSERT chat";
    h.logEvent(chat);
    std::vector<std::string> problems, output;
    collectScriptReports(h, problems, &output);
    EXPECT_EQ(problems, (std::vector<std::string>{"", "x"}));
    EXPECT_EQ(output, (std::vector<std::string>{"ASSERT", "other"}));
    EXPECT_TRUE(h.events.empty());
}

TEST(ScriptTestRunner, AMapThatDoesNotLoadRunsNothing) {
    ScriptTestWorldFactory broken = [](const qor::map::MapFile&, std::string_view,
                                       const ScriptTestOptions&) -> std::unique_ptr<ScriptTestWorld> {
        throw std::runtime_error("bad map");
    };
    ScriptTestResults res = runScriptTests(qor::map::MapFile(), "X", broken, {});
    EXPECT_EQ(res.mapError, "bad map");
    EXPECT_EQ(scriptTestReport(res), "the map didn't load: bad map\n");
    ScriptTestResults none;
    EXPECT_EQ(scriptTestReport(none), "0 passed, 0 failed\n");
}

} // namespace
} // namespace qor::script
