// Play tests of the editor's map: the host they run on, starting and ending
// one in process, the player put where the editor asked, the Map panel's
// view; and private tests: the child's command line and a real child.
#include "qorsdl/src/app/play_test.h"
#include "qor/core/program_log.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/editor_launch.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/private_test.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/mode_screens/mods_folder.h"

#include "server/host/game_host.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <thread>

namespace qorsdl {
namespace {

using namespace std::chrono_literals;

qor::mapedit::PlayTestRequest request(const std::filesystem::path& map, const std::filesystem::path& folder) {
    qor::mapedit::PlayTestRequest r;
    r.mapPath = map;
    r.folder = folder;
    return r;
}

TEST(PrivateTestArguments, TheWorkedExampleWordForWord) {
    PrivateTestProgram p;
    p.programFolder = "/opt/q/";
    p.programPath = "/somewhere/else/qorcore";
    p.gameDir = "/g";
    p.playerName = "Jo";
    const std::vector<std::string> expected = {"/opt/q/qorcore",
                                               "--host",
                                               "/maps/x.map",
                                               "--host-port",
                                               "0",
                                               "--host-mode",
                                               "arena",
                                               "--private-test",
                                               "--map-cache",
                                               "/pt",
                                               "--name",
                                               "Jo",
                                               "--display",
                                               "windowed",
                                               "--no-movies",
                                               "--log",
                                               "/pt/qorcore-private-test-log.txt",
                                               "--game-dir",
                                               "/g"};
    EXPECT_EQ(privateTestArguments(p, request("/maps/x.map", "/pt")), expected);

    // Without a program folder or a program name: bare names.
    p.programFolder.clear();
    p.programPath.clear();
    const auto bare = privateTestArguments(p, request("/maps/x.map", ""));
    EXPECT_EQ(bare[0], "qorcore");
    EXPECT_EQ(bare[16], "qorcore-private-test-log.txt");
}

TEST(PrivateTestArguments, ModeWords) {
    const std::pair<std::uint32_t, const char*> table[] = {
        {0x10, "kotr"},    {0x20, "ctf"}, {0x40, "flagball"}, {0x400, "elimination"},
        {0x1000, "arena"}, {0, "arena"},  {0x100, "arena"},   {0x30, "arena"}};
    for (const auto& [flags, word] : table)
        EXPECT_EQ(privateTestModeWord(flags), word) << flags;
}

std::vector<std::string> tail(const std::vector<std::string>& words) {
    return {words.begin() + 19, words.end()};
}

TEST(PrivateTestArguments, ShotModAndStartWords) {
    PrivateTestProgram p;
    p.programFolder = "/opt/q";
    p.programPath = "qorcore";
    p.gameDir = "/g";
    p.modsDir = "/home/u/mods";
    qor::mapedit::PlayTestRequest r = request("/maps/x.map", "/pt");
    EXPECT_TRUE(tail(privateTestArguments(p, r)).empty());

    p.screenshotPath = "/shots/map.png";
    p.shotAfterSeconds = 2;
    EXPECT_EQ(tail(privateTestArguments(p, r)),
              (std::vector<std::string>{"--screenshot", "/shots/map_private.png", "--shot-after", "6.000000"}));
    p.screenshotPath = "shot";
    p.shotAfterSeconds = 9.5f;
    EXPECT_EQ(tail(privateTestArguments(p, r)),
              (std::vector<std::string>{"--screenshot", "shot_private", "--shot-after", "9.500000"}));
    p.screenshotPath.clear();

    r.mod = "arena_plus";
    EXPECT_EQ(tail(privateTestArguments(p, r)), (std::vector<std::string>{"--mods-dir", "/home/u/mods", "--host-mod",
                                                                          "arena_plus", "--host-map-over-mode"}));
    // The mod's own folder names the mods folder; on its own map the open
    // map does not replace the mode's.
    r.modFolder = "/work/mods/arena_plus";
    r.modChoosesMap = true;
    EXPECT_EQ(tail(privateTestArguments(p, r)),
              (std::vector<std::string>{"--mods-dir", "/work/mods", "--host-mod", "arena_plus"}));
    r.mod.clear();

    r.fromPoint = true;
    r.startPoint = {1499.6f, 20.2f};
    EXPECT_EQ(tail(privateTestArguments(p, r)), (std::vector<std::string>{"--start-at", "1500,20"}));
    // A point far out is cut, never spills.
    r.startPoint = {3e38f, -3e38f};
    EXPECT_LE(tail(privateTestArguments(p, r))[1].size(), 47u);
}

TEST(PlayTestHostSettings, NetworkSoloAndQuest) {
    qor::testdata::TempFolder game("qor-game");
    game.write("MAPS/so_druid/SO_DRUID.MAP", "x");
    qor::mapedit::PlayTestRequest r = request("/pt/EDTEST/EDTEST.map", "/pt");
    r.mode = 0x20;
    r.playersCanDie = false;
    HostSettings s = playTestHostSettings(r, 90, game.path());
    EXPECT_EQ(s.map, "/pt/EDTEST/EDTEST.map");
    EXPECT_EQ(s.port, 0);
    EXPECT_TRUE(s.loopbackOnly);
    EXPECT_EQ(s.serverName, "Play-test");
    EXPECT_EQ(s.gameFlags, 0x20u);
    EXPECT_FALSE(s.sendMotd);
    EXPECT_FALSE(s.mapCycle);
    EXPECT_EQ(s.mapVote, 0);
    EXPECT_EQ(s.updateRate, 90);
    EXPECT_TRUE(s.playersImmortal);
    EXPECT_EQ(s.mapsFolder, "/pt");
    // A network test saves nothing.
    EXPECT_TRUE(s.saveFolder.empty());
    EXPECT_FALSE(s.solo || s.quest);

    r.kind = 1;
    s = playTestHostSettings(r, 90, game.path());
    EXPECT_TRUE(s.solo);
    EXPECT_EQ(s.saveFolder, std::filesystem::path("/pt") / "save_root");
    EXPECT_EQ(s.map, "/pt/EDTEST/EDTEST.map");

    // A quest starts on the chat map, found whatever its letter case, with
    // the tested map its only quest map.
    r.kind = 2;
    s = playTestHostSettings(r, 90, game.path());
    EXPECT_TRUE(s.quest);
    EXPECT_EQ(s.map, (game.path() / "MAPS" / "so_druid" / "SO_DRUID.MAP").string());
    EXPECT_EQ(s.questMaps, std::vector<std::string>{"EDTEST"});
}

class PlayTestLaunch : public test::LiveAppRig {
public:
    PlayTestLaunch() {
        folder = game.path() / "play test";
        std::filesystem::create_directories(folder / "EDTEST");
        map = folder / "EDTEST" / "EDTEST.map";
        std::filesystem::copy_file(game.path() / "maps" / "Estate" / "Estate.map", map);
        app.process.playerSetup.name = "Tester";
        app.process.playerSetup.playerClass = 0;
    }
    ~PlayTestLaunch() override {
        if (app.editing.playTest)
            endLiveGame(app);
        LocalHost::shutdown(0);
        qor::setProgramLog({});
    }
    template <class Done>
    bool frames(Done done) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until) {
            LocalHost::poll();
            pollHosting(app.game);
            if (app.game.session)
                app.game.session->pump();
            placePlayTestPlayer(app.editing);
            if (done())
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    std::filesystem::path folder, map;
};

TEST_F(PlayTestLaunch, HostsOnLoopbackPutsThePlayerAndPutsTheClassBack) {
    qor::mapedit::PlayTestRequest r = request(map, folder);
    r.playerClass = 2;
    r.playersCanDie = false;
    r.fromPoint = true;
    r.startPoint = {1500, 1500};
    const std::filesystem::path cacheBefore = app.process.mapCacheDir;
    ASSERT_EQ(launchPlayTest(app, r), "");
    ASSERT_TRUE(app.game.localHost);
    EXPECT_TRUE(app.game.localHost->loopbackOnly());
    EXPECT_TRUE(app.editing.playTest && app.editing.playInPanel && app.editing.inputToGame);
    EXPECT_EQ(app.process.playerSetup.playerClass, 2);
    EXPECT_EQ(app.process.mapCacheDir, folder);
    const std::string address = ownHostAddress(app.game.localHost->boundPort());
    EXPECT_TRUE(
        log.has(fmt::format("play-test: hosting {} at {} (network mode 0x100, class 2, players can't die), in "
                            "the editor's Map panel",
                            map.string(), address)));
    EXPECT_TRUE(log.has("play-test: the player to 1500, 1500 once in"));

    // One game at a time: the second asks changes nothing.
    EXPECT_EQ(launchPlayTest(app, r), "a game is already running here");
    EXPECT_EQ(app.process.playerSetup.playerClass, 2);

    ASSERT_TRUE(frames([&] { return log.hasPrefix("play-test: the player put at "); }));
    // Pausing twice says so twice and the world stays stopped.
    setPlayTestPaused(app.editing, true);
    setPlayTestPaused(app.editing, true);
    EXPECT_EQ(test::countLines(
                  [&] {
                      std::string all;
                      for (const auto& l : log.lines)
                          all += l + "\n";
                      return all;
                  }(),
                  "play-test: paused at frame "),
              2u);
    EXPECT_TRUE(app.game.localHost->withGame(
        [](qor::server::GameHost& g) { return (g.simulation().world->flags & qor::server::world_flag::Paused) != 0; }));

    endLiveGame(app);
    EXPECT_TRUE(log.has("play-test: ended"));
    EXPECT_FALSE(app.game.localHost || app.game.session || app.editing.playTest || app.editing.inputToGame);
    EXPECT_EQ(app.process.playerSetup.playerClass, 0);
    EXPECT_EQ(app.process.mapCacheDir, cacheBefore);
    // A network test made no save folder and no character.
    EXPECT_FALSE(std::filesystem::exists(folder / "save_root"));
    EXPECT_TRUE(app.game.characterFile.empty());
}

TEST_F(PlayTestLaunch, OtherClassesKeepThePlayersAndNoPointNoLine) {
    app.process.playerSetup.playerClass = 1;
    qor::mapedit::PlayTestRequest r = request(map, folder);
    r.playerClass = 7;
    r.fullWindow = true;
    ASSERT_EQ(launchPlayTest(app, r), "");
    EXPECT_EQ(app.process.playerSetup.playerClass, 1);
    EXPECT_TRUE(app.editing.fullWindowShown);
    EXPECT_FALSE(app.editing.playInPanel);
    EXPECT_FALSE(log.hasPrefix("play-test: the player to"));
    EXPECT_TRUE(log.hasPrefix("play-test: hosting ") && log.lines.back().find(", full window") != std::string::npos);
    EXPECT_FALSE(app.editing.startAt);
}

TEST_F(PlayTestLaunch, RefusalsLeaveTheAppAsItWas) {
    // A map the host can't read: its reason, the class as before.
    qor::mapedit::PlayTestRequest r = request(folder / "none" / "none.map", folder);
    r.playerClass = 2;
    const std::string why = launchPlayTest(app, r);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(app.process.playerSetup.playerClass, 0);
    EXPECT_FALSE(app.editing.playtestReturn.active || app.game.localHost || app.game.session || app.editing.playTest);

    // A mod is looked up by id, never as a path.
    r = request(map, folder);
    for (const std::string mod : {"nosuch", "../mods/sample"}) {
        r.mod = mod;
        EXPECT_EQ(launchPlayTest(app, r), "no mod " + mod + " in " + modsDir().string());
    }
    // A mod of the folder that doesn't load says why, read afresh.
    setModsDir(game.path() / "mods");
    r.mod = "bad_json";
    EXPECT_EQ(launchPlayTest(app, r).rfind("the mod bad_json doesn't load: mode.json: ", 0), 0u);
    setModsDir({});
    EXPECT_FALSE(app.game.localHost || app.editing.playtestReturn.active);
}

TEST_F(PlayTestLaunch, ViewToWorldInsideThePanelOnly) {
    startTapped();
    app.editing.playTest = true;
    app.editing.playInPanel = true;
    app.process.letterbox = {100, 50, 400, 300};
    app.process.screenWidth = 400;
    app.process.screenHeight = 300;
    app.process.camera = {1000, 2000};
    app.process.zoom = 2;
    const auto p = playViewToWorld(app.editing, 300, 200);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ((*p)[0], 1000 - 100 + 100);
    EXPECT_FLOAT_EQ((*p)[1], 2000 - 75 + 75);
    EXPECT_TRUE(playViewToWorld(app.editing, 100, 50));
    // The right and bottom edges are outside.
    EXPECT_FALSE(playViewToWorld(app.editing, 500, 200));
    EXPECT_FALSE(playViewToWorld(app.editing, 300, 350));
    app.process.letterbox.w = 0;
    EXPECT_FALSE(playViewToWorld(app.editing, 100, 60));
    app.process.letterbox.w = 400;
    app.editing.playInPanel = false;
    EXPECT_FALSE(playViewToWorld(app.editing, 300, 200));
    app.editing.playTest = false;
}

TEST_F(PlayTestLaunch, PanelFitKeepsTheAspectAndFallsBackForATinyPanel) {
    app.process.logicalWidth = 1024;
    app.process.logicalHeight = 576;
    app.process.screenshotPath = "shot.png"; // no mouse rectangle
    fitToPlayView(app.editing);
    EXPECT_TRUE(app.process.letterboxed);
    EXPECT_EQ(app.process.screenWidth, 512);
    EXPECT_EQ(app.process.screenHeight, 288);
    EXPECT_FLOAT_EQ(app.process.letterbox.x, 0);
}

TEST_F(PlayTestLaunch, ASoloTestPlaysANewCharacterUnderItsOwnSaveRoot) {
    const std::filesystem::path rootBefore = app.process.saveRoot;
    qor::mapedit::PlayTestRequest r = request(map, folder);
    r.kind = 1;
    ASSERT_EQ(launchPlayTest(app, r), "");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "save_root" / "Save"));
    EXPECT_EQ(app.process.saveRoot, folder / "save_root");
    ASSERT_FALSE(app.game.characterFile.empty());
    EXPECT_EQ(app.game.characterFile.string().rfind((folder / "save_root").string(), 0), 0u) << app.game.characterFile;
    EXPECT_TRUE(log.hasPrefix("play-test: hosting " + map.string() + " at 127.0.0.1:"));
    EXPECT_NE(log.lines.back().find("(solo 0x100, class 0)"), std::string::npos) << log.lines.back();
    endLiveGame(app);
    EXPECT_EQ(app.process.saveRoot, rootBefore);
    EXPECT_TRUE(app.game.characterFile.empty());
}

