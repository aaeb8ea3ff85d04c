// The menus after a game, on the whole program in process: started with
// --menu-clicks on the fixture folder, a game hosted from the menus, left
// with Escape as a player leaves it, the menus back with their notice, and a
// second game started from there.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/launchers.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/menus_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/server_options_setup.h"
#include "qorsdl/src/app/start_sequence.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/windows/input_config_window.h"
#include "qorsdl/src/windows/options_window.h"

#include "qor/lobby/game_finder.h"
#include "qor/lobby/tests/fake_lobby_server.h"
#include "qor/net/udp_socket.h"
#include "server/host/game_host.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <span>
#include <thread>

namespace qorsdl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = Menus::State;

// A UDP port of the loopback address that nothing uses now.
std::uint16_t freePort() {
    return qor::net::UdpSocket::open(0, true).localPort();
}

// The program as SDL runs it, in this process: appInit with the words,
// appIterate and appEvent, appQuit at the end.
class Program {
public:
    Program(const fs::path& game, const std::string& clicks, const std::vector<std::string>& extra = {},
            bool keepLegalScreen = false) {
        const std::pair<const char*, std::string> env[] = {{"XDG_DATA_HOME", (home_.path() / "data").string()},
                                                           {"SDL_VIDEO_DRIVER", "offscreen"},
                                                           {"SDL_AUDIO_DRIVER", "dummy"}};
        for (const auto& [name, value] : env) {
            ::setenv(name, value.c_str(), 1);
            SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name, value.c_str(), true);
        }
        words_ = {"qorcore"};
        words_.insert(words_.end(), test::kLoopbackWords.begin(), test::kLoopbackWords.end());
        words_.insert(words_.end(),
                      {"--game-dir", game.string(), "--no-audio", "--no-movies", "--no-gpu", "--menu-host-port",
                       std::to_string(freePort()), "--log", (home_.path() / "log.txt").string()});
        if (!clicks.empty()) {
            words_.push_back("--menu-clicks");
            words_.push_back(clicks);
        }
        words_.insert(words_.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& w : words_)
            argv.push_back(w.data());
        result = appInit(&state_, static_cast<int>(argv.size()), argv.data());
        // Without clicks the whole start runs: past its movies (switched
        // off) and its legal screen, straight to the menus these tests use.
        while (result == SDL_APP_CONTINUE && app().process.moviePlayer && app().process.moviePlayer->active())
            app().process.moviePlayer->update(SDL_GetTicks());
        if (result == SDL_APP_CONTINUE && app().front.legalScreen && !keepLegalScreen) {
            app().front.legalScreen.reset();
            openMainMenu(app());
        }
    }
    ~Program() {
        appQuit(state_, result);
        closeLogFile();
        SDL_Quit();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    App& app() { return *static_cast<App*>(state_); }
    // Frames until `done`, at most `limit`; false when the limit came first
    // or a frame ended the program.
    template <class Done>
    bool framesUntil(Done done, std::chrono::milliseconds limit = 20000ms) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (done())
                return true;
            if (beforeFrame)
                beforeFrame();
            result = appIterate(state_);
            if (result != SDL_APP_CONTINUE)
                return done();
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    bool inGame() { return app().game.session && app().game.session->client.localPositionKnown; }
    bool atRest(State top) {
        const Menus* m = app().front.menus.get();
        return app().front.menusShown && m && !m->stateStack.empty() && m->stateStack.back() == top && !m->leaving &&
               !m->windows.sliding();
    }
    void escape() {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.key = SDLK_ESCAPE;
        e.key.scancode = SDL_SCANCODE_ESCAPE;
        e.key.down = true;
        result = appEvent(state_, &e);
    }
    // Escape opens the quit menu (once the game's first fade lets it).
    bool openQuitMenu() {
        QuitMenu* menu = app().game.quitMenu.get();
        return menu && framesUntil([this, menu] {
                   if (!menu->showing()) {
                       escape();
                       SDL_Event up{};
                       up.type = SDL_EVENT_KEY_UP;
                       up.key.key = SDLK_ESCAPE;
                       up.key.scancode = SDL_SCANCODE_ESCAPE;
                       appEvent(state_, &up);
                   }
                   return menu->showing();
               });
    }
    // The quit menu's quit button, its question answered yes.
    bool quitByMenu() {
        if (!openQuitMenu())
            return false;
        QuitMenu* menu = app().game.quitMenu.get();
        menu->onButton(*menu->menu()->find(QuitMenu::kQuitId));
        if (!framesUntil([menu] { return menu->dialog() != nullptr; }))
            return false;
        menu->dialog()->find(gui::kDialogYesId)->notify(gui::kClick);
        return true;
    }

    SDL_AppResult result = SDL_APP_FAILURE;
    std::function<void()> beforeFrame;

private:
    qor::testdata::TempFolder home_{"qor-menus-home"};
    std::vector<std::string> words_;
    void* state_ = nullptr;
};

