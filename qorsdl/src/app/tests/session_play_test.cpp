// A session this program hosts, from its end: the map cache the hosting
// pointed at the editor's maps goes back, and a quit signal ends the session
// without waiting on its question; the host plays its session in the Map
// panel with nothing pending drawn over it; a joiner counts the host's
// unpublished wall once.
#include "qor/core/program_log.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/host/local_host.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

namespace qorsdl {
namespace {

class OwnSessionEnd : public test::LiveAppRig {
public:
    ~OwnSessionEnd() override {
        app.editing.sessionClient.reset();
        app.game.session.reset();
        if (app.game.localHost)
            LocalHost::finish(app.game.localHost);
        app.game.localHost.reset();
        LocalHost::shutdown(0);
        qor::setProgramLog({});
    }
};

TEST_F(OwnSessionEnd, TheMapCacheComesBackWhenTheSessionEnds) {
    app.process.options.loopback = true;
    app.process.options.editorMapsDir = game.path() / "editor maps";
    std::filesystem::create_directories(app.process.options.editorMapsDir);
    std::filesystem::copy(game.path() / "maps" / "Estate", app.process.options.editorMapsDir / "Estate");
    const std::filesystem::path before = app.process.mapCacheDir;
    ASSERT_NE(before, app.process.options.editorMapsDir);
    qor::mapedit::SessionSetup setup;
    setup.startMap = "Estate";
    setup.sessionMapName = "Estate2";
    ASSERT_EQ(hostEditSession(app, setup, 0, false), "");
    EXPECT_EQ(app.process.mapCacheDir, app.process.options.editorMapsDir);
    endOwnSession(app);
    EXPECT_FALSE(app.game.localHost || app.game.session || app.editing.sessionHosted);
    EXPECT_EQ(app.process.mapCacheDir, before);
}

// The command line's session hosts as the dialog does: its end gives the
// cache back too.
TEST_F(OwnSessionEnd, TheCommandLinesSessionGivesTheCacheBack) {
    app.process.options.loopback = true;
    app.process.mapCacheDir = "own cache";
    LaunchOptions o;
    o.hostEditMap = "Estate";
    startHostedEditSession(app, o, 0);
    EXPECT_TRUE(app.editing.sessionHosted);
    EXPECT_NE(app.process.mapCacheDir, "own cache");
    endOwnSession(app);
    EXPECT_EQ(app.process.mapCacheDir, "own cache");
}

struct Child {
    int pid = -1;
    ~Child() { test::killProgram(pid); }
};

std::map<std::string, std::string> sessionEnvironment(const std::filesystem::path& home) {
    return {{"SDL_VIDEO_DRIVER", "offscreen"},
            {"SDL_AUDIO_DRIVER", "dummy"},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"HOME", home.string()},
            {"QOR_DATA", ""}};
}

// A joiner playing with the pending edits as final sees the host's
// unpublished wall counted once. The wall tool recomputes the floor edges
// round a new wall, and Estate's floor carries none between its two kinds:
// where a tile there takes edges, that tile is pending too. The walls go
// well away from the start, where the players stand: a click on a player
// follows it instead.
TEST(Qorcore, AJoinerCountsTheHostsUnpublishedWallOnce) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(test::runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto env = sessionEnvironment(home.path());
    const std::pair<const char*, const char*> cases[] = {
        {"1391,1483", "pending edits: 1 walls, 0 tiles, 0 things (As final)"},
        {"1529,1391", "pending edits: 1 walls, 1 tiles, 0 things (As final)"},
    };
    int run = 0;
    for (const auto& [point, counted] : cases) {
        const std::string n = std::to_string(run++);
        std::filesystem::remove_all(game / "maps" / "ed_estat");
        const auto hostLog = home / ("host" + n + ".txt");
        Child host{test::startProgram(
            QORCORE_PROGRAM,
            {"--game-dir", game.path().string(), "--host-edit", "Estate", "--host-port", "0", "--editor-user-dir",
             (home / ("HU" + n)).string(), "--editor-run",
             "wait:200;camera:1480,1480,1;wait:5;tool.wall;wmouse:" + std::string(point) + ";ldown;lup", "--no-gpu",
             "--log", hostLog.string()},
            env)};
        const std::string address = test::awaitSessionAddress(hostLog);
        ASSERT_FALSE(address.empty()) << test::readText(hostLog);
        const auto log = home / ("joiner" + n + ".txt");
        Child joiner{test::startProgram(
            QORCORE_PROGRAM,
            {"--game-dir", game.path().string(), "--connect", address, "--name", "Joiner", "--pending-view", "final",
             "--editor-user-dir", (home / ("JU" + n)).string(), "--no-gpu", "--log", log.string()},
            env)};
        EXPECT_FALSE(test::awaitLine(log, counted, 30000).empty()) << point << "\n"
                                                                   << test::readText(log) << test::readText(hostLog);
        SDL_Delay(500);
        const std::string text = test::readText(log);
        EXPECT_EQ(test::countLines(text, counted), 1u) << text;
        // The zeros once before, when the joiner was in before the wall.
        const std::size_t zeros = test::countLines(text, "pending edits: 0 walls, 0 tiles, 0 things (As final)");
        EXPECT_LE(zeros, 1u) << text;
        EXPECT_EQ(test::countLines(text, "pending edits:"), zeros + 1) << text;
    }
}

TEST(Qorcore, TheHostPlaysInItsMapPanelAndASignalEndsTheSession) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(test::runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "host.txt";
    Child host{test::startProgram(
        QORCORE_PROGRAM,
        {"--game-dir", game.path().string(), "--host-edit", "Estate", "--host-port", "0", "--editor-user-dir",
         (home / "HU").string(), "--editor-run", "session-wait-synced;session-play", "--no-gpu", "--log", log.string()},
        sessionEnvironment(home.path()))};
    ASSERT_FALSE(test::awaitLine(log, "play-test: the keyboard and mouse to the game", 30000).empty())
        << test::readText(log);
    // Nothing is pending: the host's own game shows the map as it is.
    SDL_Delay(500);
    EXPECT_EQ(test::countLines(test::readText(log), "pending edits:"), 0u) << test::readText(log);

    ASSERT_EQ(::kill(host.pid, SIGTERM), 0);
    EXPECT_EQ(test::waitProgram(host.pid, 15000), 0) << test::readText(log);
    EXPECT_EQ(test::countLines(test::readText(log), "edit session: a quit signal ends our session for everyone in it"),
              1u)
        << test::readText(log);
}

} // namespace
} // namespace qorsdl
