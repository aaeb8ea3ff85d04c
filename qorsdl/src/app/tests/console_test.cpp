// The console in the real program: --console lines run in the first frame,
// logged to the game folder, and drawn over the picture.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/console_wiring.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/input_bindings.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/windows/options_window.h"

#include "mapedit/session/session_client.h"
#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"

#include <gtest/gtest.h>

#include <algorithm>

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

    // The run ends in a picture: the console closed again after the lines,
    // its grey separator nowhere across the picture.
    const test::Picture p = test::readPng(shot);
    ASSERT_GT(p.height, 0);
    int separator = -1;
    for (int y = 0; y < p.height / 2 && separator < 0; ++y)
        if (p.at(3, y) == std::array<std::uint8_t, 3>{115, 115, 115} &&
            p.at(p.width - 3, y) == std::array<std::uint8_t, 3>{115, 115, 115})
            separator = y;
    EXPECT_EQ(separator, -1);
}

TEST(ConsoleScript, WaitLines) {
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases{
        {"wait 1500", 1500},
        {"wait 0", 0},
        {"wait", std::nullopt},
        {"wait x", std::nullopt},
        {"waits 5", std::nullopt},
        {"wait  5", std::nullopt},
        {"wait 99999999999999999999", std::nullopt}};
    for (const auto& [line, ms] : cases)
        EXPECT_EQ(consoleWait(line), ms) << line;
}

// The program hosting its own game: a host command typed in the console
// goes to the in-process host as the local player, and the host's answer
// comes back into the console (and its log) after the echo. A "wait" lets
// the join finish first, a second one gives the answers time to come back
// on a loaded machine before the picture ends the run; the kill feed's
// made-up rows (shown for three seconds of game time) come late for the
// same picture, and the console then closes ("menu options") so they show at
// the top of it, the player's name green.
TEST(QorcoreConsole, HostedGameAnswersHostCommands) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    const auto shot = home / "s.png";
    ASSERT_EQ(
        runProgram(
            QORCORE_PROGRAM,
            {"--game-dir", game.path().string(), "--host", "Estate", "--host-port", "0", "--no-gpu", "--no-audio",
             "--console",
             "log console;help;set god;wait 1200;show rank;say hello there;wait 1500;qorsdl killfeed test;menu options",
             "--screenshot", shot.string(), "--shot-after", "5", "--log", log.string()},
            environmentWith(home.path())),
        0)
        << readText(log);
    const std::string text = readText(game.path() / "console.log");
    // The host role's help: the host's own commands are listed.
    EXPECT_NE(text.find("\n> help\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nkick\n"), std::string::npos) << text;
    // The host's answer (the fixture's string table lacks the key, which the
    // host shows as such) follows the console's own lines.
    const auto echo = text.find("\n> set god\n");
    const auto answer = text.find("\nMISSING:'ParseCmd.c:godset'\n");
    ASSERT_NE(answer, std::string::npos) << text;
    EXPECT_LT(echo, answer) << text;
    EXPECT_EQ(text.find("isn't hosting this game"), std::string::npos) << text;
    EXPECT_NE(text.find("\n> show rank\nQoRPlayer  kills 0  lessons 0\n"), std::string::npos) << text;
    EXPECT_NE(readText(log).find("\n[chat] QoRPlayer: hello there\n"), std::string::npos) << readText(log);

    const test::Picture p = test::readPng(shot);
    ASSERT_GT(p.height, 0);
    int green = 0;
    for (int y = 0; y < p.height / 4; ++y)
        for (int x = p.width / 4; x < p.width * 3 / 4; ++x) {
            const auto c = p.at(x, y);
            green += c[1] > 150 && c[0] < 80 && c[2] < 80 ? 1 : 0;
        }
    EXPECT_GT(green, 50);
}

