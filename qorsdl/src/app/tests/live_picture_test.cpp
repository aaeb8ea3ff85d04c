// The picture of a live game as the shipped program draws it: a client
// joined to a dedicated host on the fixture folder, next to the bare map
// viewer's picture of the same room.
#include "qorsdl/src/app/tests/app_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace qorsdl {
namespace {

using test::Picture;
using test::readPng;
using test::readText;
using test::runProgram;

std::map<std::string, std::string> quietEnvironment(const std::filesystem::path& home) {
    return {{"SDL_VIDEO_DRIVER", "offscreen"},
            {"SDL_AUDIO_DRIVER", "dummy"},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"HOME", home.string()},
            {"QOR_DATA", ""}};
}

// The mean of red + green + blue over a square of the picture.
double brightness(const Picture& p, int cx, int cy, int half) {
    double sum = 0;
    int n = 0;
    for (int y = cy - half; y < cy + half; ++y)
        for (int x = cx - half; x < cx + half; ++x) {
            const auto c = p.at(x, y);
            sum += c[0] + c[1] + c[2];
            ++n;
        }
    return n ? sum / n : 0;
}

// A program started for the length of a test, stopped when it is over.
struct Started {
    int pid = -1;
    ~Started() {
        if (pid > 0 && !test::waitProgram(pid, 0))
            test::killProgram(pid);
    }
};

// A live game's picture is lit: the map's dim ambient colour far from its
// lights, brighter near the lights by the player, and the inventory's
// corner drawn over it. The bare viewer lights the same room by the map's
// own lights: bright below the torch, dim far from it.
TEST(LivePicture, AJoinedGameIsLitAndShowsItsWindows) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto env = quietEnvironment(home.path());

    const auto mapShot = home / "map.png";
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--map", "Estate", "--screenshot", mapShot.string(),
                          "--no-gpu", "--no-audio", "--log", (home / "map.txt").string()},
                         env),
              0);

    const auto hostLog = home / "host.txt";
    Started host{test::startProgram(QORCORE_PROGRAM,
                                    {"--game-dir", game.path().string(), "--host", "Estate", "--host-port", "0",
                                     "--dedicated", "--log", hostLog.string()},
                                    env)};
    const std::string hosting = test::awaitLine(hostLog, "hosting Estate at 127.0.0.1:", 10000);
    ASSERT_FALSE(hosting.empty()) << readText(hostLog);
    const std::string address = hosting.substr(std::string("hosting Estate at ").size());
    const auto shot = home / "c.png";
    const auto log = home / "c.txt";
    ASSERT_EQ(runProgram(
                  QORCORE_PROGRAM,
                  {"--game-dir", game.path().string(), "--connect", address, "--name", "Bob", "--no-motd",
                   "--screenshot", shot.string(), "--shot-after", "4", "--no-gpu", "--no-audio", "--log", log.string()},
                  env),
              0)
        << readText(log);
    ::kill(host.pid, SIGINT);
    const std::string text = readText(log);
    EXPECT_NE(text.find("\nqorsdl 0.1.0: joining " + address + " as Bob\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("pointer art: not in this build"), std::string::npos) << text;

    const Picture alone = readPng(mapShot), lit = readPng(shot);
    ASSERT_EQ(alone.width, lit.width);
    ASSERT_EQ(alone.height, lit.height);
    // The room's floor round the player start (the client's camera is on
    // its player there; the viewer's on the start): about 258 near and 207
    // far in the game, 167 alike round the start and 250 below the torch
    // at the north wall in the viewer.
    const int cx = lit.width / 2, cy = lit.height / 2;
    const double nearLit = brightness(lit, cx, cy + 40, 30), farLit = brightness(lit, cx, cy + 170, 20);
    const double torchAlone = brightness(alone, cx, cy - 150, 20), farAlone = brightness(alone, cx, cy + 170, 20);
    std::printf("floor brightness near / far: game %.1f / %.1f, viewer below the torch / far %.1f / %.1f\n", nearLit,
                farLit, torchAlone, farAlone);
    EXPECT_GT(farLit, 0);                   // the ambient light still shows the floor
    EXPECT_GT(nearLit, farLit * 1.2);       // the light falls off away from the player's lights
    EXPECT_GT(farAlone, 0);                 // the viewer's room in the same ambient light
    EXPECT_GT(torchAlone, farAlone * 1.25); // and its torch's light falls off too
    // The inventory's weapon corner at the bottom left, over the black
    // beyond the room.
    bool cornerDrawn = false;
    for (int y = lit.height - 80; y < lit.height && !cornerDrawn; ++y)
        for (int x = 0; x < 80 && !cornerDrawn; ++x)
            cornerDrawn = lit.at(x, y) != std::array<std::uint8_t, 3>{0, 0, 0};
    EXPECT_TRUE(cornerDrawn);
}

} // namespace
} // namespace qorsdl
