// The line of sight: its direction tables, the sweep over walls and
// objects, the polygon and its rows, the queries and the wall pieces, and
// hostile input (positions that are not numbers, huge boxes, zero zoom).

#include "client/sight_map.h"

#include "qor/map/wall_map.h"
#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace qor::client {
namespace {

// Nine points of a segment asked in turn, as the sentry rays' drawing asks
// them: whether any is in sight, and the share of the first and the last.
bool visibleStretch(const SightMap& map, float ax, float ay, float bx, float by, float& first, float& last) {
    first = last = 0;
    bool any = false;
    for (int i = 0; i <= 8; ++i) {
        const float s = static_cast<float>(i) * 0.125f;
        if (map.visibleFraction(ax + (bx - ax) * s, ay + (by - ay) * s)) {
            if (!any)
                first = s;
            last = s;
            any = true;
        }
    }
    return any;
}

using qor::map::Wall;

// Material 0 blocks sight, material 1 does not.
const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::things::ThingDb d;
        qor::things::WallRecord stone;
        stone.name = "Stone";
        stone.flags = 1;
        d.walls.push_back(stone);
        qor::things::WallRecord glass;
        glass.name = "Glass";
        glass.flags = 4;
        d.walls.push_back(glass);
        return d;
    }();
    return db;
}

// A 200 × 200 view centred on (500, 500): the eye is at (500, 500).
struct Sight {
    SightMap map;
    std::vector<Wall> walls;
    std::set<std::uint16_t> windows;
    std::vector<SightBlocker> blockers;
    SightCamera camera{500, 500, 1, 200, 200};

    void wall(std::uint8_t x, std::uint8_t y, std::uint8_t facing, std::uint8_t material = 0) {
        Wall w;
        w.x = x;
        w.y = y;
        w.facing = facing;
        w.material = material;
        walls.push_back(w);
    }
    void build() {
        map.build(camera, walls.data(), walls.size(), windows, &things(), blockers.data(), blockers.size(), 0);
    }
};

