// The hosting services on an App without a window, around a real local host
// on the loopback address, joined by the App's own live session.

#include "qorsdl/src/app/hosting_services.h"
#include "qor/core/program_log.h"
#include "qorsdl/src/app/launchers.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/local_bots_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/program_settings.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/console/console.h"

#include "server/host/tests/host_fixture.h"

#include "qor/lobby/game_finder.h"
#include "qor/lobby/game_topic.h"
#include "qor/lobby/tests/chat_server_process.h"
#include "qor/lobby/tests/fake_lobby_server.h"

#include "qor/net/extension_blocks.h"
#include "qor/net/udp_socket.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace qorsdl {
namespace {

class HostingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qor::testdata::installTestKeyTable(); }
    HostingTest() {
        qor::setProgramLog([this](const std::string& line) { hostLines.push_back(line); });
        app.process.things = qor::server::test::makeHostThings();
        app.process.gameData = qor::things::GameData{qor::server::test::kHostGameData};
        app.process.gameDir = folder.path();
        app.process.mapCacheDir = folder.path() / "downloads";
        const auto path = folder.path() / "maps" / "arena" / "arena.map";
        std::filesystem::create_directories(path.parent_path());
        qor::map::writeMapFile(path, qor::server::test::hostMap().build(), app.process.things,
                               qor::testdata::testKeyTable());
    }
    ~HostingTest() override {
        ::unsetenv("QOR_STOCK_STREAM");
        app.game.session.reset();
        app.game.localBots.reset();
        app.game.listing.reset();
        if (app.game.localHost)
            LocalHost::finish(app.game.localHost);
        app.game.localHost.reset();
        LocalHost::shutdown(0);
        qor::setProgramLog({});
    }
    HostSettings settings(std::uint16_t port = 0) {
        HostSettings s = test::loopbackHost("arena");
        s.port = port;
        s.serverName = "Hosted";
        return s;
    }
    // Frames of the App: hosting work and the session, until `done` or 10 s.
    template <class Done>
    bool frames(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            LocalHost::poll();
            pollHosting(app.game);
            if (app.game.session)
                app.game.session->pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    qor::testdata::TempFolder folder{"qor-hosting"};
    test::LogLines log;
    std::vector<std::string> hostLines;
    App app;
};

TEST_F(HostingTest, ServerSettingsFromTheSettingsFiles) {
    app.process.settings.serverUpdateRate = 90;
    app.process.settings.serverMapVote = false;
    HostSettings s;
    s.mapCycle = true;
    s.maxPlayers = 10;
    readServerSettings(app.process, s); // no stock settings: only the program's own
    EXPECT_EQ(s.updateRate, 90);
    EXPECT_EQ(s.mapVote, 0);
    EXPECT_TRUE(s.mapCycle);

    app.process.config = std::make_unique<qor::config::Config>(
        "ServerName = A name of twenty chars\nMaxPlayers = 40\nSysopPassword =\nSendMessageOfTheDay = 1\n"
        "ItemRespawn = x\nLessonLimit = 10,20,30,40,50\nTimeLimit = 300\n---\nMousePickup = Left\n---\n");
    s.sysopPassword = "old";
    readServerSettings(app.process, s);
    EXPECT_EQ(s.serverName, "A name of twent");
    EXPECT_EQ(s.maxPlayers, 32);
    EXPECT_EQ(s.sysopPassword, "");
    EXPECT_TRUE(s.sendMotd);
    EXPECT_FALSE(s.itemRespawn);
    EXPECT_FALSE(s.mapCycle); // absent: off, whatever it was
    EXPECT_TRUE(s.lessonLimitsSet);
    EXPECT_EQ(s.lessonLimits, (std::array<std::uint16_t, 5>{10, 20, 30, 50, 40}));
    EXPECT_TRUE(s.timeLimitsSet);
    EXPECT_EQ(s.timeLimits, (std::array<std::uint8_t, 5>{255, 0, 0, 0, 0}));

    app.process.config = std::make_unique<qor::config::Config>("MaxPlayers = -3\n---\nMousePickup = Left\n---\n");
    readServerSettings(app.process, s);
    EXPECT_EQ(s.maxPlayers, 32); // unchanged
}

