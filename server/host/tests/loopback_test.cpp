// The host behind a real UDP socket on the loopback address, with a thin
// loop around it: a client connection joins, arrives and plays. Bounded in
// time.

#include "server/host/tests/host_fixture.h"
#include "server/host/tests/udp_host_loop.h"

#include "client/headless_client.h"

#include "qor/core/files.h"
#include "qor/map/map_writer.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/udp_socket.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <thread>

namespace qor::server::test {
namespace {

// A deathmatch map of the host's fixture saved under the maps folder.
std::filesystem::path saveArenaMap(const qor::things::ThingDb& things, const std::filesystem::path& maps,
                                   const std::string& name) {
    qor::testdata::MapBuilder b = hostMap();
    qor::map::MapInfo info;
    info.gameTypes = 0x4;
    b.info = info;
    const qor::map::MapImages images =
        qor::map::packMapImages(qor::map::encodeMap(b.build(), things), qor::StockKeys(qor::testdata::testKeyTable()));
    return qor::map::saveMapFiles(maps, name, images, "loopback test");
}

// Headless clients, each with its own two UDP sockets, played against a host
// loop on one clock until a condition holds.
struct LoopbackPlayers {
    struct Player {
        std::unique_ptr<qor::testdata::TempFolder> cache;
        std::unique_ptr<qor::client::HeadlessClient> client;
        qor::net::UdpSocket joinSocket = qor::net::UdpSocket::open(0, true);
        qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);
    };

    LoopbackPlayers(GameHost& host, UdpHostLoop& loop, const qor::things::ThingDb& things,
                    std::initializer_list<const char*> names)
        : host(host), loop(loop), players(names.size()) {
        std::size_t i = 0;
        for (const char* name : names) {
            Player& p = players[i++];
            p.cache = std::make_unique<qor::testdata::TempFolder>("qor-host-loopback-client");
            qor::client::PlayerProfile profile;
            profile.name = name;
            profile.serial = "1234";
            p.client = std::make_unique<qor::client::HeadlessClient>(profile, &things, std::filesystem::path{},
                                                                     p.cache->path());
        }
    }
    Player& operator[](std::size_t i) { return players[i]; }

    std::uint32_t ms() const {
        return 1000 + 4 * static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         std::chrono::steady_clock::now() - started)
                                                         .count());
    }
    void pumpOnce() {
        for (Player& p : players)
            for (auto& d : p.client->takeOutgoing())
                (d.socket == 1 ? p.joinSocket : p.gameSocket).sendTo(loop.endpoint(), d.bytes.data(), d.bytes.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint32_t t = ms();
        const bool frameDue = cadence.due(t);
        loop.pump(t, frameDue);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (Player& p : players) {
            while (auto got = p.joinSocket.receiveFrom(buffer.data(), buffer.size()))
                p.client->onLobbyDatagram(buffer.data(), got->second);
            while (auto got = p.gameSocket.receiveFrom(buffer.data(), buffer.size()))
                if (!qor::net::readServerExtension({buffer.data(), got->second}).valid)
                    p.client->onDatagram(buffer.data(), got->second, ms());
            p.client->step(ms());
            p.client->takeEvents();
        }
    }
    // Pumps until `done` holds, for at most a minute of the clock.
    template <class Done>
    bool until(Done&& done) {
        const std::uint32_t deadline = ms() + 60000;
        while (ms() < deadline && !done())
            pumpOnce();
        return done();
    }
    bool allIn() const {
        if (host.clients.size() != players.size())
            return false;
        for (const auto& [peer, c] : host.clients)
            if (!c.inGame)
                return false;
        return true;
    }
    // With `extensions`, each first announces this system's extensions, as
    // the program's own session does before it joins.
    bool joinAll(bool extensions = false) {
        for (Player& p : players) {
            if (extensions) {
                const std::vector<std::uint8_t> hello = qor::net::writeClientExtension(ms(), 0, 0, 5, {});
                p.gameSocket.sendTo(loop.endpoint(), hello.data(), hello.size());
            }
            p.client->sendJoin(ms());
        }
        return until([&] { return allIn(); });
    }

    GameHost& host;
    UdpHostLoop& loop;
    std::vector<Player> players;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::array<std::uint8_t, 4096> buffer{};
    qor::server::test::FrameCadence cadence;
};

