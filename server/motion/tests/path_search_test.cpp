#include "server/motion/path_search.h"
#include "server/rules/seam_overrides.h"
#include "server/tests/map_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace qor::server {
namespace {

using qor::testdata::MapBuilder;

float centre(int c) {
    return static_cast<float>(c) * 23 + 11.5f;
}

// A wall along column 10 from row 0 to 12 with a locked door in row 6; the
// pieces beside the door are corners, which a diagonal step into the door's
// cell may pass.
MapBuilder wallWithDoor() {
    MapBuilder b;
    for (int y = 0; y <= 12; ++y)
        if (y != 6)
            b.addWall(10, static_cast<std::uint8_t>(y), (y == 5 || y == 7) ? 8 : 1);
    auto& door = b.addObject("Door", 3, 230, 140);
    door.data = test::doorData(16, 1);
    return b;
}

struct PathWorld {
    qor::things::ThingDb things = test::makeMapThings();
    World world;
    std::minstd_rand rng{7};
    explicit PathWorld(const MapBuilder& b) {
        world.readMapSections(b.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    }
    ServerObject& creature(float x, float y) {
        ServerObject* c = world.createObject(things, "Ghoul", x, y);
        world.updateGrid();
        return *c;
    }
};

bool passesCell(const PathResult& r, int cx, int cy) {
    for (auto [x, y] : r.points)
        if (static_cast<int>(x / 23) == cx && static_cast<int>(y / 23) == cy)
            return true;
    return false;
}

TEST(PathSearch, ALockedDoorIsWalkedRoundWithoutTheKeyAndThroughWithIt) {
    PathWorld p(wallWithDoor());
    ASSERT_NE(p.world.wallCell(10, 6), nullptr);
    ASSERT_EQ(p.world.wallCell(10, 6)->doorId, 3u);
    ServerObject& c = p.creature(centre(3), centre(6));
    const PathResult without = findPath(p.world, c, p.rng, 100, false, centre(15), centre(6), {}, 0);
    EXPECT_EQ(without.status, 0);
    EXPECT_FALSE(passesCell(without, 10, 6));
    EXPECT_GT(without.points.size(), 14u);

    ServerObject* key = p.world.createObject(p.things, "SilverKey", 0, 0);
    key->holderId = c.id;
    c.inventory.push_back(key->id);
    const PathResult with = findPath(p.world, c, p.rng, 100, false, centre(15), centre(6), {}, 0);
    EXPECT_EQ(with.status, 0);
    EXPECT_TRUE(passesCell(with, 10, 6));
    EXPECT_LE(with.points.size(), 13u);
}

TEST(PathSearch, ACutPathIsNeverComplete) {
    for (int length : {31, 32, 40}) {
        SCOPED_TRACE(length);
        // A corridor one cell wide: the breadth-first search stays narrow.
        MapBuilder b;
        for (int x = 0; x < 60; ++x) {
            b.addWall(static_cast<std::uint8_t>(x), 4, 0);
            b.addWall(static_cast<std::uint8_t>(x), 6, 0);
        }
        PathWorld p(b);
        ServerObject& c = p.creature(centre(5), centre(5));
        const PathResult full = findPath(p.world, c, p.rng, 100, false, centre(5 + length - 1), centre(5), {}, 0);
        ASSERT_EQ(full.status, 0);
        ASSERT_EQ(full.points.size(), static_cast<std::size_t>(length));
        const PathResult r = pathTo(p.world, c, p.rng, 100, centre(5 + length - 1), centre(5));
        EXPECT_EQ(r.points.size(), std::min<std::size_t>(length, 31));
        EXPECT_EQ(r.status, length > 31 ? 1 : 0);
    }
}

// A long way into a dead end: the search runs out of cells, and the cut
// path still says that no way to the goal was found.
TEST(PathSearch, ACutPathToAnUnreachableGoalStaysUnreached) {
    MapBuilder b;
    for (int x = 0; x < 60; ++x) {
        b.addWall(static_cast<std::uint8_t>(x), 4, 0);
        b.addWall(static_cast<std::uint8_t>(x), 6, 0);
    }
    b.addWall(45, 5, 0);
    PathWorld p(b);
    ServerObject& c = p.creature(centre(5), centre(5));
    const PathResult full = findPath(p.world, c, p.rng, 100, false, centre(50), centre(5), {}, 0);
    ASSERT_EQ(full.status, 2);
    ASSERT_GT(full.points.size(), 31u);
    const PathResult r = pathTo(p.world, c, p.rng, 100, centre(50), centre(5));
    EXPECT_EQ(r.points.size(), 31u);
    EXPECT_EQ(r.status, 2);
}

TEST(PathSearch, AGoalOutsideTheGridEndsWithTheClosestCell) {
    PathWorld p(wallWithDoor());
    ServerObject& c = p.creature(centre(5), centre(5));
    const PathResult r = findPath(p.world, c, p.rng, 100, false, -500, centre(5), {}, 0);
    EXPECT_NE(r.status, 0);
    ASSERT_FALSE(r.points.empty());
    EXPECT_EQ(static_cast<int>(r.points.back().first / 23), 0);
}

// A goal less than a cell short of a low edge falls in the edge's cell: a
// step onto that cell is taken as a step onto the goal, yet a goal off the
// grid is never reached, so the search ends at that cell's centre. The same
// goal a little inside the edge is reached.
TEST(PathSearch, AGoalJustShortOfALowEdgeEndsAtTheEdgesCell) {
    struct Case {
        float gx, gy;
        std::int32_t status; // 0 reached, else not
        float endX, endY;
    };
    const Case cases[] = {
        {-5, centre(5), 1, centre(0), centre(5)}, {centre(5), -5, 1, centre(5), centre(0)},
        {-5, -5, 1, centre(0), centre(0)},        {5, centre(5), 0, 5, centre(5)},
        {centre(5), 5, 0, centre(5), 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.gx << ", " << k.gy);
        PathWorld p(wallWithDoor());
        ServerObject& c = p.creature(centre(4), centre(4));
        const PathResult r = findPath(p.world, c, p.rng, 100, false, k.gx, k.gy, {}, 0);
        EXPECT_EQ(r.status == 0, k.status == 0);
        ASSERT_FALSE(r.points.empty());
        EXPECT_EQ(r.points.back(), std::make_pair(k.endX, k.endY));
    }
}

// Lava (floor kind 6) under a block of floor tiles: the floor safety worked
// out at the load matches what each cell's four side points show, and a
// search goes round the lava as it would with safety worked out cell by cell.
TEST(PathSearch, TheFloorWorkedOutAtTheLoadIsTheFloorUnderEachCell) {
    MapBuilder b;
    for (std::uint8_t x = 40; x < 46; ++x)
        for (std::uint8_t y = 40; y < 46; ++y)
            b.addFloor(x, y, 6);
    b.addFloor(60, 60, 2);
    // A closed room round the lava (cells 79 to 92 each way), so that the
    // search reaches its goal within its node limit.
    for (int i = 0; i <= 40; ++i) {
        b.addWall(static_cast<std::uint8_t>(65 + i), 76, 0);
        b.addWall(static_cast<std::uint8_t>(65 + i), 94, 0);
        if (i <= 18) {
            b.addWall(65, static_cast<std::uint8_t>(76 + i), 1);
            b.addWall(105, static_cast<std::uint8_t>(76 + i), 1);
        }
    }
    PathWorld warmed(b);
    ASSERT_NE(warmed.world.navGrid, nullptr);
    ASSERT_EQ(warmed.world.navGrid->floorSafety.size(), 65536u);

    // The same world with nothing worked out: each cell is reckoned afresh.
    PathWorld fresh(b);
    fresh.world.navGrid.reset();
    ServerObject& d = fresh.creature(centre(80), centre(100));
    int unsafe = 0;
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) {
            const bool safe = navFloorSafe(fresh.world, d, x, y);
            unsafe += safe ? 0 : 1;
            ASSERT_EQ(warmed.world.navGrid->floorSafety[static_cast<std::size_t>(x) * 256 + y], safe ? 1 : 2)
                << x << "," << y;
        }
    EXPECT_GT(unsafe, 20);