// In a game the program hosts, show tells the version, the server and map,
// the mode and players, the local unit's place and the message of the day.
TEST(QorcoreConsole, ShowTellsAHostedGame) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    const auto shot = home / "s.png";
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--host", "Estate", "--host-port", "0", "--host-loopback",
                          "--no-gpu", "--no-audio", "--console", "log console;wait 2500;show game;show info;show motd",
                          "--screenshot", shot.string(), "--shot-after", "5", "--log", log.string()},
                         environmentWith(home.path())),
              0)
        << readText(log);
    const std::string text = readText(game.path() / "console.log");
    const auto at = text.find("\n> show game\nQoR Core 0.1.0\nserver 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << text;
    const auto mapLine = text.find(", map Estate.map\ngame arena, 1 players\n> show info\nnet code ", at);
    EXPECT_NE(mapLine, std::string::npos) << text;
    const auto frame = text.find(", frame ", mapLine);
    EXPECT_NE(frame, std::string::npos) << text;
    EXPECT_NE(text.find("\n> show motd\nWelcome to the fixture's arena.\n\nLine 3 of the message of the day.\n", frame),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "lines end at their line feeds";
}

// Without a wait of its own the script runs once the player is in the
// game: the game, its map and its player are there to tell.
TEST(QorcoreConsole, AScriptWithoutAWaitTellsTheGameJoined) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--host", "Estate", "--host-port", "0", "--host-loopback",
                          "--no-gpu", "--no-audio", "--name", "Ann", "--console", "log console;show game;list users",
                          "--screenshot", (home / "s.png").string(), "--shot-after", "3", "--log", log.string()},
                         environmentWith(home.path())),
              0)
        << readText(log);
    const std::string text = readText(game.path() / "console.log");
    EXPECT_NE(text.find(", map Estate.map\ngame arena, 1 players\n> list users\nAnn  ("), std::string::npos) << text;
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
    EXPECT_NE(text.find("\npending changes: As final (in a map editor session)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ngridlight on\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nrenderer "), std::string::npos) << text;
    EXPECT_NE(text.find("> qorsdl videomode big\nvideomode 800x600\n"), std::string::npos) << text;
    EXPECT_NE(readText(game.path() / "qorcore.cfg").find("PendingChanges = 1"), std::string::npos);
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// The pending line asks the application's own edit-session client: a
// session client not yet greeted by a session's host is no session, one
// greeted is.
TEST(QorcoreConsole, PendingLineKnowsTheEditSession) {
    qor::testdata::TempFolder game("qor-game");
    App app;
    app.process.gameDir = game.path();
    setUpConsole(app);
    const auto pending = [&] {
        app.process.console->execute("qorsdl pending final");
        return app.process.console->lines.back().text;
    };
    EXPECT_EQ(pending(), "pending changes: As final (in a map editor session)");
    app.editing.sessionClient = std::make_unique<qor::mapedit::SessionClient>(
        app.process.things, [](std::vector<std::uint8_t>, bool) {}, game.path());
    EXPECT_EQ(pending(), "pending changes: As final (in a map editor session)");
    const std::vector<std::uint8_t> hello = qor::mapedit::encodeSessionHello({0, 0, true, 0, 1, "Estate2"});
    std::uint32_t counter = 0;
    for (const auto& packet : qor::mapedit::sessionPackets(static_cast<std::uint8_t>(qor::mapedit::SessionKind::Hello),
                                                           hello.data(), hello.size(), counter))
        app.editing.sessionClient->readMessages(packet);
    ASSERT_TRUE(app.editing.sessionClient->helloReceived());
    EXPECT_EQ(pending(), "pending changes: As final");
}

// The key-binding window's result as the application installs it: the live
// bindings take it (held keys emptied) and qor.cfg is written back, chords
// and all.
TEST(QorcoreBindings, InstallUpdatesTheLiveBindingsAndWritesTheFile) {
    qor::testdata::TempFolder game("qor-game");
    App app;
    app.process.gameDir = game.path();
    app.process.applyStockSettings(
        qor::config::Config("VideoMode = 800 600 16\n---\nMousePickup = Left\nA = Jump\n---\n"));
    ASSERT_TRUE(app.process.bindings);
    app.process.bindings->press(0x1E);
    EXPECT_TRUE(app.process.bindings->held("Jump"));

    qor::config::Config chosen = *app.process.config;
    chosen.bindings = {{{0x1D, 0x1E}, {"Taunt"}}, {{0x30}, {"Jump"}}};
    installBindings(app.process, chosen);
    EXPECT_TRUE(app.process.bindings->heldKeys.empty());
    EXPECT_EQ(app.process.bindings->press(0x30), std::vector<std::string>{"Jump"});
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
    app.process.applyStockSettings(qor::config::Config(
        "---\nMousePickup = Left\nLEFT_SHIFT + W = MoveForward\nMOUSE_WHEEL_UP = MapZoomIn\n---\n"));
    auto key = [](SDL_EventType type, SDL_Scancode scancode, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.scancode = scancode;
        e.key.repeat = repeat;
        return e;
    };
    bindingsEvent(app.process, key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_LSHIFT));
    EXPECT_EQ(bindingsEvent(app.process, key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W)),
              std::vector<std::string>{"MoveForward"});
    EXPECT_TRUE(bindingsEvent(app.process, key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W, true)).empty()); // a repeat
    EXPECT_TRUE(app.process.bindings->held("MoveForward"));
    SDL_Event focus{};
    focus.type = SDL_EVENT_WINDOW_FOCUS_LOST;
    bindingsEvent(app.process, focus);
    EXPECT_FALSE(app.process.bindings->held("MoveForward"));
    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.y = 2;
    EXPECT_EQ(bindingsEvent(app.process, wheel), std::vector<std::string>{"MapZoomIn"});
    EXPECT_TRUE(app.process.bindings->heldKeys.empty());
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