TEST_F(HostTest, AClientPlaysOverLoopbackUdp) {
    GameHost::Options o = baseOptions();
    o.password = "pw";
    start(o);
    UdpHostLoop loop(*host);
    ClientSockets sockets;
    qor::net::ClientConnection client;
    std::vector<Bytes> received;

    const LoopbackClock clock;
    auto ms = [&] { return clock.ms(); };
    std::array<std::uint8_t, 4096> buffer{};
    bool askedForPassword = false;
    FrameCadence cadence;
    auto pumpOnce = [&] {
        sockets.send(client, loop.endpoint());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::uint32_t t = ms();
        loop.pump(t, cadence.due(t));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (auto got = sockets.join.receiveFrom(buffer.data(), buffer.size()))
            client.onJoinDatagram(buffer.data(), got->second);
        while (auto got = sockets.game.receiveFrom(buffer.data(), buffer.size()))
            client.onDatagram(buffer.data(), got->second, static_cast<std::int32_t>(ms()));
        for (auto& p : client.takeReceived())
            received.push_back(std::move(p));
        client.tick(static_cast<std::int32_t>(ms()));
    };

    qor::net::ServerTryJoin request;
    qor::net::setText(request.playerName, u"Alice", 24);
    client.requestJoin(request);
    using S = qor::net::ClientConnection::State;
    while (ms() < 5000 && host->clients.empty()) {
        pumpOnce();
        if (client.state == S::PasswordRequired && !askedForPassword) {
            askedForPassword = true;
            qor::net::ServerPassword p;
            qor::net::setText(p.password, u"pw", 8);
            client.sendPassword(p);
        } else if (client.state == S::JoinAccepted) {
            client.connect(acceptFor(u"Alice"), static_cast<std::int32_t>(ms()));
        }
    }
    ASSERT_TRUE(askedForPassword);
    ASSERT_EQ(host->clients.size(), 1u);
    const HostedPlayer& me = host->clients.begin()->second;
    while (ms() < 6000 && received.empty())
        pumpOnce();
    TestClient view;
    view.payloads = received;
    ASSERT_GE(view.count(0x2B), 1u);

    for (const Bytes& m : {Bytes{0xAD}, Bytes{0xC0}})
        client.queueReliable(m.data(), m.size());
    const std::uint32_t readyBy = ms() + 3000;
    while (ms() < readyBy && !me.inGame)
        pumpOnce();
    ASSERT_TRUE(me.inGame);
    ServerObject* unit = host->playerObject(me.peer);
    ASSERT_NE(unit, nullptr);
    const float x0 = unit->x;
    auto framesReceived = [&] {
        return std::count_if(received.begin(), received.end(),
                             [](const Bytes& p) { return !p.empty() && p[0] == 0x27; });
    };
    // At least 1.5 s of walking; a loaded machine pumps less often in that
    // time, so the walk goes on (within a limit) until the frames and the
    // distance have come.
    const std::uint32_t moveUntil = ms() + 1500, walkLimit = ms() + 15000;
    while (ms() < moveUntil || (ms() < walkLimit && !(framesReceived() > 10 && unit->x > x0 + 20))) {
        const std::uint16_t cx = static_cast<std::uint16_t>(unit->x + 200), cy = static_cast<std::uint16_t>(unit->y);
        const Bytes mouse{0xAC, static_cast<std::uint8_t>(cx), static_cast<std::uint8_t>(cx >> 8),
                          static_cast<std::uint8_t>(cy), static_cast<std::uint8_t>(cy >> 8)};
        const Bytes entries = qor::net::encodePlayerInput({{2, 0}});
        Bytes input{0x3F, static_cast<std::uint8_t>(entries.size())};
        input.insert(input.end(), entries.begin(), entries.end());
        Bytes both = mouse;
        both.insert(both.end(), input.begin(), input.end());
        client.sendUnreliableNow(both.data(), both.size());
        pumpOnce();
    }
    view.payloads = received;
    EXPECT_EQ(view.count(0xEC), 1u);
    std::size_t frames = 0;
    for (const Bytes& p : received)
        if (!p.empty() && p[0] == 0x27) {
            EXPECT_LE(p.size(), 1000u);
            ++frames;
        }
    EXPECT_GT(frames, 10u);
    const auto streams = view.messagesWithCode(0xA4);
    ASSERT_FALSE(streams.empty());
    const Bytes& last = streams.back();
    ASSERT_GE(last.size(), 7u);
    // Headed by the client's own unit (no alias assigned: its id written out).
    EXPECT_EQ(last[1], qor::net::kNoAlias);
    EXPECT_EQ(last[2] | last[3] << 8, static_cast<int>(unit->id & 0xFFFF));
    EXPECT_GT(unit->x, x0 + 20);
}

