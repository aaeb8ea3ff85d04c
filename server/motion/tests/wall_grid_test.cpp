#include "server/motion/wall_grid.h"
#include "server/tests/map_fixture.h"
#include "server/tests/value_hash.h"
#include "server/world/world.h"
#include "server/world/world_seams.h"

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace qor::server {
namespace {

// A world with wall records made directly: kind 0 blocks sight, kind 1 is a
// plain wall, kind 2 never blocks rays.
struct Grid {
    World w;
    Grid() { w.wallMaterialFlags = {1, 0, 2}; }
    WallCell& wall(std::int32_t x, std::int32_t y, std::uint8_t shape, std::uint8_t kind = 0) {
        WallCell& c = *w.makeWallCell(x, y).first;
        c.facing = shape;
        c.material = kind;
        return c;
    }
    ServerObject& door(std::int32_t x, std::int32_t y, std::uint8_t swing) {
        ServerObject& d = *w.objectSlot(900 + static_cast<std::uint32_t>(x)).first;
        d.id = 900 + static_cast<std::uint32_t>(x);
        d.classes = object_class::DOOR;
        d.doorCurrentSwing = d.doorDirection = swing;
        w.makeWallCell(x, y).first->doorId = d.id;
        return d;
    }
    bool clear(std::uint32_t mode, float x0, float y0, float x1, float y1, RayHit* hit = nullptr) const {
        return w.traceRay(mode, hit, x0, y0, x1, y1);
    }
};

// A ray's answer, hit point and hit cell folded into the hash; true when the
// ray is clear.
bool hashRay(test::ValueHash& hash, const Grid& g, std::uint32_t mode, float x0, float y0, float x1, float y1) {
    RayHit hit{0, 0, -1, -1};
    const bool clear = g.clear(mode, x0, y0, x1, y1, &hit);
    hash.add(std::uint64_t{clear ? 1u : 0u});
    hash.add(hit.x);
    hash.add(hit.y);
    hash.add(std::uint64_t{static_cast<std::uint32_t>(hit.cellX)});
    hash.add(std::uint64_t{static_cast<std::uint32_t>(hit.cellY)});
    return clear;
}

TEST(WallGrid, StandingWallsAndShapes) {
    Grid g;
    g.wall(4, 6, 2);
    g.wall(4, 5, 2); // odd cell: never a standing wall
    g.wall(6, 6, 3).broken = 1;
    g.door(8, 8, 0);
    EXPECT_NE(g.w.wallAt(4, 6), nullptr);
    EXPECT_EQ(g.w.wallAt(4, 5), nullptr);
    EXPECT_NE(g.w.wallCell(4, 5), nullptr);
    EXPECT_EQ(g.w.wallAt(6, 6), nullptr);
    EXPECT_EQ(g.w.wallAt(8, 8), nullptr);
    EXPECT_EQ(g.w.wallAt(-1, -1), nullptr);
    EXPECT_EQ(g.w.wallAt(std::numeric_limits<std::int32_t>::max(), 1), nullptr);

    EXPECT_EQ(g.w.wallShapeAt(4, 6, 0), 2);
    EXPECT_EQ(g.w.wallShapeAt(6, 6, 0), -1);   // broken
    EXPECT_EQ(g.w.wallShapeAt(300, 6, 0), -1); // outside the index
    EXPECT_EQ(g.w.wallShapeAt(8, 8, 0), -1);   // doors only with their mode bit
    EXPECT_EQ(g.w.wallShapeAt(8, 8, shape_mode::Doors), 1);
    EXPECT_EQ(g.w.doorCell(908), (std::pair<std::int32_t, std::int32_t>{8, 8}));
    EXPECT_FALSE(g.w.doorCell(7).has_value());
}

TEST(WallGrid, DoorShapeFollowsItsSwing) {
    // The swing's circle offset: both components of one sign block along the
    // main diagonal, mixed signs along the cross one, an axis not at all.
    struct Case {
        std::uint8_t swing;
        std::int32_t shape;
    };
    for (const Case c :
         {Case{0, 1}, Case{16, 1}, Case{8, 0}, Case{24, 0}, Case{4, -1}, Case{12, -1}, Case{3, 1}, Case{10, 0}}) {
        Grid g;
        ServerObject& d = g.door(2, 2, c.swing);
        EXPECT_EQ(g.w.wallShapeAt(2, 2, shape_mode::Doors), c.shape) << int(c.swing);
        d.doorDirection = static_cast<std::uint8_t>(c.swing + 1); // swinging
        EXPECT_EQ(g.w.wallShapeAt(2, 2, shape_mode::Doors), -1);
    }
    Grid g;
    ServerObject& gate = g.door(2, 2, 0);
    gate.subclasses = 0x4;
    EXPECT_EQ(g.w.wallShapeAt(2, 2, shape_mode::Doors), -1);
    EXPECT_EQ(g.w.wallShapeAt(2, 2, shape_mode::Doors | shape_mode::AnyDoor), 1);
    gate.flags |= object_flag::DESTROYED;
    EXPECT_EQ(g.w.wallShapeAt(2, 2, shape_mode::Doors | shape_mode::AnyDoor), -1);
    EXPECT_EQ(circleOffset32(0), (qor::DirectionStep{-23, -23}));
    EXPECT_EQ(circleOffset32(4), (qor::DirectionStep{0, -32}));
    EXPECT_EQ(circleOffset32(12 + 32), (qor::DirectionStep{32, 0}));
    EXPECT_EQ(circleOffset32(16), (qor::DirectionStep{23, 23}));
}

TEST(WallGrid, ColumnRayWalksInTheDirectionOfTravel) {
    Grid g;
    g.wall(0, 4, 1);  // main diagonal crossed at (10, 102)
    g.wall(0, 8, 1);  // and at (10, 194)
    g.wall(1, 15, 0); // beyond the ray's end
    RayHit hit;
    EXPECT_FALSE(g.clear(0, 10, 10, 10, 300, &hit));
    EXPECT_EQ(hit.cellX, 0);
    EXPECT_EQ(hit.cellY, 4);
    EXPECT_FLOAT_EQ(hit.x, 10);
    EXPECT_FLOAT_EQ(hit.y, 102);
    EXPECT_FALSE(g.clear(0, 10, 300, 10, 10, &hit));
    EXPECT_EQ(hit.cellY, 8);
    EXPECT_FLOAT_EQ(hit.y, 194);
    EXPECT_TRUE(g.clear(0, 10, 10, 10, 100));
    // A ray starting outside the grid is blocked and reports no point.
    hit = RayHit{1, 2, 3, 4};
    EXPECT_FALSE(g.clear(0, -30, 10, 10, 10, &hit));
    EXPECT_EQ(hit.cellX, 3);
    EXPECT_TRUE(g.clear(0, -10, 10, -10, 60)); // -10 is still column 0
}

TEST(WallGrid, ABeamEndsAtTheFirstWallItMeets) {
    Grid g;
    g.wall(0, 4, 1); // crossed at (10, 102)
    const WorldSeams& seams = installedSeams();
    float x = 10, y = 300;
    EXPECT_FALSE(seams.motion->rayWallPoint(g.w, 0, 10, 10, x, y));
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, 102);
    x = 10, y = 100;
    EXPECT_TRUE(seams.motion->rayWallPoint(g.w, 0, 10, 10, x, y));
    EXPECT_FLOAT_EQ(y, 100);
    // Blocked without a wall met (a start off the grid): the beam ends where it began.
    x = 10, y = 10;
    EXPECT_FALSE(seams.motion->rayWallPoint(g.w, 0, -30, 10, x, y));
    EXPECT_FLOAT_EQ(x, -30);
    EXPECT_FLOAT_EQ(y, 10);
}

TEST(WallGrid, TwoHitsInACellGiveTheNearerOne) {
    Grid g;
    g.wall(2, 2, 2); // a cross: (46..69, 46..69)
    std::array<RayPoint, 2> points;
    const Segment s{40, 50, 80, 50};
    ASSERT_EQ(g.w.wallHitInCell(2, 2, s, points, 0), 2);
    EXPECT_FLOAT_EQ(points[0].x, 50);
    EXPECT_FLOAT_EQ(points[1].x, 65);
    const Segment back{80, 50, 40, 50};
    ASSERT_EQ(g.w.wallHitInCell(2, 2, back, points, 0), 2);
    EXPECT_FLOAT_EQ(points[0].x, 65);
    // Half diagonals: shape 10 keeps only the left halves.
    g.wall(2, 2, 10);
    ASSERT_EQ(g.w.wallHitInCell(2, 2, s, points, 0), 1);
    EXPECT_FLOAT_EQ(points[0].x, 50);
    const Segment low{55, 67, 80, 67}; // meets the main diagonal on its right half only
    EXPECT_EQ(g.w.wallHitInCell(2, 2, low, points, 0), 0);
    // A segment that stops short of the diagonal does not hit it.
    EXPECT_EQ(g.w.wallHitInCell(2, 2, Segment{40, 50, 49, 50}, points, 0), 0);
}

TEST(WallGrid, RayModesForDoorsWindowsSecretWallsAndKinds) {
    Grid g;
    ServerObject& door = g.door(3, 3, 0);   // main diagonal (69, 69)-(92, 92)
    g.wall(5, 5, 0).secret = 1;             // cross diagonal, crossed at (126.5, 126.5)
    g.wall(7, 7, 1).window = 1;             // centre (172.5, 172.5)
    g.wall(9, 9, 1, 1);                     // a plain kind: not for sight-only rays
    g.wall(11, 11, 1, 2);                   // a kind that never blocks
    WallCell& touch = g.wall(13, 13, 1, 1); // opens when touched
    touch.secret = 1;
    touch.secretFlags = secret_flag::OpensOnTouch;
    g.wall(15, 15, 1, 7);               // a kind beyond the table
    auto across = [&](std::int32_t c) { // a short ray across cell (c, c)'s main diagonal
        const float m = static_cast<float>(c) * 23 + 11.5f;
        return std::array<float, 4>{m - 9, m + 9, m + 9, m - 9};
    };
    auto clear = [&](std::uint32_t mode, std::int32_t c) {
        const auto r = across(c);
        return g.clear(mode, r[0], r[1], r[2], r[3]);
    };
    // Doors count only with mode 0x01; a swinging door blocks nothing.
    EXPECT_TRUE(clear(0, 3));
    EXPECT_FALSE(clear(1, 3));
    EXPECT_FALSE(clear(5, 3));
    door.doorCurrentSwing = 2;
    EXPECT_TRUE(clear(5, 3));
    // Secret walls block until open past step 11.
    WallCell& secret = *g.w.wallCell(5, 5);
    secret.openness = 11;
    g.w.noteWallChange(5, 5);
    EXPECT_FALSE(g.clear(0, 110, 110, 140, 140));
    secret.openness = 12;
    g.w.noteWallChange(5, 5);
    EXPECT_TRUE(g.clear(0, 110, 110, 140, 140));
    // Windows: blocked by mode 0, open with 0x04, with 0x08 only near the start.
    EXPECT_FALSE(g.clear(0, 122.5f, 172.5f, 200, 172.5f));
    EXPECT_TRUE(g.clear(4, 122.5f, 172.5f, 200, 172.5f));
    EXPECT_TRUE(g.clear(9, 122.5f, 172.5f, 200, 172.5f));
    EXPECT_FALSE(g.clear(9, 100, 172.5f, 200, 172.5f));
    // Kinds: sight-only rays pass a plain kind; a never-blocking kind never blocks;
    // an unknown kind blocks everything but sight-only rays.
    EXPECT_FALSE(clear(0, 9));
    EXPECT_TRUE(clear(0x41, 9));
    EXPECT_TRUE(clear(0, 11));
    EXPECT_FALSE(clear(0x41, 3 + 4)); // the window, sight-blocking kind, mode 0x41 still tests windows
    EXPECT_FALSE(clear(0, 15));
    EXPECT_TRUE(clear(0x45, 15));
    // Secret walls that open on touch: mode 0x80 passes them.
    EXPECT_FALSE(clear(4, 13));
    EXPECT_TRUE(clear(0x84, 13));
}

TEST(WallGrid, DiagonalRaysFindEveryWallTheyCross) {
    // A diamond of cross pieces (walls run along the diagonals); rays from the
    // centre outwards are blocked in every direction, steep and shallow, and
    // rays that stay inside are clear.
    Grid g;
    for (std::int32_t a = -10; a <= 10; ++a) {
        const std::int32_t b = 10 - (a < 0 ? -a : a);
        g.wall(20 + a, 20 + b, 2);
        g.wall(20 + a, 20 - b, 2);
    }
    const float cx = 20 * 23 + 11.5f, cy = 20 * 23 + 11.5f;
    for (int k = 0; k < 256; ++k) {
        const double a = k * 2 * 3.14159265358979 / 256;
        const float ex = cx + static_cast<float>(400 * std::cos(a)), ey = cy + static_cast<float>(400 * std::sin(a));
        RayHit hit;
        ASSERT_FALSE(g.clear(0, cx, cy, ex, ey, &hit)) << k;
        EXPECT_EQ(std::abs(hit.cellX - 20) + std::abs(hit.cellY - 20), 10) << k;
        const float ix = cx + static_cast<float>(100 * std::cos(a)), iy = cy + static_cast<float>(100 * std::sin(a));
        EXPECT_TRUE(g.clear(0, cx, cy, ix, iy)) << k;
    }
}

// Every cell a segment's bounding box covers, tested one by one.
bool bruteClear(const World& w, std::uint32_t mode, const Segment& s) {
    const auto lo = [](float a, float b) { return std::max(0, wallCellOf(std::min(a, b)) - 1); };
    const auto hi = [](float a, float b) { return std::min(255, wallCellOf(std::max(a, b)) + 1); };
    std::array<RayPoint, 2> points;
    for (std::int32_t x = lo(s.x1, s.x2); x <= hi(s.x1, s.x2); ++x)
        for (std::int32_t y = lo(s.y1, s.y2); y <= hi(s.y1, s.y2); ++y)
            if (w.wallHitInCell(x, y, s, points, mode) != 0)
                return false;
    return true;
}

TEST(WallGrid, RandomRaysAgreeWithACellByCellTestAndEndOnAnyInput) {
    Grid g;
    std::minstd_rand rng(20261218);
    std::uniform_int_distribution<int> cell(0, 255), shape(0, 12), kind(0, 3);
    for (int i = 0; i < 6000; ++i) {
        WallCell& c =
            g.wall(cell(rng), cell(rng), static_cast<std::uint8_t>(shape(rng)), static_cast<std::uint8_t>(kind(rng)));
        c.window = (i % 7) == 0;
    }
    std::uniform_real_distribution<float> pos(-100, 6000), len(-400, 400);
    for (int i = 0; i < 20000; ++i) {
        const float x0 = pos(rng), y0 = pos(rng);
        const float x1 = x0 + len(rng), y1 = y0 + len(rng);
        const std::uint32_t mode = std::array<std::uint32_t, 5>{0, 1, 5, 9, 0x45}[static_cast<std::size_t>(i % 5)];
        const bool startInside =
            wallCellOf(x0) >= 0 && wallCellOf(x0) < 256 && wallCellOf(y0) >= 0 && wallCellOf(y0) < 256;
        const bool expected = startInside && bruteClear(g.w, mode, Segment{x0, y0, x1, y1});
        ASSERT_EQ(g.clear(mode, x0, y0, x1, y1), expected) << x0 << "," << y0 << " -> " << x1 << "," << y1;
    }
    // Non-finite and far points: the walk ends and stays in the grid.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::array<float, 9> odd{nan, inf, -inf, 1e30f, -1e30f, 3e9f, -3e9f, 5887.9f, -22.9f};
    RayHit hit;
    auto inside = [](float v) { return std::isfinite(v) && wallCellOf(v) >= 0 && wallCellOf(v) < 256; };
    for (float a : odd)
        for (float b : odd) {
            if (!inside(a) || !inside(b)) {
                EXPECT_FALSE(g.clear(0, a, b, 100, 100, &hit));
            }
            g.clear(0, 100, 100, a, b, &hit);
            g.clear(0x45, 3000, 10, a, b);
            g.clear(1, 10, 3000, b, a);
        }
    EXPECT_FALSE(g.clear(0, 100, 100, nan, 100));
    for (int i = 0; i < 2000; ++i) {
        const float x0 = pos(rng), y0 = pos(rng);
        const float x1 = odd[static_cast<std::size_t>(i) % odd.size()], y1 = pos(rng);
        hit = RayHit{0, 0, -1, -1};
        if (g.clear(0, x0, y0, x1, y1, &hit) || hit.cellX == -1)
            continue;
        EXPECT_TRUE(hit.cellX >= 0 && hit.cellX < 256 && hit.cellY >= 0 && hit.cellY < 256);
    }
}

// Coordinates a float step either side of the grid's edges (-23, where a
// cell 0 begins that truncation stretches, 0 and 5888) as a ray's start and
// as its end, along both axes, past cross walls in the edge cells: a ray
// starts in the grid exactly when wallCellOf puts both its start's
// coordinates there, and its answer is the cell-by-cell test's.
TEST(WallGrid, RaysAtTheGridsEdgesTakeTheCellsOfTheirCoordinates) {
    Grid g;
    for (std::int32_t c : {0, 1, 254, 255})
        for (std::int32_t k = 3; k <= 5; ++k) {
            g.wall(c, k, 2);
            g.wall(k, c, 2);
        }
    std::vector<float> edges;
    for (float e : {-23.0f, -11.5f, 0.0f, -0.0f, 5888.0f, 5888.0005f, 5876.5f}) {
        float below = e, above = e;
        for (int i = 0; i < 3; ++i) {
            edges.push_back(below);
            edges.push_back(above);
            below = std::nextafter(below, -1e9f);
            above = std::nextafter(above, 1e9f);
        }
    }
    auto inGrid = [](float v) { return wallCellOf(v) >= 0 && wallCellOf(v) < 256; };
    int blocked = 0, cases = 0;
    for (float e : edges)
        for (float across : {93.0f, 101.5f, 120.5f})
            for (float inside : {5.0f, 30.0f, 5880.0f}) {
                const std::array<Segment, 4> rays{{{e, across, inside, across + 7.0f},
                                                   {across, e, across - 3.0f, inside},
                                                   {inside, across, e, across + 11.0f},
                                                   {across + 2.0f, inside, across, e}}};
                for (const Segment& s : rays)
                    for (std::uint32_t mode : {0u, 1u}) {
                        const bool expected = inGrid(s.x1) && inGrid(s.y1) && bruteClear(g.w, mode, s);
                        ASSERT_EQ(g.clear(mode, s.x1, s.y1, s.x2, s.y2), expected)
                            << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2 << " mode " << mode;
                        blocked += expected ? 0 : 1;
                        ++cases;
                    }
            }
    EXPECT_GT(blocked, cases / 4);
    EXPECT_LT(blocked, cases * 9 / 10);
}

// Rays of every length and slope through a crowded grid with doors, windows
// and walls of every kind, some starting or ending off the grid: each answer
// and its hit point and cell are folded into one hash, recorded from the
// cell-by-cell walk. A faster walk must meet the same first wall.
TEST(WallGrid, CrowdedRaysMeetTheRecordedFirstWalls) {
    Grid g;
    std::minstd_rand rng(7);
    std::uniform_int_distribution<int> cell(0, 255), near(0, 60), shape(0, 12), kind(0, 3), swing(0, 31);
    for (int i = 0; i < 5000; ++i) {
        const bool crowded = i % 2 == 0;
        WallCell& c = g.wall(crowded ? near(rng) : cell(rng), crowded ? near(rng) : cell(rng),
                             static_cast<std::uint8_t>(shape(rng)), static_cast<std::uint8_t>(kind(rng)));
        c.window = (i % 7) == 0;
    }
    for (std::int32_t x = 3; x < 60; x += 7)
        g.door(x, 61 - x, static_cast<std::uint8_t>(swing(rng)));
    std::uniform_real_distribution<float> pos(-60, 1500), far(-100, 6000), len(-700, 700);
    test::ValueHash hash;
    int blocked = 0;
    for (int i = 0; i < 30000; ++i) {
        const bool wide = i % 4 == 0;
        const float x0 = wide ? far(rng) : pos(rng), y0 = wide ? far(rng) : pos(rng);
        const float scale = i % 3 == 0 ? 0.05f : 1.0f;
        const float x1 = x0 + scale * len(rng), y1 = y0 + scale * len(rng);
        const std::uint32_t mode =
            std::array<std::uint32_t, 6>{0, 1, 5, 9, 0x45, 0x89}[static_cast<std::size_t>(i % 6)];
        blocked += hashRay(hash, g, mode, x0, y0, x1, y1) ? 0 : 1;
        hash.add(std::uint64_t{g.clear(mode, x1, y1, x0, y0) ? 1u : 0u});
    }
    EXPECT_GT(blocked, 5000);
    EXPECT_LT(blocked, 25000);
    EXPECT_EQ(hash.h, 0x27db9373cd820f5bull) << std::hex << "0x" << hash.h;
}

// Rays that run exactly along cell edges, through cell corners and across
// the whole grid, and rays to far points: their answers and hits are folded
// into a hash recorded from the line-by-line walk in floating point. (A ray
// along a cell edge tests only the cells it runs through, not those beside.)
TEST(WallGrid, EdgeCornerAndLongRaysMeetTheRecordedFirstWalls) {
    Grid g;
    std::minstd_rand rng(11);
    std::uniform_int_distribution<int> cell(0, 255), shape(0, 10), kind(0, 3);
    for (int i = 0; i < 9000; ++i) {
        WallCell& c =
            g.wall(cell(rng), cell(rng), static_cast<std::uint8_t>(shape(rng)), static_cast<std::uint8_t>(kind(rng)));
        c.window = (i % 5) == 0;
    }
    std::uniform_int_distribution<int> line(-2, 258), run(-40, 40), pick(0, 5);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::array<float, 6> far{1e30f, -1e30f, 3e9f, -3e9f, 5888.0f, -23.0f};
    test::ValueHash hash;
    int blocked = 0;
    for (int i = 0; i < 20000; ++i) {
        const float x0 = 23.0f * static_cast<float>(line(rng)), y0 = 23.0f * static_cast<float>(line(rng));
        const int kx = run(rng), ky = run(rng);
        float x1 = x0 + 23.0f * static_cast<float>(kx), y1 = y0 + 23.0f * static_cast<float>(ky);
        switch (pick(rng)) {
            case 0: // along a column or row edge
                (i % 2 ? x1 : y1) = i % 2 ? x0 : y0;
                break;
            case 1: // through corners, both ways round
                y1 = y0 + (i % 2 ? 1.0f : -1.0f) * (x1 - x0);
                break;
            case 2: // half a cell off a corner
                x1 += 11.5f;
                break;
            case 3: // to a far point
                (i % 2 ? x1 : y1) = far[static_cast<std::size_t>(i) % far.size()];
                break;
            default:
                break;
        }
        const std::uint32_t mode = std::array<std::uint32_t, 4>{0, 1, 5, 9}[static_cast<std::size_t>(i % 4)];
        blocked += hashRay(hash, g, mode, x0, y0, x1, y1) ? 0 : 1;
    }
    EXPECT_FALSE(g.clear(0, 100, 100, nan, 100));
    EXPECT_GT(blocked, 4000);
    EXPECT_LT(blocked, 18000);
    EXPECT_EQ(hash.h, 0x62c68ef4ca1e153dull) << std::hex << "0x" << hash.h;
}

// Rays close to a grid axis that cross a line or two of cells, among walls
// in most cells, with their ends near cell edges: the walk passes a line's
// outer cells by the segment's span in the line, and these rays, steep and
// shallow, put hits at the very ends of that span. Answers and hits are
// folded into a hash recorded from the walk that tested every outer cell.
TEST(WallGrid, NearlyStraightRaysAcrossCellEdgesMeetTheRecordedFirstWalls) {
    Grid g;
    std::minstd_rand rng(2027);
    std::uniform_int_distribution<int> cell(0, 80), shape(0, 10), kind(0, 2);
    for (int i = 0; i < 5000; ++i)
        g.wall(cell(rng), cell(rng), static_cast<std::uint8_t>(shape(rng)), static_cast<std::uint8_t>(kind(rng)));
    std::uniform_int_distribution<int> line(1, 79), pick(0, 3);
    std::uniform_real_distribution<float> off(-0.02f, 0.02f), along(-600, 600), lean(-30, 30);
    const std::array<float, 5> tilt{1e-4f, 1e-3f, 0.02f, 0.5f, 1.0f};
    test::ValueHash hash;
    int blocked = 0;
    for (int i = 0; i < 40000; ++i) {
        // The start on or beside a cell edge, the end across one or two.
        float x0 = 23.0f * static_cast<float>(line(rng)) + off(rng), y0 = 23.0f * static_cast<float>(line(rng));
        y0 += pick(rng) == 0 ? off(rng) : 11.5f;
        float dx = tilt[static_cast<std::size_t>(i) % tilt.size()] * lean(rng), dy = along(rng);
        if (i % 2 != 0) {
            std::swap(x0, y0);
            std::swap(dx, dy);
        }
        const float x1 = x0 + dx, y1 = y0 + dy;
        const std::uint32_t mode = std::array<std::uint32_t, 3>{0, 1, 0x45}[static_cast<std::size_t>(i % 3)];
        blocked += hashRay(hash, g, mode, x0, y0, x1, y1) ? 0 : 1;
    }
    EXPECT_GT(blocked, 8000);
    EXPECT_LT(blocked, 36000);
    EXPECT_EQ(hash.h, 0x98cbd09858d3b35eull) << std::hex << "0x" << hash.h;
}

// Short rays (within a cell, across an edge or a corner, over a few lines
// either way, some at the grid's edges or leaving it) beside one wall of
// every shape in turn, at every cell around them: the answer is the
// cell-by-cell test's, and a blocked ray's hit is in the wall's cell. A
// short ray whose cells hold no record is answered without the walk, and
// the walk starts at its first line with one: a wall at the edge of that
// span, or in a later line, must still be met exactly when it is crossed.
TEST(WallGrid, ShortRaysBesideOneWallAgreeWithACellByCellTest) {
    Grid g;
    const std::array<RayPoint, 7> starts{{{100.3f, 200.7f},
                                          {114.9f, 206.9f},
                                          {91.99f, 183.99f},
                                          {68.9f, 46.2f},
                                          {2.5f, 3.5f},
                                          {5886.5f, 5885.0f},
                                          {-20.0f, 300.0f}}};
    const std::array<RayPoint, 14> moves{{{3, 2},
                                          {-4, 1.5f},
                                          {0.5f, -6},
                                          {12, 11},
                                          {-11.5f, 23},
                                          {23, -23},
                                          {40, -9},
                                          {-9, 60},
                                          {70, 70},
                                          {-65, 20},
                                          {0, 30},
                                          {-30, 0},
                                          {90, -1},
                                          {-2, -95}}};
    int blocked = 0, tested = 0;
    for (const RayPoint& s : starts)
        for (const RayPoint& m : moves) {
            const float x1 = s.x + m.x, y1 = s.y + m.y;
            const Segment segment{s.x, s.y, x1, y1};
            for (std::int32_t x = wallCellOf(std::min(s.x, x1)) - 2; x <= wallCellOf(std::max(s.x, x1)) + 2; ++x)
                for (std::int32_t y = wallCellOf(std::min(s.y, y1)) - 2; y <= wallCellOf(std::max(s.y, y1)) + 2; ++y) {
                    if (x < 0 || y < 0 || x > 255 || y > 255)
                        continue;
                    for (std::uint8_t shape = 0; shape < wallShapeCount; ++shape) {
                        g.wall(x, y, shape);
                        const std::uint32_t mode = shape % 2; // walls of odd x + y block only with doors tested
                        RayHit hit{0, 0, -1, -1};
                        const bool clear = g.clear(mode, s.x, s.y, x1, y1, &hit);
                        ASSERT_EQ(clear, bruteClear(g.w, mode, segment))
                            << s.x << "," << s.y << " -> " << x1 << "," << y1 << " wall " << x << "," << y << " shape "
                            << int{shape};
                        if (!clear) {
                            EXPECT_EQ(hit.cellX, x);
                            EXPECT_EQ(hit.cellY, y);
                            ++blocked;
                        }
                        ++tested;
                        g.w.wallRecords.erase(x, y);
                    }
                }
        }
    EXPECT_GT(blocked, 1000);
    EXPECT_LT(blocked, tested / 2);
}

TEST(WallGrid, MapWallsDoorsWindowsAndSecretWallsFromAMap) {
    qor::testdata::MapBuilder b;
    b.addWall(3, 3, 0); // the door's cell below
    b.addWall(5, 5, 0); // secret wall, shut
    b.addWall(7, 7, 1); // window
    b.secretWalls.walls.push_back({5, 5, 2, 4, 1, 0, 0, 0});
    b.windowWalls.walls.push_back({7, 7});
    auto& door = b.addObject("Door", 3, 85, 85); // facing 0: offset (-23, -23), cell (3, 3)
    door.data = test::doorData(0, 0);
    const auto things = test::makeMapThings();
    World w;
    w.readMapSections(b.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 1, {});
    ASSERT_NE(w.wallCell(3, 3), nullptr);
    ASSERT_NE(w.wallCell(3, 3)->doorId, 0u);
    // The door blocks movement rays as the main diagonal; walls-only rays pass it.
    EXPECT_FALSE(w.traceRay(5, nullptr, 60, 90, 90, 60));
    EXPECT_TRUE(w.traceRay(0, nullptr, 60, 90, 90, 60));
    EXPECT_FALSE(w.traceRay(0, nullptr, 110, 110, 140, 140));
    EXPECT_FALSE(w.traceRay(0, nullptr, 122.5f, 172.5f, 200, 172.5f));
    EXPECT_TRUE(w.traceRay(9, nullptr, 122.5f, 172.5f, 200, 172.5f));
    // The seams answer with the world's own walls now.
    WallHit hit;
    EXPECT_FALSE(w.seams->motion->traceRayHit(w, 0, 110, 110, 140, 140, hit));
    EXPECT_EQ(hit.cellX, 5);
    EXPECT_EQ(hit.cellY, 5);
    EXPECT_TRUE(w.seams->motion->traceRay(w, 0, 10, 10, 40, 40));
}

} // namespace
} // namespace qor::server
