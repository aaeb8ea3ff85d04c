#include "server/motion/wall_grid.h"
#include "server/rules/seam_overrides.h"
#include "server/tests/map_fixture.h"
#include "server/tests/world_fixture.h"
#include "server/world/world.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace qor::server {
namespace {

class WallSeams : public SeamOverrides {
public:
    std::vector<std::string> sounds;
    std::vector<std::uint32_t> queued;
    void playSoundAt(World&, std::string_view name, float x, float y) override {
        sounds.push_back(std::string(name) + "@" + std::to_string(static_cast<int>(x)) + "," +
                         std::to_string(static_cast<int>(y)));
    }
    void queueContact(World&, ServerObject& o) override { queued.push_back(o.id); }
};

struct SecretWorld {
    WallSeams seams;
    qor::things::ThingDb things = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 12"});
        b.addWall("Stone", 1);
        b.addWall("Sliding", 1).openSound = "SlideOpen";
        return b.parsed();
    }();
    World w;
    SecretWorld() {
        w.seams = &seams;
        w.thingDb = &things;
    }
    WallCell& secret(std::int32_t x, std::int32_t y, std::uint8_t flags, std::uint8_t state, std::uint8_t step,
                     std::uint32_t wait, std::uint8_t kind = 0) {
        WallCell& c = *w.makeWallCell(x, y).first;
        c.material = kind;
        c.secret = 1;
        c.secretFlags = flags;
        c.state = state;
        c.openness = step;
        c.wait = wait;
        w.secretWallCells.push_back(static_cast<std::uint64_t>(x) | (static_cast<std::uint64_t>(y) << 32));
        return c;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            w.updateSecretWalls();
    }
};

TEST(SecretWalls, AWallThatMovesAloneClosesAfterItsDelayAndStaysShut) {
    SecretWorld s;
    WallCell& c = s.secret(4, 6, secret_flag::MovesAlone, secret_state::Opening, 0, 2);
    s.frames(22);
    EXPECT_EQ(c.state, secret_state::Opening);
    EXPECT_EQ(c.openness, 22);
    s.frames(1);
    EXPECT_EQ(c.state, secret_state::Open);
    EXPECT_EQ(c.timer, 60u);
    s.frames(59);
    EXPECT_EQ(c.state, secret_state::Open);
    EXPECT_TRUE(s.seams.sounds.empty());
    s.frames(1);
    EXPECT_EQ(c.state, secret_state::Closing);
    EXPECT_EQ(s.seams.sounds, (std::vector<std::string>{"SecretWallClose@103,149"}));
    s.frames(23);
    EXPECT_EQ(c.state, secret_state::Shut);
    EXPECT_EQ(c.openness, 0);
    EXPECT_EQ(c.timer, 60u);
    // Without the timer flag a shut wall waits for something else to open it.
    s.frames(200);
    EXPECT_EQ(c.state, secret_state::Shut);
    EXPECT_EQ(c.timer, 60u);
}

TEST(SecretWalls, ATimedWallOpensAgainByItselfWithItsKindsSound) {
    SecretWorld s;
    WallCell& c = s.secret(2, 2, secret_flag::MovesAlone | secret_flag::TimerOpens, secret_state::Closing, 3, 1, 1);
    s.frames(3);
    EXPECT_EQ(c.state, secret_state::Shut);
    EXPECT_EQ(c.timer, 30u);
    s.frames(29);
    EXPECT_EQ(c.state, secret_state::Shut);
    s.frames(1);
    EXPECT_EQ(c.state, secret_state::Opening);
    EXPECT_EQ(s.seams.sounds, (std::vector<std::string>{"SlideOpen@57,57"}));
    // It blocks until past step 11, then rays pass; open, it stays open.
    const float m = 2 * 23 + 11.5f;
    s.frames(11);
    EXPECT_EQ(c.openness, 11);
    c.facing = 1;
    EXPECT_FALSE(s.w.traceRay(0, nullptr, m - 9, m + 9, m + 9, m - 9));
    s.frames(1);
    EXPECT_TRUE(s.w.traceRay(0, nullptr, m - 9, m + 9, m + 9, m - 9));
    s.frames(100);
    EXPECT_EQ(c.state, secret_state::Open);
}

