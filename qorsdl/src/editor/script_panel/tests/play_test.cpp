// The play-test, private tests in a session, the script's own tests and the
// reloads of a running play-test, over recording fakes of the application's
// services (and, for the reloads, a real host on the written map).

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

#include "mapedit/base/chord.h"
#include "mapedit/script/map_compile.h"
#include "qor/map/map_file.h"
#include "qor/tables/game_data.h"
#include "server/host/game_host.h"
#include "server/rules/shipped_seams.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace qorsdl::script_panel::testing {
namespace {

// What the application's play-test services were asked and what they say.
struct Services {
    std::vector<qor::mapedit::PlayTestRequest> requests;
    std::vector<qor::mapedit::PlayTestRequest> privateRequests;
    std::string answer;
    bool running = false;
    int focuses = 0;
    int ends = 0;
    std::vector<std::array<float, 2>> puts;
    std::vector<std::string> console;
    // The in-process host a started test runs, when the test wants one.
    bool hostGames = false;
    bool hostReachable = true;
    std::unique_ptr<qor::server::GameHost> host;
};

class PlayTest : public ScriptPanelTest {
protected:
    void SetUp() override {
        ScriptPanelTest::SetUp();
        openWithServices();
    }
    void TearDown() override {
        ScriptPanelTest::TearDown();
        fakes.host.reset();
    }
    void openWithServices(bool privateTests = true) {
        editor::EditorContext c = context();
        Services& f = fakes;
        c.startPlayTest = [&f, this](const qor::mapedit::PlayTestRequest& r) {
            f.requests.push_back(r);
            if (!f.answer.empty())
                return f.answer;
            if (f.hostGames) {
                qor::server::installShippedSeamsOnce();
                qor::server::GameHost::Options o;
                o.gameName = "Play-test";
                o.maxPlayers = 8;
                o.gameFlags = r.mode;
                o.keys = qor::StockKeys(qor::testdata::testKeyTable());
                o.gameData = &gameData;
                f.host = std::make_unique<qor::server::GameHost>(things(), r.mapPath, std::move(o));
            }
            f.running = true;
            return std::string{};
        };
        if (privateTests)
            c.startPrivateTest = [&f](const qor::mapedit::PlayTestRequest& r) {
                f.privateRequests.push_back(r);
                return f.answer;
            };
        c.playTestRunning = [&f] { return f.running; };
        c.endPlayTest = [&f] {
            ++f.ends;
            f.running = false;
            f.host.reset();
        };
        c.giveInputToGame = [&f] { ++f.focuses; };
        c.putPlayer = [&f](std::array<float, 2> p) { f.puts.push_back(p); };
        c.printToConsole = [&f](const std::string& t) { f.console.push_back(t); };
        c.runOnHost = [&f](const std::function<void(qor::server::GameHost&)>& work) {
            if (f.hostReachable && f.host)
                work(*f.host);
        };
        open(std::move(c));
    }
    std::filesystem::path testFile(const char* name, const char* ext) const {
        return user.path() / "tests" / name / (std::string(name) + ext);
    }
    void setScript(const std::string& text) {
        editor->apply({"Edit script", {qor::mapedit::ScriptSourceOp{text}}});
        panel->syncFromDocument();
    }
    std::string releaseChord() const { return qor::mapedit::formatChord(editor->registry.shortcut("play.release")); }