// The protocol client joins the real host over loopback UDP on a map the
// host has as ".map" and ".qxz", lacks the map, downloads it and plays.
TEST_F(HostTest, AHeadlessClientDownloadsTheMapFromTheHost) {
    qor::testdata::installTestKeyTable(); // the client reads the map with the installed keys
    const qor::map::MapFile map = hostMap().build();
    const qor::map::MapImages images =
        qor::map::packMapImages(qor::map::encodeMap(map, things), qor::StockKeys(qor::testdata::testKeyTable()));
    const std::filesystem::path mapFile = qor::map::saveMapFiles(folder / "maps", "arena", images, "loopback test");
    host = std::make_unique<GameHost>(things, mapFile, baseOptions());
    ASSERT_EQ(host->mapPackage, images.qxz);
    UdpHostLoop loop(*host);

    const qor::testdata::TempFolder cache{"qor-host-client-cache"};
    qor::client::PlayerProfile profile;
    profile.name = "Visitor";
    profile.serial = "1234";
    qor::client::HeadlessClient client(profile, &things, {}, cache.path());
    ClientSockets sockets;
    std::vector<qor::client::ClientEvent> events;

    const LoopbackClock clock(1000);
    auto ms = [&] { return clock.ms(); };
    std::array<std::uint8_t, 4096> buffer{};
    FrameCadence cadence;
    auto pumpOnce = [&] {
        sockets.send(client, loop.endpoint());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::uint32_t t = ms();
        loop.pump(t, cadence.due(t));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (auto got = sockets.join.receiveFrom(buffer.data(), buffer.size()))
            client.onLobbyDatagram(buffer.data(), got->second);
        while (auto got = sockets.game.receiveFrom(buffer.data(), buffer.size()))
            client.onDatagram(buffer.data(), got->second, ms());
        client.step(ms());
        for (auto& e : client.takeEvents())
            events.push_back(std::move(e));
    };
    client.sendJoin(ms());
    const std::uint32_t deadline = ms() + 20000;
    while (ms() < deadline && client.state != qor::client::ClientState::InGame &&
           client.state != qor::client::ClientState::Failed)
        pumpOnce();
    std::string why;
    for (const auto& e : events)
        if (e.kind == qor::client::ClientEvent::Disconnected)
            why = e.text;
    ASSERT_EQ(client.state, qor::client::ClientState::InGame) << why;
    EXPECT_EQ(client.mapsLoaded, 1u);
    const std::filesystem::path copy = qor::resolveIgnoringCase(cache.path() / "arena" / "arena.qxz");
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(qor::readFile(copy), images.qxz);
    EXPECT_EQ(host->downloadsSending, 0u);
    ASSERT_EQ(host->clients.size(), 1u);
    const std::uint32_t readyBy = ms() + 3000;
    while (ms() < readyBy && !host->clients.begin()->second.inGame)
        pumpOnce();
    EXPECT_TRUE(host->clients.begin()->second.inGame);
}

