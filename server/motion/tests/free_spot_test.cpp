#include "server/motion/free_spot.h"
#include "server/motion/wall_grid.h"
#include "server/rules/seam_overrides.h"
#include "server/world/world.h"

#include "testdata/thing_db_builder.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using namespace object_flag;

qor::things::ThingDb spotThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addType("PlayerStart");
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Pit", "HOLE", {});
    b.addWall("Stone", 1);
    return b.parsed();
}

float centre(int c) {
    return (static_cast<float>(c) + 0.5f) * 23.0f;
}

class FreeSpotTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = spotThings();
    SeamOverrides seams;
    std::unique_ptr<World> world = fresh();

    std::unique_ptr<World> fresh() {
        auto made = std::make_unique<World>();
        made->seams = &seams;
        made->flags = 0x100;
        return made;
    }
    World& w() { return *world; }

    WallCell& wall(int i, int j, std::uint8_t shape) {
        WallCell& c = *w().makeWallCell(i, j).first;
        c.facing = shape;
        return c;
    }
    // A closed diamond of walls round the cell corner (cx, cy), r cells from
    // the centre to each tip. Its interior holds cells (cx - 1, cy - 1) to
    // (cx, cy) among others.
    void diamond(int cx, int cy, int r) {
        for (int k = 0; k < r; ++k) {
            wall(cx + k, cy - r + k, 1);
            wall(cx + r - 1 - k, cy + k, 0);
            wall(cx - 1 - k, cy + r - 1 - k, 1);
            wall(cx - r + k, cy - 1 - k, 0);
        }
    }
    ServerObject& make(std::string_view type, float x, float y) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    void expectCentre(const FreeSpot& s, int i, int j) {
        ASSERT_TRUE(s.found);
        EXPECT_FLOAT_EQ(s.x, centre(i));
        EXPECT_FLOAT_EQ(s.y, centre(j));
    }
};

TEST(FreeSpotGeometry, QuartersOfAPoint) {
    struct Case {
        float x, y;
        std::int32_t quarter;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case c : {
             Case{23 * 3 + 11.5f, 23 * 2 + 2, (2 * 256 + 3) * 4 + 0},
             Case{23 * 3 + 21, 23 * 2 + 11.5f, (2 * 256 + 3) * 4 + 1},
             Case{23 * 3 + 11.5f, 23 * 2 + 21, (2 * 256 + 3) * 4 + 2},
             Case{23 * 3 + 2, 23 * 2 + 11.5f, (2 * 256 + 3) * 4 + 3},
             Case{0, 0, 3}, // a cell corner lies in the left quarter
             Case{5887.9f, 5887.9f, (255 * 256 + 255) * 4 + 2},
             Case{-0.1f, 50, -1},
             Case{5888, 50, -1},
             Case{nan, 50, -1},
             Case{50, inf, -1},
         })
        EXPECT_EQ(quarterOf(c.x, c.y), c.quarter) << c.x << ", " << c.y;
}

TEST(FreeSpotGeometry, FloodStopsOnlyAtWallHalves) {
    // A cross wall in (5, 5) shuts its four quarters from one another, but
    // each still opens onto its neighbour cell, so the whole map connects
    // round it.
    std::vector<std::uint8_t> bits(256 * 256, 0), marks(256 * 256 * 4, 0);
    bits[5 * 256 + 5] = wallShapeBits(2);
    floodMarks(bits, marks, (5 * 256 + 5) * 4 + 0, 1);
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(marks[(5 * 256 + 5) * 4 + q], 1) << q;
    // Marked quarters keep their mark; a start of -1 marks nothing.
    floodMarks(bits, marks, (9 * 256 + 9) * 4, 2);
    floodMarks(bits, marks, -1, 2);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 2), 0);

    EXPECT_EQ(wallShapeBits(0), 10);
    EXPECT_EQ(wallShapeBits(7), 3);
    EXPECT_EQ(wallShapeBits(10), 9);
    EXPECT_EQ(wallShapeBits(11), 0);
}

TEST_F(FreeSpotTest, WhereACharacterMayStand) {
    wall(20, 20, 1);
    wall(21, 20, 1).broken = 1;
    WallCell& secret = wall(22, 20, 1);
    secret.secret = 1;
    secret.openness = 12; // no longer divides its cell, yet still a wall here
    struct Case {
        int i, j;
        bool open;
    };
    for (const Case c :
         {Case{20, 20, false}, Case{21, 20, true}, Case{22, 20, false}, Case{0, 40, false}, Case{255, 40, false},
          Case{40, 0, false}, Case{40, 255, false}, Case{1, 1, true}, Case{254, 254, true}, Case{-1, 5, false}})
        EXPECT_EQ(cellOpen(w(), c.i, c.j, centre(c.i), centre(c.j)), c.open) << c.i << ", " << c.j;
    EXPECT_TRUE(isFreeSpot(w(), centre(30), centre(30)));
    EXPECT_FALSE(isFreeSpot(w(), std::numeric_limits<float>::quiet_NaN(), 100));
    // With floor tiles, a point off every tile is no place to stand.
    w().hasFloor = true;
    EXPECT_FALSE(isFreeSpot(w(), centre(30), centre(30)));
}

TEST_F(FreeSpotTest, AFreePointIsKeptAsItIs) {
    const FreeSpot s = findFreeSpot(w(), 6, {}, 100.3f, 200.7f);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.x, 100.3f);
    EXPECT_EQ(s.y, 200.7f);
}

