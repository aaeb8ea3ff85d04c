// Observers: out of play and back, the camera, the eliminated player's view.

#include "server/host/tests/host_fixture.h"

#include "server/host/observers.h"
#include "server/host/teams.h"

#include "qor/tables/monster_db.h"

#include <algorithm>

namespace qor::server::test {
namespace {

class ObserversTest : public HostTest {
protected:
    World& w() { return host->world(); }
    Fight ctx() { return host->simulation().fight(w().frame); }
    ServerObject& unitOf(TestClient& c) { return *w().objectById(hosted(c)->objectId); }
    void press(ServerObject& unit, std::uint8_t code) { unit.playerData->inputs.push_back({code, 1, 1}); }
};

TEST_F(ObserversTest, ActionBringsAnObserverIntoPlayAtAPlayerStart) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    ServerObject& alice = unitOf(a);
    Fight f = ctx();
    Team* t = addTeam(w(), 0);
    ASSERT_TRUE(makeObserver(f, alice, 3, true));
    EXPECT_TRUE(alice.playerData->stateFlags & 0x1);
    EXPECT_TRUE(alice.flags & object_flag::NO_COLLIDE);
    EXPECT_EQ(alice.playerData->observing, 1);
    w().teleportObject(alice, f.frame, 1000, 1000);
    turns(2);
    EXPECT_TRUE(alice.playerData->stateFlags & 0x1); // no input, no change

    press(alice, 6);
    turn();
    EXPECT_FALSE(alice.playerData->stateFlags & 0x1);
    EXPECT_EQ(alice.playerData->observing, 0);
    EXPECT_FALSE(alice.flags & object_flag::NO_COLLIDE);
    EXPECT_EQ(alice.team, t->id); // dealt into the smallest team
    EXPECT_TRUE((alice.x == 400 || alice.x == 460) && alice.y == 400) << alice.x << "," << alice.y;
}

TEST_F(ObserversTest, AMarkedCamperWhoTurnsObserverLosesTheMarkOnEveryClient) {
    start();
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    arrive(a);
    arrive(b);
    ServerObject& alice = unitOf(a);
    ServerObject& bob = unitOf(b);
    alice.playerData->camperMarked = 1;
    alice.playerData->camperCheckPos[0] = alice.x;
    w().clientMessages.clear();
    Fight f = ctx();
    ASSERT_TRUE(makeObserver(f, alice, 0, true));
    EXPECT_EQ(alice.playerData->camperMarked, 0);
    EXPECT_EQ(alice.playerData->camperSeen, f.frame);
    EXPECT_EQ(alice.playerData->camperCheckPos[0], 0.0f);
    std::vector<std::uint32_t> told;
    for (const OutgoingMessage& m : w().clientMessages)
        if (!m.bytes.empty() && m.bytes[0] == 0xD2) {
            ASSERT_EQ(m.bytes.size(), 7u);
            EXPECT_EQ(m.bytes[5], 2); // the mark taken away
            told.push_back(m.target);
        }
    EXPECT_EQ(told.size(), 2u);
    EXPECT_NE(std::find(told.begin(), told.end(), bob.id), told.end());
}

TEST_F(ObserversTest, AWatchingPlayerGetsItsOwnViewBackAndOneWhoMayNotRejoinWaits) {
    start();
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    arrive(a);
    arrive(b);
    ServerObject& alice = unitOf(a);
    ServerObject& bob = unitOf(b);
    Fight f = ctx();
    watch(f, alice, bob);
    EXPECT_EQ(alice.playerData->watchedId, bob.id);
    press(alice, 6);
    turn();
    EXPECT_FALSE(alice.playerData->stateFlags & 0x2);
    EXPECT_EQ(alice.playerData->watchedId, 0u);
    EXPECT_EQ(alice.playerData->observing, 0);

    // Two sides in play without her: one that may not rejoin watches on,
    // and joins once they are not.
    TestClient& c = join(u"Carol");
    arrive(c);
    Fight g = ctx();
    makeObserver(g, alice, 0, true);
    alice.playerData->stateFlags |= 0x100;
    press(alice, 6);
    turn();
    EXPECT_TRUE(alice.playerData->stateFlags & 0x1);
    EXPECT_NE(alice.playerData->watchedId, 0u);
    makeObserver(g, unitOf(c), 0, true);
    press(alice, 6);
    turn();
    EXPECT_FALSE(alice.playerData->stateFlags & 0x1);
}

TEST_F(ObserversTest, TheFreeCameraStaysOnTheMap) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    ServerObject& alice = unitOf(a);
    Fight f = ctx();
    makeObserver(f, alice, 0, true);
    alice.playerData->freeCamera = 1;
    for (const auto& [cx, cy, tx, ty] : std::vector<std::array<float, 4>>{
             {5, 5, -100000, -100000}, {5900, 5900, 100000, 100000}, {3000, 10, 3000, -5000}}) {
        alice.playerData->viewX = cx;
        alice.playerData->viewY = cy;
        alice.playerData->cursorX = tx;
        alice.playerData->cursorY = ty;
        for (int i = 0; i < 60; ++i) {
            press(alice, 2);
            turn();
            ASSERT_GE(alice.playerData->viewX, 0);
            ASSERT_GE(alice.playerData->viewY, 0);
            ASSERT_LE(alice.playerData->viewX, kCameraLimit);
            ASSERT_LE(alice.playerData->viewY, kCameraLimit);
        }
    }
    // Within the map it follows the cursor, keeping 30 units away.
    alice.playerData->viewX = alice.playerData->viewY = 1000;
    alice.playerData->cursorX = alice.playerData->cursorY = 1130;
    press(alice, 2);
    turn();
    EXPECT_FLOAT_EQ(alice.playerData->viewX, 1010);
}