TEST(SecretWalls, AMovingWallQueuesWhatStandsInIt) {
    SecretWorld s;
    s.secret(4, 4, 0, secret_state::Opening, 0, 1);
    s.secret(10, 10, 0, secret_state::Shut, 0, 1); // still: pushes nothing
    const float m = 4 * 23 + 11.5f;
    ServerObject* inside = s.w.createObject(s.things, "Ghoul", m + 20, m);
    ServerObject* dead = s.w.createObject(s.things, "Ghoul", m, m - 20);
    ServerObject* far = s.w.createObject(s.things, "Ghoul", m + 60, m); // box from +48: clear of 42.5
    ServerObject* byStill = s.w.createObject(s.things, "Ghoul", 10 * 23 + 11.5f, 10 * 23 + 11.5f);
    ASSERT_TRUE(inside && dead && far && byStill);
    dead->flags |= object_flag::DESTROYED;
    s.w.updateGrid();
    s.seams.queued.clear();
    s.frames(1);
    EXPECT_EQ(s.seams.queued, std::vector<std::uint32_t>{inside->id});
    // Inside another grid query nothing is queued.
    s.seams.queued.clear();
    s.w.objectGrid.queryDepth = 1;
    s.frames(1);
    s.w.objectGrid.queryDepth = 0;
    EXPECT_TRUE(s.seams.queued.empty());
    // The objects pass's seam runs the same frame.
    s.seams.queued.clear();
    s.seams.MotionRules::updateSecretWalls(s.w);
    EXPECT_EQ(s.seams.queued.size(), 1u);
}

// A world whose floor holds four tiles round the square of tile (5, 5).
struct Floor {
    World w;
    Floor() {
        w.floor.assign(floorGridSize * floorGridSize, FloorCell{});
        tile(4, 5).top.kind = 1;
        tile(5, 5).bottom.kind = 2;
        tile(5, 4).bottom.kind = 3;
        tile(5, 5).top.kind = 4;
        w.noTeleportKinds = {false, false, true, false, false, false, false, true};
    }
    FloorCell& tile(int x, int y) { return w.floor[static_cast<std::size_t>(x) * floorGridSize + y]; }
    // The point at offset (m, n) inside the 46-unit square of (5, 5).
    std::int32_t at(float m, float n) const { return w.floorTypeAt(230 - 11.5f + m, 230 - 11.5f + n); }
};

TEST(FloorTypes, TheFourHalvesOfASquareAndTheEdgesOfTheLattice) {
    Floor f;
    EXPECT_EQ(f.at(10, 20), 1); // left: the first half of the tile to the left
    EXPECT_EQ(f.at(20, 40), 2); // below: the second half of this tile
    EXPECT_EQ(f.at(20, 10), 3); // above: the second half of the tile above
    EXPECT_EQ(f.at(40, 20), 4); // right: the first half of this tile
    EXPECT_EQ(f.at(23, 23), 2); // the centre belongs to the lower half
    EXPECT_EQ(f.at(0, 0), 1);   // the square's corner: the tile to the left
    // Tile 2 is the first of the lattice, tiles 1 and 127 lie outside it.
    f.tile(1, 2).top.kind = 9;
    EXPECT_EQ(f.w.floorTypeAt(-11.5f + 46 * 2, -11.5f + 46 * 2 + 20), 9);
    EXPECT_EQ(f.w.floorTypeAt(-11.5f + 46 * 1 + 30, 200), -1);
    EXPECT_EQ(f.w.floorTypeAt(-11.5f + 46 * 127 + 5, 200), -1);
    EXPECT_EQ(f.w.floorTypeAt(-11.5f + 46 * 127 - 5, 200), -1); // no tile there: -1 as its own type
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float v : {nan, inf, -inf, 1e30f, -1e30f}) {
        EXPECT_EQ(f.w.floorTypeAt(v, 240), -1);
        EXPECT_EQ(f.w.floorTypeAt(240, v), -1);
        EXPECT_FALSE(f.w.tileBit(v, v));
    }
    World empty;
    EXPECT_EQ(empty.floorTypeAt(240, 240), -1);
    EXPECT_FALSE(empty.tileBit(240, 240));
}

