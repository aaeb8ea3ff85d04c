// A quest hosted from the command line starts on the chat map; once its
// player is in, the host runs the quest's rules file, which loads the quest
// map, and the game is then a quest, not a chat map's game.
#include "qorsdl/src/app/tests/app_test_support.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using test::countLines;
using test::readText;
using test::runProgram;

// The program without a screen or sound, its per-user folders in `home`.
std::map<std::string, std::string> quietEnvironment(const std::filesystem::path& home) {
    return {{"SDL_VIDEO_DRIVER", "offscreen"},
            {"SDL_AUDIO_DRIVER", "dummy"},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"HOME", home.string()},
            {"QOR_DATA", ""}};
}

TEST(Qorcore, AHostedQuestBeginsOnItsChatMapWithTheRulesFile) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    const std::map<std::string, std::string> env = quietEnvironment(home.path());
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--host-quest", "--host-port", "0", "--host-loopback",
                          "--no-lan", "--no-zirv", "--no-gpu", "--spawn", "--log", log.string(), "--screenshot",
                          (home / "q.png").string(), "--shot-after", "5"},
                         env),
              0)
        << readText(log);
    const std::string text = readText(log);
    EXPECT_NE(text.find("\n[in game] So_Druid.map\n"), std::string::npos) << text;
    EXPECT_EQ(countLines(text, "quest: the rules file OTQuest.rul begins the quest"), 1u) << text;
    EXPECT_EQ(countLines(text, "quest rules: load QuestA"), 1u) << text;
    const auto questMap = text.find("\n[in game] QuestA.map\n");
    ASSERT_NE(questMap, std::string::npos) << text;
    // The quest's first stage is announced on the quest map.
    EXPECT_NE(text.find("cinematics: quest 0x0E stage 1", questMap), std::string::npos) << text;
    // The quest picks its maps: no server options open by themselves.
    EXPECT_EQ(countLines(text, "server options: open"), 0u) << text;
}

// A game hosted on the chat map opens the server options by itself, once,
// where the host picks the game's map.
TEST(Qorcore, AHostedChatMapsGameOpensTheServerOptionsByItself) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    const std::map<std::string, std::string> env = quietEnvironment(home.path());
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--host", "So_Druid", "--host-port", "0",
                          "--host-loopback", "--no-lan", "--no-zirv", "--no-gpu", "--no-audio", "--log", log.string(),
                          "--screenshot", (home / "c.png").string(), "--shot-after", "3"},
                         env),
              0)
        << readText(log);
    const std::string text = readText(log);
    EXPECT_EQ(countLines(text, "server options: open on the chat map So_Druid"), 1u) << text;
}

// Once the host has chosen, the game goes on on the chosen map without the
// options: on an arena map after the chat map they stay shut (the client's
// flags, still the chat map's for a moment, once opened them again), and a
// game mode's lobby on the chat map never opens them by itself.
TEST(Qorcore, TheServerOptionsOpenByThemselvesOnlyOnAChatMapOfTheHostsOwnGame) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const std::map<std::string, std::string> env = quietEnvironment(home.path());
    struct Run {
        const char* what;
        std::vector<std::string> args;
        const char* arrived; // the map the run ends on
        std::size_t opened;
    };
    const std::vector<Run> runs = {
        {"chat map, then Estate", {"--host", "So_Druid", "--console", "wait 2500;load Estate"}, "Estate.map", 1},
        {"the Tide's lobby", {"--host-mod", "tide"}, "ZUD_LOB.map", 0},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        const auto log = home / (std::string(run.what).substr(0, 4) + "-log.txt");
        std::vector<std::string> args = {"--game-dir",
                                         game.path().string(),
                                         "--host-port",
                                         "0",
                                         "--host-loopback",
                                         "--no-lan",
                                         "--no-zirv",
                                         "--no-gpu",
                                         "--no-audio",
                                         "--log",
                                         log.string(),
                                         "--screenshot",
                                         (home / "s.png").string(),
                                         "--shot-after",
                                         "7"};
        args.insert(args.end(), run.args.begin(), run.args.end());
        ASSERT_EQ(runProgram(QORCORE_PROGRAM, args, env), 0) << readText(log);
        const std::string text = readText(log);
        EXPECT_NE(text.find(std::string("\n[in game] ") + run.arrived + "\n"), std::string::npos) << text;
        EXPECT_EQ(countLines(text, "server options: open"), run.opened) << text;
    }
}

} // namespace
} // namespace qorsdl