    Services fakes;
    qor::things::GameData gameData{"WarriorMaxHealth = 150\nWizardMaxHealth = 75\nConjurerMaxHealth = 100\n"};
};

TEST_F(PlayTest, TheRequestAndStatusFollowTheMapsModeAndName) {
    struct Case {
        std::uint32_t gameTypes;
        const char* name;
        std::uint32_t kind;
        std::uint32_t mode;
        std::int32_t playerClass;
        std::string status;
    };
    const Case cases[] = {
        {0x08, "arena", 0, 0x20, -1, "Play-test: Capture the Flag, players can't die ("},
        {0x01, "war01a", 1, 0x100, 0, "Play-test: Solo, Warrior, players can't die ("},
        {0x04, "wiz", 0, 0x100, -1, "Play-test: Arena, players can't die ("},
        {0x04, "wizard1", 0, 0x100, -1, "Play-test: Arena, players can't die ("},
        {0x00, "plain", 0, 0x100, -1, "Play-test: Arena, players can't die ("},
        {0x02, "con02b", 2, 0x100, 2, "Play-test: Quest, Conjurer, players can't die ("},
    };
    for (const Case& c : cases) {
        fakes = {};
        openWithServices();
        editor->document.info.gameTypes = c.gameTypes;
        editor->document.name = c.name;
        ASSERT_TRUE(editor->registry.run("play.start"));
        ASSERT_EQ(fakes.requests.size(), 1u) << c.name;
        const qor::mapedit::PlayTestRequest& r = fakes.requests[0];
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.mode, c.mode) << c.name;
        EXPECT_EQ(r.playerClass, c.playerClass) << c.name;
        EXPECT_FALSE(r.playersCanDie);
        EXPECT_FALSE(r.fromPoint);
        EXPECT_FALSE(r.fullWindow);
        EXPECT_TRUE(r.mod.empty());
        EXPECT_EQ(r.mapPath, testFile("EDTEST", ".map"));
        EXPECT_EQ(r.folder, user.path() / "tests");
        EXPECT_EQ(editor->statusText, c.status + releaseChord() + " frees the mouse)") << c.name;
        EXPECT_TRUE(loggedLine(editor->statusText));
        EXPECT_TRUE(panel->startedPlayTest);
        EXPECT_GT(std::filesystem::file_size(testFile("EDTEST", ".map")), 0u);
        EXPECT_GT(std::filesystem::file_size(testFile("EDTEST", ".qxz")), 0u);
    }
    // The file is the map as the game stores it.
    const qor::map::MapFile back = qor::map::MapFile::load(testFile("EDTEST", ".map"));
    EXPECT_NE(back.section("MapInfo"), nullptr);
}

TEST_F(PlayTest, WhileItRunsStartingAgainOnlyGivesBackTheGameOrMovesThePlayer) {
    ASSERT_TRUE(editor->registry.run("play.start"));
    std::filesystem::remove(testFile("EDTEST", ".map"));
    editor->setStatus("");
    ASSERT_TRUE(editor->registry.run("play.start"));
    EXPECT_EQ(fakes.requests.size(), 1u);
    EXPECT_EQ(fakes.focuses, 1);
    EXPECT_FALSE(std::filesystem::exists(testFile("EDTEST", ".map")));
    EXPECT_EQ(editor->statusText, "");

    panel->playHere({123.4f, 456.2f});
    ASSERT_EQ(fakes.puts.size(), 1u);
    EXPECT_EQ(fakes.puts[0], (std::array<float, 2>{123.4f, 456.2f}));
    EXPECT_EQ(editor->statusText, "Play-test: the player put at 123, 456");
    EXPECT_EQ(fakes.focuses, 2);
    EXPECT_EQ(fakes.requests.size(), 1u);

    // Points that aren't on the map reach neither the game nor a child.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const std::array<float, 2> bad :
         {std::array<float, 2>{nan, 10}, {10, inf}, {-inf, 10}, {-1, 10}, {10, 6000}}) {
        editor->setStatus("");
        panel->playHere(bad);
        EXPECT_EQ(editor->statusText, "Play From Here needs a point on the map");
    }
    EXPECT_EQ(fakes.puts.size(), 1u);
    fakes.running = false;
    panel->playHere({nan, nan});
    EXPECT_EQ(fakes.requests.size(), 1u);
}