    // Straight through the lava is the short way; both go round it.
    ServerObject& e = warmed.creature(centre(70), centre(85));
    ServerObject& f = fresh.creature(centre(70), centre(85));
    const PathResult a = findPath(warmed.world, e, warmed.rng, 100, false, centre(100), centre(85), {}, 0);
    const PathResult r = findPath(fresh.world, f, fresh.rng, 100, false, centre(100), centre(85), {}, 0);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.points, r.points);
    bool straightCrossesLava = false;
    for (int x = 70; x <= 100; ++x)
        straightCrossesLava |= !navFloorSafe(fresh.world, f, x, 85);
    EXPECT_TRUE(straightCrossesLava);
    for (auto [x, y] : a.points)
        EXPECT_TRUE(navFloorSafe(fresh.world, f, static_cast<int>(x / 23), static_cast<int>(y / 23)));
}

TEST(PathSearch, ARetreatKeepsAHundredFromEnemiesAndStaysWithinSixLevels) {
    // A corridor along row 20; the threat to the west, and eight cells east a
    // bystander: an enemy (a player) refuses every cell whose centre lies
    // within 100 of it, a friend (another creature) refuses none.
    struct Case {
        const char* bystander;
        int endCell;
    };
    for (const Case& k : {Case{"Hero", 23}, Case{"Ghoul", 25}}) {
        SCOPED_TRACE(k.bystander);
        MapBuilder b;
        for (int x = 0; x < 60; ++x) {
            b.addWall(static_cast<std::uint8_t>(x), 19, 0);
            b.addWall(static_cast<std::uint8_t>(x), 21, 0);
        }
        PathWorld p(b);
        ServerObject& c = p.creature(centre(20), centre(20));
        ServerObject* other = p.world.createObject(p.things, k.bystander, centre(28), centre(20));
        ASSERT_NE(other, nullptr);
        p.world.updateGrid();
        const PathResult r = retreatPath(p.world, c, p.rng, 100, centre(10), centre(20));
        ASSERT_FALSE(r.points.empty());
        EXPECT_LE(r.points.size(), 6u); // six levels at most
        EXPECT_EQ(static_cast<int>(r.points.back().first / 23), k.endCell);
        EXPECT_EQ(static_cast<int>(r.points.back().second / 23), 20);
    }
}

