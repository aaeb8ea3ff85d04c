// Two teams play capture the flag through the host: the world's own contacts
// and updates run the rules, and the clients are told.

#include "server/host/tests/host_fixture.h"
#include "server/host/tests/udp_host_loop.h"

#include "server/host/flags_ball.h"
#include "server/host/observers.h"
#include "server/host/teams.h"

#include "server/items/inventory.h"

#include <chrono>
#include <thread>

namespace qor::server::test {
namespace {

qor::things::ThingDb flagThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6", "COLLIDE = PlayerCollide"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Flag", "FLAG", {"EXTENT = CIRCLE 8", "UPDATE = FlagUpdate", "COLLIDE = FlagCollide"});
    b.addFloor("Plain");
    return b.parsed();
}

class CaptureTheFlagPlay : public HostTest {
protected:
    CaptureTheFlagPlay() { things = flagThings(); }
    World& w() { return host->world(); }
    ServerObject& unitOf(TestClient& c) { return *w().objectById(hosted(c)->objectId); }
    ServerObject& flagAt(std::uint8_t team, float x, float y) {
        ServerObject* o = w().spawnObject(things, "Flag", w().frame, x, y);
        EXPECT_NE(o, nullptr);
        o->team = team;
        o->flagData->homeX = x;
        o->flagData->homeY = y;
        return *o;
    }
    // Puts a unit on a spot and lets the world run until `done` or 30 frames.
    template <class Done>
    void stepOnto(ServerObject& unit, float x, float y, Done done) {
        w().teleportObject(unit, w().frame, x, y);
        for (int i = 0; i < 30 && !done(); ++i)
            turn();
    }
    // Two players on teams 1 and 2 in capture the flag, with a flag each.
    void setUpGame(std::uint16_t limit) {
        start();
        TestClient& a = join(u"Alice");
        TestClient& b = join(u"Bob");
        arrive(a);
        arrive(b);
        alice = &unitOf(a);
        bob = &unitOf(b);
        Fight f = host->simulation().fight(w().frame);
        addTeam(w(), 1);
        addTeam(w(), 2);
        w().teamRules |= 0x4;
        joinTeam(w(), 1, *alice, false, false, f.rng, f.frame);
        joinTeam(w(), 2, *bob, false, false, f.rng, f.frame);
        w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::CaptureTheFlag;
        w().scoreLimits[2] = limit;
        w().teleportObject(*alice, w().frame, 300, 800);
        red = &flagAt(1, 600, 600);
        blue = &flagAt(2, 800, 600);
        turns(2);
    }
    ServerObject *alice = nullptr, *bob = nullptr, *red = nullptr, *blue = nullptr;
    static std::size_t informs(const TestClient& c, std::uint8_t sub) {
        std::size_t n = 0;
        for (const Bytes& m : c.messagesWithCode(0xA9))
            n += m.size() > 1 && m[1] == sub;
        return n;
    }
};

TEST_F(CaptureTheFlagPlay, ACaptureScoresPlayerAndTeamAndEveryClientHearsOfIt) {
    setUpGame(0);
    stepOnto(*bob, 600, 600, [&] { return red->holderId == bob->id; });
    ASSERT_EQ(red->holderId, bob->id);
    stepOnto(*bob, 800, 600, [&] { return red->holderId == 0; });
    ASSERT_EQ(red->holderId, 0u);
    EXPECT_EQ(bob->playerData->scores[0], 1u);
    EXPECT_EQ(findTeam(w(), 2)->score, 1);
    EXPECT_EQ(red->x, 600);
    turns(3);
    for (auto& c : clients) {
        EXPECT_EQ(informs(*c, 6), 1u); // taken
        EXPECT_EQ(informs(*c, 5), 1u); // captured
        const std::vector<Bytes> statuses = c->messagesWithCode(0xD8);
        ASSERT_GE(statuses.size(), 2u);
        EXPECT_EQ(statuses[0][1], 1);                         // carried
        EXPECT_EQ(statuses[1], (Bytes{0xD8, 0, 1, 0, 0, 0})); // red home again
    }
}