TEST_F(PlayTest, FromAPointOverTheWholeWindow) {
    editor->settings.playFullWindow = true;
    panel->playHere({100.2f, 200.7f});
    ASSERT_EQ(fakes.requests.size(), 1u);
    EXPECT_TRUE(fakes.requests[0].fromPoint);
    EXPECT_TRUE(fakes.requests[0].fullWindow);
    EXPECT_EQ(fakes.requests[0].startPoint, (std::array<float, 2>{100.2f, 200.7f}));
    EXPECT_EQ(editor->statusText, "Play-test: Arena, players can't die, from 100, 201 (F2 in the game comes back)");
}

TEST_F(PlayTest, AScriptThatDoesntCompileWritesNothingAndAsksForNothing) {
    setScript("void MapInitialize(\n{\n}\n");
    ASSERT_TRUE(editor->registry.run("play.start"));
    EXPECT_EQ(editor->problemText, "The script doesn't compile: fix its errors (Problems) before the play-test.");
    EXPECT_TRUE(fakes.requests.empty());
    EXPECT_FALSE(std::filesystem::exists(testFile("EDTEST", ".map")));
    EXPECT_FALSE(panel->startedPlayTest);

    // A good script is compiled into the document, and the play-test runs
    // the program whose debug information the panel keeps.
    const std::uint64_t before = steps();
    setScript("int count;\nvoid MapInitialize()\n{\n    count = 1;\n}\n");
    ASSERT_TRUE(editor->registry.run("play.start"));
    ASSERT_EQ(fakes.requests.size(), 1u);
    EXPECT_EQ(steps(), before + 2); // the source and the "Compile script" edit
    EXPECT_FALSE(panel->runningDebug.globals.empty());
}

TEST_F(PlayTest, AMapWithoutSourcePlaysWithEmptyDebugInformation) {
    panel->runningDebug.globals.push_back({});
    ASSERT_TRUE(editor->registry.run("play.start"));
    ASSERT_EQ(fakes.requests.size(), 1u);
    EXPECT_TRUE(panel->runningDebug.globals.empty());
}

TEST_F(PlayTest, RefusalsAndWriteFailuresAreShownAndNothingStarts) {
    fakes.answer = "a game is already running here";
    ASSERT_TRUE(editor->registry.run("play.start"));
    EXPECT_EQ(editor->problemText, "The play-test didn't start:\na game is already running here");
    EXPECT_FALSE(panel->startedPlayTest);
    fakes.answer.clear();
    fakes.requests.clear();

    // The .qxz can't be written: no test of a new .map beside an old .qxz.
    std::filesystem::remove(testFile("EDTEST", ".qxz"));
    std::filesystem::create_directories(testFile("EDTEST", ".qxz"));
    editor->problemText.clear();
    ASSERT_TRUE(editor->registry.run("play.start"));
    EXPECT_EQ(editor->problemText.rfind("The play-test's map can't be written:\ncan't write ", 0), 0u)
        << editor->problemText;
    EXPECT_TRUE(fakes.requests.empty());

    // The folder can't be made: the .map write fails.
    std::filesystem::remove_all(user.path() / "tests");
    std::ofstream(user.path() / "tests") << "a file";
    editor->problemText.clear();
    ASSERT_TRUE(editor->registry.run("play.start"));
    EXPECT_EQ(editor->problemText.rfind("The play-test's map can't be written:\ncan't write ", 0), 0u)
        << editor->problemText;
    EXPECT_TRUE(fakes.requests.empty());
    EXPECT_FALSE(panel->startedPlayTest);
}

TEST_F(PlayTest, PlayModCarriesTheModOnceAndPlayersCanDie) {
    editor->scriptPanel->playTestMod(*editor, "ctf2", "/mods/ctf2");
    ASSERT_EQ(fakes.requests.size(), 1u);
    EXPECT_EQ(fakes.requests[0].mod, "ctf2");
    EXPECT_EQ(fakes.requests[0].modFolder, std::filesystem::path("/mods/ctf2"));
    EXPECT_FALSE(fakes.requests[0].modChoosesMap);
    EXPECT_TRUE(fakes.requests[0].playersCanDie);
    fakes.running = false;
    panel->playTest(std::nullopt);
    ASSERT_EQ(fakes.requests.size(), 2u);
    EXPECT_TRUE(fakes.requests[1].mod.empty());
    EXPECT_TRUE(fakes.requests[1].modFolder.empty());
    EXPECT_FALSE(fakes.requests[1].playersCanDie);
}