std::size_t count(const test::LogLines& log, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(log.lines.begin(), log.lines.end(),
                                                  [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

struct GameFolder {
    GameFolder() {
        qor::testdata::installTestKeyTable();
        EXPECT_EQ(test::runProgram(TESTDATA_PROGRAM, {folder.path().string()}), 0);
    }
    qor::testdata::TempFolder folder{"qor-menus-game"};
};

// A network game hosted from the game list ends when the player leaves it:
// the program stays, the game list is back (the stack below it intact) with
// the game's status line, and its Host button starts a second game with the
// character the first one made.
TEST(MenusAfterAGame, LeavingAHostedGameBringsBackTheGameListForTheNext) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "112,421,10002,~601,610,751=Tester,799,10002,502");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    ASSERT_TRUE(run.framesUntil([&] { return run.inGame(); })) << ::testing::PrintToString(log.lines);
    const std::string first = run.app().game.gameAddress;
    EXPECT_FALSE(run.app().front.menusShown);

    ASSERT_TRUE(run.quitByMenu());
    ASSERT_TRUE(run.framesUntil([&] { return run.app().front.menusShown; })) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(run.result, SDL_APP_CONTINUE);
    EXPECT_TRUE(log.has("game: Left " + first));
    EXPECT_TRUE(log.has("menus: back from " + first));
    EXPECT_EQ(run.app().game.localHost, nullptr);
    const Menus& menus = *run.app().front.menus;
    EXPECT_EQ(menus.stateStack.front(), State::MainMenu);
    ASSERT_NE(menus.browser, nullptr);
    EXPECT_EQ(menus.browser->notice, "Left " + first);
    // The menus' first frame after the game says where the pointer is.
    ASSERT_TRUE(run.framesUntil([&] { return log.hasPrefix("menus: pointer drawn at "); }))
        << ::testing::PrintToString(log.lines);
    EXPECT_TRUE(log.hasPrefix("mouse: to the menus (relative "));

    // The rest of the script: Host, then Play with the character made first.
    ASSERT_TRUE(run.framesUntil([&] { return run.inGame(); })) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(count(log, "hosting So_Druid at 127.0.0.1:"), 2u) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(count(log, "hosting at 127.0.0.1:"), 2u);
    EXPECT_EQ(count(log, "[in game] So_Druid.map"), 2u);
    EXPECT_EQ(count(log, "menus: saved "), 1u);
    EXPECT_TRUE(fs::exists(game.folder.path() / "Save" / "T00.plr"));
    EXPECT_FALSE(fs::exists(game.folder.path() / "Save" / "T01.plr"));
}

// The real program as processes: qorcore with --menu-clicks finds a
// dedicated host through its server list, joins it from the game list with
// a new character, and when the host ends (SIGINT) it is back on the game
// list, whose Host button then starts a second game with that character.
TEST(MenusAfterAGame, TheProgramJoinsAHostThatEndsThenHostsItsOwnGame) {
    GameFolder game;
    qor::testdata::TempFolder home("qor-menus-home");
    std::map<std::string, std::string> env = {{"SDL_VIDEO_DRIVER", "offscreen"},
                                              {"SDL_AUDIO_DRIVER", "dummy"},
                                              {"XDG_DATA_HOME", (home.path() / "data").string()},
                                              {"HOME", home.path().string()},
                                              {"QOR_DATA", ""}};
    const fs::path hostLog = home.path() / "host.txt", log = home.path() / "player.txt";
    struct Child {
        int pid = -1;
        ~Child() { test::killProgram(pid); }
    };
    Child host{test::startProgram(QORCORE_PROGRAM,
                                  {"--game-dir", game.folder.path().string(), "--host", "Estate", "--host-port", "0",
                                   "--dedicated", "--no-zirv", "--log", hostLog.string()},
                                  env)};
    const std::string hosting = test::awaitLine(hostLog, "hosting Estate at 127.0.0.1:", 10000);
    ASSERT_FALSE(hosting.empty()) << test::readText(hostLog);
    const std::string address = hosting.substr(std::string("hosting Estate at ").size());

    // Join waits until the server list's host is in the table (its first row is selected).
    const std::string port = std::to_string(freePort());
    Child player{test::startProgram(
        QORCORE_PROGRAM,
        {"--game-dir", game.folder.path().string(), "--server", address, "--no-lan", "--no-zirv", "--host-loopback",
         "--menu-host-port", port, "--menu-clicks", "112,421,+4000,10001,~601,610,751=Tester,799,10002,502", "--no-gpu",
         "--no-audio", "--log", log.string()},
        env)};
    ASSERT_FALSE(test::awaitLine(log, "[in game] Estate.map", 20000).empty()) << test::readText(log);
    ASSERT_EQ(::kill(host.pid, SIGINT), 0);
    EXPECT_EQ(test::waitProgram(host.pid, 5000), std::optional<int>(0));
    host.pid = -1;
    EXPECT_FALSE(test::awaitLine(log, "menus: back from " + address, 10000).empty()) << test::readText(log);
    EXPECT_FALSE(test::awaitLine(log, "[in game] So_Druid.map", 20000).empty()) << test::readText(log);
    ASSERT_EQ(::kill(player.pid, SIGINT), 0);
    EXPECT_EQ(test::waitProgram(player.pid, 15000), std::optional<int>(0)) << test::readText(log);
    player.pid = -1;
    const std::string text = test::readText(log);
    EXPECT_NE(text.find("\ngame: Left " + address + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmenus: saved " + (game.folder.path() / "Save" / "T00.plr").string() + "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(test::countLines(text, "menus: saved "), 1u);
    // The menus' host port, or the one the host moved on to when another
    // program took it between our finding it free and the host's bind.
    std::string hostedOn = port;
    const std::size_t movedOn = text.find("hosting: Port " + port + " is in use on this computer");
    if (movedOn != std::string::npos) {
        const std::string onPort = "this game is on port ";
        const std::size_t at = text.find(onPort, movedOn);
        ASSERT_NE(at, std::string::npos) << text;
        hostedOn = std::to_string(std::stoi(text.substr(at + onPort.size())));
    }
    EXPECT_NE(text.find("\nhosting So_Druid at 127.0.0.1:" + hostedOn + "\n"), std::string::npos) << text;
}

// A solo game goes back to the main menu, not the game list.
TEST(MenusAfterAGame, LeavingASoloGameBringsBackTheMainMenu) {
    GameFolder game;
    // The solo campaign is there when its first conjurer map is.
    fs::create_directories(game.folder.path() / "maps" / "con01a");
    fs::copy_file(game.folder.path() / "maps" / "War01a" / "War01a.map",
                  game.folder.path() / "maps" / "con01a" / "con01a.map");
    test::LogLines log;
    Program run(game.folder.path(), "111,~601,610,751=Tester,799");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    ASSERT_TRUE(run.framesUntil([&] { return run.inGame(); })) << ::testing::PrintToString(log.lines);
    EXPECT_TRUE(log.has("solo: starting War01a"));
    EXPECT_TRUE(log.has("solo: hosting War01a"));
    ASSERT_TRUE(run.quitByMenu());
    ASSERT_TRUE(run.framesUntil([&] { return run.atRest(State::MainMenu); })) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(run.app().front.menus->stateStack.size(), 1u);
    EXPECT_FALSE(run.app().front.returnToMainMenu);
    EXPECT_EQ(run.app().front.menus->dialogWindow, nullptr);
}

// The editor opened from the game list to host a session closes back to
// the game list, and its line in the log says so.
TEST(MenusAfterAGame, AnEditorOpenedFromTheGameListClosesBackToIt) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    launchFromMenus(run.app(), "@hostnetedit", qor::client::PlayerProfile{});
    ASSERT_TRUE(run.app().editing.mapEditor && run.app().editing.mapEditor->onHostCancelled);
    run.app().editing.mapEditor->onHostCancelled();
    ASSERT_TRUE(run.framesUntil([&] { return run.atRest(State::GameList); })) << ::testing::PrintToString(log.lines);
    EXPECT_FALSE(run.app().editing.mapEditor);
    EXPECT_FALSE(run.app().editing.sessionFromGameList);
    EXPECT_TRUE(log.has("map editor: closed, to the game list")) << ::testing::PrintToString(log.lines);
    // The menus' pointer and keyboard, as after a game, and where the
    // pointer is, logged at the next menus frame.
    EXPECT_GE(count(log, "mouse: to the menus"), 1u) << ::testing::PrintToString(log.lines);
    ASSERT_TRUE(run.app().process.window);
    EXPECT_TRUE(SDL_TextInputActive(run.app().process.window));
    EXPECT_TRUE(run.framesUntil([&] { return count(log, "menus: pointer drawn at ") > 0; }));
}

// The legal screen of the start is drawn inside the menus' frame: their
// glows, windows, frame-rate line and the pointer set's pointer over it.
TEST(MenusAtStart, TheLegalScreenShowsInTheMenusFrame) {
    GameFolder game;
    Program run(game.folder.path(), "", {}, true);
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    ASSERT_TRUE(run.app().front.legalScreen);
    int frames = 0;
    ASSERT_TRUE(run.framesUntil([&] { return ++frames > 3; }));
    ASSERT_TRUE(run.app().front.legalScreen) << "it finished by itself";
    EXPECT_TRUE(run.app().front.menusGlows);
    EXPECT_TRUE(run.app().process.ownPointer);
    EXPECT_FALSE(run.app().front.menus);
}

// How a game's end is shown over the menus it returns to, straight through
// returnToMenus on a program that has menus.
TEST(MenusAfterAGame, TheEndOfAGameNamesItsNotice) {
    using R = qor::client::LeaveReason;
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    ASSERT_TRUE(run.app().front.menus);
    struct Case {
        const char* what;
        LeaveFacts facts;
        bool solo;
        State top;
        const char* message; // the dialog's message, or null for none
        bool passwordAsked;
    };
    const std::string g = "127.0.0.1:9";
    const Case cases[] = {
        {"left",
         {g, false, R::User, false, 0, false, std::nullopt, std::nullopt, std::nullopt, 0},
         false,
         State::GameList,
         nullptr,
         false},
        {"solo",
         {g, false, R::User, true, 0, false, std::nullopt, std::nullopt, std::nullopt, 0},
         true,
         State::MainMenu,
         nullptr,
         false},
        {"kicked",
         {g, true, R::Kicked, false, 0, false, std::nullopt, std::nullopt, std::nullopt, 0},
         false,
         State::GameList,
         "Rovudude.c:Kicked",
         false},
        {"timed out",
         {g, true, R::TimedOut, false, 0, false, std::nullopt, std::nullopt, std::nullopt, 0},
         false,
         State::GameList,
         "Rovudude.c:Timeout",
         false},
        {"wrong password",
         {g, true, R::None, false, 6, false, std::nullopt, std::nullopt, std::nullopt, 0},
         false,
         State::GameList,
         "Rovudude.c:ErrWrongPassword",
         true},
        {"asks a password",
         {g, true, R::None, false, 0, true, std::nullopt, std::nullopt, std::nullopt, 0},
         false,
         State::GameList,
         "Rovudude.c:PasswordRequired",
         true},
        // A host that drops us says why as it closes the connection; one that
        // just ends says nothing.
        {"dropped with the host's words",
         {g, false, R::ServerClosed, false, 0, false, std::nullopt, std::nullopt,
          "The host refused your character: it is too weak.", 0},
         false,
         State::GameList,
         "The host refused your character: it is too weak.",
         false},
        {"the host closed",
         {g, false, R::ServerClosed, false, 0, false, std::nullopt, std::nullopt, std::nullopt, 0},
         false,
         State::GameList,
         nullptr,
         false},
        // A host of a newer version refuses us whatever else it says: the
        // out-of-date dialog, not the password prompt.
        {"a newer host",
         {g, true, R::None, false, 6, false, std::nullopt, std::nullopt, std::nullopt, 8},
         false,
         State::GameList,
         "Your QoR Core is too out of date for this game.",
         false},
        // A host of our own that asks a password is no password problem of ours.
        {"own host",
         {g, true, R::None, true, 6, false, std::nullopt, std::nullopt, std::nullopt, 0},
         false,
         State::GameList,
         nullptr,
         false},
    };
    for (const Case& c : cases) {
        run.app().front.returnToMainMenu = c.solo;
        const LeaveTexts texts = leaveTexts(c.facts, "kicked", "timed out");
        EXPECT_EQ(returnToMenus(run.app(), c.facts, texts), SDL_APP_CONTINUE) << c.what;
        const Menus& menus = *run.app().front.menus;
        EXPECT_TRUE(run.app().front.menusShown) << c.what;
        EXPECT_FALSE(run.app().front.returnToMainMenu) << c.what;
        ASSERT_FALSE(menus.stateStack.empty()) << c.what;
        EXPECT_EQ(menus.stateStack.back(), c.top) << c.what;
        EXPECT_EQ(menus.browser->notice, texts.status) << c.what;
        gui::Window* d = menus.dialogWindow;
        EXPECT_EQ(d != nullptr, c.message != nullptr) << c.what;
        if (d && c.message) {
            const gui::Window* text = d->find(gui::kDialogMessageId);
            ASSERT_NE(text, nullptr) << c.what;
            // The password box names the game it asks for under its text.
            const std::string said = run.app().process.text(c.message).value_or(c.message);
            EXPECT_EQ(text->text, c.passwordAsked ? said + "\n" + g : said) << c.what;
        }
        if (d && c.passwordAsked) {
            EXPECT_NE(d->find(4003), nullptr) << c.what; // the password entry
            EXPECT_EQ(menus.joinAddress, g) << c.what;
        }
    }
}

// A game that refuses the password given: back on the game list, the
// prompt asks again saying it was wrong, and the password typed there joins.
TEST(MenusAfterAGame, AWrongPasswordIsAskedAgainAndTheTypedOneJoins) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    HostSettings settings = test::loopbackHost("Estate");
    settings.joinPassword = "secret";
    std::unique_ptr<LocalHost> other = makeLocalHost(run.app().process, settings);
    run.beforeFrame = [&] { other->pump(); };
    const std::string address = ownHostAddress(other->boundPort());
    Menus& menus = *run.app().front.menus;
    qor::client::PlayerProfile guess = Menus::defaultProfile();
    guess.password = "guess";
    menus.callbacks.join(address, guess);
    ASSERT_TRUE(run.framesUntil([&] { return run.app().front.menusShown && menus.dialogWindow; }))
        << ::testing::PrintToString(log.lines);
    EXPECT_TRUE(log.has("game: Couldn't join " + address + ": the password was wrong"));
    EXPECT_EQ(menus.stateStack.back(), State::GameList);
    gui::Window* d = menus.dialogWindow;
    ASSERT_NE(d->find(gui::kDialogMessageId), nullptr);
    // It names the game asked for.
    EXPECT_EQ(d->find(gui::kDialogMessageId)->text,
              run.app().process.text("Rovudude.c:ErrWrongPassword").value_or("") + "\n" + address);
    ASSERT_NE(d->find(4003), nullptr);
    d->find(4003)->entryText = u"secret";
    d->find(4001)->notify(gui::kClick);
    ASSERT_TRUE(run.framesUntil([&] { return run.inGame(); })) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(run.app().game.gameAddress, address);
    run.app().game.session.reset();
    LocalHost::finish(other);
    other.reset();
}

// A join refused by a host of a newer extension version than this
// program knows is named without a reason, and the menus tell the player
// his program is out of date, whatever the refusal was.
TEST(MenusAfterAGame, AJoinRefusedByANewerHostTellsTheProgramIsOutOfDate) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    HostSettings settings = test::loopbackHost("Estate");
    settings.joinPassword = "secret";
    std::unique_ptr<LocalHost> other = makeLocalHost(run.app().process, settings);
    bool newer = false;
    // A newer host's block carries every field of the older layouts: the
    // key's id of a version 5 block among them.
    other->post([&newer](qor::server::GameHost& host) {
        if (host.transport.extensionInfo)
            host.transport.extensionInfo->version = 8;
        host.transport.keyId = 0x5EED;
        newer = true;
    });
    run.beforeFrame = [&] { other->pump(); };
    ASSERT_TRUE(run.framesUntil([&] { return newer; }));
    const std::string address = ownHostAddress(other->boundPort());
    Menus& menus = *run.app().front.menus;
    qor::client::PlayerProfile guess = Menus::defaultProfile();
    guess.password = "guess";
    menus.callbacks.join(address, guess);
    ASSERT_TRUE(run.framesUntil([&] { return run.app().front.menusShown && menus.dialogWindow; }))
        << ::testing::PrintToString(log.lines);
    EXPECT_TRUE(log.has("game: Couldn't join " + address)) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(menus.stateStack.back(), State::GameList);
    ASSERT_NE(menus.browser, nullptr);
    EXPECT_EQ(menus.browser->notice, "Couldn't join " + address);
    gui::Window* d = menus.dialogWindow;
    ASSERT_NE(d->find(gui::kDialogMessageId), nullptr);
    EXPECT_EQ(d->find(gui::kDialogMessageId)->text, "Your QoR Core is too out of date for this game.");
    // The refusal (a wrong password) is not the reason given.
    EXPECT_FALSE(log.hasPrefix("game: Couldn't join " + address + ":")) << ::testing::PrintToString(log.lines);
    run.beforeFrame = {};
    LocalHost::finish(other);
    other.reset();
}