TEST_F(FreeSpotTest, RingOrderAndTheMapEdge) {
    // A cross wall under the point: ring 1's nearest are the four side
    // neighbours, and the upper one is visited first.
    wall(50, 50, 2);
    expectCentre(findFreeSpot(w(), 6, {}, centre(50), centre(50)), 50, 49);
    // A crate over the upper row sends it to the left neighbour ...
    ServerObject& crate = make("Crate", centre(50), centre(49));
    expectCentre(findFreeSpot(w(), 6, {}, centre(50), centre(50)), 49, 50);
    // ... and when obstacles leave nothing within the rings, they are let be.
    for (const auto& [i, j] : {std::pair{49, 50}, {51, 50}, {49, 51}, {50, 51}, {51, 51}})
        make("Pit", centre(i), centre(j));
    expectCentre(findFreeSpot(w(), 1, {}, centre(50), centre(50)), 50, 49);
    // A carried or destroyed object is no obstacle.
    crate.holderId = 1;
    expectCentre(findFreeSpot(w(), 6, {}, centre(50), centre(50)), 50, 49);

    // Row and column 0 never count: (1, 0) and (0, 1) lie nearer than
    // (2, 1) and (1, 2), which tie, and the upper one wins.
    wall(1, 1, 2);
    expectCentre(findFreeSpot(w(), 3, {}, centre(1), centre(1)), 2, 1);
    // No ring at all: the walled cell itself is all there is.
    EXPECT_FALSE(findFreeSpot(w(), 0, {}, centre(1), centre(1)).found);
    EXPECT_FALSE(findFreeSpot(w(), 6, {}, std::numeric_limits<float>::quiet_NaN(), 5).found);
}

TEST_F(FreeSpotTest, CellsWherePlayersAreComeFirst) {
    // A closed diamond round corner (50, 50) with three cells from centre to
    // tip. (50, 47) is a wall cell on its upper right edge: its top quarter
    // lies outside, its bottom quarter inside. Outside, (50, 46) is the
    // nearest free cell of the top quarter; inside, (50, 48).
    diamond(50, 50, 3);
    const float outX = 50 * 23 + 14, outY = 47 * 23 + 8; // top quarter, nearer (50, 46)
    const float inX = 50 * 23 + 2, inY = 47 * 23 + 20;   // left quarter, nearer (50, 48)
    ASSERT_EQ(quarterOf(outX, outY) % 4, 0);
    ASSERT_EQ(quarterOf(inX, inY) % 4, 3);
    struct Case {
        const char* what;
        float x, y;
        bool startInside, startOutside, extraInside;
        int i, j;
    };
    for (const Case c : {
             Case{"outside, nobody anywhere", outX, outY, false, false, false, 50, 46},
             Case{"outside, a start outside", outX, outY, false, true, false, 50, 46},
             Case{"outside, a start in the room", outX, outY, true, false, false, 50, 48},
             Case{"outside, a player in the room", outX, outY, false, false, true, 50, 48},
             Case{"inside, nobody anywhere", inX, inY, false, false, false, 50, 48},
             Case{"inside, a start outside", inX, inY, false, true, false, 50, 46},
             Case{"inside, starts on both sides", inX, inY, true, true, false, 50, 48},
         }) {
        world = fresh();
        diamond(50, 50, 3);
        if (c.startInside)
            make("PlayerStart", centre(49), centre(50));
        if (c.startOutside)
            make("PlayerStart", centre(60), centre(47));
        std::vector<std::pair<float, float>> extra;
        if (c.extraInside)
            extra.emplace_back(centre(50), centre(50));
        SCOPED_TRACE(c.what);
        expectCentre(findFreeSpot(w(), 6, extra, c.x, c.y), c.i, c.j);
    }
}

TEST_F(FreeSpotTest, ASecretWallOpenPastElevenJoinsTheRoom) {
    // The room's lower right edge gets a secret wall: shut at 11, it keeps
    // the room apart and the start outside draws the spot out; open at 12,
    // the room is the players' region and its own nearer cell wins.
    const float inX = 50 * 23 + 2, inY = 47 * 23 + 20;
    for (const auto& [openness, i, j] : {std::tuple{11, 50, 46}, std::tuple{12, 50, 48}}) {
        world = fresh();
        diamond(50, 50, 3);
        WallCell& s = *w().wallCell(52, 50);
        s.secret = 1;
        s.openness = static_cast<std::uint8_t>(openness);
        make("PlayerStart", centre(60), centre(47));
        SCOPED_TRACE(openness);
        expectCentre(findFreeSpot(w(), 6, {}, inX, inY), i, j);
        EXPECT_FALSE(isFreeSpot(w(), centre(52), centre(50)));
    }
}

TEST_F(FreeSpotTest, ObserversAndTheDeadAreNoPlayersHere) {
    diamond(50, 50, 3);
    const float outX = 50 * 23 + 14, outY = 47 * 23 + 8;
    ServerObject& hero = make("Hero", centre(49), centre(50));
    hero.playerData.make();
    expectCentre(findFreeSpot(w(), 6, {}, outX, outY), 50, 48);
    hero.playerData->observing = 1;
    expectCentre(findFreeSpot(w(), 6, {}, outX, outY), 50, 46);
    hero.playerData->observing = 0;
    hero.flags |= DEAD;
    expectCentre(findFreeSpot(w(), 6, {}, outX, outY), 50, 46);
}

} // namespace
} // namespace qor::server