TEST_F(PlayTest, InASessionThePrivateTestPlaysTheWorkingCopyCompiled) {
    joinSession();
    const std::string text = "int count;\nvoid MapInitialize()\n{\n    count = 2;\n}\n";
    editor->document.scriptSource = text;
    panel->syncFromDocument();
    const std::uint64_t before = steps();
    const std::size_t sent = session.sent.size();
    ASSERT_TRUE(editor->registry.run("play.start"));
    ASSERT_EQ(fakes.privateRequests.size(), 1u);
    EXPECT_TRUE(fakes.requests.empty());
    const qor::mapedit::PlayTestRequest& r = fakes.privateRequests[0];
    EXPECT_EQ(r.mapPath, testFile("EDPRIV", ".map"));
    EXPECT_TRUE(r.playersCanDie);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(session.sent.size(), sent);
    EXPECT_TRUE(editor->document.scriptObject.bytes.empty());
    EXPECT_EQ(editor->statusText,
              "Private test of the working copy: Arena, in its own window (the session goes on here)");
    EXPECT_TRUE(std::filesystem::exists(testFile("EDPRIV", ".qxz")));
    const qor::map::MapFile back = qor::map::MapFile::load(r.mapPath);
    const qor::map::MapFile::Section* script = back.section("ScriptObject");
    ASSERT_NE(script, nullptr);
    const auto compiled = qor::mapedit::compileMapScript(editor->document, text, false, &panel->gameValueSets());
    ASSERT_TRUE(compiled.program);
    const std::vector<std::uint8_t> program = qor::script::writeProgram(*compiled.program);
    ASSERT_GE(script->data.size(), program.size());
    EXPECT_TRUE(std::equal(program.begin(), program.end(), script->data.end() - program.size()));

    fakes.answer = "no program to start";
    ASSERT_TRUE(editor->registry.run("play.start"));
    EXPECT_EQ(editor->problemText, "The private test didn't start:\nno program to start");

    // Play From Here goes to the session.
    panel->playHere({40, 50});
    ASSERT_EQ(session.playsFrom.size(), 1u);
    EXPECT_EQ(session.playsFrom[0], (std::array<float, 2>{40, 50}));
}

TEST_F(PlayTest, InASessionWithoutPrivateTestsOrWithErrors) {
    openWithServices(false);
    joinSession();
    ASSERT_TRUE(editor->registry.run("play.start"));
    EXPECT_EQ(editor->statusText, "A private test isn't available here");
    openWithServices(true);
    joinSession();
    editor->document.scriptSource = "void MapInitialize(\n";
    panel->syncFromDocument();
    ASSERT_TRUE(editor->registry.run("play.start"));
    EXPECT_EQ(editor->problemText, "The script doesn't compile: fix its errors (Problems) before the private test.");
    EXPECT_TRUE(fakes.privateRequests.empty());
    EXPECT_FALSE(std::filesystem::exists(testFile("EDPRIV", ".map")));
}

// The script's own tests.