// Skip Login plays under no account, though a login was saved: the game
// hosted from the menus is joined without the saved login's account, and
// with the login kept it is joined under it.
TEST(MenusAfterAGame, SkipLoginJoinsWithoutTheSavedLoginsAccount) {
    for (const bool skipped : {true, false}) {
        SCOPED_TRACE(skipped ? "Skip Login" : "logged in");
        GameFolder game;
        test::LogLines log;
        // The saved login's account is the start's own.
        Program run(game.folder.path(), "", {"--account", "Ann"});
        ASSERT_EQ(run.result, SDL_APP_CONTINUE);
        App& app = run.app();
        Menus& menus = *app.front.menus;
        menus.savedLogin = Menus::StoredLogin{"Ann", "WaIMMsbf"};
        menus.loginSkipped = skipped;
        menus.callbacks.join("@host", menus.profile);
        ASSERT_TRUE(app.game.localHost) << ::testing::PrintToString(log.lines);
        const std::string address = ownHostAddress(app.game.localHost->boundPort());
        EXPECT_TRUE(log.has("joining " + address + ", account: " + (skipped ? "(none)" : "Ann")))
            << ::testing::PrintToString(log.lines);
        ASSERT_TRUE(run.framesUntil([&] { return run.inGame(); })) << ::testing::PrintToString(log.lines);
        EXPECT_EQ(app.process.playerSetup.account, skipped ? "" : "Ann");
    }
}