// Rays see the room's east wall (column 8) and nothing else.
class RoomWallRays : public SeamOverrides {
public:
    bool traceRay(World&, std::uint32_t, float x0, float, float x1, float) override {
        return !(std::min(x0, x1) < 9 * 23 && std::max(x0, x1) > 8 * 23);
    }
};

// Rays see no wall at all.
class NoWallRays : public SeamOverrides {
public:
    bool traceRay(World&, std::uint32_t, float, float, float, float) override { return true; }
};

TEST(PathSearch, AClosedRoomIsLeftThroughAnEnabledTransporter) {
    qor::testdata::ThingDbBuilder tb;
    tb.addTypeOfClass("Ghoul", "MONSTER",
                      {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    tb.addTypeOfClass("Teleporter", "TRANSPORTER", {"EXTENT = CIRCLE 5", "FLAGS = NO_COLLIDE"});
    tb.addFloor("Plain");
    tb.addWall("Stone", 1, 20);
    const auto things = tb.parsed();
    MapBuilder b;
    for (int i = 2; i <= 8; ++i)
        for (int j : {2, 8}) {
            b.addWall(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j), 0);
            b.addWall(static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(i), 1);
        }
    auto link = [](std::uint32_t extent) {
        std::vector<std::uint8_t> d(12, 0);
        d[0] = static_cast<std::uint8_t>(extent);
        return d;
    };
    b.addObject("Teleporter", 40, centre(6), centre(6)).data = link(41);
    b.addObject("Teleporter", 41, centre(40), centre(5)).data = link(40);
    World world;
    world.readMapSections(b.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    std::minstd_rand rng{3};
    ServerObject* c = world.createObject(things, "Ghoul", centre(4), centre(4));
    world.updateGrid();
    ServerObject* gate = world.objectById(40);
    ASSERT_TRUE(gate && gate->transporterData);
    ASSERT_EQ(gate->transporterData->target, 41u);

    gate->flags &= ~object_flag::ENABLED;
    const PathResult shut = findPath(world, *c, rng, 100, false, centre(44), centre(5), {}, 0);
    EXPECT_NE(shut.status, 0);
    EXPECT_TRUE(shut.portals.empty());

    // The portal's position is always a point of the path; the portal is
    // listed only when a wall stands between its cell and where it leads.
    gate->flags |= object_flag::ENABLED;
    RoomWallRays walls;
    NoWallRays noWalls;
    for (bool wallBetween : {false, true}) {
        SCOPED_TRACE(wallBetween);
        world.seams = wallBetween ? static_cast<WorldSeams*>(&walls) : &noWalls;
        const PathResult open = findPath(world, *c, rng, 100, false, centre(44), centre(5), {}, 0);
        EXPECT_EQ(open.status, 0);
        EXPECT_EQ(open.portals, wallBetween ? std::vector<std::uint32_t>{40u} : std::vector<std::uint32_t>{});
        EXPECT_TRUE(std::find(open.points.begin(), open.points.end(), std::make_pair(gate->x, gate->y)) !=
                    open.points.end());
        EXPECT_EQ(open.points.back(), std::make_pair(centre(44), centre(5)));
    }
}

// A frame's walking plans run out at their count; while frames run out the
// wait between a walker's plans grows, so a walker that planned a little
// while ago waits and one that has waited long plans; quiet frames bring
// the wait back to its ten frames.
TEST(WalkPlans, FramesThatRunOutLengthenTheWaitAndQuietOnesShortenIt) {
    PathWorld p{MapBuilder{}};
    World& w = p.world;
    std::uint32_t frame = 100;
    // Each frame asks one plan more than it has, from walkers long waiting.
    for (int i = 0; i < 5; ++i, ++frame) {
        for (std::uint32_t k = 0; k < walkPlansPerFrame; ++k)
            ASSERT_TRUE(takeWalkPlan(w, frame, 1000)) << frame << " " << k;
        EXPECT_FALSE(takeWalkPlan(w, frame, 1000));
    }
    // Five frames ran out: the wait is 20 frames now.
    struct Case {
        std::uint32_t since;
        bool plans;
    };
    for (const Case& k : {Case{10, false}, Case{19, false}, Case{20, true}, Case{1000, true}})
        EXPECT_EQ(takeWalkPlan(w, frame, k.since), k.plans) << k.since;
    // Quiet frames take it down by one each, never under ten.
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(takeWalkPlan(w, ++frame, 1000));
    EXPECT_TRUE(takeWalkPlan(w, ++frame, walkPlanWaitLeast));
    EXPECT_FALSE(takeWalkPlan(w, frame, walkPlanWaitLeast - 1));
}

TEST(WaypointRoutes, ATwentyWaypointRouteComesBackAsItsFirstSixteen) {
    MapBuilder b;
    for (std::uint32_t i = 1; i <= 20; ++i)
        b.addWaypoint(i, 100.0f + 50.0f * static_cast<float>(i), 100);
    for (std::uint32_t i = 1; i < 20; ++i) {
        b.linkWaypoints(i, i + 1);
        b.linkWaypoints(i + 1, i);
    }
    PathWorld p(b);
    ServerObject& c = p.creature(150, 100);
    const auto route = routeBetween(p.world, c, p.rng, 1100, 100);
    ASSERT_EQ(route.size(), 16u);
    EXPECT_EQ(route.front(), 1u);
    EXPECT_EQ(route.back(), 16u);
    EXPECT_EQ(p.world.routeStatus, 1u);
    // Both ends nearest the same waypoint: no route.
    EXPECT_TRUE(routeBetween(p.world, c, p.rng, 152, 100).empty());
    // A disabled waypoint breaks the chain.
    p.world.waypoints[9].enabled = 0;
    EXPECT_TRUE(waypointRoute(p.world, 1, 20, 16).empty());
    EXPECT_EQ(p.world.routeStatus, 2u);
}

// A route written into a kept list holds that route alone, whatever the list
// held before, and a search that finds none leaves it empty.
TEST(WaypointRoutes, ARouteIntoAKeptListReplacesWhatItHeld) {
    MapBuilder b;
    for (std::uint32_t i = 1; i <= 6; ++i)
        b.addWaypoint(i, 100.0f + 50.0f * static_cast<float>(i), 100);
    for (std::uint32_t i = 1; i < 6; ++i) {
        b.linkWaypoints(i, i + 1);
        b.linkWaypoints(i + 1, i);
    }
    PathWorld p(b);
    ServerObject& c = p.creature(150, 100);
    std::vector<std::uint32_t> kept(40, 99);
    const struct {
        std::uint32_t from, to;
        std::size_t maxLength;
        std::vector<std::uint32_t> route;
        std::uint32_t status;
    } cases[] = {{1, 6, 16, {1, 2, 3, 4, 5, 6}, 0},
                 {6, 4, 16, {6, 5, 4}, 0},
                 {1, 6, 2, {1, 2}, 1},
                 {1, 7, 16, {}, 2},
                 {2, 2, 16, {2}, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " to " << k.to);
        waypointRoute(p.world, k.from, k.to, k.maxLength, kept);
        EXPECT_EQ(kept, k.route);
        EXPECT_EQ(p.world.routeStatus, k.status);
        EXPECT_EQ(waypointRoute(p.world, k.from, k.to, k.maxLength), k.route);
    }
    kept.assign(5, 99);
    routeBetween(p.world, c, p.rng, 152, 100, kept); // both ends nearest one waypoint
    EXPECT_TRUE(kept.empty());
    routeBetween(p.world, c, p.rng, 400, 100, kept);
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(WaypointRoutes, TheNearestWaypointIsFoundWithinAThousand) {
    MapBuilder b;
    b.addWaypoint(1, 2039, 2000);
    b.addWaypoint(2, 3039, 2000);
    b.linkWaypoints(1, 2);
    b.linkWaypoints(2, 1);
    PathWorld p(b);
    EXPECT_EQ(nearestWaypoint(p.world, 0x80, false, 2039, 2000), 1u);
    EXPECT_EQ(nearestWaypoint(p.world, 0x80, false, 2039 - 990, 2000), 1u);
    EXPECT_EQ(nearestWaypoint(p.world, 0x80, false, 2039 - 1200, 2000), 0u);
}

// The nearest waypoint follows the waypoints as they are at each call: one
// moved, one whose id changes (so that a link reaches another), one added,
// and a second world whose waypoints stand elsewhere.
TEST(WaypointRoutes, TheNearestWaypointIsFoundAmongTheWaypointsAsTheyAreNow) {
    MapBuilder b;
    b.addWaypoint(1, 2000, 2000);
    b.addWaypoint(2, 2300, 2000);
    b.addWaypoint(3, 2600, 2000);
    b.linkWaypoints(1, 2);
    b.linkWaypoints(2, 3);
    PathWorld p(b);
    auto& wps = p.world.waypoints;
    auto nearest = [&](bool needLink, float x) { return nearestWaypoint(p.world, 0x80, needLink, x, 2000); };
    EXPECT_EQ(nearest(false, 2010), 1u);
    EXPECT_EQ(nearest(true, 2010), 1u);
    // Moved: the first now stands beyond the third.
    wps[0].x = 2900;
    EXPECT_EQ(nearest(false, 2010), 2u);
    EXPECT_EQ(nearest(false, 2850), 1u);
    // The third renamed: the second's link now reaches no waypoint, so the
    // second has no usable link and the first (its link to the second
    // stands) is nearest of those that have one.
    const std::uint32_t thirdId = wps[2].id;
    wps[2].id = thirdId + 100;
    EXPECT_EQ(nearest(true, 2310), 1u);
    wps[2].id = thirdId;
    EXPECT_EQ(nearest(true, 2310), 2u);
    // Added next to where the first stood.
    Waypoint extra = wps[1];
    extra.id = 99;
    extra.x = 2005;
    wps.push_back(extra);
    EXPECT_EQ(nearest(false, 2010), 4u);
    // Another world with its waypoints elsewhere asks its own.
    MapBuilder far;
    far.addWaypoint(1, 4000, 2000);
    far.addWaypoint(2, 4400, 2000);
    far.linkWaypoints(1, 2);
    PathWorld q(far);
    EXPECT_EQ(nearestWaypoint(q.world, 0x80, false, 4390, 2000), 2u);
    EXPECT_EQ(nearest(false, 2010), 4u);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// Whether segment a-b meets segment c-d (touching counts), by the signs of
// the turns.
bool segmentsMeet(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    auto turn = [](double px, double py, double qx, double qy, double rx, double ry) {
        const double t = (qx - px) * (ry - py) - (qy - py) * (rx - px);
        return t > 0 ? 1 : (t < 0 ? -1 : 0);
    };
    const int t1 = turn(ax, ay, bx, by, cx, cy), t2 = turn(ax, ay, bx, by, dx, dy);
    const int t3 = turn(cx, cy, dx, dy, ax, ay), t4 = turn(cx, cy, dx, dy, bx, by);
    if (t1 * t2 > 0 || t3 * t4 > 0)
        return false;
    if (t1 == 0 && t2 == 0 && t3 == 0 && t4 == 0)
        return std::max(std::min(ax, bx), std::min(cx, dx)) <= std::min(std::max(ax, bx), std::max(cx, dx)) &&
               std::max(std::min(ay, by), std::min(cy, dy)) <= std::min(std::max(ay, by), std::max(cy, dy));
    return true;
}

// Whether a segment meets one of the four edges of a box object's diamond.
bool crossesAnEdge(const ServerObject& o, float x1, float y1, float x2, float y2) {
    const double r = std::sqrt(0.5), hw = o.shapeWidth * 0.5, hh = o.shapeHeight * 0.5;
    // A corner (u, v) of the box's own frame, on the map.
    auto corner = [&](double u, double v) { return std::pair{o.x + (u - v) * r, o.y + (u + v) * r}; };
    const std::pair<double, double> c[4] = {corner(hw, hh), corner(-hw, hh), corner(-hw, -hh), corner(hw, -hh)};
    for (int i = 0; i < 4; ++i) {
        const auto [ax, ay] = c[i];
        const auto [bx, by] = c[(i + 1) % 4];
        if (segmentsMeet(x1, y1, x2, y2, ax, ay, bx, by))
            return true;
    }
    return false;
}

// What stands on a segment, as every object of the box met is asked in the
// query's order: whether it refuses to block, whether it blocks by its kind
// and side, then whether it lies on the segment.
bool segmentClearAskingEvery(World& w, const ServerObject& mover, float x1, float y1, float x2, float y2) {
    using namespace object_flag;
    using namespace object_class;
    const GridBox box{std::min(x1, x2) - 1, std::min(y1, y2) - 1, std::max(x1, x2) + 1, std::max(y1, y2) + 1};
    bool clear = true;
    ServerObject& self = const_cast<ServerObject&>(mover);
    w.objectGrid.query(box, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if (&o == &mover || (o.flags & (ALLOW_OVERLAP | NO_COLLIDE)) || (o.classes & PICKUP))
            return true;
        bool blocks = false;
        if (o.classes & (MONSTER | PLAYER))
            blocks = !w.isEnemy(self, o);
        else if (o.classes & (IMMOBILE | OBSTACLE))
            blocks = true;
        if (!blocks)
            return true;
        bool onIt = false;
        if (o.shapeKind == 3) {
            onIt = crossesAnEdge(o, x1, y1, x2, y2);
        } else {
            const float dx = x2 - x1, dy = y2 - y1;
            const float len2 = dx * dx + dy * dy;
            const float t = std::clamp(len2 > 0 ? ((o.x - x1) * dx + (o.y - y1) * dy) / len2 : 0, 0.0f, 1.0f);
            const float nx = x1 + t * dx - o.x, ny = y1 + t * dy - o.y;
            const float r = o.shapeKind == 2 ? o.shapeRadius : 0;
            onIt = nx * nx + ny * ny <= r * r;
        }
        if (onIt) {
            clear = false;
            return false;
        }
        return true;
    });
    return clear;
}

// The line of fire's test passes by the objects that cannot block and asks
// the side of a creature only on the segment: a crowd of creatures,
// players, obstacles, items and things that refuse contact, crossed by segments of every
// length (a point among them), gets the answers of the test that asks every
// object in turn, both ways often.
TEST(SegmentClear, AnswersAsTheTestThatAsksEveryObjectInTurn) {
    PathWorld p{MapBuilder{}};
    const char* const kinds[] = {"Ghoul", "Ghoul", "Chest", "Potion", "Tree", "Sword", "Hero", "Generator"};
    std::minstd_rand place(17);
    std::uniform_real_distribution<float> near(40.0f, 900.0f);
    for (int i = 0; i < 600; ++i) {
        ServerObject* o = p.world.createObject(p.things, kinds[i % 8], near(place), near(place));
        ASSERT_NE(o, nullptr);
        if (o->classes & object_class::PLAYER)
            o->playerData.make();
        // As placed in a game, but for one in seven, which refuses contact.
        if (i % 7 != 0 && !atomIs(o->typeAtom, "Tree"))
            o->flags &= ~object_flag::NO_COLLIDE;
    }
    p.world.updateGrid();
    const ServerObject& mover = p.creature(450, 450);

    std::uniform_real_distribution<float> length(0.0f, 500.0f), turn(0.0f, 6.2831853f);
    int clear = 0, blocked = 0;
    for (int i = 0; i < 2000; ++i) {
        const float x1 = near(place), y1 = near(place), l = i % 50 == 0 ? 0 : length(place), a = turn(place);
        const float x2 = x1 + l * std::cos(a), y2 = y1 + l * std::sin(a);
        const bool expected = segmentClearAskingEvery(p.world, mover, x1, y1, x2, y2);
        ASSERT_EQ(segmentClear(p.world, mover, x1, y1, x2, y2), expected)
            << x1 << "," << y1 << " to " << x2 << "," << y2;
        (expected ? clear : blocked) += 1;
    }
    EXPECT_GT(clear, 200);
    EXPECT_GT(blocked, 200);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// A box stands in the way where the segment crosses one of its diamond's
// edges: passing beside a corner, within the circle round the box but
// outside the diamond, is clear, and so is a segment wholly inside it.
TEST(SegmentClear, ABoxBlocksWhereTheSegmentCrossesItsEdges) {
    PathWorld p{MapBuilder{}};
    ServerObject* crate = p.world.createObject(p.things, "Ghoul", 500, 500);
    ASSERT_NE(crate, nullptr);
    crate->classes = object_class::IMMOBILE;
    crate->flags &= ~(object_flag::NO_COLLIDE | object_flag::ALLOW_OVERLAP);
    crate->shapeKind = 3;
    crate->shapeWidth = crate->shapeHeight = 20; // corners 14.1 from the centre, edges 10
    p.world.updateGrid();
    const ServerObject& mover = p.creature(100, 100);
    struct Case {
        float x1, y1, x2, y2;
        bool clear;
    };
    const Case cases[] = {
        {400, 500, 600, 500, false}, // straight through
        {498, 518, 518, 498, true},  // past a side, 11.3 out, inside the round
        {498, 500, 502, 500, true},  // wholly inside
        {500, 500, 600, 500, false}, // from the inside out
        {400, 515, 600, 515, true},  // over the top corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        EXPECT_EQ(segmentClear(p.world, mover, c.x1, c.y1, c.x2, c.y2), c.clear);
        EXPECT_EQ(segmentClearAskingEvery(p.world, mover, c.x1, c.y1, c.x2, c.y2), c.clear);
    }
}

} // namespace
} // namespace qor::server
