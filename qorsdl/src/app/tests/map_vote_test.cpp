// The map vote in a game qorcore hosts: a vote called from the console shows
// its window over the game with a picture of each candidate, drawn on the
// worker thread.
#include "qorsdl/src/app/tests/app_test_support.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using test::readPng;
using test::readText;
using test::runProgram;

TEST(Qorcore, ACalledMapVoteShowsThePicturesOfItsCandidates) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    game.write("qorcore.cfg", "ServerMapVote = 1\n");
    const auto shot = home / "vote.png";
    const auto log = home / "log.txt";
    const std::map<std::string, std::string> env = {{"SDL_VIDEO_DRIVER", "offscreen"},
                                                    {"SDL_AUDIO_DRIVER", "dummy"},
                                                    {"XDG_DATA_HOME", (home / "data").string()},
                                                    {"HOME", home.path().string()},
                                                    {"QOR_DATA", ""}};
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--host", "Estate", "--host-port", "0", "--no-gpu",
                          "--console", "wait 2500;say ?MapVote", "--no-motd", "--log", log.string(), "--screenshot",
                          shot.string(), "--shot-after", "6"},
                         env),
              0)
        << readText(log);
    const std::string text = readText(log);
    EXPECT_NE(text.find("calls a map vote"), std::string::npos) << text;
    // Estate's candidates in the fixture folder: the other rooms its matches take.
    EXPECT_EQ(test::countLines(text, "map picture Arena2: 353x353 in "), 1u) << text;
    EXPECT_EQ(test::countLines(text, "map picture So_Druid: 353x353 in "), 1u) << text;
    const auto picture = readPng(shot);
    ASSERT_EQ(picture.width, 1280);
    // The window's title bar near the top, dark over the game; the first
    // picture's green floor inside its square.
    const float u = 800.0f / 600.0f;
    const int top = static_cast<int>(40 * u);
    std::size_t green = 0;
    for (int y = top; y < top + static_cast<int>(120 * u); ++y)
        for (int x = 400; x < 880; ++x) {
            const auto c = picture.at(x, y);
            green += c[1] > c[0] + 15 && c[1] > c[2] + 15 ? 1 : 0;
        }
    EXPECT_GT(green, 500u) << "the candidates' pictures";
}

} // namespace
} // namespace qorsdl