// The menus a start opens: the main menu, or with --browse the game list
// over it (the menu music playing); --ask-password asks there for the
// password of the game it names, and only with --browse. Each start says
// it has reached the menus.
TEST(MenusAtStart, BrowseOpensTheGameListAndAsksForTheNamedGamesPassword) {
    GameFolder game;
    struct Case {
        std::vector<std::string> words;
        State top;
        bool asked;
    };
    const Case cases[] = {
        {{}, State::MainMenu, false},
        {{"--browse"}, State::GameList, false},
        {{"--browse", "--ask-password", "127.0.0.1:18999"}, State::GameList, true},
        {{"--ask-password", "127.0.0.1:18999"}, State::MainMenu, false},
    };
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.words);
        test::LogLines log;
        Program run(game.folder.path(), "", c.words);
        ASSERT_EQ(run.result, SDL_APP_CONTINUE) << what;
        Menus& menus = *run.app().front.menus;
        ASSERT_FALSE(menus.stateStack.empty()) << what;
        EXPECT_EQ(menus.stateStack.back(), c.top) << what;
        if (c.top == State::GameList) {
            EXPECT_EQ(menus.stateStack, (std::vector<State>{State::MainMenu, State::Multiplayer, State::GameList}));
        }
        EXPECT_EQ(menus.dialogWindow != nullptr, c.asked) << what;
        if (c.asked) {
            EXPECT_EQ(menus.joinAddress, "127.0.0.1:18999");
            gui::Window* message = menus.dialogWindow->find(gui::kDialogMessageId);
            ASSERT_NE(message, nullptr);
            // It names the game, and offers OK and Cancel alone.
            EXPECT_EQ(message->text,
                      run.app().process.text("Rovudude.c:PasswordRequired").value_or("?") + "\n127.0.0.1:18999");
            ASSERT_NE(menus.dialogWindow->find(4003), nullptr); // the entry for the password
            for (const auto& [id, shown] : {std::pair{gui::kDialogOkId, true}, std::pair{gui::kDialogCancelId, true},
                                            std::pair{gui::kDialogYesId, false}, std::pair{gui::kDialogNoId, false}}) {
                const gui::Window* button = menus.dialogWindow->find(id);
                ASSERT_NE(button, nullptr) << id;
                EXPECT_EQ(!button->has(gui::status::kHidden), shown) << id;
            }
        }
        EXPECT_EQ(count(log, "qorsdl 0.1.0: menus"), 1u) << what;
        EXPECT_TRUE(run.framesUntil([&] { return run.atRest(c.top); })) << what;
    }
}