TEST_F(HostingTest, AHostTakesTheProgramsMathsAndSite) {
    HostSettings given = settings();
    given.exactMaths = true;
    given.webHub = "given.example";
    app.process.settings.exactMaths = false;
    const HostSettings plain = hostSettingsOf(app.process, given);
    EXPECT_FALSE(plain.exactMaths);
    EXPECT_EQ(plain.webHub, ""); // no site set: the notice names none
    app.process.settings = parseProgramSettings("LeaderboardSite = hub.example\n");
    const HostSettings sited = hostSettingsOf(app.process, given);
    EXPECT_EQ(sited.webHub, "hub.example");
    EXPECT_TRUE(sited.exactMaths);
    EXPECT_EQ(sited.serverName, "Hosted");
}

TEST_F(HostingTest, TheListingDecisionReadsTheApp) {
    EXPECT_EQ(listingDecision(app.front, false).verdict, 2);
    EXPECT_EQ(listingDecision(app.front, true).verdict, 1);
    app.front.onlineLogin = OnlineLogin{std::string("Ann"), "pw", false, false};
    EXPECT_EQ(listingDecision(app.front, true).login, "Ann");
    app.process.lobbyAllowed = false;
    EXPECT_EQ(listingDecision(app.front, true).reason, "ZIRV is off here (--no-zirv)");
}

TEST_F(HostingTest, ATakenPortIsReported) {
    qor::net::UdpSocket holder;
    try {
        holder = qor::net::UdpSocket::open(18590, true);
    } catch (const std::exception&) {
        // Someone else holds it: the host moves up all the same.
    }
    app.game.localHost = makeLocalHost(app.process, settings(18590));
    ASSERT_NE(app.game.localHost->boundPort(), 18590);
    app.process.console = std::make_unique<Console>(nullptr, nullptr);
    reportPortInUse(app.game);
    const std::string notice =
        "Port 18590 is in use on this computer (another game or server): this game is on "
        "port " +
        std::to_string(app.game.localHost->boundPort()) + ".";
    EXPECT_TRUE(log.has("hosting: " + notice));
    // The console says it too, in the colour of the program's own notices.
    ASSERT_EQ(app.process.console->lines.size(), 1u);
    EXPECT_EQ(app.process.console->lines.back().text, notice);
    EXPECT_EQ(app.process.console->lines.back().colour, 6);
}

TEST_F(HostingTest, TheAppJoinsItsOwnHostAndLogsTheHostsLines) {
    app.game.localHost = makeLocalHost(app.process, settings());
    reportPortInUse(app.game); // port 0 asked: no notice
    EXPECT_FALSE(log.hasPrefix("hosting: Port"));
    app.process.playerSetup.name = "Player";
    ASSERT_TRUE(joinOwnHost(app));
    ASSERT_TRUE(frames([&] { return app.game.session->client.state == qor::client::ClientState::InGame; }));
    // Its own host is one of this program's: the block went first and was answered.
    ASSERT_TRUE(app.game.session->server);
    EXPECT_EQ(app.game.session->server->ownLevel, 7);
    app.process.console = std::make_unique<Console>(nullptr, nullptr);
    app.game.localHost->post([](qor::server::GameHost& hosted) { hosted.printLine("hello from the host"); });
    ASSERT_TRUE(frames([&] { return log.has("host: hello from the host"); }));
    // The host's lines are printed in the console as well, in the host's colour.
    const auto& lines = app.process.console->lines;
    const auto printed = std::find_if(lines.begin(), lines.end(),
                                      [](const Console::Line& l) { return l.text == "hello from the host"; });
    ASSERT_NE(printed, lines.end());
    EXPECT_EQ(printed->colour, 4);

    // The record the listing posts: the host's game at its port, bots left out.
    qor::lobby::GameInfo record = hostedGameRecord(*app.game.localHost, {});
    EXPECT_EQ(record.players, 1u);
    EXPECT_EQ(record.name, "Hosted");
    EXPECT_EQ(record.map, "arena");
    EXPECT_EQ(record.endpoint.port, app.game.localHost->boundPort());
    EXPECT_EQ(hostedGameRecord(*app.game.localHost, {"Player"}).players, 0u);
    std::array<std::uint8_t, qor::lobby::kGameRecordSize> bytes{};
    qor::lobby::encodeGameRecord(bytes, record, 0);
    const auto back = qor::lobby::decodeGameRecord(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->players, 1u);
    EXPECT_EQ(back->endpoint.port, app.game.localHost->boundPort());

    // The bots page: the player limit less 2.
    EXPECT_EQ(botsPanelState(app.game).maxBots, 14);
}

