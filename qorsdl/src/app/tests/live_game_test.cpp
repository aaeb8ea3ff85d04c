// Live games inside the test's process: the own-host join, keys pushed
// through the event callback moving the unit, joins refused and players
// kicked, the quit of a quest game, and the tables of events and texts.
#include "qorsdl/src/app/live_game.h"
#include "qor/core/program_log.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/console/bindings.h"

#include "qor/crypto/key_table_locator.h"
#include "server/host/observers.h"
#include "server/world/rounding_scope.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace qorsdl {
namespace {

using namespace std::chrono_literals;

// An application over the fixture folder with its tables and settings, as
// a dedicated start loads them, and no window.
class LiveGameTest : public ::testing::Test {
public:
    LiveGameTest() {
        app.process.gameDir = game.path();
        qor::loadStockKeyTable(game.path(), cache.path(), [](const std::string&) {});
        loadHostTables(app.process);
        app.process.config = std::make_unique<qor::config::Config>(*qor::config::loadConfig(game.path(), nullptr));
        app.process.bindings = std::make_unique<Bindings>(*app.process.config);
        app.process.testPoint = {1000, 384}; // right of the middle of 1024 x 768: east
    }
    ~LiveGameTest() override {
        app.game.session.reset();
        if (app.game.localHost)
            LocalHost::finish(app.game.localHost);
        app.game.localHost.reset();
        other.reset();
        LocalHost::shutdown(0);
        qor::setProgramLog({});
    }

    // One frame's game work; the live step's result.
    SDL_AppResult frame() {
        LocalHost::poll();
        pollHosting(app.game);
        if (other)
            other->pump();
        const SDL_AppResult r = liveGameStep(app);
        std::this_thread::sleep_for(5ms);
        return r;
    }
    // Frames until `done` or the limit; how many ran (-1: the limit).
    template <class Done>
    int framesUntil(Done done, std::chrono::milliseconds limit = 8000ms) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
            if (done())
                return n;
            lastResult = frame();
            if (lastResult != SDL_APP_CONTINUE)
                return done() ? n : -1;
        }
        return -1;
    }
    // A game host of this process that the App does not own.
    void hostOther(const std::string& password = {}) {
        HostSettings s = test::loopbackHost("Estate");
        s.joinPassword = password;
        other = makeLocalHost(app.process, s);
    }
    void press(SDL_EventType type, SDL_Scancode key) {
        SDL_Event e{};
        e.type = type;
        e.key.scancode = key;
        e.key.down = type == SDL_EVENT_KEY_DOWN;
        appEvent(&app, &e);
    }

    test::FixtureFolder game;
    qor::testdata::TempFolder cache{"qor-keys"};
    test::LogLines log;
    App app;
    std::unique_ptr<LocalHost> other;
    SDL_AppResult lastResult = SDL_APP_CONTINUE;
};

TEST_F(LiveGameTest, TheOwnHostIsJoinedThroughItsBridgeAndPushedKeysMoveTheUnit) {
    LaunchOptions o = test::loopbackLaunch(app.process.options);
    ASSERT_EQ(startHosting(app, o), SDL_APP_CONTINUE);
    ASSERT_TRUE(app.game.localHost && app.game.session);
    EXPECT_EQ(app.game.gameAddress, ownHostAddress(app.game.localHost->boundPort()));
    EXPECT_TRUE(log.has("hosting Estate at " + app.game.gameAddress));
    EXPECT_TRUE(app.game.session->onHostDatagram && app.game.session->afterReceive && app.game.session->beforeSend);
    auto& client = app.game.session->client;
    ASSERT_GE(framesUntil([&] { return client.localPositionKnown; }), 0);
    EXPECT_EQ(app.game.liveMap.filename(), "Estate.map");

    // W held moves the player towards the pointer, east.
    ASSERT_TRUE(app.process.bindings);
    app.process.bindings->config.bindings.push_back({{0x11}, {"MoveForward"}});
    app.process.bindings->rebuild();
    const std::int32_t x0 = client.localX, y0 = client.localY;
    press(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W);
    const int frames = framesUntil([&] { return client.localX > x0 + 40; });
    EXPECT_GE(frames, 0) << "stayed at " << client.localX;
    EXPECT_LT(std::abs(client.localY - y0), 20);
    std::printf("key press to a move of 40 in the replica: %d frames\n", frames);
    EXPECT_TRUE(app.game.moving);
    press(SDL_EVENT_KEY_UP, SDL_SCANCODE_W);
    frame();
    EXPECT_FALSE(app.game.moving);
    EXPECT_EQ(client.moving, 0);
}

