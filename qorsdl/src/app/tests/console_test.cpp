// The console in the real program: --console lines run in the first frame,
// logged to the game folder, and drawn over the picture.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/console_wiring.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/input_bindings.h"
#include "qorsdl/src/app/tests/app_test_support.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using test::readText;
using test::runProgram;

std::map<std::string, std::string> environmentWith(const std::filesystem::path& home) {
    return {{"SDL_VIDEO_DRIVER", "offscreen"},
            {"SDL_AUDIO_DRIVER", "dummy"},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"HOME", home.string()},
            {"QOR_DATA", ""}};
}

TEST(ConsoleScript, SplitsAtSemicolons) {
    EXPECT_EQ(consoleScript("log console;ban somebody"), (std::vector<std::string>{"log console", "ban somebody"}));
    EXPECT_EQ(consoleScript(";;a;"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(consoleScript("").empty());
}

TEST(QorcoreConsole, ConsoleOptionLogsHostCommandsWithoutAHost) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    const auto shot = home / "s.png";
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--map", "Estate", "--no-gpu", "--console",
                          "log console;ban somebody;help", "--screenshot", shot.string(), "--log", log.string()},
                         environmentWith(home.path())),
              0)
        << readText(log);
    const std::string text = readText(game.path() / "console.log");
    const std::string expected = "logging to " + (game.path() / "console.log").string() +
                                 "\n> ban somebody\na host's command: QoR Core isn't hosting this game\n> help\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_NE(text.find("\nqorsdl  -  qorsdl's own switches (the command line's)\n"), std::string::npos);

    // The open console's grey separator runs across the picture above its
    // middle.
    const test::Picture p = test::readPng(shot);
    ASSERT_GT(p.height, 0);
    int separator = -1;
    for (int y = 0; y < p.height / 2 && separator < 0; ++y)
        if (p.at(3, y) == std::array<std::uint8_t, 3>{115, 115, 115} &&
            p.at(p.width - 3, y) == std::array<std::uint8_t, 3>{115, 115, 115})
            separator = y;
    EXPECT_GT(separator, p.height / 4);
}

TEST(QorcoreConsole, OwnSwitchesActOnTheProgram) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    ASSERT_EQ(
        runProgram(QORCORE_PROGRAM,
                   {"--game-dir", game.path().string(), "--map", "Estate", "--no-gpu", "--frames", "2", "--console",
                    "log console;qorsdl gamma 42;qorsdl pending final;qorsdl gridlight;qorsdl renderer;qorsdl "
                    "videomode 800x600;qorsdl videomode big;quit",
                    "--log", log.string()},
                   environmentWith(home.path())),
        0)
        << readText(log);
    const std::string text = readText(game.path() / "console.log");
    EXPECT_NE(text.find("\ngamma 10 (needs the GPU renderer's shaders)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\npending changes: As final\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ngridlight on\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nrenderer "), std::string::npos) << text;
    EXPECT_NE(text.find("> qorsdl videomode big\nvideomode 800x600\n"), std::string::npos) << text;
    EXPECT_NE(readText(game.path() / "qorcore.cfg").find("PendingChanges = 1"), std::string::npos);
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// The key-binding window's result as the application installs it: the live
// bindings take it (held keys emptied) and qor.cfg is written back, chords
// and all.
TEST(QorcoreBindings, InstallUpdatesTheLiveBindingsAndWritesTheFile) {
    qor::testdata::TempFolder game("qor-game");
    App app;
    app.gameDir = game.path();
    app.applyStockSettings(qor::config::Config("VideoMode = 800 600 16\n---\nMousePickup = Left\nA = Jump\n---\n"));
    ASSERT_TRUE(app.bindings);
    app.bindings->press(0x1E);
    EXPECT_TRUE(app.bindings->held("Jump"));

    qor::config::Config chosen = *app.config;
    chosen.bindings = {{{0x1D, 0x1E}, {"Taunt"}}, {{0x30}, {"Jump"}}};
    installBindings(app, chosen);
    EXPECT_TRUE(app.bindings->heldKeys.empty());
    EXPECT_EQ(app.bindings->press(0x30), std::vector<std::string>{"Jump"});
    const auto saved = qor::config::loadConfig(game.path());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->bindings.size(), 2u);
    EXPECT_EQ(saved->bindings[0].keys, (std::vector<std::int32_t>{0x1D, 0x1E}));
    EXPECT_EQ(saved->get("VideoMode"), "800 600 16");
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

TEST(QorcoreBindings, EventsDriveTheLiveBindings) {
    App app;
    app.applyStockSettings(qor::config::Config(
        "---\nMousePickup = Left\nLEFT_SHIFT + W = MoveForward\nMOUSE_WHEEL_UP = MapZoomIn\n---\n"));
    auto key = [](SDL_EventType type, SDL_Scancode scancode, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.scancode = scancode;
        e.key.repeat = repeat;
        return e;
    };
    bindingsEvent(app, key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_LSHIFT));
    EXPECT_EQ(bindingsEvent(app, key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W)), std::vector<std::string>{"MoveForward"});
    EXPECT_TRUE(bindingsEvent(app, key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W, true)).empty()); // a repeat
    EXPECT_TRUE(app.bindings->held("MoveForward"));
    SDL_Event focus{};
    focus.type = SDL_EVENT_WINDOW_FOCUS_LOST;
    bindingsEvent(app, focus);
    EXPECT_FALSE(app.bindings->held("MoveForward"));
    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.y = 2;
    EXPECT_EQ(bindingsEvent(app, wheel), std::vector<std::string>{"MapZoomIn"});
    EXPECT_TRUE(app.bindings->heldKeys.empty());
}

} // namespace
} // namespace qorsdl