// The menus start from the profile the command line gave: a character
// made or chosen there keeps its account and quest flag, and the menus'
// own profile carries the given name, class and look.
TEST(MenusAtStart, TheMenusStartFromTheCommandLinesProfile) {
    GameFolder game;
    Program run(game.folder.path(), "",
                {"--name", "Bob", "--class", "wizard", "--hair", "C02010", "--account", "bobs", "--quest"});
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    ASSERT_TRUE(run.app().front.menus);
    const qor::client::PlayerProfile& p = run.app().front.menus->profile;
    EXPECT_EQ(p.name, "Bob");
    EXPECT_EQ(p.playerClass, 1);
    EXPECT_EQ(p.account, "bobs");
    EXPECT_EQ(p.quest, 1);
    const auto& hair = run.app().process.playerSetup.colours[0];
    EXPECT_EQ((std::array<std::uint8_t, 3>{p.appearance[0], p.appearance[1], p.appearance[2]}), hair);
    EXPECT_EQ(hair, (std::array<std::uint8_t, 3>{0xC0, 0x20, 0x10}));
    // The menus' screens lay out for their own 640 x 480.
    EXPECT_EQ((std::array<std::uint32_t, 2>{p.viewWidth, p.viewHeight}), (std::array<std::uint32_t, 2>{640, 480}));
    qor::player::FileInfo info;
    info.name = u"Ann";
    info.characterClass = 2;
    const qor::client::PlayerProfile chosen = run.app().front.menus->profileFor(info);
    EXPECT_EQ((std::pair{chosen.name, chosen.account}), (std::pair<std::string, std::string>{"Ann", "bobs"}));
}

// A player the host drops sees the kick over the game list.
TEST(MenusAfterAGame, AKickedPlayerSeesItOverTheGameList) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    HostSettings settings = test::loopbackHost("Estate");
    std::unique_ptr<LocalHost> other = makeLocalHost(run.app().process, settings);
    run.beforeFrame = [&] { other->pump(); };
    const std::string address = ownHostAddress(other->boundPort());
    Menus& menus = *run.app().front.menus;
    menus.callbacks.join(address, Menus::defaultProfile());
    ASSERT_TRUE(run.framesUntil([&] { return run.inGame(); })) << ::testing::PrintToString(log.lines);
    other->withGame([](qor::server::GameHost& g) {
        for (const auto& [peer, player] : g.clients)
            g.pendingDrops.push_back(peer);
    });
    ASSERT_TRUE(run.framesUntil([&] { return run.app().front.menusShown; })) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(menus.stateStack.back(), State::GameList);
    ASSERT_NE(menus.dialogWindow, nullptr);
    EXPECT_EQ(menus.dialogWindow->find(gui::kDialogMessageId)->text,
              run.app().process.text("Rovudude.c:Kicked").value_or(""));
    EXPECT_EQ(menus.dialogWindow->find(gui::kDialogTitleId)->text,
              run.app().process.text("Rovudude.c:Notification").value_or(""));
    EXPECT_EQ(run.app().game.session, nullptr);
    LocalHost::finish(other);
    other.reset();
}