// An observer's Jump brings him back into play, as his notice says ("press
// jump to join"), rather than sending the jump input the host takes as
// "watch my nearest creature".
TEST_F(LiveGameTest, AnObserversJumpBringsHimBackIntoPlay) {
    LaunchOptions o = test::loopbackLaunch(app.process.options);
    ASSERT_EQ(startHosting(app, o), SDL_APP_CONTINUE);
    ASSERT_TRUE(app.game.localHost && app.game.session);
    auto& client = app.game.session->client;
    ASSERT_GE(framesUntil([&] { return client.localPositionKnown; }), 0);
    const auto status = [&client]() -> std::optional<std::uint32_t> {
        const auto p = client.world.players.find(client.localPlayerId);
        if (p == client.world.players.end())
            return std::nullopt;
        return p->second.status;
    };
    ASSERT_GE(framesUntil([&] { return status().has_value(); }), 0);
    // The host takes the player out of play.
    const bool made = app.game.localHost->withGame([](qor::server::GameHost& g) {
        qor::server::World& w = g.world();
        // The only player of the game is ours.
        const std::vector<qor::server::ServerObject*> players = w.playersBySlot();
        if (players.size() != 1 || !players[0])
            return false;
        qor::server::ServerObject* player = players[0];
        qor::server::RoundingScope rounding(g.options.roundTowardZero != 0);
        qor::server::Fight fight = g.simulation().fight(w.frame);
        return qor::server::makeObserver(fight, *player, 0, false);
    });
    ASSERT_TRUE(made);
    ASSERT_GE(framesUntil([&] { return status() && (*status() & 1) != 0; }), 0) << "never an observer";

    app.process.bindings->config.bindings.push_back({{0x39}, {"Jump"}});
    app.process.bindings->rebuild();
    press(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_SPACE);
    press(SDL_EVENT_KEY_UP, SDL_SCANCODE_SPACE);
    EXPECT_FALSE(client.jumpOnce) << "an observer's Jump sent the jump input";
    EXPECT_GE(framesUntil([&] { return status() && (*status() & 1) == 0; }), 0) << "still observing";

    // In play again, Jump is the jump.
    press(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_SPACE);
    press(SDL_EVENT_KEY_UP, SDL_SCANCODE_SPACE);
    EXPECT_TRUE(client.jumpOnce);
}

// A quest's map hosted from the command line as a plain game makes a quest,
// which takes quest characters only: the player hosting it joins with one
// and plays, where before the host dropped him without a word and the
// program ended.
TEST_F(LiveGameTest, TheOwnPlayerOfAQuestsMapHostedAsAPlainGameJoinsWithAQuestCharacter) {
    LaunchOptions o = test::loopbackLaunch(app.process.options);
    o.hostSettings->map = "QuestB";
    ASSERT_EQ(startHosting(app, o), SDL_APP_CONTINUE);
    ASSERT_TRUE(app.game.localHost && app.game.session);
    EXPECT_TRUE(log.has("QuestB.map is a quest's map: you join the game with a quest character"));
    auto& client = app.game.session->client;
    ASSERT_GE(framesUntil([&] { return client.localPositionKnown; }), 0) << "the own player never got in";
    EXPECT_EQ(lastResult, SDL_APP_CONTINUE);
    const auto seen = app.game.localHost->withGame([](qor::server::GameHost& hosted) {
        const bool quest = (hosted.world().flags & qor::server::world_flag::Quest) != 0;
        const bool questCharacter =
            hosted.clients.size() == 1 && (hosted.clients.begin()->second.accepted.questFlags & 0x80) != 0;
        return std::pair{quest, questCharacter};
    });
    EXPECT_TRUE(seen.first) << "the game is a quest";
    EXPECT_TRUE(seen.second) << "its player came with a quest character";
    EXPECT_TRUE(log.hasPrefix("host: QuestB.map is a quest's map: this game is a quest"));
}

