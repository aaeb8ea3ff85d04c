// Secret walls the host opens and shuts while clients play: each client's
// view of a wall follows the wall once it comes into that client's sight,
// whoever joined before or after it moved, and each change is told once.

#include "server/host/tests/client_replica.h"

#include "server/world/world.h"

#include <string>

namespace qor::server::test {
namespace {

// The wall keys of the map below, in its secret wall list's order.
constexpr std::uint16_t kNear = 0; // shut at the start; shuts itself four seconds after it opened
constexpr std::uint16_t kOpen = 1; // open at the start
constexpr std::uint16_t kFar = 2;  // shut, far beyond the players' views
constexpr std::uint8_t kMovesAlone = 4;
constexpr std::uint8_t kStartsOpen = 8;

class SecretWallViewTest : public HostTest {
protected:
    struct Wall {
        std::uint8_t x, y, flags;
    };
    // Near the first player start (400, 400) the first two, far to the east
    // the third.
    static constexpr Wall kWalls[] = {{18, 18, kMovesAlone}, {20, 18, kStartsOpen}, {60, 18, 0}};

    void SetUp() override {
        qor::testdata::MapBuilder m = hostMap();
        for (const Wall& w : kWalls) {
            m.addWall(w.x, w.y, 0, 0);
            qor::map::SecretWall s;
            s.x = w.x;
            s.y = w.y;
            s.wait = 4;
            s.flags = w.flags;
            m.secretWalls.walls.push_back(s);
        }
        host = std::make_unique<GameHost>(things, writeMap(m), baseOptions());
    }
    WallCell& cell(std::uint16_t key) {
        WallCell* c = host->world().wallCell(kWalls[key].x, kWalls[key].y);
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // Sets a wall moving as a script's open or close does.
    void setMoving(std::uint16_t key, bool opening) { cell(key).state = opening ? 4 : 2; }

    // Whether the client's map view draws the wall open: told open, or open
    // from the start and not told shut since.
    static bool drawnOpen(const qor::client::World& view, std::uint16_t key) {
        const bool startsOpen = (kWalls[key].flags & kStartsOpen) != 0;
        return view.openWalls.contains(key) || (startsOpen && !view.closedWalls.contains(key));
    }
    void expectViews(const std::vector<TestClient*>& who, std::uint16_t key, bool open, const std::string& when) {
        for (TestClient* c : who)
            EXPECT_EQ(drawnOpen(replicaOf(things, *c), key), open)
                << when << ": wall " << key << " for client " << int(c->connection.channel.peerId);
    }
};

TEST_F(SecretWallViewTest, EveryClientInSightSeesAWallOpenAndShutOnceEachTime) {
    TestClient& alice = join(u"Alice");
    arrive(alice);
    TestClient& bob = join(u"Bob");
    arrive(bob);
    const std::vector<TestClient*> both{&alice, &bob};
    expectViews(both, kNear, false, "at the start");
    expectViews(both, kOpen, true, "at the start");

    setMoving(kNear, true);
    setMoving(kOpen, false);
    turns(30);
    ASSERT_EQ(cell(kNear).state, 3);
    ASSERT_EQ(cell(kOpen).state, 1);
    expectViews(both, kNear, true, "opened");
    expectViews(both, kOpen, false, "shut");
    for (TestClient* c : both) {
        EXPECT_EQ(c->count(0x3B), 1u);
        EXPECT_EQ(c->count(0x3C), 1u);
    }

    // A client arriving now learns what changed before it came; one that
    // stands as its map draws it is told nothing.
    TestClient& carol = join(u"Carol");
    arrive(carol);
    turns(2);
    expectViews({&carol}, kNear, true, "opened before Carol came");
    expectViews({&carol}, kOpen, false, "shut before Carol came");
    EXPECT_EQ(carol.count(0x3B) + carol.count(0x3C), 2u);

    // The near wall shuts by itself four seconds after it opened; the other
    // is opened again.
    setMoving(kOpen, true);
    turns(150);
    ASSERT_EQ(cell(kNear).state, 1);
    ASSERT_EQ(cell(kOpen).state, 3);
    const std::vector<TestClient*> all{&alice, &bob, &carol};
    expectViews(all, kNear, false, "shut by itself");
    expectViews(all, kOpen, true, "opened again");
    for (TestClient* c : both) {
        EXPECT_EQ(c->count(0x3B), 2u);
        EXPECT_EQ(c->count(0x3C), 2u);
    }
    // The messages are the wall's key, as the broken walls' are.
    for (const Bytes& m : alice.messagesWithCode(0x3B))
        EXPECT_EQ(m.size(), 3u);
}

// A wall out of a client's sight is told to it when it comes near, and not
// to the client that stays away.
TEST_F(SecretWallViewTest, AWallBeyondTheViewIsToldWhenItComesIntoSight) {
    TestClient& alice = join(u"Alice");
    arrive(alice);
    TestClient& bob = join(u"Bob");
    arrive(bob);
    setMoving(kFar, true);
    turns(40);
    ASSERT_EQ(cell(kFar).state, 3);
    EXPECT_EQ(alice.count(0x3B), 0u);
    EXPECT_EQ(bob.count(0x3B), 0u);

    ServerObject* unit = host->playerObject(hosted(alice)->peer);
    ASSERT_NE(unit, nullptr);
    World& w = host->world();
    w.placeObject(*unit, w.frame, 23.0f * kWalls[kFar].x - 300, 23.0f * kWalls[kFar].y);
    turns(10);
    expectViews({&alice}, kFar, true, "Alice came near");
    expectViews({&bob}, kFar, false, "Bob stayed away");
    EXPECT_EQ(alice.count(0x3B), 1u);
    EXPECT_EQ(bob.count(0x3B), 0u);
}

// What one frame tells a client of a changed wall in view, by the wall's
// state and whether the client holds it open: a wall shut or opening is
// told shut to one who holds it open, one closing or open is told open to
// one who holds it shut, and the client's bit follows. A wall no longer
// standing (broken, or a door's cell) is passed by, its bit unchanged.
TEST_F(SecretWallViewTest, AFrameTellsAChangedWallByItsStateAndTheClientsBit) {
    TestClient& alice = join(u"Alice");
    arrive(alice);
    const std::uint32_t bit = 1u << (hosted(alice)->slot & 31);
    WallCell& wall = cell(kOpen); // no timers of its own: it stands as set
    host->world().noteChangedWall(kWalls[kOpen].x, kWalls[kOpen].y, wall);
    const struct {
        std::uint8_t state;
        bool heldOpen;
        std::uint8_t broken;
        std::uint32_t door;
        std::uint8_t told; // 0: nothing
        bool heldAfter;
    } cases[] = {
        {1, true, 0, 0, 0x3C, false}, {1, false, 0, 0, 0, false},   {4, true, 0, 0, 0x3C, false},
        {4, false, 0, 0, 0, false},   {2, false, 0, 0, 0x3B, true}, {2, true, 0, 0, 0, true},
        {3, false, 0, 0, 0x3B, true}, {3, true, 0, 0, 0, true},     {3, false, 1, 0, 0, false},
        {1, true, 0, 77, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + (c.heldOpen ? " held open" : " held shut") +
                     (c.broken ? " broken" : "") + (c.door ? " door" : ""));
        wall.state = c.state;
        wall.openness = 10; // a moving wall stays moving over the frame
        wall.broken = c.broken;
        wall.doorId = c.door;
        wall.seenBy = c.heldOpen ? wall.seenBy | bit : wall.seenBy & ~bit;
        alice.payloads.clear();
        turn();
        const std::size_t shut = alice.count(0x3C), opened = alice.count(0x3B);
        EXPECT_EQ(shut, c.told == 0x3C ? 1u : 0u);
        EXPECT_EQ(opened, c.told == 0x3B ? 1u : 0u);
        for (const Bytes& m : alice.messagesWithCode(c.told))
            EXPECT_EQ(m, (Bytes{c.told, static_cast<std::uint8_t>(kOpen), 0}));
        EXPECT_EQ((wall.seenBy & bit) != 0, c.heldAfter);
    }
}

} // namespace
} // namespace qor::server::test