// Two protocol clients over loopback UDP stay through the cycle's change of
// map when a match ends: each is told the new map, takes it and is ready
// again, under the id its unit kept. The host's clock runs four times as
// fast as the wall clock, for the host and the clients alike.
TEST_F(HostTest, TwoClientsStayThroughTheCycleChangeAtTheMatchEndOverUdp) {
    qor::testdata::installTestKeyTable();
    const auto saveMap = [&](const std::string& name) { return saveArenaMap(things, folder / "maps", name); };
    saveMap("bravo");
    GameHost::Options o = baseOptions();
    o.mapCycleSwitch = 1;
    o.mapCycleFile = folder / "mapcycle.txt";
    {
        std::ofstream cycle(o.mapCycleFile, std::ios::binary);
        cycle << "[DEATHMATCH]\nalpha\nbravo\n";
    }
    host = std::make_unique<GameHost>(things, saveMap("alpha"), o);
    UdpHostLoop loop(*host);

    LoopbackPlayers players(*host, loop, things, {"Alice", "Bob"});
    const auto ms = [&] { return players.ms(); };
    const auto pumpOnce = [&] { players.pumpOnce(); };
    const auto allIn = [&] { return players.allIn(); };
    ASSERT_TRUE(players.joinAll());

    World& w = host->world();
    w.scoreLimits[0] = 10;
    const std::uint32_t winner = host->clients.begin()->second.objectId;
    w.objectById(winner)->playerData->scores[0] = 10;
    std::uint32_t deadline = ms() + 60000;
    while (ms() < deadline && host->mapName != "bravo.map")
        pumpOnce();
    ASSERT_EQ(host->mapName, "bravo.map");
    deadline = ms() + 60000;
    while (ms() < deadline && !(allIn() && players[0].client->mapsLoaded == 2 && players[1].client->mapsLoaded == 2))
        pumpOnce();
    EXPECT_TRUE(allIn());
    for (LoopbackPlayers::Player& p : players.players) {
        EXPECT_EQ(p.client->mapsLoaded, 2u);
        EXPECT_EQ(p.client->state, qor::client::ClientState::InGame);
    }
    for (const auto& [peer, c] : host->clients)
        EXPECT_NE(host->world().objectById(c.objectId), nullptr);
    EXPECT_EQ(host->clients.begin()->second.objectId, winner);
}

// An item a client picks up leaves the floor of that client's world: it is
// in the inventory and no longer drawn where it lay, frames later too.
TEST_F(HostTest, APickedUpItemLeavesTheClientsWorldOverUdp) {
    qor::testdata::installTestKeyTable();
    host = std::make_unique<GameHost>(things, saveArenaMap(things, folder / "maps", "alpha"), baseOptions());
    UdpHostLoop loop(*host);
    LoopbackPlayers players(*host, loop, things, {"Alice"});
    ASSERT_TRUE(players.joinAll());
    World& w = host->world();
    const ServerObject* unit = w.objectById(host->clients.begin()->second.objectId);
    ASSERT_NE(unit, nullptr);
    ServerObject* quiver = w.createObject(things, "Quiver", unit->x + 12, unit->y);
    ASSERT_NE(quiver, nullptr);
    quiver->classes |= object_class::SIMPLE; // drawn, as the game's items are
    const auto id = static_cast<std::uint16_t>(quiver->id);
    qor::client::HeadlessClient& client = *players[0].client;
    ASSERT_TRUE(players.until([&] { return client.world.find(id) != nullptr; }));

    client.tryGet(id);
    ASSERT_TRUE(players.until([&] { return client.world.inventory.contains(id); }));
    EXPECT_EQ(client.world.find(id), nullptr);
    const std::uint32_t later = players.ms() + 2000;
    players.until([&] { return players.ms() >= later; });
    EXPECT_EQ(client.world.find(id), nullptr);
    EXPECT_TRUE(client.world.inventory.contains(id));
}