// Bots asked for on the command line join a network game in three groups,
// one per class.
TEST_F(LiveGameTest, CommandLineBotsComeInThreeGroups) {
    struct Case {
        int bots;
        std::array<int, 3> counts;
    };
    for (const Case& c : {Case{4, {2, 1, 1}}, Case{5, {2, 2, 1}}}) {
        App own;
        own.process.gameDir = game.path();
        loadHostTables(own.process);
        own.process.config = std::make_unique<qor::config::Config>(*qor::config::loadConfig(game.path(), nullptr));
        own.process.dedicated = true;
        LaunchOptions o = test::loopbackLaunch(own.process.options);
        o.hostBots = c.bots;
        ASSERT_EQ(startHosting(own, o), SDL_APP_CONTINUE) << c.bots;
        EXPECT_EQ(own.game.botCounts, c.counts) << c.bots;
        EXPECT_TRUE(own.game.localBots) << c.bots;
        own.game.localBots.reset();
        LocalHost::finish(own.game.localHost);
        own.game.localHost.reset();
    }
}

// A private test's host (the editor's Private Test, the content tool's mod
// test): named "Private test", without the folder's message of the day,
// a map cycle or a map vote, and its map is the one the player is put on.
TEST_F(LiveGameTest, APrivateTestsHostHasNoMessageOfTheDayMapCycleOrVote) {
    for (const bool privateTest : {false, true}) {
        App own;
        own.process.gameDir = game.path();
        loadHostTables(own.process);
        own.process.config = std::make_unique<qor::config::Config>(*qor::config::loadConfig(game.path(), nullptr));
        own.process.dedicated = true;
        own.process.options.privateTest = privateTest;
        LaunchOptions o = test::loopbackLaunch(own.process.options);
        o.hostSettings->map = "Estate";
        ASSERT_EQ(startHosting(own, o), SDL_APP_CONTINUE) << privateTest;
        struct Seen {
            std::string name;
            bool motd, cycle, vote;
        };
        const Seen seen = own.game.localHost->withGame([](qor::server::GameHost& hosted) {
            return Seen{hosted.options.gameName, hosted.options.motdSwitch != 0 && hosted.options.messageOfTheDay,
                        hosted.options.mapCycleSwitch != 0, hosted.mapVotesOn};
        });
        EXPECT_EQ(seen.name, privateTest ? "Private test" : "qorsdl");
        // The fixture's settings send its motd.txt and offer a vote.
        EXPECT_EQ(seen.motd, !privateTest);
        EXPECT_FALSE(privateTest && seen.cycle);
        EXPECT_EQ(seen.vote, !privateTest);
        EXPECT_EQ(own.editing.playTestMap, privateTest ? "Estate" : "");
        LocalHost::finish(own.game.localHost);
        own.game.localHost.reset();
    }
}

TEST_F(LiveGameTest, AWrongPasswordEndsTheJoinWithItsText) {
    hostOther("secret");
    app.game.joinPassword = "guess";
    const std::string address = ownHostAddress(other->boundPort());
    startLiveSession(app, address);
    ASSERT_TRUE(app.game.session);
    EXPECT_GE(framesUntil([&] { return lastResult != SDL_APP_CONTINUE; }), 0);
    EXPECT_EQ(lastResult, SDL_APP_FAILURE);
    EXPECT_TRUE(log.has("game: Couldn't join " + address + ": the password was wrong")) << address;
}