TEST_F(PlayTest, ScriptTestsAreCountedAndListed) {
    setScript("int x;\nvoid MapInitialize()\n{\n}\n");
    ASSERT_TRUE(editor->registry.run("script.runTests"));
    EXPECT_EQ(editor->statusText, "Script tests: 0 passed, 0 failed");
    EXPECT_TRUE(loggedLine("Script tests: 0 passed, 0 failed"));

    // Test is a test (its name is longer than three characters); Tes, testA
    // and a TestB that takes an argument are not.
    setScript(
        "void Test()\n{\n}\nvoid Tes()\n{\n}\nvoid testA()\n{\n}\nvoid TestB(int n)\n{\n}\n"
        "void TestA()\n{\n}\n");
    ASSERT_TRUE(editor->registry.run("script.runTests"));
    std::vector<std::string> names;
    for (const auto& t : panel->testRun.tests)
        names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Test", "TestA"}));
    EXPECT_EQ(editor->statusText, "Script tests: 2 passed, 0 failed");

    setScript(R"(int ready;
void MapInitialize()
{
    ready = 1;
}
void TestA()
{
    if (ready != 1)
        PrintToAll("ASSERT ready");
}
void TestFails()
{
    PrintToAll("ASSERT on purpose");
}
)");
    editor->showProblems = false;
    ASSERT_TRUE(editor->registry.run("script.runTests"));
    EXPECT_EQ(editor->statusText, "Script tests: 1 passed, 1 failed");
    EXPECT_TRUE(editor->showProblems);
    ASSERT_EQ(panel->testRun.tests.size(), 2u);
    EXPECT_EQ(panel->testRun.tests[0].name, "TestA");
    EXPECT_EQ(panel->testRun.tests[1].failures, std::vector<std::string>{"on purpose"});
    std::vector<std::string> rows;
    for (const auto& row : problemRows(*panel))
        rows.push_back(row.where + ": " + row.message);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "test TestA: passed"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "test TestFails: on purpose"), rows.end());
    EXPECT_EQ(editor->document.scriptObject.bytes.empty(), true); // the compile went into a copy

    // Errors: no run, the report kept.
    setScript("void TestA(\n");
    ASSERT_TRUE(editor->registry.run("script.runTests"));
    EXPECT_EQ(editor->statusText, "The script has errors: no tests run");
    EXPECT_EQ(panel->testRun.tests.size(), 2u);
}

TEST_F(PlayTest, AStoredScriptsTestsRunAndAPlayTestIsLeftAlone) {
    editor->document.scriptObject.bytes =
        compiledBytes("void TestStored()\n{\n    PrintToAll(\"ASSERT stored\");\n}\n");
    editor->document.useSection("ScriptObject");
    ASSERT_TRUE(editor->registry.run("play.start"));
    ASSERT_EQ(fakes.requests.size(), 1u);
    ASSERT_TRUE(editor->registry.run("script.runTests"));
    EXPECT_EQ(editor->statusText, "Script tests: 0 passed, 1 failed");
    ASSERT_EQ(panel->testRun.tests.size(), 1u);
    EXPECT_EQ(panel->testRun.tests[0].name, "TestStored");
    EXPECT_TRUE(fakes.running);
    EXPECT_EQ(fakes.ends, 0);
    EXPECT_EQ(fakes.requests.size(), 1u);
}

// Hot reload and restarts.

TEST_F(PlayTest, ReloadsNeedARunningPlayTestAndItsOwnHost) {
    setScript("int a;\nvoid MapInitialize()\n{\n}\n");
    panel->reload(ScriptPanel::Reload::Hot);
    EXPECT_EQ(editor->statusText, "No play-test is running");
    const std::uint64_t before = steps();
    ASSERT_TRUE(editor->registry.run("play.start"));
    fakes.hostReachable = false; // a connected game, no host in this process
    ASSERT_TRUE(editor->registry.run("script.reload"));
    EXPECT_EQ(editor->statusText, "Hot reload needs the play-test's own host");
    EXPECT_TRUE(panel->lastReloadSummary.empty());
    EXPECT_TRUE(fakes.console.empty());
    EXPECT_EQ(steps(), before + 1);

    // A failing compile leaves the game untouched.
    setScript("void MapInitialize(\n");
    fakes.hostReachable = true;
    ASSERT_TRUE(editor->registry.run("script.reload"));
    EXPECT_EQ(editor->statusText.rfind("The script has 1 error", 0), 0u) << editor->statusText;
    EXPECT_TRUE(fakes.console.empty());
}