SDL_Event keyDown(SDL_Scancode scancode, SDL_Keycode key = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = scancode;
    e.key.key = key;
    return e;
}

// The console's side of a game the program joined on another host: a
// client of someone else's game (the host's commands are refused there), F1
// left to the game, "ToggleConsole" opening it, a key's bound text sent as
// chat, the players listed from the client's table, and "exit" leaving the
// game rather than the program.
TEST(QorcoreConsole, GameSideOfTheLink) {
    qor::testdata::TempFolder game("qor-game");
    App app;
    app.process.gameDir = game.path();
    app.process.applyStockSettings(qor::config::Config("---\nF2 = ToggleConsole\nA = Jump\n---\n"));
    setUpConsole(app);
    consoleFrame(app.game);
    EXPECT_FALSE(app.process.console->clientMode); // no game: the program's own console

    qor::client::PlayerProfile profile;
    profile.name = "Me";
    app.game.session = std::make_unique<LiveSession>("127.0.0.1:9", profile, app.process.things, game.path(),
                                                     game.path(), false, 0, 0, [] { return 0u; });
    std::vector<std::vector<std::uint8_t>> sent;
    app.game.session->client.messageTap = [&sent](bool outgoing, std::span<const std::uint8_t> bytes) {
        if (outgoing)
            sent.emplace_back(bytes.begin(), bytes.end());
    };
    app.game.session->client.localPlayerId = 7;
    app.game.session->client.world.players[7].name = "Me";
    app.game.session->client.world.players[7].lessons = 3;
    app.game.session->client.world.players[9].name = "%s Foe";
    consoleFrame(app.game);
    EXPECT_TRUE(app.process.console->clientMode);

    auto routed = [&](const SDL_Event& e) {
        if (consoleEvent(app.game, e))
            return true;
        return consoleControls(app.game, e, bindingsEvent(app.process, e));
    };
    EXPECT_FALSE(routed(keyDown(SDL_SCANCODE_F1, SDLK_F1))); // the game's key in a game
    EXPECT_FALSE(app.process.console->open);
    EXPECT_FALSE(routed(keyDown(SDL_SCANCODE_A))); // another control: the game's
    EXPECT_TRUE(routed(keyDown(SDL_SCANCODE_F2, SDLK_F2)));
    EXPECT_TRUE(app.process.console->open);

    app.process.console->execute("bind X hello all");
    app.process.console->execute("show rank");
    EXPECT_EQ(app.process.console->lines.back().text, "%s Foe  kills 0  lessons 0");
    EXPECT_EQ(app.process.console->lines[app.process.console->lines.size() - 2].text, "Me  kills 0  lessons 3");
    app.process.console->execute("ban somebody"); // a host's command in a client: refused, not forwarded
    EXPECT_EQ(app.process.console->lines.back().colour, 6);
    app.process.console->close(app.process.window);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(routed(keyDown(SDL_SCANCODE_X)));
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_FALSE(sent[0].empty());
    EXPECT_EQ(sent[0][0], 0xA8); // a chat line with the bound text
    EXPECT_NE(std::string(sent[0].begin(), sent[0].end()).find("hello all"), std::string::npos);
    EXPECT_FALSE(routed(keyDown(SDL_SCANCODE_Z))); // nothing bound, no text

    app.process.console->execute("exit");
    EXPECT_FALSE(app.process.quitRequested);
    EXPECT_TRUE(app.game.session->finished()); // leaving (no join was sent)
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// The options window as the program makes it from the fixture's window
// files: a change of the program's own settings is applied and written to
// qorcore.cfg at once; a stock setting is applied at once and qor.cfg is
// written when the window closes, key bindings (a chord among them) kept.
TEST(QorcoreOptions, ChangesReachTheProgramAndItsFiles) {
    qor::testdata::TempFolder game("qor-game");
    ASSERT_EQ(test::runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    App app;
    app.process.gameDir = game.path();
    app.process.applyStockSettings(
        qor::config::Config("VideoMode = 1024 768 16\n---\nMousePickup = Left\nLEFT_CTRL + A = Taunt\n---\n"));
    makeGameWindows(&app, guiResources(app.process));
    ASSERT_TRUE(app.process.optionsWindow);
    app.process.console->execute("menu options");
    ASSERT_TRUE(app.process.optionsWindow->isOpen);
    EXPECT_FALSE(app.process.optionsWindow->inGame);
    EXPECT_FALSE(std::filesystem::exists(game / "qorcore.cfg"));

    OptionsWindow& w = *app.process.optionsWindow;
    auto click = [&](std::uint32_t id) {
        gui::Window* c = w.advanced->find(id);
        if (!c)
            c = w.options->find(id);
        ASSERT_NE(c, nullptr) << id;
        if (c->type == gui::kCheckBox)
            c->state ^= gui::kPressed;
        w.onMessage(gui::kClick, *c);
    };
    click(2907); // Kill Feed off
    EXPECT_FALSE(app.process.settings.killFeed);
    EXPECT_NE(readText(game / "qorcore.cfg").find("KillFeed = 0"), std::string::npos);
    click(3261); // 800 X 600
    EXPECT_EQ(app.process.logicalWidth, 800);
    EXPECT_FALSE(std::filesystem::exists(game / "qor.cfg"));

    SDL_Event esc{};
    esc.type = SDL_EVENT_KEY_DOWN;
    esc.key.key = SDLK_ESCAPE;
    EXPECT_TRUE(gameWindowsEvent(app.game, esc));
    EXPECT_FALSE(w.isOpen);
    const auto saved = qor::config::loadConfig(game.path());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->get("VideoMode"), "800 600 16");
    ASSERT_EQ(saved->bindings.size(), 1u);
    EXPECT_EQ(saved->bindings[0].keys.size(), 2u);
    EXPECT_FALSE(gameWindowsEvent(app.game, esc)); // closed: the event goes on
}

// "menu options" on the real program opens both windows over the picture.
TEST(QorcoreOptions, MenuOptionsShowsTheWindows) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    const auto shot = home / "s.png";
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--map", "Estate", "--no-gpu", "--console",
                          "menu options", "--screenshot", shot.string(), "--log", log.string()},
                         environmentWith(home.path())),
              0)
        << readText(log);
    EXPECT_EQ(readText(log).find("options: "), std::string::npos) << readText(log);
    const test::Picture p = test::readPng(shot);
    ASSERT_GT(p.height, 0);
    int stock = 0, advanced = 0;
    for (int y = 0; y < p.height; y += 2)
        for (int x = 0; x < p.width; x += 2) {
            const auto c = p.at(x, y);
            stock += c == std::array<std::uint8_t, 3>{0x30, 0x24, 0x18} ? 1 : 0;
            advanced += c == std::array<std::uint8_t, 3>{0x18, 0x18, 0x30} ? 1 : 0;
        }
    EXPECT_GT(stock, 5000);
    EXPECT_GT(advanced, 2000);
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// What the frame takes from the client for the overlays: its kills join the
// feed at the client's frame (and count for the rank listing); a new
// game-over message makes the banner, the game-over flag going clear takes
// it away, and a new session starts both afresh.
// The --console lines wait while the menus show and, in a game, until its
// player has been in it for more than 1.5 s: then they run at once, the
// console opened for them and, in a run that ends in a screenshot, closed
// after them.
TEST(QorcoreConsole, TheScriptWaitsForTheGameAndClosesForTheShot) {
    qor::testdata::TempFolder game("qor-game");
    App app;
    app.process.gameDir = game.path();
    setUpConsole(app);
    auto ran = [&](const std::string& command) {
        return std::any_of(app.process.console->lines.begin(), app.process.console->lines.end(),
                           [&](const Console::Line& l) { return l.text == "> " + command; });
    };
    app.process.consoleScript = consoleScript("help;wait 1;show game");
    consoleFrame(app.game, true);
    EXPECT_FALSE(ran("help")) << "the menus show";
    EXPECT_FALSE(app.process.console->open);

    app.game.session = std::make_unique<LiveSession>("127.0.0.1:9", qor::client::PlayerProfile{}, app.process.things,
                                                     game.path(), game.path(), false, 0, 0, [] { return 0u; });
    consoleFrame(app.game);
    EXPECT_FALSE(ran("help")) << "joining: not in the game yet";
    // The clock must be far enough on to stand 1.5 s after an entry.
    while (SDL_GetTicks() < 1600)
        SDL_Delay(10);
    app.game.gameEnteredAt = SDL_GetTicks() - 1000;
    consoleFrame(app.game);
    EXPECT_FALSE(ran("help")) << "in the game for a second";
    EXPECT_FALSE(app.process.console->open);

    app.process.screenshotPath = (game.path() / "shot.png").string();
    app.game.gameEnteredAt = SDL_GetTicks() - 1501;
    consoleFrame(app.game);
    EXPECT_TRUE(ran("help"));
    EXPECT_FALSE(app.process.console->open) << "closed again for the picture";
    // After a wait the rest runs in a later frame, the console opened again.
    EXPECT_FALSE(ran("show game"));
    app.process.screenshotPath.clear();
    SDL_Delay(2);
    consoleFrame(app.game);
    EXPECT_TRUE(ran("show game"));
    EXPECT_TRUE(app.process.console->open) << "without a picture the console stays open";
}