TEST_F(CaptureTheFlagPlay, ADroppedFlagIsHomeAfterNineHundredFrames) {
    setUpGame(0);
    stepOnto(*alice, 800, 600, [&] { return blue->holderId == alice->id; });
    ASSERT_EQ(blue->holderId, alice->id);
    w().teleportObject(*alice, w().frame, 300, 800);
    turns(2);
    const std::uint32_t dropFrame = w().frame;
    {
        Fight g = host->simulation().fight(w().frame);
        // Out of her reach, so that she does not take it up again.
        ASSERT_TRUE(Items::of(g).drop(*alice, *blue, alice->x + 60, alice->y));
    }
    EXPECT_EQ(blue->flagData->dropped, dropFrame);
    while (w().frame - dropFrame < 900)
        turn();
    EXPECT_NE(blue->x, 800);
    for (int i = 0; i < 5 && blue->x != 800; ++i)
        turn();
    EXPECT_EQ(blue->x, 800);
    EXPECT_EQ(blue->y, 600);
    turns(2);
    for (auto& c : clients) {
        EXPECT_EQ(informs(*c, 7), 1u);
        EXPECT_EQ(informs(*c, 8), 1u);
    }
}

TEST_F(CaptureTheFlagPlay, AClientArrivingLateIsToldEachTeamsFlag) {
    setUpGame(0);
    stepOnto(*bob, 600, 600, [&] { return red->holderId == bob->id; });
    ASSERT_EQ(red->holderId, bob->id);
    TestClient& carol = join(u"Carol");
    arrive(carol);
    const std::vector<Bytes> statuses = carol.messagesWithCode(0xD8);
    ASSERT_GE(statuses.size(), 2u);
    const std::uint16_t code = bob->networkNumber();
    EXPECT_EQ(statuses[0],
              (Bytes{0xD8, 1, 1, 0, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8)}));
    EXPECT_EQ(statuses[1], (Bytes{0xD8, 0, 2, 0, 0, 0}));
}

// The winner is told as the wait after the match begins, on the old map,
// and only once: the map change after the wait does not tell it again.
TEST_F(CaptureTheFlagPlay, TheWinnerAtTheLimitReachesEveryClientAsTheWaitBegins) {
    setUpGame(1);
    stepOnto(*bob, 600, 600, [&] { return red->holderId == bob->id; });
    ASSERT_EQ(red->holderId, bob->id);
    stepOnto(*bob, 800, 600, [&] { return red->holderId == 0; });
    ASSERT_TRUE(w().flags & world_flag::Intermission);
    const std::uint32_t endedAt = w().frame;
    auto winnerOf = [](const TestClient& c) {
        std::vector<Bytes> out;
        for (const Bytes& m : c.messagesWithCode(0x57))
            out.emplace_back(m.begin(), m.begin() + std::min<std::size_t>(m.size(), 4));
        return out;
    };
    const std::size_t maps = clients[0]->count(0x2B);
    turns(3);
    for (auto& c : clients) {
        EXPECT_EQ(winnerOf(*c), (std::vector<Bytes>{{0x57, 2, 0, 0}})); // team 2 by the limit
        const std::vector<Bytes> won = c->messagesWithCode(0x57);
        ASSERT_EQ(won.size(), 1u);
        ASSERT_EQ(won[0].size(), 8u);
        const std::uint32_t frame = won[0][4] | won[0][5] << 8 | won[0][6] << 16 | won[0][7] << 24;
        EXPECT_LE(endedAt - frame, 1u);
        EXPECT_EQ(c->count(0x2B), maps); // still on the old map
    }
    for (int i = 0; i < 340 && clients[0]->count(0x2B) == maps; ++i)
        turn();
    ASSERT_GT(clients[0]->count(0x2B), maps);
    for (auto& c : clients)
        c->send({0xC0});
    turns(3);
    for (auto& c : clients) {
        EXPECT_TRUE(hosted(*c)->inGame);
        EXPECT_EQ(winnerOf(*c).size(), 1u);
    }
}