// No game mode is in this build: a solo start in one says so and leaves the
// player on the game list, not on the emptied screen it slid out of.
TEST(MenusAfterAGame, ASoloStartInAnUnknownModeOpensTheGameList) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    Menus& menus = *run.app().front.menus;
    ASSERT_TRUE(menus.callbacks.startSoloMode);
    menus.soloModeName = "Tide";
    menus.startSoloGame(Menus::SoloStart{});
    EXPECT_TRUE(log.has("no game mode Tide"));
    ASSERT_FALSE(menus.stateStack.empty());
    EXPECT_EQ(menus.stateStack.back(), State::GameList);
    EXPECT_NE(menus.screen, nullptr);
    EXPECT_EQ(run.app().game.localHost, nullptr);
}

// The co-op campaign started from the menus is hosted from its own players
// folder, which is the save root again once the game ends; a campaign that
// can't be hosted says why and gives the folder back at once.
TEST(MenusAfterAGame, TheCoopCampaignIsHostedFromItsOwnFolder) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    App& app = run.app();
    Menus& menus = *app.front.menus;
    const fs::path root = app.process.saveRoot.empty() ? game.folder.path() : app.process.saveRoot;
    menus.soloModeName = "coop";

    Menus::SoloStart broken;
    broken.mapPath = "NoSuchMap";
    menus.startSoloGame(broken);
    // "co-op: " and why, once.
    EXPECT_EQ(count(log, "co-op: "), 1u) << ::testing::PrintToString(log.lines);
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const std::string& l) {
        return l.rfind("co-op: ", 0) == 0 && l.find("NoSuchMap") != std::string::npos;
    })) << ::testing::PrintToString(log.lines);
    EXPECT_FALSE(log.hasPrefix("co-op: hosting "));
    EXPECT_EQ(app.game.localHost, nullptr);
    EXPECT_EQ(app.process.saveRoot, root);
    EXPECT_TRUE(app.game.savedSaveRoot.empty());
    ASSERT_FALSE(menus.stateStack.empty());
    EXPECT_EQ(menus.stateStack.back(), State::GameList);

    Menus::SoloStart start;
    start.profile.playerClass = 0;
    menus.startSoloGame(start);
    EXPECT_TRUE(log.has("co-op: hosting the Warrior campaign at War01a")) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(app.process.saveRoot, root / "Save" / "Coop");
    EXPECT_EQ(app.game.savedSaveRoot, root);
    ASSERT_TRUE(run.framesUntil([&] { return run.inGame(); })) << ::testing::PrintToString(log.lines);
    ASSERT_TRUE(run.quitByMenu());
    ASSERT_TRUE(run.framesUntil([&] { return app.front.menusShown; })) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(app.process.saveRoot, root);
    EXPECT_TRUE(app.game.savedSaveRoot.empty());
}

// A network game hosted from the menus while they are logged in to the
// lobby is posted there under the login, and another player's game list,
// asking the lobby, finds it at its port. (The lobby here is the test's own,
// on loopback, answering as the service does.)
TEST(MenusAfterAGame, AGameHostedWhileLoggedInIsListedForOthers) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    App& app = run.app();
    Menus& menus = *app.front.menus;
    qor::lobby::testing::FakeLobbyServer server;
    app.process.lobbyAllowed = true; // the test's words keep the lobby off until here
    app.process.lobbySettings = server.settings();
    menus.savedLogin = Menus::StoredLogin{"Ann", "WaIMMsbf"};
    menus.viaLobby = true;
    menus.loginSkipped = false;
    run.beforeFrame = [&] { server.pump(); };
    menus.callbacks.join("@host", menus.profile);
    ASSERT_TRUE(app.game.localHost && app.game.listing) << ::testing::PrintToString(log.lines);
    const std::uint16_t port = app.game.localHost->boundPort();
    EXPECT_TRUE(log.hasPrefix("hosting: posting to ZIRV as Ann's_game")) << ::testing::PrintToString(log.lines);
    ASSERT_TRUE(run.framesUntil([&] { return app.game.listingWatch.listed() && server.topics().count("#Ann's_game"); }))
        << ::testing::PrintToString(log.lines);

    qor::lobby::GameFinder::Options options;
    options.useLan = false;
    options.useLobby = true;
    options.lobby = server.settings();
    qor::lobby::GameFinder finder(std::move(options));
    finder.refresh(0, nullptr);
    std::uint32_t now = 0;
    ASSERT_TRUE(run.framesUntil([&] {
        finder.poll(now += 10);
        return !finder.lobbySessionRunning();
    }));
    const auto& games = finder.games();
    const auto found = std::find_if(games.begin(), games.end(),
                                    [&](const qor::lobby::FoundGame& g) { return g.endpoint.port == port; });
    ASSERT_NE(found, games.end());
    EXPECT_EQ(found->hostLogin, "Ann");
    run.beforeFrame = {};
}

// The options' sound switches turned off are off in the next run, as the
// options' other settings are; the settings file keeps only those that are off.
TEST(MenusAfterAGame, SoundSwitchesTurnedOffStayOffInTheNextRun) {
    GameFolder game;
    test::LogLines log;
    {
        Program run(game.folder.path(), "");
        ASSERT_EQ(run.result, SDL_APP_CONTINUE);
        OptionsWindow* options = run.app().process.optionsWindow.get();
        ASSERT_TRUE(options && options->callbacks.soundChanged);
        options->callbacks.soundChanged({false, true, false});
    }
    const std::string kept = test::readText(game.folder.path() / "qorcore.cfg");
    EXPECT_TRUE(kept.starts_with("FrameRate = ")) << kept;
    EXPECT_TRUE(kept.ends_with("WeatherEffects = 0\nSoundEffects = 0\nMusic = 0\n")) << kept;
    Program again(game.folder.path(), "");
    ASSERT_EQ(again.result, SDL_APP_CONTINUE);
    const ProgramSettings& s = again.app().process.settings;
    EXPECT_FALSE(s.soundEffects);
    EXPECT_TRUE(s.dialog);
    EXPECT_FALSE(s.music);
    // The options show them off, with a sound device or without one, and
    // turning Speech off from there keeps them off.
    again.app().openOptions();
    OptionsWindow* options = again.app().process.optionsWindow.get();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->sound, (OptionsWindow::SoundSwitches{false, true, false}));
    OptionsWindow::SoundSwitches speechOff = options->sound;
    speechOff[1] = false;
    options->callbacks.soundChanged(speechOff);
    EXPECT_TRUE(
        test::readText(game.folder.path() / "qorcore.cfg").ends_with("SoundEffects = 0\nDialog = 0\nMusic = 0\n"));
}

