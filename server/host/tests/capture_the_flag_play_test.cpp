// Two teams play capture the flag through the host: the world's own contacts
// and updates run the rules, and the clients are told.

#include "server/host/tests/host_fixture.h"

#include "server/host/observers.h"
#include "server/host/teams.h"

#include "server/items/inventory.h"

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
        ASSERT_TRUE(Items::of(g).drop(*alice, *blue, alice->x + 20, alice->y));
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

} // namespace
} // namespace qor::server::test