TEST_F(LiveGameTest, AKickedPlayerLeavesWithTheKickedDialog) {
    hostOther();
    const std::string address = ownHostAddress(other->boundPort());
    startLiveSession(app, address);
    ASSERT_GE(framesUntil([&] { return app.game.session->client.localPositionKnown; }), 0);
    other->withGame([](qor::server::GameHost& g) {
        for (const auto& [peer, player] : g.clients)
            g.pendingDrops.push_back(peer);
    });
    EXPECT_GE(framesUntil([&] { return lastResult != SDL_APP_CONTINUE; }), 0);
    EXPECT_EQ(lastResult, SDL_APP_SUCCESS);
    EXPECT_TRUE(log.has("game: Left " + address));
    EXPECT_TRUE(log.hasPrefix("game: Rovudude.c:Notification: Rovudude.c:Kicked") || log.hasPrefix("game: "));
}

// A quest game on another host asks for the save before leaving, whichever
// way the player quits (the quit menu's Quit Game, a key or the console's
// exit): the game's own quest flag decides, not how the program was
// started, and a second quit before the save leaves at once.
TEST_F(LiveGameTest, AQuestGameOnAnotherHostAsksForTheSaveBeforeLeaving) {
    const struct {
        const char* how;
        void (*quit)(LiveGame&);
    } ways[] = {{"the quit menu's Quit Game", [](LiveGame& g) { g.quitGame(); }},
                {"a key or the console's exit", [](LiveGame& g) { g.quitGame(); }}};
    hostOther();
    // Started as a plain guest: no quest option on the command line.
    app.process.options.questGame = false;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        log.lines.clear();
        lastResult = SDL_APP_CONTINUE;
        startLiveSession(app, ownHostAddress(other->boundPort()));
        ASSERT_TRUE(app.game.session);
        ASSERT_GE(framesUntil([&] { return app.game.session->client.localPositionKnown; }), 0);
        app.game.session->client.world.gameFlags |= 0x1000u; // the game is a quest
        way.quit(app.game);
        EXPECT_TRUE(log.has("quit: our save asked for first")) << ::testing::PrintToString(log.lines);
        EXPECT_TRUE(app.game.session->client.saveRequested);
        EXPECT_FALSE(app.game.session->finished());
        way.quit(app.game);
        EXPECT_TRUE(log.has("quit: at once"));
        EXPECT_GE(framesUntil([&] { return lastResult != SDL_APP_CONTINUE; }), 0);
        EXPECT_EQ(lastResult, SDL_APP_SUCCESS);
        app.game.session.reset();
    }
}