std::map<std::string, std::string> editorEnvironment(const std::filesystem::path& home) {
    return {{"SDL_VIDEO_DRIVER", "offscreen"},
            {"SDL_AUDIO_DRIVER", "dummy"},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"HOME", home.string()},
            {"QOR_DATA", ""}};
}

// The program started into the editor plays the map in its Map panel and
// ends the test by the Stop command or by closing the editor.
TEST(Qorcore, PlayTestInTheMapPanelEndsByStopOrByClosing) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(test::runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto maps = home / "M";
    std::filesystem::create_directories(maps);
    const auto log = home / "log.txt";
    const std::pair<const char*, std::vector<std::string>> runs[] = {
        {"play.start;wait:120;play.stop;file.close", {"play-test: ended", "map editor: closed, to quit"}},
        {"play.start;wait:120;file.close", {"map editor: closed, the play-test ended, to quit", "play-test: ended"}},
    };
    for (const auto& [steps, ending] : runs) {
        ASSERT_EQ(test::runProgram(QORCORE_PROGRAM,
                                   {"--game-dir", game.path().string(), "--map-editor", "Estate", "--editor-user-dir",
                                    (home / "U").string(), "--editor-maps-dir", maps.string(), "--editor-run", steps,
                                    "--no-gpu", "--log", log.string()},
                                   editorEnvironment(home.path())),
                  0)
            << test::readText(log);
        const std::string text = test::readText(log);
        const auto testMap = maps / "_playtest" / "EDTEST" / "EDTEST.map";
        std::size_t at = 0;
        for (const std::string& line : {"map editor: open (maps in " + maps.string() + ")\n",
                                        "play-test: hosting " + testMap.string() + " at 127.0.0.1:",
                                        std::string("[in game] EDTEST.map\n"), ending[0] + "\n", ending[1] + "\n"}) {
            const std::size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << steps << ": " << line << "\n" << text;
            at = found;
        }
        EXPECT_NE(text.find("(network mode 0x100, class 0, players can't die), in the editor's Map panel\n"),
                  std::string::npos)
            << text;
    }
}