TEST_F(HostingTest, TheListingPostsTheGamesRecord) {
    qor::lobby::testing::FakeLobbyServer server;
    app.process.lobbySettings = server.settings();
    app.game.localHost = makeLocalHost(app.process, settings());
    ASSERT_TRUE(joinOwnHost(app));
    ASSERT_TRUE(frames([&] { return app.game.session->client.state == qor::client::ClientState::InGame; }));
    startListing(app.game, "Ann", "WaIMMsbf");
    ASSERT_TRUE(frames([&] {
        server.pump();
        return server.topics().count("#Ann's_game") == 1 && app.game.listingWatch.listed();
    }));
    EXPECT_TRUE(log.has("ZIRV: the game is listed (its channel made, its record posted)"));
    const auto posted = qor::lobby::decodeGameTopic(server.topics()["#Ann's_game"]);
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->name, "Hosted");
    EXPECT_EQ(posted->players, 1u);
    EXPECT_EQ(posted->endpoint.port, app.game.localHost->boundPort());
    // What is posted is the host's own summary of its game.
    qor::server::ListingSummary summary;
    app.game.localHost->withGame([&](qor::server::GameHost& hosted) { summary = hosted.listingSummary(); });
    EXPECT_EQ(posted->map, summary.map);
    EXPECT_EQ(posted->maxPlayers, summary.maxPlayers);
    EXPECT_EQ(posted->gameFlags, summary.modes);
}

TEST(ListingRecord, TheSummaryBecomesTheLobbysRecord) {
    qor::server::ListingSummary s;
    s.name = "Fifteen bytes!!";
    s.map = "estate";
    s.players = 3;
    s.maxPlayers = 12;
    s.modes = 0x1000; // a quest: its stage travels in the record
    s.questStage = 9;
    s.access = 2;
    s.refusedClasses = 5;
    struct Row {
        std::optional<std::int64_t> ping;
        std::optional<std::uint16_t> kept;
    };
    // The record's 16 bits hold a bound from 1 to 0xFFFE; anything else is none.
    for (const Row& r : std::vector<Row>{{std::nullopt, std::nullopt},
                                         {0, std::nullopt},
                                         {1, 1},
                                         {250, 250},
                                         {0xFFFE, 0xFFFE},
                                         {0xFFFF, std::nullopt},
                                         {70000, std::nullopt},
                                         {-5, std::nullopt}}) {
        SCOPED_TRACE(r.ping.value_or(-1));
        s.minPing = s.maxPing = r.ping;
        const qor::lobby::GameInfo record = gameRecordOfSummary(s);
        EXPECT_EQ(record.optionalA, r.kept);
        EXPECT_EQ(record.optionalB, r.kept);
        std::array<std::uint8_t, qor::lobby::kGameRecordSize> bytes{};
        qor::lobby::encodeGameRecord(bytes, record, 0);
        const auto back = qor::lobby::decodeGameRecord(bytes.data(), bytes.size());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->name, s.name);
        EXPECT_EQ(back->map, s.map);
        EXPECT_EQ(back->players, 3u);
        EXPECT_EQ(back->maxPlayers, 12u);
        EXPECT_EQ(back->gameFlags, 0x1000u);
        EXPECT_EQ(back->questValue, 9u);
        EXPECT_EQ(back->access, 2);
        EXPECT_EQ(back->statusLow, 5);
        EXPECT_EQ(back->endpoint.port, 18590);
        EXPECT_EQ(back->optionalA, r.kept);
    }
}