// A map vote called and decided in chat by two protocol clients over loopback
// UDP: "?mapvote" opens it, each says the number of the first candidate, and
// the host changes to that map at once, the two votes being more than half.
TEST_F(HostTest, TwoClientsCallAndWinAMapVoteByItsNumbersInChatOverUdp) {
    qor::testdata::installTestKeyTable();
    for (const char* name : {"bravo", "charlie", "delta"})
        saveArenaMap(things, folder / "maps", name);
    GameHost::Options o = baseOptions();
    o.mapVotesSwitch = 1;
    host = std::make_unique<GameHost>(things, saveArenaMap(things, folder / "maps", "alpha"), o);
    UdpHostLoop loop(*host);
    LoopbackPlayers players(*host, loop, things, {"Alice", "Bob"});
    ASSERT_TRUE(players.joinAll(true));
    const auto say = [&](std::size_t i, std::string_view line) {
        players[i].client->sendText(line, 0);
        players[i].client->mapVoteChatCommand(line);
    };

    say(0, " ?MapVote ");
    ASSERT_TRUE(players.until([&] { return players[0].client->mapVote.open && players[1].client->mapVote.open; }));
    const std::vector<std::string> candidates = players[1].client->mapVote.maps;
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(host->mapVote.candidates, candidates);
    say(0, "1");
    ASSERT_TRUE(players.until([&] { return host->mapVote.voteOf(host->clients.begin()->first) == 0; }));
    EXPECT_EQ(host->mapName, "alpha.map"); // one vote of two is no majority
    say(1, "9");                           // beyond the candidates: nothing
    say(1, "12");                          // no single number: a chat line
    say(1, "1");
    ASSERT_TRUE(players.until([&] { return host->mapName == candidates[0] + ".map"; })) << host->mapName;
    EXPECT_FALSE(host->mapVote.active);
}

} // namespace
} // namespace qor::server::test