// Over the whole window the game's own frame takes the timed shot; its end
// ends the test and then the program.
TEST(Qorcore, AFullWindowPlayTestIsShotAndEnds) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(test::runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    const auto shot = home / "full.png";
    ASSERT_EQ(test::runProgram(QORCORE_PROGRAM,
                               {"--game-dir", game.path().string(), "--map-editor", "Estate", "--editor-user-dir",
                                (home / "U").string(), "--editor-maps-dir", (home / "M").string(), "--editor-run",
                                "play.fullWindow;play.start", "--screenshot", shot.string(), "--shot-after", "3",
                                "--no-gpu", "--log", log.string()},
                               editorEnvironment(home.path())),
              0)
        << test::readText(log);
    const std::string text = test::readText(log);
    std::size_t at = 0;
    for (const std::string line : {"), full window\n", "[in game] EDTEST.map\n", "saved ", "play-test: ended\n"}) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found;
    }
    EXPECT_EQ(test::readPng(shot).width, 1280);
}

// A real child: the built program hosts the map, its shot ends it, and the
// parent notices without waiting. The player's name and the folders reach it
// as one word each, dashes, quotes, spaces and all.
TEST(PrivateTest, TheChildRunsToItsShotAndIsNoticed) {
    test::FixtureFolder game;
    test::LogLines log;
    App app;
    app.process.gameDir = game.path();
    app.process.programPath = QORCORE_PROGRAM;
    // A player named like an option: the child's log must stay its own.
    app.process.playerSetup.name = "--log";
    qor::testdata::TempFolder home("qor-private");
    const auto folder = home / "play \"test\" -folder";
    std::filesystem::create_directories(folder / "EDTEST");
    const auto map = folder / "EDTEST" / "EDTEST.map";
    std::filesystem::copy_file(game.path() / "maps" / "Estate" / "Estate.map", map);
    app.process.screenshotPath = (home / "s.png").string();
    app.process.shotAfterSeconds = 1;
    qor::mapedit::PlayTestRequest r = request(map, folder);
    r.fromPoint = true;
    r.startPoint = {1500, 1500};
    ASSERT_EQ(launchPrivateTest(app.editing, r), "") << SDL_GetError();
    ASSERT_TRUE(app.editing.privateTestProcess);
    EXPECT_TRUE(log.has("private test: " + map.string() + " in its own process (arena)"));
    EXPECT_EQ(launchPrivateTest(app.editing, r), "a private test is running already (close its window first)");

    const auto until = std::chrono::steady_clock::now() + 90s;
    while (app.editing.privateTestProcess && std::chrono::steady_clock::now() < until) {
        checkEditSession(app);
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(app.editing.privateTestProcess) << "the child still runs";
    EXPECT_TRUE(log.has("private test: ended (0)"));
    EXPECT_TRUE(std::filesystem::exists(home / "s_private.png"));
    const std::string childLog =
        test::readText(folder / "qorcore-private-test-log.txt"); // the play-test folder's, never beside the program
    EXPECT_NE(childLog.find("joining 127.0.0.1:"), std::string::npos) << childLog;
    EXPECT_NE(childLog.find(" as --log\n"), std::string::npos) << childLog;
    EXPECT_NE(childLog.find("hosting " + map.string() + " at 127.0.0.1:"), std::string::npos) << childLog;
    EXPECT_NE(childLog.find("play-test: the player put at "), std::string::npos) << childLog;
}

TEST(PrivateTest, AProgramThatIsNotThereIsNamedInTheReason) {
    test::LogLines log;
    App app;
    app.process.programPath = "/nowhere/qorcore-that-is-not-there";
    const std::string why = launchPrivateTest(app.editing, request("/maps/x.map", "/pt"));
    EXPECT_EQ(why.rfind("couldn't start ", 0), 0u) << why;
    EXPECT_NE(why.find("qorcore-that-is-not-there: "), std::string::npos) << why;
    EXPECT_FALSE(app.editing.privateTestProcess);
    EXPECT_FALSE(log.hasPrefix("private test: "));
}

} // namespace
} // namespace qorsdl
