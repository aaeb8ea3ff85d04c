#include "server/path_search.h"
#include "map_fixture.h"

#include <gtest/gtest.h>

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
    auto& door = b.addObject("Door", 3, 241, 165);
    door.data = test::doorData(4, 1);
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

TEST(PathSearch, AGoalOutsideTheGridEndsWithTheClosestCell) {
    PathWorld p(wallWithDoor());
    ServerObject& c = p.creature(centre(5), centre(5));
    const PathResult r = findPath(p.world, c, p.rng, 100, false, -500, centre(5), {}, 0);
    EXPECT_NE(r.status, 0);
    ASSERT_FALSE(r.points.empty());
    EXPECT_EQ(static_cast<int>(r.points.back().first / 23), 0);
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

} // namespace
} // namespace qor::server