// The windows of the run are all there once the program has started,
// before any game: the server options among them, shown only once this
// program hosts. Made again, each window replaces its predecessor.
TEST(MenusAfterAGame, TheRunsWindowsAreMadeAtStartUp) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    App& app = run.app();
    EXPECT_TRUE(app.process.optionsWindow && app.process.inputConfig && app.process.console && app.game.chatEntry &&
                app.game.quitMenu)
        << ::testing::PrintToString(log.lines);
    EXPECT_TRUE(app.game.serverOptions && app.game.motdWindow && app.game.discon && app.game.rankScreen &&
                app.game.mapThumbnails);
    EXPECT_TRUE(app.game.mapVote && app.game.mapDownload);
    EXPECT_FALSE(app.game.modeUis.empty());
    ASSERT_TRUE(app.process.console);
    EXPECT_FALSE(app.process.console->commands.empty());
    EXPECT_EQ(serverOptionsFor(app.game), nullptr);
    toggleServerOptions(app.game);
    ASSERT_TRUE(app.game.serverOptions);
    EXPECT_FALSE(app.game.serverOptions->isOpen());
    const QuitMenu* quit = app.game.quitMenu.get();
    makeGameWindows(&app, guiResources(app.process));
    EXPECT_NE(app.game.quitMenu.get(), quit);
    EXPECT_TRUE(app.game.serverOptions);
}

// A co-op campaign keeps its saves in its own folder: in the game its quit
// menu offers the server options, which name the campaign and leave qor.cfg
// alone; its save is made in that folder, and the next start of the
// campaign from the menus offers it.
TEST(MenusAfterAGame, ACoopCampaignsSaveIsOfferedAtItsNextStart) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    App& app = run.app();
    Menus& menus = *app.front.menus;
    const fs::path root = app.process.saveRoot.empty() ? game.folder.path() : app.process.saveRoot;
    const fs::path own = root / "Save" / "Coop";
    menus.soloModeName = "coop";
    Menus::SoloStart start;
    start.profile.playerClass = 0;
    menus.startSoloGame(start);
    ASSERT_TRUE(run.framesUntil([&] { return run.inGame(); })) << ::testing::PrintToString(log.lines);
    ASSERT_TRUE(hostedCampaignName(app.game));

    ASSERT_TRUE(run.openQuitMenu());
    QuitMenu& quit = *app.game.quitMenu;
    gui::Window* server = quit.menu()->find(QuitMenu::kServerId);
    ASSERT_NE(server, nullptr);
    EXPECT_FALSE(server->has(gui::status::kHidden));
    EXPECT_TRUE(server->enabled());
    quit.onButton(*server);
    ASSERT_TRUE(run.framesUntil([&] { return app.game.serverOptions && app.game.serverOptions->isOpen(); }));
    EXPECT_EQ(app.game.serverOptions->modeName, hostedCampaignName(app.game));
    // What the player changes there is the campaign's, not the next game's.
    const std::string before = app.process.config ? app.process.config->write() : std::string();
    auto access = app.game.serverOptions->callbacks.accessSettings();
    access.sysopPassword = "the campaign's own";
    app.game.serverOptions->callbacks.setAccessSettings(access);
    EXPECT_EQ(app.process.config ? app.process.config->write() : std::string(), before);

    app.game.localHost->saveGame("AUTOSAVE");
    ASSERT_TRUE(run.framesUntil([&] { return fs::exists(own / "Save" / "AUTOSAVE" / "Player.plr"); }))
        << ::testing::PrintToString(log.lines);
    EXPECT_FALSE(fs::exists(root / "Save" / "AUTOSAVE"));
    if (app.game.serverOptions->isOpen())
        app.game.serverOptions->toggle();
    ASSERT_TRUE(run.quitByMenu());
    ASSERT_TRUE(run.framesUntil([&] { return app.front.menusShown; })) << ::testing::PrintToString(log.lines);

    // The campaign again: its own save is there to continue.
    menus.onSoloScreensMode("coop");
    EXPECT_EQ(menus.soloSaveFolder(), own);
    EXPECT_TRUE(menus.hasCharacters);
}

// The solo player's unit on the local host.
qor::server::ServerObject* soloPlayer(qor::server::GameHost& host) {
    for (auto& [id, o] : host.world().objects)
        if (o.playerData && !o.deleted)
            return &o;
    return nullptr;
}