// A game hosted from the menus while logged in goes on the lobby's list
// under the login, and another player's game list finds it there; with no
// login it is told to be LAN only.
TEST_F(HostingTest, AGameHostedFromTheMenusIsListedAndFound) {
    const auto chat = folder.path() / "maps" / "So_Druid" / "So_Druid.map";
    std::filesystem::create_directories(chat.parent_path());
    std::filesystem::copy_file(folder.path() / "maps" / "arena" / "arena.map", chat);
    qor::lobby::testing::FakeLobbyServer server;
    app.process.lobbySettings = server.settings();
    app.process.options.loopback = true;
    app.front.onlineLogin = OnlineLogin{std::string("Ann"), "WaIMMsbf", false, false};
    qor::client::PlayerProfile player;
    player.name = "Ann";
    launchFromMenus(app, "@host", player);
    ASSERT_TRUE(app.game.localHost);
    ASSERT_TRUE(app.game.session);
    ASSERT_TRUE(app.game.listing);
    const std::uint16_t port = app.game.localHost->boundPort();
    EXPECT_TRUE(app.game.localHost->withGame([](qor::server::GameHost& g) { return g.options.lobbyListed; }));
    // A loopback host says that only this computer reaches it.
    EXPECT_TRUE(
        log.hasPrefix("hosting: posting to ZIRV as Ann's_game; only this computer can join it (127.0.0.1, UDP "
                      "port " +
                      std::to_string(port) + "), so LAN game lists won't find it"));
    ASSERT_TRUE(frames([&] {
        server.pump();
        return app.game.listingWatch.listed() && server.topics().count("#Ann's_game") == 1;
    }));

    qor::lobby::GameFinder::Options options;
    options.useLan = false;
    options.useLobby = true;
    options.lobby = server.settings();
    qor::lobby::GameFinder finder(std::move(options));
    finder.refresh(0, nullptr);
    std::uint32_t now = 0;
    ASSERT_TRUE(frames([&] {
        server.pump();
        finder.poll(now += 10);
        return !finder.lobbySessionRunning();
    }));
    const auto& games = finder.games();
    const auto found = std::find_if(games.begin(), games.end(),
                                    [&](const qor::lobby::FoundGame& g) { return g.endpoint.port == port; });
    ASSERT_NE(found, games.end());
    EXPECT_EQ(found->hostLogin, "Ann");

    // The game over: off the list. Hosted again with no login: LAN only.
    leaveGame(app);
    EXPECT_FALSE(app.game.listing);
    app.front.onlineLogin.reset();
    launchFromMenus(app, "@host", player);
    ASSERT_TRUE(app.game.localHost);
    EXPECT_FALSE(app.game.listing);
    EXPECT_FALSE(app.game.localHost->withGame([](qor::server::GameHost& g) { return g.options.lobbyListed; }));
    EXPECT_TRUE(log.hasPrefix("hosting: not posted to ZIRV: "));
}

// A standard chat server as the lobby: the game hosted from the menus goes
// to it under the login, and the server's refusal to list games is told in
// the log, once.
TEST_F(HostingTest, AStandardChatServerIsAskedAndItsRefusalTold) {
    QOR_START_CHAT_SERVER(server);
    const auto chat = folder.path() / "maps" / "So_Druid" / "So_Druid.map";
    std::filesystem::create_directories(chat.parent_path());
    std::filesystem::copy_file(folder.path() / "maps" / "arena" / "arena.map", chat);
    app.process.lobbySettings = server.settings();
    app.process.options.loopback = true;
    app.front.onlineLogin = OnlineLogin{std::string("Ann"), "WaIMMsbf", false, false};
    qor::client::PlayerProfile player;
    player.name = "Ann";
    launchFromMenus(app, "@host", player);
    ASSERT_TRUE(app.game.listing);
    const std::string refused =
        "ZIRV: the game couldn't be posted: this lobby server cannot list games (trying again "
        "every 30 s)";
    ASSERT_TRUE(frames([&] { return log.has(refused); })) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), refused), 1);
    EXPECT_FALSE(app.game.listingWatch.listed());
    // The player is told on screen too, in plain words, once, and only once
    // in the game: the arrival's own lines (the join, the map's greeting)
    // would push it off the three lines drawn before the map is up.
    // The address it names is the one to type: this host's port on the only
    // address that reaches it.
    ASSERT_TRUE(app.game.localHost);
    const std::string told =
        "system: This lobby server lists no games: players there won't see this one. They can join it by address: "
        "127.0.0.1:" +
        std::to_string(app.game.localHost->boundPort()) + ".";
    // Nor does the log claim the LAN lists find a host on the loopback address.
    EXPECT_TRUE(
        log.hasPrefix("hosting: posting to ZIRV as Ann's_game; only this computer can join it (127.0.0.1, UDP port "))
        << ::testing::PrintToString(log.lines);
    ASSERT_TRUE(app.game.session);
    ASSERT_TRUE(frames([&] { return app.game.session->client.state == qor::client::ClientState::InGame; }));
    pollHosting(app.game);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), told), 0) << "not before the game is entered";
    for (const char* arrival : {"Ann joined the game.", "The players gather here.", "Press Enter to chat."})
        app.game.systemMessage(arrival);
    app.game.gameEnteredAt = 1;
    ASSERT_TRUE(frames([&] { return std::count(log.lines.begin(), log.lines.end(), told) == 1; }));
    for (int i = 0; i < 5; ++i)
        pollHosting(app.game);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), told), 1) << ::testing::PrintToString(log.lines);
    // It is the newest of the lines drawn over the game the player is in,
    // not in a lobby window the game has replaced.
    const auto& shown = app.game.chatLines.lines;
    EXPECT_EQ("system: " + shown[static_cast<std::size_t>(app.game.chatLines.newest)].text, told);
}