TEST_F(ObserversTest, AnEliminatedPlayerWatchesItsKiller) {
    start();
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    TestClient& c = join(u"Carol");
    for (TestClient* t : {&a, &b, &c})
        arrive(*t);
    ServerObject& alice = unitOf(a);
    ServerObject& bob = unitOf(b);
    ServerObject& carol = unitOf(c);
    alice.referenceId = bob.id;
    Fight f = ctx();
    eliminate(f, alice);
    EXPECT_TRUE(alice.playerData->stateFlags & 0x21);
    EXPECT_EQ(alice.playerData->watchedId, bob.id);

    // A killer that is no player: the last player still in play.
    carol.referenceId = 0x7FFFFF;
    eliminate(f, carol);
    EXPECT_EQ(carol.playerData->watchedId, bob.id);
}

// A joiner of an arena game watches, out of harm's way, while his client
// loads the game, and comes into play when it reports ready, his client
// never told he watched; on a chat map and in a co-op team game he plays at
// once.
struct ArenaJoinCase {
    const char* what;
    std::uint32_t mode;
    bool watches;
};

class ArenaJoinTest : public HostTest, public ::testing::WithParamInterface<ArenaJoinCase> {};

TEST_P(ArenaJoinTest, AJoinerWatchesUntilHisClientIsReady) {
    const ArenaJoinCase& c = GetParam();
    start();
    World& w = host->world();
    w.flags = (w.flags & ~world_flag::ModeMask) | c.mode;
    TestClient& b = join(u"Bob");
    arrive(b);
    TestClient& a = join(u"Alice");
    ServerObject& alice = *w.objectById(hosted(a)->objectId);
    EXPECT_EQ(static_cast<bool>(alice.playerData->stateFlags & 0x1), c.watches);
    turns(10);
    EXPECT_EQ(static_cast<bool>(alice.playerData->stateFlags & 0x1), c.watches) << "loading still";
    arrive(a);
    EXPECT_FALSE(alice.playerData->stateFlags & 0x1);
    EXPECT_FALSE(alice.enchantments & (1u << 0)) << "visible";
    std::vector<Bytes> informs;
    for (const Bytes& m : a.messagesWithCode(0xA9))
        if (m.size() >= 6 && m[1] == 12)
            informs.push_back(m);
    EXPECT_TRUE(informs.empty()) << "no notice of watching reaches him after the fact";
    // The other player hears each change of her state.
    turns(2);
    std::vector<std::uint32_t> told;
    for (const Bytes& m : b.messagesWithCode(0x6A))
        if (m.size() >= 7 && (m[1] | m[2] << 8) == static_cast<int>(alice.id & 0xFFFF))
            told.push_back(m[3] | m[4] << 8);
    if (c.watches)
        EXPECT_EQ(told, (std::vector<std::uint32_t>{1, 0}));
    else
        EXPECT_TRUE(told.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ArenaJoinTest,
    ::testing::Values(ArenaJoinCase{"Deathmatch", world_flag::Deathmatch, true},
                      ArenaJoinCase{"CaptureTheFlag", world_flag::CaptureTheFlag, true},
                      ArenaJoinCase{"KingOfTheRealm", world_flag::KingOfTheRealm, true},
                      ArenaJoinCase{"Flagball", world_flag::Flagball, true},
                      ArenaJoinCase{"Elimination", world_flag::Deathmatch | world_flag::Elimination, true},
                      ArenaJoinCase{"ChatMap", world_flag::ChatMap, false},
                      ArenaJoinCase{"CoopTeams", world_flag::CoopTeams, false}),
    [](const ::testing::TestParamInfo<ArenaJoinCase>& info) { return std::string(info.param.what); });

// A player fetching the map watches out of his team and comes back into
// play, dealt into the smallest team, when his client is ready with it.
TEST_F(ObserversTest, APlayerFetchingTheMapWatchesAndComesBackIntoATeam) {
    start();
    TestClient& a = join(u"Alice");
    ServerObject& alice = unitOf(a);
    Fight f = ctx();
    Team* t = addTeam(w(), 0);
    joinTeam(w(), t->id, alice, false, false, f.rng, f.frame);
    ASSERT_EQ(alice.team, t->id);
    // His client lacks the map: it asks for it before it is ready.
    a.send({0xAD});
    turns(2);
    a.send({0xB6});
    turns(2);
    EXPECT_TRUE(alice.playerData->stateFlags & 0x1);
    EXPECT_EQ(alice.team, 0);
    a.send({0xC0});
    turns(3);
    EXPECT_FALSE(alice.playerData->stateFlags & 0x1);
    EXPECT_EQ(alice.team, t->id);
    // A player who watches by his own request stays watching at his
    // ready on the next map.
    ASSERT_TRUE(makeObserver(f, alice, 0, true));
    host->requestMapChange(std::string("arena"));
    for (int i = 0; i < 10 && hosted(a)->inGame; ++i)
        turn();
    ASSERT_FALSE(hosted(a)->inGame);
    ServerObject& again = unitOf(a);
    ASSERT_TRUE(again.playerData->stateFlags & 0x1);
    a.send({0xC0});
    turns(3);
    EXPECT_TRUE(unitOf(a).playerData->stateFlags & 0x1);
}

// A conjurer who watched while his client loaded the arena comes into play
// with a creature of his: his client is told to forget its friends and
// hears them afresh, his ghoul among them.
TEST_F(ObserversTest, AConjurerBackFromWatchingHearsHisGhoulAsAFriendAgain) {
    start();
    w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Deathmatch;
    TestClient& c = join(u"Conny", 2);
    ServerObject& conny = unitOf(c);
    ASSERT_TRUE(conny.playerData->stateFlags & 0x1) << "watching while his client loads";
    ServerObject* ghoul = w().spawnObject(things, "Ghoul", w().frame, conny.x + 60, conny.y);
    ASSERT_NE(ghoul, nullptr);
    ASSERT_TRUE(ghoul->monsterData);
    ghoul->monsterData->status |= monster_status::SUMMONED;
    ghoul->ownerId = conny.id;
    const std::uint32_t bit = 1u << (conny.playerData->slot & 31);
    ghoul->friendlyTo &= ~bit;
    turns(2);
    EXPECT_EQ(c.count(0x36), 0u);

    arrive(c);
    ASSERT_FALSE(conny.playerData->stateFlags & 0x1);
    EXPECT_EQ(c.count(0x36), 1u);
    EXPECT_TRUE(ghoul->friendlyTo & bit);
    EXPECT_TRUE(conny.friendlyTo & bit);
}

// Out of play is the observer's state: a conjurer who watches through his
// own creature (the creature order, sent as his client sends it) is still
// in the game, an enemy to the others and under their pointers; an
// observer is neither.
TEST_F(ObserversTest, AConjurerWatchingThroughHisCreatureStaysInPlayAnObserverDoesNot) {
    start();
    w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Deathmatch;
    TestClient& c = join(u"Conny", 2);
    TestClient& b = join(u"Bob");
    arrive(c);
    arrive(b);
    ServerObject& conny = unitOf(c);
    ServerObject& bob = unitOf(b);
    ServerObject* ghoul = w().spawnObject(things, "Ghoul", w().frame, conny.x + 60, conny.y);
    ASSERT_NE(ghoul, nullptr);
    ASSERT_TRUE(ghoul->monsterData);
    ghoul->monsterData->status |= monster_status::SUMMONED;
    ghoul->ownerId = conny.id;
    // Orders go to creatures of the monster table.
    const qor::things::MonsterRecord record{};
    ghoul->monsterData->monsterRecord = &record;
    turn();

    // Bob points at Conny's middle, as drawn.
    auto bobPointsAtConny = [&] {
        bob.playerData->cursorX = conny.x;
        bob.playerData->cursorY = conny.y - conny.z;
        w().updateGrid();
        return w().objectUnderCursor(bob) == &conny;
    };
    ASSERT_TRUE(w().isEnemy(bob, conny));
    ASSERT_TRUE(bobPointsAtConny());

    c.send({0x78, 0, 0, 1}); // Watch, given to all his creatures
    turns(2);
    ASSERT_TRUE(conny.playerData->stateFlags & 0x2) << "watching";
    ASSERT_FALSE(conny.playerData->stateFlags & 0x1);
    EXPECT_TRUE(w().isEnemy(bob, conny)) << "still in play";
    EXPECT_TRUE(bobPointsAtConny());

    Fight f = ctx();
    ASSERT_TRUE(makeObserver(f, conny, 0, true));
    EXPECT_FALSE(w().isEnemy(bob, conny)) << "out of play";
    w().endEnchantment(conny, 0); // seen, so that only his state keeps him from the pointer
    EXPECT_FALSE(bobPointsAtConny());
}

} // namespace
} // namespace qor::server::test