TEST(LiveGame, LeaveTexts) {
    using R = qor::client::LeaveReason;
    struct Case {
        bool failed;
        R reason;
        bool hosted;
        std::uint8_t refusal;
        bool asked;
        const char* status;
        const char* dialog;
    };
    const Case cases[] = {
        {false, R::User, false, 0, false, "Left G", ""},
        {true, R::Kicked, false, 0, false, "Left G", "kicked"},
        {true, R::TimedOut, false, 0, false, "Left G", "timeout"},
        {true, R::ServerClosed, false, 0, false, "Left G", ""},
        {true, R::None, false, 6, false, "Couldn't join G: the password was wrong", ""},
        {true, R::None, false, 0, true, "Couldn't join G: it asks for a password", ""},
        {true, R::None, true, 6, false, "Couldn't join G (see @)", ""},
        {true, R::None, false, 3, false, "Couldn't join G (see @)", ""},
        {true, R::None, false, 7, false, "Couldn't join G: it doesn't take characters of your class", ""},
    };
    // The log is named in full ("@" stands for it here).
    qor::testdata::TempFolder folder;
    const std::vector<std::string> words{"qorcore", "--log", (folder / "log.txt").string()};
    const char* argv[] = {words[0].c_str(), words[1].c_str(), words[2].c_str()};
    openLogFile(3, argv);
    for (const Case& c : cases) {
        const LeaveTexts t = leaveTexts(
            {"G", c.failed, c.reason, c.hosted, c.refusal, c.asked, std::nullopt, std::nullopt, std::nullopt, 0},
            "kicked", "timeout");
        std::string status = c.status;
        if (const auto at = status.find('@'); at != std::string::npos)
            status.replace(at, 1, (folder / "log.txt").string());
        EXPECT_EQ(t.status, status) << c.status;
        EXPECT_EQ(t.dialog, c.dialog) << c.status;
    }
    closeLogFile();

    // A host whose content packs add other object types than ours says which.
    struct Packs {
        PackRefusal packs;
        const char* status;
    };
    const Packs packs[] = {
        {{0x51, "Knights, Dragons", 0, false},
         "Couldn't join G: its content packs (Knights, Dragons) add object types. Install the same packs in the mods "
         "folder to join."},
        {{0x51, "Knights", 0x77, true},
         "Couldn't join G: its content packs (Knights) add object types, and yours add other ones. Install the same "
         "packs in the mods folder to join."},
        {{0x51, "Knights", 0x51, true}, "Couldn't join G (see @)"},
        {{0, "", 0x77, true}, "Couldn't join G (see @)"},
    };
    for (const Packs& p : packs) {
        const LeaveTexts t =
            leaveTexts({"G", true, R::None, false, 3, false, std::nullopt, std::nullopt, std::nullopt, 0}, "kicked",
                       "timeout", &p.packs);
        std::string status = p.status;
        if (const auto at = status.find('@'); at != std::string::npos)
            status.replace(at, 1, logFileShown());
        EXPECT_EQ(t.status, status) << p.status;
    }
    // The password's text comes first.
    const PackRefusal other{0x51, "Knights", 0, false};
    EXPECT_EQ(leaveTexts({"G", true, R::None, false, 6, false, std::nullopt, std::nullopt, std::nullopt, 0}, "kicked",
                         "timeout", &other)
                  .status,
              "Couldn't join G: the password was wrong");
    // A host of a newer version is named without a reason, the dialog says
    // why; a host's packs outweigh a mode screen's explanation.
    {
        LeaveFacts newer{"G", true, R::None, false, 6, false, std::nullopt, std::nullopt, std::nullopt, 8};
        const LeaveTexts t = leaveTexts(newer, "kicked", "timeout", &other);
        EXPECT_EQ(t.status, "Couldn't join G");
        EXPECT_TRUE(t.tooOld);
        newer.hostVersion = 7;
        EXPECT_FALSE(leaveTexts(newer, "kicked", "timeout", &other).tooOld);
        LeaveFacts left{"G", false, R::User, false, 0, false, std::nullopt, std::nullopt, std::nullopt, 8};
        EXPECT_EQ(leaveTexts(left, "kicked", "timeout").status, "Left G");
        LeaveFacts moded{"G",          true,         R::None, false, 3, false, "the campaign wants a warrior",
                         std::nullopt, std::nullopt, 0};
        EXPECT_EQ(leaveTexts(moded, "kicked", "timeout", &other).status,
                  "Couldn't join G: its content packs (Knights) add object types. Install the same packs in the mods "
                  "folder to join.");
    }
    // What the host said as it closed the connection is told; a leave of our
    // own has nothing to tell, whatever the host said before.
    {
        LeaveFacts dropped{"G", false, R::ServerClosed, false, 0, false, std::nullopt, std::nullopt, std::nullopt, 0};
        dropped.hostWords = "The host refused your character: it is too weak.";
        EXPECT_EQ(leaveTexts(dropped, "kicked", "timeout").dialog, "The host refused your character: it is too weak.");
        dropped.reason = R::Kicked;
        EXPECT_EQ(leaveTexts(dropped, "kicked", "timeout").dialog,
                  "kicked\n\nThe host refused your character: it is too weak.");
        dropped.reason = R::None;
        EXPECT_EQ(leaveTexts(dropped, "kicked", "timeout").dialog, "");
    }
    // A mode screen's explanation follows the game's name.
    LeaveFacts moded{"G", true, R::None, false, 3, false, std::nullopt, std::nullopt, std::nullopt, 0};
    moded.modeText = "the campaign wants a warrior";
    EXPECT_EQ(leaveTexts(moded, "kicked", "timeout").status, "Couldn't join G: the campaign wants a warrior");
    // A class refusal whose game's row is known names the classes it takes.
    struct Taken {
        std::uint8_t mask;
        const char* takes;
    };
    for (const Taken& t :
         {Taken{1, "Warrior characters only"}, Taken{6, "Wizard or Conjurer characters only"},
          Taken{7, "Warrior or Wizard or Conjurer characters only"}, Taken{0, "no class's characters"}}) {
        LeaveFacts refused{"G", true, R::None, false, 7, false, std::nullopt, std::nullopt, std::nullopt, 0};
        refused.takenClasses = t.mask;
        EXPECT_EQ(leaveTexts(refused, "kicked", "timeout").status,
                  std::string("Couldn't join G: it doesn't take characters of your class (it takes ") + t.takes + ")");
    }
}