TEST_F(HostingTest, AHostAskingAHigherLevelIsNotJoined) {
    app.game.localHost = makeLocalHost(app.process, settings());
    std::atomic<bool> raised{false};
    app.game.localHost->post([&](qor::server::GameHost& hosted) {
        hosted.transport.minLevel = 8;
        raised = true;
    });
    ASSERT_TRUE(frames([&] { return raised.load(); }));
    // A session that waits for the host's block, with the bridge's hooks as the App sets them.
    LocalHost& host = *app.game.localHost;
    app.game.session = std::make_unique<LiveSession>(
        "127.0.0.1:" + std::to_string(host.boundPort()), qor::client::PlayerProfile{}, app.process.things,
        app.process.gameDir, app.process.mapCacheDir, true, 0, 0, LiveSession::Clock{}, logLine);
    host.setLocalClient(0x7F000001, app.game.session->gamePort(), true);
    app.game.session->onHostDatagram = [&host](std::span<const std::uint8_t> d) {
        host.onClientDatagram(d.data(), d.size());
    };
    app.game.session->afterReceive = [&host] { host.flushToSync(); };
    app.game.session->beforeSend = [&host] { host.refreshView(); };
    ASSERT_TRUE(frames([&] { return app.game.session->finished(); }));
    EXPECT_TRUE(log.has("zirivo server: lets in client level 8 and above; ours is 7"));
    EXPECT_FALSE(app.game.session->joinSent());
}

TEST_F(HostingTest, TheStockStreamSwitchJoinsAtOnce) {
    app.game.localHost = makeLocalHost(app.process, settings());
    ::setenv("QOR_STOCK_STREAM", "1", 1);
    ASSERT_TRUE(joinOwnHost(app));
    EXPECT_TRUE(app.game.session->joinSent());
    ASSERT_TRUE(frames([&] { return app.game.session->client.state == qor::client::ClientState::InGame; }));
    EXPECT_FALSE(app.game.session->server);
}

// A router that answers at once: mapped, or found nowhere.
class QuickRouter : public qor::net::PortMappingRouter {
public:
    explicit QuickRouter(bool found) : found_(found) {}
    std::optional<qor::net::RouterLookup> discover(int) override {
        if (!found_)
            return std::nullopt;
        return qor::net::RouterLookup{1, "http://router/ctl", "urn:test", "192.168.1.20", "203.0.113.7"};
    }
    int addPortMapping(const qor::net::RouterLookup&, std::string_view, std::string_view, std::string_view,
                       std::string_view, std::string_view) override {
        return 0;
    }
    int deletePortMapping(std::string_view, std::string_view, std::string_view, std::string_view) override { return 0; }
    std::string errorText(int) override { return {}; }

private:
    bool found_;
};

std::unique_ptr<qor::net::PortMapper> quickMapper(std::uint16_t port, bool found) {
    qor::net::PortMapperOptions options;
    options.router = std::make_shared<QuickRouter>(found);
    options.discoveryDelayMs = 0;
    auto mapper = std::make_unique<qor::net::PortMapper>(port, options);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mapper->state() == qor::net::PortMapper::kWorking && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return mapper;
}