TEST(QorcoreConsole, FrameFollowsTheClientsKillsAndGameOver) {
    qor::testdata::TempFolder game("qor-game");
    App app;
    app.process.gameDir = game.path();
    setUpConsole(app);
    auto join = [&] {
        app.game.session =
            std::make_unique<LiveSession>("127.0.0.1:9", qor::client::PlayerProfile{}, app.process.things, game.path(),
                                          game.path(), false, 0, 0, [] { return 0u; });
        auto& client = app.game.session->client;
        client.localPlayerId = 7;
        client.world.players[7].name = "Me";
        client.world.players[9].name = "Foe";
        client.hostFrame = 400;
    };
    join();
    consoleFrame(app.game);
    ConsoleState& state = app.process.consoleLink->state();
    auto& world = app.game.session->client.world;

    qor::client::ClientEvent kill;
    kill.kind = qor::client::ClientEvent::Kill;
    kill.id = 9;
    kill.killer = 7;
    kill.damageType = 2;
    kill.damageKind = 5;
    onClientEvent(app.editing, kill);
    onClientEvent(app.editing, kill);
    consoleFrame(app.game);
    ASSERT_EQ(state.kills.size(), 2u);
    EXPECT_TRUE(app.game.killFeed.empty());
    const KillEntry& k = state.kills.front();
    EXPECT_EQ((std::array<int, 6>{k.killer, k.assistant, k.victim, k.iconType, k.kind, k.frame}),
              (std::array<int, 6>{7, 0, 9, 5, 2, 400}));
    app.process.console->execute("show rank");
    EXPECT_EQ(app.process.console->lines[app.process.console->lines.size() - 2].text, "Me  kills 2  lessons 0");

    EXPECT_FALSE(state.banner);
    world.gameOver = true;
    world.winnerKind = 'X';
    world.winnerId = 9;
    ++world.gameOverCount;
    consoleFrame(app.game);
    ASSERT_TRUE(state.banner);
    EXPECT_TRUE(state.banner->defeat); // another player won
    consoleFrame(app.game);
    EXPECT_TRUE(state.banner); // the same message: kept
    world.winnerKind = 'Q';
    ++world.gameOverCount;
    consoleFrame(app.game);
    EXPECT_FALSE(state.banner); // a result without a banner clears it
    world.winnerKind = 'X';
    ++world.gameOverCount;
    consoleFrame(app.game);
    ASSERT_TRUE(state.banner);
    world.gameOver = false;
    consoleFrame(app.game);
    EXPECT_FALSE(state.banner); // a new game began

    world.gameOver = true;
    ++world.gameOverCount;
    consoleFrame(app.game);
    ASSERT_TRUE(state.banner);
    join();
    consoleFrame(app.game);
    EXPECT_FALSE(state.banner);
    EXPECT_TRUE(state.kills.empty());
    app.process.console->execute("show rank");
    EXPECT_EQ(app.process.console->lines[app.process.console->lines.size() - 2].text, "Me  kills 0  lessons 0");
}

} // namespace
} // namespace qorsdl