TEST_F(PlayTest, AHotReloadAndARestartReachTheRunningGame) {
    fakes.hostGames = true;
    setScript("int a;\nvoid MapInitialize()\n{\n    a = 3;\n}\n");
    ASSERT_TRUE(editor->registry.run("play.start"));
    ASSERT_NE(fakes.host, nullptr);
    const qor::script::DebugInfo started = panel->runningDebug;

    setScript("int a;\nint b = 4;\nvoid MapInitialize()\n{\n    a = 3;\n}\n");
    ASSERT_TRUE(editor->registry.run("script.reload"));
    ASSERT_EQ(editor->statusText.rfind("Hot reload: ", 0), 0u) << editor->statusText;
    EXPECT_EQ(panel->lastReloadSummary, editor->statusText);
    EXPECT_EQ(fakes.console, std::vector<std::string>{editor->statusText});
    EXPECT_TRUE(loggedLine(editor->statusText));
    EXPECT_EQ(panel->runningDebug.globals.size(), started.globals.size() + 1);

    ASSERT_TRUE(editor->registry.run("script.restartScripts"));
    EXPECT_EQ(editor->statusText,
              "Restart scripts: scripts restarted: GLOBAL, MapInitialize and MapEntry ran again; 0 timers cleared");
    EXPECT_EQ(fakes.console.size(), 2u);

    // Restart Map: the test ends, the map is written again, a new one starts.
    std::filesystem::remove(testFile("EDTEST", ".map"));
    ASSERT_TRUE(editor->registry.run("script.restartMap"));
    EXPECT_EQ(fakes.ends, 1);
    EXPECT_EQ(fakes.requests.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(testFile("EDTEST", ".map")));
    EXPECT_TRUE(panel->lastReloadSummary.empty());
    EXPECT_TRUE(fakes.running);
}

TEST_F(PlayTest, AReloadTheGameRefusesKeepsTheOldScriptAndSaysWhy) {
    fakes.hostGames = true;
    setScript("int a;\nvoid MapInitialize()\n{\n}\n");
    ASSERT_TRUE(editor->registry.run("play.start"));
    ASSERT_NE(fakes.host, nullptr);
    // Debug information that doesn't describe the running program.
    panel->runningDebug.globals.resize(panel->runningDebug.globals.size() + 5);
    const std::size_t described = panel->runningDebug.globals.size();
    setScript("int a;\nint b;\nvoid MapInitialize()\n{\n}\n");
    editor->showProblems = false;
    ASSERT_TRUE(editor->registry.run("script.reload"));
    ASSERT_FALSE(panel->reloadProblems.empty());
    EXPECT_EQ(editor->statusText, "Not reloaded: " + panel->reloadProblems.front().message);
    EXPECT_EQ(fakes.console, std::vector<std::string>{editor->statusText});
    EXPECT_EQ(panel->runningDebug.globals.size(), described);
    EXPECT_TRUE(editor->showProblems);
    bool listed = false;
    for (const auto& row : problemRows(*panel))
        listed = listed || (row.where == "hot reload" && row.severity == 1);
    EXPECT_TRUE(listed);
}

TEST_F(PlayTest, InASessionTheReloadsAreTheHosts) {
    joinSession();
    panel->reload(ScriptPanel::Reload::Hot);
    EXPECT_EQ(editor->statusText, "Asked the host to hot-reload the script for everyone in the game");
    panel->reload(ScriptPanel::Reload::Scripts);
    EXPECT_EQ(editor->statusText, "Asked the host to restart the script for everyone in the game");
    EXPECT_EQ(session.reloads, (std::vector<bool>{true, false}));
    panel->reload(ScriptPanel::Reload::Map);
    EXPECT_EQ(editor->statusText, "In a session the map restarts with a publish");
    session.roleValue = 1;
    panel->reload(ScriptPanel::Reload::Hot);
    EXPECT_EQ(editor->statusText, "Only editors can reload the session's script");
    EXPECT_EQ(session.reloads.size(), 2u);
}

} // namespace
} // namespace qorsdl::script_panel::testing
