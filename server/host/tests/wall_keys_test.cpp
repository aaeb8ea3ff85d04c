// The key a wall's messages carry, as a client reads it: a client names a
// breakable wall by its place among the map's breakable entries, a secret
// wall by its place among the secret entries, every entry counted. The
// host's frame and its welcome to a late joiner must name the same wall,
// on a map whose lists begin with entries that name no usable wall.

#include "server/host/tests/client_replica.h"

#include "server/combat/walls.h"
#include "server/world/world.h"

#include <random>
#include <set>
#include <string>

namespace qor::server::test {
namespace {

using Cell = std::pair<std::uint32_t, std::uint32_t>;

class WallKeyTest : public HostTest {
protected:
    // Near the first player start (400, 400).
    static constexpr Cell kSecret{18, 18};    // a secret wall alone
    static constexpr Cell kBreakable{22, 18}; // a breakable wall alone
    static constexpr Cell kSpare{24, 18};     // breakable, left standing
    static constexpr Cell kBoth{26, 18};      // secret and breakable

    qor::testdata::MapBuilder m = hostMap();

    void SetUp() override {
        for (const Cell& c : {kSecret, kBreakable, kSpare, kBoth})
            m.addWall(static_cast<std::uint8_t>(c.first), static_cast<std::uint8_t>(c.second), 0, 0);
        // Entries the host cannot use come first: an odd cell and a cell
        // with no wall.
        const auto secret = [&](Cell c) {
            qor::map::SecretWall s;
            s.x = c.first;
            s.y = c.second;
            s.wait = 100;
            m.secretWalls.walls.push_back(s);
        };
        secret({19, 18});
        secret({30, 30});
        secret(kSecret);
        secret(kBoth);
        for (const Cell& c : {Cell{21, 18}, Cell{36, 36}, kBreakable, kSpare, kBoth})
            m.breakableWalls.walls.push_back({c.first, c.second});
        host = std::make_unique<GameHost>(things, writeMap(m), baseOptions());
    }

    // The cells a client draws changed, read through the map's lists as the
    // client reads them: key k is the k-th entry of the list.
    template <class List>
    static std::set<Cell> named(const List& list, const std::set<std::uint16_t>& keys) {
        std::set<Cell> cells;
        for (const std::uint16_t k : keys)
            cells.insert(k < list.size() ? Cell{list[k].x, list[k].y} : Cell{0xFFFF, k});
        return cells;
    }
    std::set<Cell> drawnBroken(const TestClient& c) {
        const qor::client::World view = replicaOf(things, c);
        return named(m.breakableWalls.walls, {view.destroyedWalls.begin(), view.destroyedWalls.end()});
    }
    std::set<Cell> drawnOpened(const TestClient& c) {
        const qor::client::World view = replicaOf(things, c);
        return named(m.secretWalls.walls, {view.openWalls.begin(), view.openWalls.end()});
    }
    std::set<Cell> drawnClosed(const TestClient& c) {
        const qor::client::World view = replicaOf(things, c);
        return named(m.secretWalls.walls, {view.closedWalls.begin(), view.closedWalls.end()});
    }

    void breakWall(Cell c) {
        World& w = host->world();
        std::minstd_rand rng(7);
        Walls walls{w, things, rng, w.frame};
        ASSERT_TRUE(walls.breakWall(static_cast<std::int32_t>(c.first), static_cast<std::int32_t>(c.second)));
    }
    void setMoving(Cell c, bool opening) {
        WallCell* cell =
            host->world().wallCell(static_cast<std::int32_t>(c.first), static_cast<std::int32_t>(c.second));
        ASSERT_NE(cell, nullptr);
        cell->state = opening ? 4 : 2;
    }
};

// Broken walls, told in play and again to one who arrives after: both name
// the walls that broke, and the one left standing is drawn standing.
TEST_F(WallKeyTest, ABrokenWallIsNamedAlikeInPlayAndToALateJoiner) {
    TestClient& alice = join(u"Alice");
    arrive(alice);
    breakWall(kBreakable);
    breakWall(kBoth);
    turns(2);
    const std::set<Cell> broken{kBreakable, kBoth};
    EXPECT_EQ(drawnBroken(alice), broken) << "told in play";

    TestClient& bob = join(u"Bob");
    arrive(bob);
    turns(2);
    EXPECT_EQ(drawnBroken(bob), broken) << "told on arrival";
    EXPECT_EQ(bob.count(0x3A), 2u);
    // Each break's message is the same bytes for both.
    const auto keysOf = [](const TestClient& c) {
        std::set<Bytes> keys;
        for (const Bytes& b : c.messagesWithCode(0x3A))
            keys.insert(b);
        return keys;
    };
    EXPECT_EQ(keysOf(alice), keysOf(bob));
}

// A secret wall opened, then shut, named by its secret entry; a wall that is
// also breakable keeps its secret key for opening and shutting.
TEST_F(WallKeyTest, ASecretWallIsNamedByItsSecretEntry) {
    TestClient& alice = join(u"Alice");
    arrive(alice);
    setMoving(kSecret, true);
    setMoving(kBoth, true);
    turns(30);
    EXPECT_EQ(drawnOpened(alice), (std::set<Cell>{kSecret, kBoth})) << "opened in play";
    EXPECT_TRUE(drawnClosed(alice).empty());

    TestClient& bob = join(u"Bob");
    arrive(bob);
    turns(2);
    EXPECT_EQ(drawnOpened(bob), (std::set<Cell>{kSecret, kBoth})) << "opened before Bob came";

    setMoving(kSecret, false);
    turns(30);
    for (TestClient* c : {&alice, &bob}) {
        EXPECT_EQ(drawnOpened(*c), std::set<Cell>{kBoth}) << "shut again";
        EXPECT_EQ(drawnClosed(*c), std::set<Cell>{kSecret}) << "shut again";
    }
}

} // namespace
} // namespace qor::server::test