namespace qor::server::test {
namespace {

// A sysop's console line over loopback UDP: "RemoteSysop" stays on the host,
// the lines the command prints reach the player as text messages.
TEST_F(HostTest, ASysopsRemoteCommandOverLoopbackUdp) {
    GameHost::Options o = baseOptions();
    o.sysopPassword = u"Secret";
    start(o);
    UdpHostLoop loop(*host);
    qor::net::UdpSocket joinSocket = qor::net::UdpSocket::open(0, true);
    qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);
    qor::net::ClientConnection client;
    TestClient view;
    const qor::server::test::LoopbackClock clock{};
    auto ms = [&] { return clock.ms(); };
    std::array<std::uint8_t, 4096> buffer{};
    qor::server::test::FrameCadence cadence;
    auto pumpOnce = [&] {
        for (auto& d : client.takeOutgoing())
            (d.socket == 1 ? joinSocket : gameSocket).sendTo(loop.endpoint(), d.bytes.data(), d.bytes.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::uint32_t t = ms();
        const bool frameDue = cadence.due(t);
        loop.pump(t, frameDue);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (auto got = joinSocket.receiveFrom(buffer.data(), buffer.size()))
            client.onJoinDatagram(buffer.data(), got->second);
        while (auto got = gameSocket.receiveFrom(buffer.data(), buffer.size()))
            client.onDatagram(buffer.data(), got->second, static_cast<std::int32_t>(ms()));
        for (auto& p : client.takeReceived())
            view.payloads.push_back(std::move(p));
        client.tick(static_cast<std::int32_t>(ms()));
    };
    qor::net::ServerTryJoin request;
    qor::net::setText(request.playerName, u"Alice", 24);
    client.requestJoin(request);
    while (ms() < 5000 && host->clients.empty()) {
        pumpOnce();
        if (client.state == qor::net::ClientConnection::State::JoinAccepted)
            client.connect(acceptFor(u"Alice"), static_cast<std::int32_t>(ms()));
    }
    ASSERT_EQ(host->clients.size(), 1u);
    const HostedPlayer& me = host->clients.begin()->second;
    for (const Bytes& m : {Bytes{0xAD}, Bytes{0xC0}})
        client.queueReliable(m.data(), m.size());
    while (ms() < 8000 && !me.inGame)
        pumpOnce();
    ASSERT_TRUE(me.inGame);

    Bytes password(21, 0);
    password[0] = 0xBC;
    for (std::size_t i = 0; i < 6; ++i)
        password[1 + 2 * i] = static_cast<std::uint8_t>("secret"[i]);
    client.queueReliable(password.data(), password.size());
    const Bytes command = {0xBB, 2, 0, 0, 4, 's', 0, 'h', 0, 'o', 0, 'w', 0, 0, 0};
    std::vector<std::string> printed;
    const std::uint32_t until = ms() + 3000;
    bool sent = false;
    while (ms() < until && view.count(0xA8) == 0) {
        pumpOnce();
        if (!sent && view.count(0xBD) == 1) {
            client.queueReliable(command.data(), command.size());
            sent = true;
        }
        for (std::string& line : host->takePrintedLines())
            printed.push_back(std::move(line));
    }
    ASSERT_EQ(view.messagesWithCode(0xBD).size(), 1u);
    EXPECT_EQ(view.messagesWithCode(0xBD)[0][1], 1);
    ASSERT_GE(printed.size(), 3u);
    EXPECT_EQ(printed[0], "Network.c:sysopAccessGranted");
    EXPECT_EQ(printed[1], "ParseCmd.c:RemoteSysop");
    EXPECT_EQ(printed[2], "ParseCmd.c:typehelp");
    EXPECT_EQ(view.count(0xA8), 1u);
}

TEST_F(HostTest, TheAccessSettingsRefuseABanAndAdmitThePasswordOverLoopbackUdp) {
    start();
    AccessSettings a = host->accessSettings();
    a.passwordRequired = 1;
    a.password = "cl\xC3\xA9"; // one letter of two bytes
    host->setAccessSettings(a);
    host->addAccessEntry("Mallory", false);
    UdpHostLoop loop(*host);
    const qor::server::test::LoopbackClock clock{};
    auto ms = [&] { return clock.ms(); };
    using S = qor::net::ClientConnection::State;
    // One join handshake over real sockets: the state it ends in.
    auto tryJoin = [&](std::u16string name, std::u16string password, std::int32_t& failCode) {
        qor::net::UdpSocket joinSocket = qor::net::UdpSocket::open(0, true);
        qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);
        qor::net::ClientConnection client;
        qor::net::ServerTryJoin request;
        qor::net::setText(request.playerName, name, 24);
        client.requestJoin(request);
        std::array<std::uint8_t, 4096> buffer{};
        bool passwordSent = false;
        const std::uint32_t until = ms() + 3000;
        while (ms() < until && client.state != S::JoinAccepted && client.state != S::JoinRefused) {
            for (auto& d : client.takeOutgoing())
                (d.socket == 1 ? joinSocket : gameSocket).sendTo(loop.endpoint(), d.bytes.data(), d.bytes.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            loop.pump(ms(), true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            while (auto got = joinSocket.receiveFrom(buffer.data(), buffer.size()))
                client.onJoinDatagram(buffer.data(), got->second);
            if (client.state == S::PasswordRequired && !passwordSent) {
                qor::net::ServerPassword p;
                qor::net::setText(p.password, password, 8);
                client.sendPassword(p);
                passwordSent = true;
            }
            client.tick(static_cast<std::int32_t>(ms()));
        }
        failCode = client.failCode;
        return client.state;
    };
    std::int32_t code = 0;
    EXPECT_EQ(tryJoin(u"Mallory", u"cl\u00e9", code), S::JoinRefused);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(tryJoin(u"Alice", u"cl\u00e9", code), S::JoinAccepted);
}

} // namespace
} // namespace qor::server::test