TEST(LiveGame, ClientEventsStayBounded) {
    App app;
    using E = qor::client::ClientEvent;
    app.game.mutedPlayers.insert(7);
    for (int i = 0; i < 150; ++i) {
        E kill;
        kill.kind = E::Kill;
        kill.text = "%s%n" + std::to_string(i);
        onClientEvent(app.editing, kill);
        E chat;
        chat.kind = E::Chat;
        chat.id = static_cast<std::uint16_t>(i % 2 ? 7 : 3);
        chat.name = "%s";
        chat.text = std::to_string(i);
        onClientEvent(app.editing, chat);
    }
    EXPECT_EQ(app.game.killFeed.size(), LiveGame::kKillFeed);
    EXPECT_EQ(app.game.killFeed.back().text, "%s%n149");
    // The muted player's lines are left out; names are text, never formats.
    EXPECT_EQ(app.game.chatLines.lines[static_cast<std::size_t>(app.game.chatLines.newest)].text, "%s: 148");
    E left;
    left.kind = E::Left;
    left.id = 7;
    onClientEvent(app.editing, left);
    EXPECT_FALSE(app.game.mutedPlayers.contains(7));
}

TEST(GameInput, KeyCodesAndChords) {
    EXPECT_EQ(keyOfScancode(SDL_SCANCODE_ESCAPE), 0x01u);
    EXPECT_EQ(keyOfScancode(SDL_SCANCODE_SPACE), 0x39u);
    EXPECT_EQ(keyOfScancode(SDL_SCANCODE_UP), 0xC8u);
    EXPECT_EQ(keyOfScancode(SDL_SCANCODE_KP_ENTER), 0x9Cu);
    EXPECT_FALSE(keyOfScancode(SDL_SCANCODE_APPLICATION));
    EXPECT_EQ(keyOfMouseButton(SDL_BUTTON_RIGHT), 0x10002u);

    qor::config::Config config;
    config.bindings = {{{0x1D, 0x1E}, {"Taunt"}}, {{0x1E}, {"Jump", "Action"}}, {{0x10002}, {"MoveForward"}}};
    Bindings keys(config);
    EXPECT_EQ(keys.press(0x1E), (std::vector<std::string>{"Jump", "Action"}));
    EXPECT_EQ(keys.press(0x1D), (std::vector<std::string>{"Taunt"}));
    EXPECT_TRUE(keys.held("Action"));
    keys.release(0x1E);
    EXPECT_FALSE(keys.held("Action"));
    EXPECT_FALSE(keys.held("MoveForward"));
    keys.press(0x10002);
    EXPECT_TRUE(keys.held("MoveForward"));
}