// The whole play over real UDP on the loopback address: two protocol clients
// join and arrive, a capture scores, a dropped flag comes home by itself and
// the capture at the limit names the winner. The host's clock runs eight
// times as fast as the wall clock, for the host and the clients alike.
TEST_F(CaptureTheFlagPlay, TwoTeamsPlayOverLoopbackUdp) {
    start();
    UdpHostLoop loop(*host);
    struct Player {
        qor::net::ClientConnection connection;
        qor::net::UdpSocket joinSocket = qor::net::UdpSocket::open(0, true);
        qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);
        std::vector<Bytes> received;
        bool arrived = false;
    };
    std::array<Player, 2> players;
    const auto started = std::chrono::steady_clock::now();
    auto ms = [&] {
        return 1000 + 8 * static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         std::chrono::steady_clock::now() - started)
                                                         .count());
    };
    std::array<std::uint8_t, 4096> buffer{};
    std::uint32_t lastFrame = 0;
    using S = qor::net::ClientConnection::State;
    auto pumpOnce = [&] {
        const std::uint32_t t = ms();
        const bool frameDue = t - lastFrame >= 33;
        for (Player& p : players) {
            // A connected client speaks every frame, as one with a player does.
            if (frameDue && p.connection.state == S::Connected)
                p.connection.sendUnreliableNow(Bytes{0xBE}.data(), 1);
            for (auto& d : p.connection.takeOutgoing())
                (d.socket == 1 ? p.joinSocket : p.gameSocket).sendTo(loop.endpoint(), d.bytes.data(), d.bytes.size());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (frameDue)
            lastFrame = t;
        loop.pump(t, frameDue);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (Player& p : players) {
            while (auto got = p.joinSocket.receiveFrom(buffer.data(), buffer.size()))
                p.connection.onJoinDatagram(buffer.data(), got->second);
            while (auto got = p.gameSocket.receiveFrom(buffer.data(), buffer.size()))
                p.connection.onDatagram(buffer.data(), got->second, static_cast<std::int32_t>(ms()));
            for (auto& payload : p.connection.takeReceived())
                p.received.push_back(std::move(payload));
            p.connection.tick(static_cast<std::int32_t>(ms()));
        }
    };
    // Pumps until `done` or `wallMs` of wall clock.
    auto pumpUntil = [&](auto done, int wallMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wallMs);
        while (!done() && std::chrono::steady_clock::now() < until)
            pumpOnce();
        return done();
    };

    const char16_t* names[] = {u"Alice", u"Bob"};
    for (std::size_t i = 0; i < players.size(); ++i) {
        qor::net::ServerTryJoin request;
        qor::net::setText(request.playerName, names[i], 24);
        players[i].connection.requestJoin(request);
    }
    auto inGame = [&](const Player& p) {
        for (const auto& [peer, c] : host->clients)
            if (c.peer == p.connection.channel.peerId)
                return c.inGame;
        return false;
    };
    ASSERT_TRUE(pumpUntil(
        [&] {
            bool all = true;
            for (std::size_t i = 0; i < players.size(); ++i) {
                Player& p = players[i];
                if (p.connection.state == S::JoinAccepted)
                    p.connection.connect(acceptFor(names[i]), static_cast<std::int32_t>(ms()));
                if (p.connection.state == S::Connected && !p.arrived && !p.received.empty()) {
                    for (const Bytes& m : {Bytes{0xAD}, Bytes{0xC0}})
                        p.connection.queueReliable(m.data(), m.size());
                    p.arrived = true;
                }
                all = all && inGame(p);
            }
            return all;
        },
        20000));
    auto unitOfPlayer = [&](const Player& p) -> ServerObject& {
        return *host->playerObject(p.connection.channel.peerId);
    };
    alice = &unitOfPlayer(players[0]);
    bob = &unitOfPlayer(players[1]);
    {
        Fight f = host->simulation().fight(w().frame);
        addTeam(w(), 1);
        addTeam(w(), 2);
        w().teamRules |= 0x4;
        joinTeam(w(), 1, *alice, false, false, f.rng, f.frame);
        joinTeam(w(), 2, *bob, false, false, f.rng, f.frame);
    }
    w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::CaptureTheFlag;
    w().scoreLimits[2] = 2;
    w().teleportObject(*alice, w().frame, 300, 800);
    red = &flagAt(1, 600, 600);
    blue = &flagAt(2, 800, 600);

    auto walkOnto = [&](ServerObject& unit, float x, float y, auto done) {
        w().teleportObject(unit, w().frame, x, y);
        return pumpUntil(done, 5000);
    };
    // Bob takes the red flag home: a point for him and his team.
    ASSERT_TRUE(walkOnto(*bob, 600, 600, [&] { return red->holderId == bob->id; }));
    ASSERT_TRUE(walkOnto(*bob, 800, 600, [&] { return red->holderId == 0; }));
    EXPECT_EQ(bob->playerData->scores[0], 1u);
    EXPECT_EQ(findTeam(w(), 2)->score, 1);
    w().teleportObject(*bob, w().frame, 300, 300);

    // Alice takes the blue flag and drops it: home by itself after 900 frames.
    // (Bob's capture may have nudged it from its home.)
    ASSERT_TRUE(walkOnto(*alice, blue->x, blue->y, [&] { return blue->holderId == alice->id; }));
    w().teleportObject(*alice, w().frame, 300, 800);
    pumpUntil([] { return false; }, 100);
    const std::uint32_t dropFrame = w().frame;
    {
        Fight g = host->simulation().fight(w().frame);
        // Out of her reach, so that she does not take it up again.
        ASSERT_TRUE(Items::of(g).drop(*alice, *blue, alice->x + 60, alice->y));
    }
    // A late host frame catches up by several steps, so the flag came home
    // in one of the steps after the last frame it was seen away.
    std::uint32_t awayAt = dropFrame;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (blue->x == 800)
                return true;
            awayAt = w().frame;
            return false;
        },
        20000));
    EXPECT_GT(w().frame - dropFrame, kFlagReturnDelay);
    EXPECT_LT(awayAt - dropFrame, kFlagReturnDelay + 5);
    EXPECT_EQ(blue->y, 600);

    // The second capture reaches the limit: team 2 wins.
    ASSERT_TRUE(walkOnto(*bob, 600, 600, [&] { return red->holderId == bob->id; }));
    ASSERT_TRUE(walkOnto(*bob, 800, 600, [&] { return (w().flags & world_flag::Intermission) != 0; }));
    EXPECT_EQ(findTeam(w(), 2)->score, 2);
    pumpUntil(
        [&] {
            for (const Player& p : players) {
                TestClient view;
                view.payloads = p.received;
                if (view.count(0x57) == 0)
                    return false;
            }
            return true;
        },
        5000);

    const std::uint16_t bobCode = bob->networkNumber();
    for (const Player& p : players) {
        TestClient view;
        view.payloads = p.received;
        EXPECT_EQ(informs(view, 5), 2u); // captured twice
        EXPECT_EQ(informs(view, 7), 1u); // dropped
        EXPECT_EQ(informs(view, 8), 1u); // home again
        std::vector<Bytes> red_, blue_;
        for (const Bytes& m : view.messagesWithCode(0xD8))
            (m[2] == 1 ? red_ : blue_).push_back(m);
        // Red: carried by Bob, home, carried, home; blue: carried, dropped, home.
        const Bytes carried{0xD8, 1, 1, 0, static_cast<std::uint8_t>(bobCode), static_cast<std::uint8_t>(bobCode >> 8)};
        EXPECT_EQ(red_, (std::vector<Bytes>{carried, {0xD8, 0, 1, 0, 0, 0}, carried, {0xD8, 0, 1, 0, 0, 0}}));
        ASSERT_EQ(blue_.size(), 3u);
        EXPECT_EQ(blue_[0][1], 1);
        EXPECT_EQ(blue_[1], (Bytes{0xD8, 2, 2, 0, 0, 0}));
        EXPECT_EQ(blue_[2], (Bytes{0xD8, 0, 2, 0, 0, 0}));
        const std::vector<Bytes> won = view.messagesWithCode(0x57);
        ASSERT_EQ(won.size(), 1u);
        EXPECT_EQ(Bytes(won[0].begin(), won[0].begin() + 4), (Bytes{0x57, 2, 0, 0}));
    }
}

} // namespace
} // namespace qor::server::test