TEST_F(HostingTest, PortMappingOutcomesAreToldOnce) {
    app.game.localHost = makeLocalHost(app.process, settings());
    const std::uint16_t port = app.game.localHost->boundPort();
    // Mapped: logged at once, in the game or not.
    app.game.portMapper = quickMapper(port, true);
    reportPortMapping(app.game);
    EXPECT_TRUE(log.hasPrefix("UPnP: UDP " + std::to_string(port) + " mapped to 192.168.1.20"));
    EXPECT_TRUE(app.game.upnpNoticeShown);

    // Not mapped: told once the player is in the game, whatever drives the program.
    app.game.portMapper = quickMapper(port, false);
    app.game.upnpNoticeShown = false;
    reportPortMapping(app.game);
    EXPECT_FALSE(log.hasPrefix("UPnP: port"));
    ASSERT_TRUE(joinOwnHost(app));
    ASSERT_TRUE(frames([&] {
        reportPortMapping(app.game);
        return app.game.upnpNoticeShown;
    }));
    const std::string line = "UPnP: port " + std::to_string(port) + " not mapped: no UPnP router found";
    EXPECT_TRUE(log.has(line));
    EXPECT_TRUE(log.has("system: Players outside your network may not be able to join: forward UDP port " +
                        std::to_string(port) + " on your router to this computer (UPnP: no UPnP router found)."));
    reportPortMapping(app.game);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), line), 1);

    // The game's end: the host goes and the mapper is retired with it.
    app.game.session.reset();
    endHosting(app.game);
    EXPECT_FALSE(app.game.localHost);
    EXPECT_FALSE(app.game.portMapper);
}

// Whoever set the loopback option, the App's switch or only the host's own
// settings, no router is searched for: nothing outside could reach the game.
TEST_F(HostingTest, ALoopbackHostMapsNoPort) {
    app.process.options.loopback = false;
    app.game.localHost = makeLocalHost(app.process, settings());
    ASSERT_TRUE(app.game.localHost->loopbackOnly());
    resetPortMapping(app.game, true);
    EXPECT_FALSE(app.game.portMapper);
    app.process.options.loopback = true;
    resetPortMapping(app.game, true);
    EXPECT_FALSE(app.game.portMapper);
}

TEST_F(HostingTest, TwoLocalBotsJoinAndStayOffTheRecord) {
    app.game.localHost = makeLocalHost(app.process, settings());
    setLocalBots(app.game, {0, 0, 0}, 0, 2); // none wanted: no squad
    EXPECT_FALSE(app.game.localBots);
    setLocalBots(app.game, {2, -1, 0}, 0, 2);
    ASSERT_TRUE(app.game.localBots);
    EXPECT_TRUE(log.has("bots: for our game at 127.0.0.1:" + std::to_string(app.game.localHost->boundPort())));
    ASSERT_TRUE(frames([&] {
        pollLocalBots(app.game);
        return botsPanelState(app.game).botsInGame == 2;
    }));
    const BotsPanelState panel = botsPanelState(app.game);
    EXPECT_EQ(panel.lines.size(), 2u);
    EXPECT_EQ(panel.maxBots, 14);
    const auto names = localBotNames(app.game);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(hostedGameRecord(*app.game.localHost, names).players, 0u);
    EXPECT_EQ(hostedGameRecord(*app.game.localHost, {}).players, 2u);
    // The squad downloads into a folder of its own.
    EXPECT_TRUE(app.game.botMapsFolder.empty()); // the App has a download folder
    // The hosted game gone: the squad goes, and the counts with it.
    app.game.localBots.reset();
    LocalHost::finish(app.game.localHost);
    app.game.localHost.reset();
    pollLocalBots(app.game);
    EXPECT_EQ(app.game.botCounts, (std::array<int, 3>{0, 0, 0}));
}

TEST_F(HostingTest, BotsWithoutAHostOnlyKeepTheCounts) {
    setLocalBots(app.game, {1, -1, 0}, 1, 0);
    EXPECT_EQ(app.game.botCounts, (std::array<int, 3>{1, -1, 0}));
    EXPECT_EQ(app.game.easiestBot, 1);
    EXPECT_EQ(app.game.hardestBot, 1);
    BotsPanelState panel = botsPanelState(app.game);
    EXPECT_EQ(panel.maxBots, 14);
    EXPECT_EQ(panel.botsInGame, 0);
    pollLocalBots(app.game); // no hosted game: the counts go
    EXPECT_EQ(app.game.botCounts, (std::array<int, 3>{0, 0, 0}));
}

} // namespace
} // namespace qorsdl