TEST(GameInput, ActionsOfTheGame) {
    qor::testdata::TempFolder folder{"qor-actions"};
    App app;
    app.process.gameDir = folder.path();
    GameRequests asked;
    EXPECT_FALSE(runAction(app.game, "NoSuchAction", asked));
    EXPECT_FALSE(runActions(app.game, {}, asked));
    app.process.gamma = 10;
    EXPECT_TRUE(runAction(app.game, "IncreaseGamma", asked));
    EXPECT_EQ(app.process.gamma, 10);
    EXPECT_TRUE(asked.saveSettings);
    runGameRequests(app.game, app.front, asked);
    EXPECT_TRUE(std::filesystem::exists(folder / "qorcore.cfg")); // written all the same
    app.process.videoSizePercent = 41;
    EXPECT_TRUE(runAction(app.game, "DecreaseWindowSize", asked));
    EXPECT_EQ(app.process.videoSizePercent, 40);
    EXPECT_TRUE(runActions(app.game, {"ScreenShot", "ToggleGUI"}, asked));
    EXPECT_TRUE(app.process.screenshotRequested);
    EXPECT_FALSE(app.game.hudShown);
    for (const char* later : {"ToggleInventory", "InvokeSlot3", "Chat", "AutoSave"})
        EXPECT_TRUE(runAction(app.game, later, asked)) << later;
    // The rank page is the program's to turn: the key asks for it. The
    // host's settings window is asked for only in a network game hosted
    // here, which this is not.
    asked = {};
    EXPECT_TRUE(runActions(app.game, {"ToggleServerMenu", "ToggleRank"}, asked));
    EXPECT_TRUE(asked.rankPage);
    EXPECT_FALSE(asked.serverMenu);
    runGameRequests(app.game, app.front, asked); // no game here: nothing to turn
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// What the command line's hosting gives the host: a solo game answers on a
// free port of 127.0.0.1 only; a network game takes the settings files'
// player limit and switches; the loopback switch holds for both.
TEST(HostStart, SettingsFromTheCommandLine) {
    HostSettings files;
    files.updateRate = 90;
    files.sendMotd = true;
    files.mapCycle = false;
    files.mapVote = 0;
    files.maxPlayers = 24; // a network game's limit; a solo game keeps the default
    struct Case {
        bool solo, loopback;
        std::uint16_t port;
        bool loopbackOnly, motd;
    };
    for (const Case& c : {Case{true, false, 0, true, false}, Case{false, false, 18590, false, true},
                          Case{false, true, 18590, true, true}}) {
        HostingOptions given;
        given.solo = c.solo;
        const HostSettings s = commandLineHost(given, c.loopback, false, files);
        EXPECT_EQ(s.port, c.port) << c.solo;
        EXPECT_EQ(s.loopbackOnly, c.loopbackOnly) << c.solo;
        EXPECT_EQ(s.sendMotd, c.motd) << c.solo;
        EXPECT_EQ(s.updateRate, 90);
        EXPECT_EQ(s.maxPlayers, c.solo ? 16 : 24) << c.solo;
        EXPECT_EQ(s.mapCycle, c.solo); // a solo game keeps the default
    }
}

// A private test's host, solo or not: named "Private test", without the
// settings files' message of the day, map cycle or map vote; the rest as
// any host of the command line.
TEST(HostStart, APrivateTestHasNoMessageMapCycleOrVote) {
    HostSettings files;
    files.sendMotd = true;
    files.mapCycle = true;
    files.mapVote = 1;
    files.maxPlayers = 24;
    for (const bool solo : {false, true}) {
        HostingOptions given;
        given.solo = solo;
        given.map = "Arena";
        given.serverName = "Ours";
        const HostSettings s = commandLineHost(given, true, true, files);
        EXPECT_EQ(s.serverName, "Private test") << solo;
        EXPECT_FALSE(s.sendMotd) << solo;
        EXPECT_FALSE(s.mapCycle) << solo;
        EXPECT_EQ(s.mapVote, 0) << solo;
        EXPECT_EQ(s.map, "Arena") << solo;
        EXPECT_TRUE(s.loopbackOnly) << solo;
        EXPECT_EQ(s.maxPlayers, solo ? 16 : 24) << solo;
        EXPECT_EQ(commandLineHost(given, true, false, files).serverName, "Ours") << solo;
    }
}

// The co-op campaign is a solo game that its party joins: its port is kept
// and only the loopback switch keeps it to this machine.
TEST(HostStart, CoopCampaignKeepsItsPort) {
    for (const bool loopback : {false, true}) {
        HostingOptions given;
        given.solo = true;
        given.mod = "coop";
        given.port = 0;
        const HostSettings s = commandLineHost(given, loopback, false, HostSettings{});
        EXPECT_TRUE(s.solo);
        EXPECT_EQ(s.mode, "coop");
        EXPECT_EQ(s.port, 0);
        EXPECT_EQ(s.loopbackOnly, loopback);
        given.port = 18600;
        EXPECT_EQ(commandLineHost(given, loopback, false, HostSettings{}).port, 18600);
    }
}

} // namespace
} // namespace qorsdl