// A new warrior started Solo from the menus: a new solo character's bars,
// every slot empty as the command line's new character's are, and at level
// 1 he knows no ability for them to hold. The ability his first level-up
// brings flies out of the book into the first slot of his bar, and A (the
// first slot's key) then uses it.
TEST(MenusAfterAGame, ANewWarriorFromTheMenusGetsEachAbilityOnHisBarAsHeLearnsIt) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "111,~601,610,751=Tester,799");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    ASSERT_TRUE(run.framesUntil([&] { return run.inGame(); })) << ::testing::PrintToString(log.lines);
    ASSERT_TRUE(run.framesUntil([&] { return log.has("host: solo: saved AUTOSAVE on War01a.map"); }))
        << ::testing::PrintToString(log.lines);
    App& app = run.app();
    ASSERT_TRUE(app.game.session && app.game.localHost);
    auto& client = app.game.session->client;
    EXPECT_EQ(app.game.playerClass(), 0);
    EXPECT_EQ(app.game.spellBars, qor::player::SpellSets{});
    EXPECT_EQ(client.world.abilityLevel, (std::array<std::uint8_t, 6>{}));
    const bool levelled = app.game.localHost->withGame([](qor::server::GameHost& host) {
        qor::server::ServerObject* me = soloPlayer(host);
        if (!me || me->playerData->level != 1)
            return false;
        qor::server::Fight fight = host.simulation().fight(host.world().frame);
        host.world().giveExperience(fight, *me, 100); // the fixture's step to level 2
        return me->playerData->level == 2;
    });
    ASSERT_TRUE(levelled) << ::testing::PrintToString(log.lines);
    // Berserker Charge, in the first slot once its flight has landed.
    ASSERT_TRUE(run.framesUntil([&] { return app.game.spellBars.sets[0][0].id == 1 && !app.game.awardFlight.on; }))
        << ::testing::PrintToString(log.lines);
    EXPECT_EQ(client.world.abilityLevel[1], 5);
    for (std::size_t slot = 1; slot < 5; ++slot)
        EXPECT_EQ(app.game.spellBars.sets[0][slot].id, 0) << slot;

    std::vector<std::vector<std::uint8_t>> sent;
    const auto untapped = client.messageTap;
    client.messageTap = [&sent, incoming = untapped](bool outgoing, std::span<const std::uint8_t> m) {
        if (outgoing)
            sent.emplace_back(m.begin(), m.end());
        else if (incoming)
            incoming(outgoing, m);
    };
    for (const bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        e.key.key = SDLK_A;
        e.key.scancode = SDL_SCANCODE_A;
        e.key.down = down;
        appEvent(&app, &e);
    }
    client.messageTap = untapped; // `sent` goes before the program does
    const std::vector<std::uint8_t> berserker{0x7A, 1};
    EXPECT_NE(std::find(sent.begin(), sent.end(), berserker), sent.end());
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// The menus' bottom bar on the whole program in process: a real click on
// its Options button opens the options window, and Return answers the quit
// question the Quit button asks.
TEST(MenusBottomBarInTheProgram, OptionsOpensTheOptionsWindowAndReturnAnswersQuit) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    ASSERT_TRUE(run.framesUntil([&] { return run.atRest(State::MainMenu); })) << ::testing::PrintToString(log.lines);
    App& app = run.app();
    ASSERT_TRUE(app.process.optionsWindow);
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
    // Where a bar button is on the window.
    const auto at = [&](std::uint32_t id) {
        const gui::Window* b = app.front.menus->optionsBar->find(id);
        int x = 0, y = 0;
        b->screenPosition(x, y);
        const SDL_FRect r = app.front.menus->windows.painter(nullptr, w, h).toScreen(x, y, b->width, b->height);
        return SDL_FPoint{r.x + r.w / 2, r.y + r.h / 2};
    };
    const auto click = [&](SDL_FPoint p) {
        for (const SDL_EventType type : {SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_EVENT_MOUSE_BUTTON_UP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
            e.button.x = p.x;
            e.button.y = p.y;
            run.result = appEvent(&app, &e);
        }
    };
    click(at(151));
    ASSERT_TRUE(run.framesUntil([&] { return app.process.optionsWindow->isOpen; }, 3000ms));
    // Its Escape closes it (the window's own), and the menus are there again.
    app.process.optionsWindow->close();
    click(at(152));
    ASSERT_TRUE(run.framesUntil([&] { return app.front.menus->dialogWindow != nullptr; }, 3000ms));
    SDL_Event enter{};
    enter.type = SDL_EVENT_KEY_DOWN;
    enter.key.key = SDLK_RETURN;
    enter.key.scancode = SDL_SCANCODE_RETURN;
    enter.key.down = true;
    run.result = appEvent(&app, &enter);
    EXPECT_TRUE(run.framesUntil([&] { return app.process.quitRequested; }, 3000ms));
}

// The options' key-binding button leads to the key-binding window, and
// that window leads back to the options however it closes: by Escape (its
// changes dropped) or by its back button (applied and written to qor.cfg).
TEST(MenusBottomBarInTheProgram, TheKeyBindingWindowLeadsBackToTheOptions) {
    GameFolder game;
    test::LogLines log;
    Program run(game.folder.path(), "");
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    ASSERT_TRUE(run.framesUntil([&] { return run.atRest(State::MainMenu); })) << ::testing::PrintToString(log.lines);
    App& app = run.app();
    ASSERT_TRUE(app.process.optionsWindow && app.process.inputConfig);
    OptionsWindow& options = *app.process.optionsWindow;
    InputConfigWindow& bindings = *app.process.inputConfig;
    const fs::path written = game.folder.path() / "qor.cfg";
    for (const bool viaBack : {false, true}) {
        SCOPED_TRACE(viaBack ? "back button" : "Escape");
        app.openOptions();
        ASSERT_TRUE(options.isOpen);
        gui::Window* button = options.options ? options.options->find(341) : nullptr;
        ASSERT_NE(button, nullptr);
        options.onMessage(16391, *button);
        ASSERT_TRUE(run.framesUntil([&] { return bindings.isOpen; }, 3000ms));
        EXPECT_FALSE(options.isOpen);
        std::error_code error;
        fs::remove(written, error);
        if (viaBack) {
            gui::Window* back = bindings.root ? bindings.root->find(932) : nullptr;
            ASSERT_NE(back, nullptr);
            bindings.onMessage(16391, *back);
        } else {
            run.escape();
        }
        ASSERT_TRUE(run.framesUntil([&] { return !bindings.isOpen; }, 3000ms));
        EXPECT_TRUE(options.isOpen);
        EXPECT_EQ(fs::exists(written), viaBack);
        options.close();
    }
}

} // namespace
} // namespace qorsdl