TEST(SightAngles, TablesAndDirections) {
    EXPECT_EQ(atanTable()[0], 0);
    EXPECT_EQ(atanTable()[1000], 9375);
    EXPECT_EQ(atanTable()[99999], 18631);
    EXPECT_EQ(sineTable()[0], 0);
    EXPECT_EQ(sineTable()[1024], 4095);
    EXPECT_EQ(sineTable()[3072], -4095);
    EXPECT_EQ(sineTable()[512], 2896);
    // dx = 0: up (and the zero vector) 56250, down 18750.
    EXPECT_EQ(angleOf(0, 0), 56250);
    EXPECT_EQ(angleOf(-5, 0), 56250);
    EXPECT_EQ(angleOf(5, 0), 18750);
    EXPECT_EQ(angleOf(0, 5), 0);
    EXPECT_EQ(angleOf(0, -5), 37500);
    EXPECT_EQ(angleOf(7, 7), 9375);
    // Up and to the right with no rise gives 75000, which callers fold to 0.
    EXPECT_EQ(pseudoAngle(-0, 9), 0);
    EXPECT_EQ(pseudoAngle(-1, 1000000), 75000);
    EXPECT_EQ(normaliseDirection(75000), 0);
    // A ratio beyond the table takes its last entry; huge values do not overflow.
    EXPECT_EQ(pseudoAngle(1000, 1), 18631);
    EXPECT_EQ(pseudoAngle(std::numeric_limits<std::int32_t>::max(), 1), 18631);
    EXPECT_EQ(pseudoAngle(std::int64_t{std::numeric_limits<std::int32_t>::min()} * 2, -1), 37500 + 18631);
    // The tangent at a quarter and three quarters of a turn.
    EXPECT_EQ(tanOf(kRayQuarter), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(tanOf(3 * kRayQuarter), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(tanOf(0), 0);
    EXPECT_EQ(toRaySteps(18750), 6434);
}

TEST(SightSweep, EmptyViewIsItsOutline) {
    Sight s;
    s.build();
    const SightPass& p = s.map.viewPass;
    ASSERT_EQ(p.rect.x, 400);
    ASSERT_EQ(p.rect.w, 200);
    // The borders cover every direction.
    ASSERT_FALSE(p.visible.empty());
    EXPECT_EQ(p.visible.front().lo, 0);
    EXPECT_EQ(p.visible.back().hi, 74999);
    for (std::size_t i = 1; i < p.visible.size(); ++i)
        EXPECT_EQ(p.visible[i].lo, p.visible[i - 1].hi + 1);
    // Every vertex lies on the view's edge, the four corners among them.
    ASSERT_GE(p.points.size(), 4u);
    std::set<std::pair<int, int>> corners;
    for (const SightPoint& q : p.points) {
        EXPECT_TRUE(q.x == 0 || q.x == 199 || q.y == 0 || q.y == 199) << q.x << "," << q.y;
        if ((q.x == 0 || q.x == 199) && (q.y == 0 || q.y == 199))
            corners.insert({q.x, q.y});
    }
    EXPECT_EQ(corners.size(), 4u);
    // The whole view is in sight.
    for (int y = 400; y < 600; y += 7)
        for (int x = 400; x < 600; x += 7)
            EXPECT_TRUE(s.map.visibleFraction(static_cast<float>(x), static_cast<float>(y))) << x << "," << y;
    EXPECT_EQ(s.map.polygon.size(), p.points.size() * 2);
}

TEST(SightSweep, TwoSpansAtOneDistanceGoToTheLaterOne) {
    SightPass p;
    p.rect = {0, 0, 100, 100, 0};
    SightSpan a;
    a.lo = 100, a.hi = 200, a.dist = 50, a.cellX = 1;
    SightSpan b;
    b.lo = 150, b.hi = 250, b.dist = 50, b.cellX = 2;
    SightSpan border;
    border.dist = 0x7FFFFFFF, border.kind = 1;
    for (const auto& [lo, hi] : {std::pair{0, 25000}, std::pair{25001, 50000}, std::pair{50001, 74999}}) {
        border.lo = lo, border.hi = hi;
        p.pushSpan(border);
    }
    p.pushSpan(a);
    p.pushSpan(b);
    p.sweep();
    ASSERT_NE(p.spanAt(175), nullptr);
    EXPECT_EQ(p.spanAt(175)->cellX, 2);
    EXPECT_EQ(p.spanAt(120)->cellX, 1);
    EXPECT_EQ(p.spanAt(149)->cellX, 1);
    EXPECT_EQ(p.spanAt(5000)->kind, 1);
    // A nearer span inside a farther one splits it in three.
    SightSpan near;
    near.lo = 1000, near.hi = 2000, near.dist = 10, near.cellX = 3;
    p.pushSpan(near);
    p.sweep();
    EXPECT_EQ(p.spanAt(999)->kind, 1);
    EXPECT_EQ(p.spanAt(1500)->cellX, 3);
    EXPECT_EQ(p.spanAt(2001)->kind, 1);
    for (std::size_t i = 1; i < p.visible.size(); ++i)
        EXPECT_EQ(p.visible[i].lo, p.visible[i - 1].hi + 1);
    // A span straddling direction 0 is pushed as two.
    SightPass q;
    SightSpan wrap;
    wrap.lo = 1000, wrap.hi = 74000;
    q.pushSpan(wrap);
    ASSERT_EQ(q.work.size(), 2u);
    EXPECT_EQ(q.work[0].lo, 0);
    EXPECT_EQ(q.work[0].hi, 1000);
    EXPECT_EQ(q.work[1].lo, 74000);
    EXPECT_EQ(q.work[1].hi, 74999);
}

TEST(SightSweep, WallsHideWhatLiesBehindThem) {
    Sight s;
    s.wall(24, 22, 0); // SW-NE, to the lower right of the eye: x 552-575, y 506-529
    s.build();
    EXPECT_TRUE(s.map.visibleFraction(520, 505));
    EXPECT_FALSE(s.map.visibleFraction(590, 545));
    const SightCell* cell = s.map.viewPass.cellAt(24, 22);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->seen, 1);
    EXPECT_EQ(cell->arms, 9);
    // Row crossings are sorted and paired.
    for (std::size_t r = 0; r < s.map.viewPass.rowCount(); ++r) {
        std::size_t n = 0;
        const std::int32_t* c = s.map.viewPass.row(r, n);
        EXPECT_LE(n, 32u);
        for (std::size_t k = 1; k < n; ++k)
            EXPECT_LE(c[k - 1], c[k]);
    }
}

TEST(SightSweep, WallsThatHideNothing) {
    struct Case {
        const char* what;
        std::uint8_t facing, material;
        bool window;
        std::uint8_t cellX, cellY;
        bool hides;
    };
    // Cell (22, 22) holds the eye's neighbourhood (centre 517, 517: 24 px
    // away); cell (24, 22) is 66 px away.
    const Case cases[] = {
        {"window near the eye", 0, 0, true, 22, 22, false},
        {"window far from the eye", 0, 0, true, 24, 22, true},
        {"plain wall", 0, 0, false, 24, 22, true},
        {"facing 11", 11, 0, false, 24, 22, false},
        {"facing 12", 12, 0, false, 24, 22, false},
        {"material that lets sight through", 0, 1, false, 24, 22, false},
        {"cross", 2, 0, false, 24, 22, true},
    };
    for (const Case& c : cases) {
        Sight s;
        s.wall(c.cellX, c.cellY, c.facing, c.material);
        if (c.window)
            s.windows.insert(static_cast<std::uint16_t>(c.cellX << 8 | c.cellY));
        s.build();
        bool anyWall = false;
        for (const SightSpan& span : s.map.viewPass.visible)
            anyWall = anyWall || span.kind == 0;
        EXPECT_EQ(anyWall, c.hides) << c.what;
        const SightCell* cell = s.map.viewPass.cellAt(c.cellX, c.cellY);
        ASSERT_NE(cell, nullptr) << c.what;
        if (c.material == 1) {
            EXPECT_EQ(cell->seeThrough, 1);
            EXPECT_EQ(cell->seen, 1);
        }
        if (c.window && !c.hides) {
            EXPECT_EQ(cell->seen, 1) << c.what;
        }
    }
}

TEST(SightSweep, CellsOffTheGridAndOddCellsAreNeverScanned) {
    Sight s;
    s.camera = {0, 0, 1, 200, 200}; // the view reaches past the map's top left
    s.wall(1, 2, 0);                // x + y odd
    s.build();
    for (const SightSpan& span : s.map.viewPass.visible)
        EXPECT_NE(span.kind, 0);
}

TEST(SightObjects, BlockersByForm) {
    // A round object, a door leaf and a box to the right of the eye.
    Sight s;
    SightBlocker round{560, 500, 560, 500, 10, 0, 0, 0x10005};
    SightBlocker door{500, 560, 532, 560, 0, 0, 0, static_cast<std::int32_t>(0x80000001u)};
    SightBlocker box{440, 440, 440, 440, 0, 20, 20, 0x10006};
    s.blockers = {round, door, box};
    s.build();
    EXPECT_FALSE(s.map.visibleFraction(590, 500));
    EXPECT_TRUE(s.map.visibleFraction(540, 500));
    EXPECT_FALSE(s.map.visibleFraction(516, 590));
    EXPECT_FALSE(s.map.visibleFraction(410, 410));
    EXPECT_EQ(s.map.blockerSeen(0x10005), 0x101);
    EXPECT_EQ(s.map.blockerSeen(static_cast<std::int32_t>(0x80000001u)), 0x101);
    EXPECT_EQ(s.map.blockerSeen(0x10006), 0x101);
    EXPECT_EQ(s.map.blockerSeen(0x10099), 0);
    // A later blocker of the same id is the one asked about.
    Sight twice;
    twice.blockers = {SightBlocker{560, 500, 560, 500, 10, 0, 0, 9}, SightBlocker{580, 500, 580, 500, 5, 0, 0, 9}};
    twice.build();
    EXPECT_EQ(twice.map.blockerSeen(9), 0x100); // the second hides behind the first

    // The eye inside a box: no span at all, nothing hidden.
    Sight inside;
    inside.blockers = {SightBlocker{500, 500, 500, 500, 0, 40, 40, 0x10001}};
    inside.build();
    for (const SightSpan& span : inside.map.viewPass.visible)
        EXPECT_LE(span.kind, 4);
    EXPECT_EQ(inside.map.blockerSeen(0x10001), 0x100);
}

TEST(SightObjects, HostileBlockersStayBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Sight s;
    s.blockers = {
        {nan, nan, nan, nan, nan, nan, nan, 1},    {1e30f, -1e30f, 1e30f, 1e30f, 5, 0, 0, 2},
        {500, 520, 500, 520, 0, 1e30f, -1e30f, 3}, {480, 500, 480, 500, 0, 30, -30, 4},
        {inf, 500, -inf, 500, 0, 0, 0, 5},         {520, 520, 520, 520, 3e9f, 0, 0, 6},
        {-3e9f, 3e9f, 3e9f, -3e9f, 0, 0, 0, 7},
    };
    s.build();
    const SightPass& p = s.map.viewPass;
    for (const SightPoint& q : p.points) {
        EXPECT_GE(q.x, 0);
        EXPECT_LT(q.x, 200);
        EXPECT_GE(q.y, 0);
        EXPECT_LT(q.y, 200);
    }
    for (const SightSpan& span : p.visible) {
        EXPECT_GE(span.lo, 0);
        EXPECT_LE(span.hi, 74999);
        EXPECT_LE(span.lo, span.hi);
    }
    (void)s.map.visibleFraction(nan, nan);
    (void)s.map.visibleFraction(inf, -inf);
    float first = 0, last = 0;
    (void)visibleStretch(s.map, nan, 0, 1e30f, 1e30f, first, last);
}

TEST(SightView, ZoomAndSizeAreClamped) {
    struct Case {
        float zoom;
        std::int32_t width, height;
    };
    for (const Case c : {Case{0, 1920, 1080}, Case{-3, 1920, 1080}, Case{std::nanf(""), 800, 600},
                         Case{0.001f, 1920, 1080}, Case{1e-30f, 100000, 100000}}) {
        const ViewRect r = SightMap::viewRect({2944, 2944, c.zoom, c.width, c.height}, 0);
        EXPECT_LE(r.w, 5890) << c.zoom;
        EXPECT_LE(r.h, 5890) << c.zoom;
        EXPECT_GE(r.w, 0);
    }
    const ViewRect plain = SightMap::viewRect({500.5f, 500, 2, 200, 100}, 3);
    EXPECT_EQ(plain.x, 450);
    EXPECT_EQ(plain.y, 475);
    EXPECT_EQ(plain.w, 101);
    EXPECT_EQ(plain.h, 50);
    EXPECT_EQ(plain.eyeOffset, 3);
    const ViewRect grown = SightMap::grownRect(plain);
    EXPECT_EQ(grown.x, 404);
    EXPECT_EQ(grown.y, 383);
    EXPECT_EQ(grown.w, 193);
    EXPECT_EQ(grown.h, 234);
    // A zero-size camera builds an empty view that sees everything.
    Sight s;
    s.camera = {100, 100, 0, 0, 0};
    s.wall(4, 4, 0);
    s.build();
    EXPECT_TRUE(s.map.visibleFraction(10, 10));
}

TEST(SightPolygon, BreaksMergesAndRows) {
    // One vertex: markBreaks empties the polygon, and then every segment is clear.
    SightPass one;
    one.rect = {0, 0, 10, 10, 0};
    one.points = {{3, 3, 0, 1}};
    one.markBreaks();
    EXPECT_TRUE(one.points.empty());
    EXPECT_TRUE(one.segmentClear(0, 0, 9, 9));
    SightProbe probe;
    probe.x = 500;
    probe.y = 500;
    EXPECT_TRUE(one.spriteVisible(probe));

    // The last vertex goes; marks follow the kinds as they stand.
    SightPass p;
    p.points = {{0, 0, 1, 0}, {50, 0, 1, 0}, {50, 0, 4, 0}, {99, 99, 0, 5}, {10, 90, 0, 7}, {5, 5, 2, 0}};
    p.markBreaks();
    ASSERT_EQ(p.points.size(), 5u);
    EXPECT_EQ(p.points[0].kind, 1);  // border to border of one kind
    EXPECT_EQ(p.points[1].kind, 12); // top to right border
    EXPECT_EQ(p.points[2].kind, 12); // border to wall
    EXPECT_EQ(p.points[3].kind, 12); // two wall cells far apart
    EXPECT_EQ(p.points[4].kind, 12); // the closing edge runs from it to the first vertex

    // A marked vertex is not merged with a following one of its old kind.
    SightPass m;
    m.points = {{0, 0, 1, 0}, {10, 0, 12, 0}, {20, 0, 1, 0}, {30, 0, 1, 0}, {30, 30, 4, 0}};
    m.mergeCollinear();
    ASSERT_EQ(m.points.size(), 4u);
    EXPECT_EQ(m.points[2].x, 30);

    // A row keeps its first 32 crossings, sorted.
    SightPass r;
    r.rect = {0, 0, 100, 2, 0};
    r.rowCounts.assign(2, 0);
    r.rowCrossings.assign(2 * SightPass::kMaxCrossings, 0);
    for (int i = 0; i < 33; ++i)
        r.insertCrossing(100 - i, 1);
    r.insertCrossing(5, 2);
    r.insertCrossing(5, -1);
    std::size_t n = 0;
    const std::int32_t* c = r.row(1, n);
    ASSERT_EQ(n, 32u);
    EXPECT_EQ(c[0], 69);
    EXPECT_EQ(c[31], 100);
    EXPECT_EQ(r.row(0, n)[0], 0);
    EXPECT_EQ(n, 0u);
}

TEST(SightPolygon, RayHelpers) {
    // A ray parallel to a rising wall still meets it, clamped to the piece.
    float x = 0, y = 0;
    ASSERT_TRUE(rayHitsRisingWall({0, 0, 10, 10}, 0, 23, 46, x, y));
    EXPECT_GE(x, 23);
    EXPECT_LE(x, 46);
    EXPECT_EQ(y, x);
    // Vertical and horizontal rays are not clamped.
    ASSERT_TRUE(rayHitsFallingWall({5, 0, 5, 10}, 30, 100, 120, x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 25);
    // A ray that misses the segment's box: no point.
    EXPECT_FALSE(segmentIntersection({0, 0, 1, 0}, x, y, 5, 5, 6, 6));
    ASSERT_TRUE(segmentIntersection({0, 0, 10, 0}, x, y, 5, -5, 5, 5));
    EXPECT_FLOAT_EQ(x, 5);
    EXPECT_FLOAT_EQ(y, 0);
    // Exact crossing: touching ends count, parallel ones only when collinear.
    EXPECT_TRUE(segmentsCross(0, 0, 10, 0, 10, 0, 10, 10));
    EXPECT_FALSE(segmentsCross(0, 0, 10, 0, 0, 1, 10, 1));
    EXPECT_TRUE(segmentsCross(0, 0, 10, 0, 5, 0, 20, 0));
    EXPECT_FALSE(segmentsCross(0, 0, 10, 10, 6, 0, 20, 1));
    // A point meets a segment only when it lies on it, even inside its box.
    EXPECT_FALSE(segmentsCross(5, 3, 5, 3, 0, 0, 10, 10));
    EXPECT_TRUE(segmentsCross(5, 5, 5, 5, 0, 0, 10, 10));
    EXPECT_TRUE(segmentsCross(0, 0, 10, 10, 5, 5, 5, 5));
    EXPECT_FALSE(segmentsCross(0, 0, 10, 10, 5, 3, 5, 3));
}

TEST(SightQueries, TheTwoPixelRetreatAndTheEye) {
    Sight s;
    s.wall(24, 22, 1); // NW-SE: x 552-575, y 506-529
    s.build();
    // Walk right from the eye along row 515 to the first pixel out of the rows.
    int firstHidden = -1;
    for (int x = 500; x < 600; ++x)
        if (!s.map.viewPass.pointInRows(x, 515)) {
            firstHidden = x;
            break;
        }
    ASSERT_GT(firstHidden, 540);
    EXPECT_TRUE(s.map.visibleFraction(static_cast<float>(firstHidden) + 0.5f, 515.5f));
    EXPECT_FALSE(s.map.visibleFraction(static_cast<float>(firstHidden) + 6, 515.5f));
    // Within a pixel of the eye is always in sight.
    EXPECT_TRUE(s.map.visibleFraction(500.5f, 500.5f));
    // Outside the view, a point is judged where its line of sight leaves the view.
    EXPECT_TRUE(s.map.visibleFraction(500, 300));
    EXPECT_FALSE(s.map.visibleFraction(1000, 600));
    float first = -1, last = -1;
    EXPECT_TRUE(visibleStretch(s.map, 500, 515, 620, 515, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0.5f); // the wall crosses row 515 at x 561
}

TEST(SightQueries, DrawableVisibility) {
    Sight s;
    s.wall(24, 22, 1);
    s.blockers = {SightBlocker{450, 500, 450, 500, 8, 0, 0, 0x10007}};
    s.build();
    SightType plain;
    plain.radius = 5;
    const SpriteSize none{};
    EXPECT_EQ(s.map.drawableVisibility(plain, 0x10001, {0, 0}, none, 520, 505, 0), 1);
    EXPECT_EQ(s.map.drawableVisibility(plain, 0x10001, {0, 0}, none, 590, 520, 0), 0);
    // Blocking types answer with their own seen flag; an id not gathered is 0.
    SightType blocking;
    blocking.blocksSight = 1;
    EXPECT_EQ(s.map.drawableVisibility(blocking, 0x10007, {0, 0}, none, 450, 500, 0), 0x101);
    EXPECT_EQ(s.map.drawableVisibility(blocking, 0x10008, {0, 0}, none, 450, 500, 0), 0);
    SightType door;
    door.classFlags = 0x80;
    EXPECT_EQ(s.map.drawableVisibility(door, 0x10008, {0, 0}, none, 450, 500, 0), 0);
    // A sprite whose anchor is hidden but whose top leaves the view's top is
    // tested at its bottom side, here hidden too.
    SightType tall;
    tall.hasBox = 1;
    tall.boxA = tall.boxB = 10;
    const SpriteSize big{1, 20, 400};
    EXPECT_EQ(s.map.drawableVisibility(tall, 0x10009, {0, 0}, big, 590, 520, 0), 0);
    // One reaching out of the left edge with its side in sight is visible.
    EXPECT_EQ(s.map.drawableVisibility(tall, 0x10009, {0, 0}, SpriteSize{1, 40, 30}, 390, 450, 0), 1);
}

TEST(SightWallPieces, PicturesAndCuts) {
    // A straight wall fully in sight: no cuts; as a window: the window picture.
    for (const bool window : {false, true}) {
        Sight s;
        s.wall(22, 20, 0); // above the eye, x 506-529, y 460-483
        if (window)
            s.windows.insert(22 << 8 | 20);
        s.map.classicCulling = 1;
        s.build();
        const WallPieceView v = s.map.wallPass().wallPiece(22, 20, 0, window);
        ASSERT_TRUE(v.valid) << window;
        EXPECT_EQ(v.facing, 0);
        EXPECT_EQ(v.drawFacing, window ? 11 : 0);
        EXPECT_FALSE(v.hasLeft);
        EXPECT_FALSE(v.hasRight);
    }
    // A wall behind another is not drawn; the nearer one is.
    {
        Sight s;
        s.wall(24, 22, 1);
        s.wall(27, 23, 1);
        s.build();
        EXPECT_TRUE(s.map.wallPass().wallPiece(24, 22, 1, false).valid);
        EXPECT_FALSE(s.map.wallPass().wallPiece(27, 23, 1, false).valid);
        EXPECT_FALSE(s.map.wallPass().wallPiece(100, 100, 1, false).valid);
    }
    // Corners seen whole keep their picture.
    for (const std::uint8_t facing : {7, 8, 9, 10}) {
        Sight s;
        s.wall(24, 22, facing);
        s.build();
        const WallPieceView v = s.map.wallPass().wallPiece(24, 22, facing, false);
        EXPECT_TRUE(v.valid) << int(facing);
        EXPECT_EQ(v.facing, facing);
    }
    // A wall across the view's left edge has no left cut (the edge cuts it).
    {
        Sight s;
        s.wall(17, 21, 0); // x 391-414
        s.map.classicCulling = 1;
        s.build();
        const WallPieceView v = s.map.wallPass().wallPiece(17, 21, 0, false);
        ASSERT_TRUE(v.valid);
        EXPECT_FALSE(v.hasLeft);
    }
    // Just beyond the view but inside the grown rectangle: drawn through the
    // grown pass, not the view pass.
    {
        Sight s;
        s.wall(16, 22, 1); // x 368-391, left of the view
        s.build();
        EXPECT_TRUE(s.map.extendedPass.wallPiece(16, 22, 1, false).valid);
        EXPECT_FALSE(s.map.viewPass.wallPiece(16, 22, 1, false).valid);
    }
}

} // namespace
} // namespace qor::client
