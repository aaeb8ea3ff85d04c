// What the command line asks of a game, in qorcore as a process on the
// fixture folder: the inventory opened once in the game, a trace line of the
// local player every frame, and frames paced to the host's thirty a second.
#include "qorsdl/src/app/tests/app_test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace qorsdl {
namespace {

using test::readText;
using test::runProgram;

std::map<std::string, std::string> quietAt(const std::filesystem::path& home) {
    return {{"SDL_VIDEO_DRIVER", "offscreen"},
            {"SDL_AUDIO_DRIVER", "dummy"},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"HOME", home.string()},
            {"QOR_DATA", ""}};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A solo game of eight seconds with --open-inventory and --trace-self: the
// inventory opens once, and the trace has a line for each frame in the game,
// each of the player the game shows.
TEST(GameOptions, TheInventoryOpensOnceAndEachFrameTracesThePlayer) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    ASSERT_EQ(
        runProgram(QORCORE_PROGRAM,
                   {"--game-dir", game.path().string(), "--solo", "--open-inventory", "--trace-self", "--screenshot",
                    (home / "s.png").string(), "--shot-after", "8", "--no-gpu", "--no-audio", "--log", log.string()},
                   quietAt(home.path())),
        0)
        << readText(log);
    const std::string text = readText(log);
    EXPECT_EQ(test::countLines(text, "inventory: open"), 1u) << text;
    const std::regex trace(R"(trace-self \d+ cam -?\d+\.\d\d -?\d+\.\d\d pos (-?\d+) (-?\d+) drawn -?\d+\.\d\d )"
                           R"(-?\d+\.\d\d anim \d+ state \d+ frame -?\d+ seen \d+)");
    std::size_t traced = 0;
    for (const std::string& line : linesOf(text)) {
        if (!line.starts_with("trace-self "))
            continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, trace)) << line;
        // The player stands on the fixture's map, not at the origin.
        EXPECT_FALSE(m[1] == "0" && m[2] == "0") << line;
        ++traced;
    }
    EXPECT_GE(traced, 10u) << text;
    // Each line comes after the game was entered.
    const auto entered = text.find("\n[in game] ");
    ASSERT_NE(entered, std::string::npos) << text;
    EXPECT_GT(text.find("\ntrace-self "), entered);
}

// "Lock to 30 FPS": the game's frames come at the host's pace, thirty a
// second, however fast the program could draw them.
TEST(GameOptions, Lock30PacesTheFramesToThirtyASecond) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--solo", "--smoothing", "lock30", "--frame-stats",
                          "--screenshot", (home / "s.png").string(), "--shot-after", "9", "--no-gpu", "--no-audio",
                          "--log", log.string()},
                         quietAt(home.path())),
              0)
        << readText(log);
    const std::string text = readText(log);
    const std::regex stats(R"(frames: (\d+) in (\d+\.\d) s, .*)");
    const std::regex world(R"(world draw: .* over (\d+) frames)");
    // The frames of the game's world, which the lock paces, over the whole
    // run (the frames before the game, its loading among them, are not the
    // lock's): on a loaded machine the host may fall behind and catch up
    // with a burst of frames, each of which is drawn.
    std::size_t windows = 0;
    double frames = 0, seconds = 0;
    for (const std::string& line : linesOf(text)) {
        std::smatch m;
        if (std::regex_match(line, m, stats)) {
            seconds += std::stod(m[2]);
            ++windows;
        } else if (std::regex_search(line, m, world)) {
            frames += std::stod(m[1]);
        }
    }
    ASSERT_GE(windows, 1u) << text;
    ASSERT_GT(frames, 0) << text;
    EXPECT_LE(frames / seconds, 34.0) << text;
}

} // namespace
} // namespace qorsdl