TEST(FloorTypes, EdgePiecesLapOverThePartOfTheTileTheyCover) {
    // At (10, 20) the point lies in the left tile's first half at (33, 20):
    // not below the main diagonal's side (L false, G false), beyond the cross
    // diagonal (B false, D false).
    struct Case {
        std::uint8_t a, b, c;
        bool applies;
    };
    const Case cases[] = {
        {3, 3, 3, true},   {3, 3, 8, true},  {3, 3, 11, true}, {3, 3, 0, false}, {3, 3, 1, false},
        {3, 3, 4, false},  {3, 3, 5, true},  {3, 3, 6, true},  {3, 3, 9, false}, {3, 3, 10, true},
        {3, 3, 12, false}, {4, 2, 0, false}, {4, 2, 1, false}, {4, 2, 5, true},  {5, 5, 2, false},
    };
    for (const Case& c : cases) {
        Floor f;
        f.tile(4, 5).top.edges = {FloorEdge{7, c.a, c.b, c.c}};
        EXPECT_EQ(f.at(10, 20), c.applies ? 7 : 1) << int(c.a) << " " << int(c.b) << " " << int(c.c);
    }
    // Entries apply in order: the last that applies gives the type.
    Floor f;
    f.tile(4, 5).top.edges = {FloorEdge{7, 3, 3, 3}, FloorEdge{8, 3, 3, 0}, FloorEdge{6, 3, 3, 8}};
    EXPECT_EQ(f.at(10, 20), 6);
    EXPECT_TRUE(f.w.tileBit(230 - 11.5f + 20, 230 - 11.5f + 40)); // kind 2 under the point
    f.tile(4, 5).top.edges = {FloorEdge{7, 3, 3, 3}, FloorEdge{8, 3, 3, 0}};
    EXPECT_EQ(f.at(10, 20), 7);
    EXPECT_TRUE(f.w.tileBit(230 - 11.5f + 10, 230 - 11.5f + 20)); // the edge's kind 7
    f.tile(4, 5).top.edges = {FloorEdge{40, 3, 3, 3}};
    EXPECT_FALSE(f.w.tileBit(230 - 11.5f + 10, 230 - 11.5f + 20)); // beyond the kinds
    // On the main diagonal (m = n) the entry's own rule decides.
    // (35, 12) is (12, 12) in the first half of (5, 5): before the cross
    // diagonal and not on it, so c = 0 does not apply there and c < a - 1 does.
    f.tile(5, 5).top.edges = {FloorEdge{5, 4, 2, 0}};
    EXPECT_EQ(f.at(35, 12), 4);
    f.tile(5, 5).top.edges = {FloorEdge{5, 4, 2, 1}};
    EXPECT_EQ(f.at(35, 12), 5);
}

// A memo carried along a walk across the square and off the lattice
// answers as the plain ask does at every point: halves it holds, a half
// with edge pieces it never holds, and the points off the tiles.
TEST(FloorTypes, AMemoAnswersAsThePlainAskAlongAWalk) {
    Floor f;
    f.tile(4, 5).top.edges = {FloorEdge{7, 3, 3, 3}, FloorEdge{8, 3, 3, 0}};
    f.tile(5, 5).top.edges = {FloorEdge{5, 4, 2, 1}};
    FloorMemo memo;
    int asked = 0;
    for (float n = -30; n < 80; n += 3.7f)
        for (float m = -30; m < 80; m += 0.9f) {
            const float x = 230 - 11.5f + m, y = 230 - 11.5f + n;
            ASSERT_EQ(f.w.floorTypeAt(x, y, memo), f.w.floorTypeAt(x, y)) << m << " " << n;
            ++asked;
        }
    EXPECT_GT(asked, 1000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(f.w.floorTypeAt(nan, 240, memo), -1);
    EXPECT_EQ(f.w.floorTypeAt(-11.5f + 46 * 127 + 5, 200, memo), -1);
    // A memo of the half is the caller's to drop when the floor changes.
    memo = {};
    EXPECT_EQ(f.w.floorTypeAt(230 - 11.5f + 20, 230 - 11.5f + 40, memo), 2);
    f.tile(5, 5).bottom.kind = 6;
    memo = {};
    EXPECT_EQ(f.w.floorTypeAt(230 - 11.5f + 20, 230 - 11.5f + 40, memo), 6);
    World empty;
    EXPECT_EQ(empty.floorTypeAt(240, 240, memo), -1);
}

TEST(FloorTypes, NoTeleportFloorsFromAMap) {
    qor::testdata::ThingDbBuilder tb;
    tb.addFloor("Plain");
    tb.addFloor("WaterNoTeleport");
    const auto things = tb.parsed();
    qor::testdata::MapBuilder b;
    b.addFloor(5, 5, 1);
    b.addFloor(4, 5, 0);
    World w;
    w.readMapSections(b.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 1, {});
    EXPECT_EQ(w.floorTypeAt(230 - 11.5f + 40, 230 - 11.5f + 20), 1);
    EXPECT_TRUE(w.seams->motion->tileBit(w, 230 - 11.5f + 40, 230 - 11.5f + 20));
    EXPECT_EQ(w.floorTypeAt(230 - 11.5f + 10, 230 - 11.5f + 20), 0);
    EXPECT_FALSE(w.seams->motion->tileBit(w, 230 - 11.5f + 10, 230 - 11.5f + 20));
}

} // namespace
} // namespace qor::server
