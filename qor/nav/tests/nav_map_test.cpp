#include "qor/nav/nav_map.h"

#include "qor/map/map_file.h"
#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using qor::bot::CellSet;
using qor::bot::NavLink;
using qor::bot::NavMap;
using qor::bot::PathPoint;

namespace {

PathPoint centre(int x, int y) {
    return {x * 23 + 11, y * 23 + 11};
}

NavMap openMap() {
    NavMap nav;
    nav.setCellBits(0, 0, 0, true);
    return nav;
}

// Whether walking the path from `from` ever crosses a dangerous cell.
bool crossesDanger(const NavMap& nav, PathPoint from, const std::vector<PathPoint>& path) {
    PathPoint at = from;
    for (PathPoint p : path) {
        if (!nav.lineClear(at, p, false, true))
            return true;
        at = p;
    }
    return false;
}

// Every leg of the path is walkable.
bool walkable(const NavMap& nav, PathPoint from, const std::vector<PathPoint>& path) {
    PathPoint at = from;
    for (PathPoint p : path) {
        if (!nav.lineClear(at, p, false, false))
            return false;
        at = p;
    }
    return true;
}

} // namespace

TEST(NavMap, CellOfCoordinates) {
    struct Case {
        std::int32_t coordinate;
        int cell;
    };
    for (Case c : std::vector<Case>{{-1000000, 0},
                                    {-23, 0},
                                    {-22, 0},
                                    {0, 0},
                                    {22, 0},
                                    {23, 1},
                                    {5864, 254},
                                    {5865, 255},
                                    {100000, 255},
                                    {std::numeric_limits<std::int32_t>::min(), 0}})
        EXPECT_EQ(NavMap::cellOf(c.coordinate), c.cell) << c.coordinate;
}

TEST(NavMap, CellTestsByBits) {
    struct Case {
        std::uint8_t bits;
        bool walk, sight, danger;
    };
    using namespace qor::bot;
    const std::vector<Case> cases = {
        {0, false, false, false},
        {Wall, true, true, false},
        {Wall | Opened, false, false, false},
        {Wall | Window, true, false, false},
        {Wall | Window | Closed, true, true, false},
        {Closed, true, true, false},
        {Obstacle, true, false, false},
        {NoFloor, true, false, false},
        {Danger, false, false, true},
        {Window, false, false, false},
    };
    for (const Case& c : cases) {
        NavMap nav = openMap();
        nav.setCellBits(5, 6, c.bits, true);
        EXPECT_EQ(nav.walkBlocked(5, 6), c.walk) << int(c.bits);
        EXPECT_EQ(nav.sightBlocked(5, 6), c.sight) << int(c.bits);
        EXPECT_EQ(nav.isDangerous(5, 6), c.danger) << int(c.bits);
    }
    NavMap nav = openMap();
    EXPECT_TRUE(nav.walkBlocked(-1, 0));
    EXPECT_TRUE(nav.sightBlocked(0, 256));
    EXPECT_FALSE(nav.isDangerous(256, 0));
    NavMap none;
    EXPECT_FALSE(none.hasGrid());
    EXPECT_TRUE(none.walkBlocked(1, 1));
    EXPECT_TRUE(none.sightBlocked(1, 1));
    bool reached = false;
    EXPECT_TRUE(none.findPath({10, 10}, {100, 100}, nullptr, &reached).empty());
    EXPECT_TRUE(reached);
}

TEST(NavMap, LiveWallsReplaceEachOther) {
    NavMap nav = openMap();
    nav.setWall(3, 3, true);
    nav.setLiveWalls({{1, 1}, {300, 2}, {-1, 0}}, {{3, 3}});
    EXPECT_TRUE(nav.walkBlocked(1, 1));
    EXPECT_FALSE(nav.walkBlocked(3, 3));
    nav.setLiveWalls({}, {});
    EXPECT_FALSE(nav.walkBlocked(1, 1));
    EXPECT_TRUE(nav.walkBlocked(3, 3));
    for (std::uint8_t cell : nav.cells)
        EXPECT_EQ(cell & (qor::bot::Closed | qor::bot::Opened), 0);
    NavMap none;
    none.setLiveWalls({{1, 1}}, {});
    EXPECT_FALSE(none.hasGrid());
}

TEST(NavMap, PlainViewAndSameCellGiveTheGoal) {
    NavMap nav = openMap();
    EXPECT_EQ(nav.findPath({100, 100}, {400, 300}), (std::vector<PathPoint>{{400, 300}}));
    EXPECT_EQ(nav.findPath({100, 100}, {105, 110}), (std::vector<PathPoint>{{105, 110}}));
}

TEST(NavMap, PathAroundAWallEndDoesNotCutTheCorner) {
    NavMap nav = openMap();
    for (int y = 0; y <= 10; ++y)
        nav.setWall(10, y, true);
    PathPoint from = centre(5, 5), to = centre(15, 5);
    bool reached = false;
    std::vector<PathPoint> path = nav.findPath(from, to, nullptr, &reached);
    ASSERT_TRUE(reached);
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path.back(), to);
    EXPECT_TRUE(walkable(nav, from, path));
    // The turn is made in the free row below the wall's end, never through
    // the diagonal of the end cell.
    bool belowEnd = false;
    for (PathPoint p : path)
        belowEnd |= NavMap::cellOf(p.y) >= 11;
    EXPECT_TRUE(belowEnd);
    EXPECT_FALSE(nav.lineClear(centre(9, 11), centre(11, 9), false, false));
}

TEST(NavMap, LineCornerRuleAndFirstSample) {
    NavMap nav = openMap();
    // A step diagonal between two cells passes only when both corners pass.
    nav.setObstacle(4, 3, true);
    EXPECT_FALSE(nav.lineClear({3 * 23 + 20, 3 * 23 + 20}, {4 * 23 + 3, 4 * 23 + 3}, false, false));
    EXPECT_TRUE(nav.lineClear({3 * 23 + 20, 3 * 23 + 20}, {4 * 23 + 3, 4 * 23 + 3}, true, false));
    // Standing in an obstacle's cell does not fail the first sample; in a
    // wall it does. The next sample, 4 units on, is in the cell below.
    NavMap inside = openMap();
    inside.setObstacle(2, 2, true);
    EXPECT_TRUE(inside.lineClear({57, 68}, centre(2, 8), false, false));
    EXPECT_FALSE(inside.lineClear(centre(2, 2), centre(2, 8), false, false));
    inside.setWall(2, 2, true);
    EXPECT_FALSE(inside.lineClear({57, 68}, centre(2, 8), false, false));
    // Sight passes windows, the avoid set counts only for walking.
    NavMap windows = openMap();
    windows.setWall(5, 5, true);
    windows.setWindow(5, 5, true);
    CellSet avoid{{5, 2}};
    EXPECT_TRUE(windows.lineClear(centre(5, 1), centre(5, 9), true, false, &avoid));
    EXPECT_FALSE(windows.lineClear(centre(5, 1), centre(5, 9), false, false));
    EXPECT_FALSE(openMap().lineClear(centre(5, 1), centre(5, 4), false, false, &avoid));
}

TEST(NavMap, StartInsideAnObstaclePlans) {
    NavMap nav = openMap();
    for (int y = 0; y <= 12; ++y)
        nav.setWall(10, y, true);
    nav.setObstacle(5, 5, true);
    bool reached = false;
    std::vector<PathPoint> path = nav.findPath(centre(5, 5), centre(15, 5), nullptr, &reached);
    EXPECT_TRUE(reached);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), centre(15, 5));
}

TEST(NavMap, TransporterEntryThenArrival) {
    NavMap nav = openMap();
    for (int y = 0; y < 256; ++y)
        nav.setWall(20, y, true);
    PathPoint entry{8 * 23 + 5, 8 * 23 + 7}, arrival{30 * 23 + 2, 30 * 23 + 9};
    nav.links.push_back({entry.x, entry.y, arrival.x, arrival.y, 3.0f, 150, 1});
    ASSERT_EQ(nav.linkAt({8 * 23 + 20, 8 * 23}), &nav.links[0]);
    EXPECT_EQ(nav.linkAt(centre(9, 8)), nullptr);
    bool reached = false;
    PathPoint from = centre(3, 3), to = centre(35, 40);
    std::vector<PathPoint> path = nav.findPath(from, to, nullptr, &reached);
    EXPECT_TRUE(reached);
    auto at = std::find(path.begin(), path.end(), entry);
    ASSERT_NE(at, path.end());
    ASSERT_NE(at + 1, path.end());
    EXPECT_EQ(*(at + 1), arrival);
    EXPECT_EQ(path.back(), to);
}

TEST(NavMap, DangerCrossedOnlyWhenDearerAround) {
    struct Case {
        int wallRows; // the wall runs rows 15 - n .. 15 + n, the gap at 15 is dangerous
        bool crosses;
    };
    for (Case c : std::vector<Case>{{2, false}, {40, true}}) {
        NavMap nav = openMap();
        for (int y = 15 - c.wallRows; y <= 15 + c.wallRows; ++y)
            nav.setWall(20, y, true);
        nav.setWall(20, 15, false);
        nav.setDangerous(20, 15, true);
        PathPoint from = centre(17, 15), to = centre(23, 15);
        bool reached = false;
        std::vector<PathPoint> path = nav.findPath(from, to, nullptr, &reached);
        EXPECT_TRUE(reached);
        EXPECT_EQ(crossesDanger(nav, from, path), c.crosses) << c.wallRows;
        EXPECT_TRUE(walkable(nav, from, path));
    }
}

TEST(NavMap, ClosestCellWhenUnreachable) {
    NavMap nav = openMap();
    for (int i = 28; i <= 32; ++i) {
        nav.setWall(i, 28, true);
        nav.setWall(i, 32, true);
        nav.setWall(28, i, true);
        nav.setWall(32, i, true);
    }
    PathPoint from = centre(10, 30), to = centre(30, 30);
    bool reached = true;
    std::vector<PathPoint> path = nav.findPath(from, to, nullptr, &reached);
    EXPECT_FALSE(reached);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), centre(27, 30));
    EXPECT_TRUE(nav.findPath(from, to).empty());
    // Boxed in at the start: nothing closer, nothing to walk.
    NavMap boxed = openMap();
    for (int y = 49; y <= 51; ++y) {
        for (int x = 49; x <= 51; ++x)
            boxed.setWall(x, y, !(x == 50 && y == 50));
    }
    reached = true;
    EXPECT_TRUE(boxed.findPath(centre(50, 50), centre(10, 10), nullptr, &reached).empty());
    EXPECT_FALSE(reached);
}

TEST(NavMap, FarPointsFailAtOnce) {
    NavMap nav = openMap();
    EXPECT_FALSE(nav.lineClear({10, 10}, {2000000000, 10}, false, false));
    EXPECT_FALSE(nav.lineClear({-70000, 10}, {10, 10}, true, false));
    bool reached = true;
    EXPECT_TRUE(nav.findPath({10, 10}, {10, -2000000000}, nullptr, &reached).empty());
    EXPECT_FALSE(reached);
}

TEST(NavMap, AvoidSetRoutesAround) {
    NavMap nav = openMap();
    CellSet avoid;
    for (int y = 0; y <= 20; ++y)
        avoid.insert({10, y});
    bool reached = false;
    PathPoint from = centre(5, 5), to = centre(15, 5);
    std::vector<PathPoint> path = nav.findPath(from, to, &avoid, &reached);
    EXPECT_TRUE(reached);
    ASSERT_GE(path.size(), 2u);
    PathPoint at = from;
    for (PathPoint p : path) {
        EXPECT_TRUE(nav.lineClear(at, p, false, false, &avoid));
        at = p;
    }
}

TEST(NavMap, PlanningTwiceGivesTheSamePath) {
    NavMap nav = openMap();
    for (int y = 0; y <= 100; ++y)
        nav.setWall(50, y, true);
    auto first = nav.findPath(centre(40, 40), centre(60, 40));
    NavMap other = openMap();
    other.setWall(3, 3, true);
    (void)other.findPath(centre(1, 1), centre(9, 9));
    EXPECT_EQ(nav.findPath(centre(40, 40), centre(60, 40)), first);
}

// From map sections.

TEST(NavMap, WallsAndWindowsFromTheMap) {
    qor::testdata::MapBuilder builder;
    builder.addWall(4, 5);
    builder.addWall(6, 7);
    builder.windowWalls.walls.push_back({6, 7});
    builder.windowWalls.walls.push_back({0xFFFFFFFFu, 3}); // off the grid: passed over
    NavMap nav(builder.build());
    EXPECT_TRUE(nav.walkBlocked(4, 5));
    EXPECT_TRUE(nav.sightBlocked(4, 5));
    EXPECT_TRUE(nav.walkBlocked(6, 7));
    EXPECT_FALSE(nav.sightBlocked(6, 7));
    EXPECT_FALSE(nav.walkBlocked(5, 5));

    // An unreadable window list keeps the walls; unreadable walls throw.
    qor::map::MapFile map = builder.build();
    for (auto& section : map.sections) {
        if (section.name == "WindowWalls")
            section.data.resize(3);
    }
    NavMap kept(map);
    EXPECT_TRUE(kept.walkBlocked(4, 5));
    EXPECT_TRUE(kept.sightBlocked(6, 7));
    for (auto& section : map.sections) {
        if (section.name == "WallMap")
            section.data.resize(5);
    }
    EXPECT_ANY_THROW(NavMap{map});
    // No wall section: no walls, a grid all the same.
    EXPECT_TRUE(NavMap(qor::testdata::MapBuilder{}.build()).hasGrid());
}

TEST(NavMap, ObjectsMarkObstacleAndDanger) {
    qor::testdata::ThingDbBuilder things;
    things.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 40 10"});
    things.addTypeOfClass("Brazier", "OBSTACLE + DANGEROUS", {"EXTENT = BOX 40 10"});
    things.addTypeOfClass("Ghostly", "OBSTACLE", {"FLAGS = NO_COLLIDE_OWNER", "EXTENT = CIRCLE 30"});
    things.addTypeOfClass("Rug", "IMMOBILE", {"FLAGS = BELOW", "EXTENT = CIRCLE 30"});
    things.addTypeOfClass("Pillar", "IMMOBILE", {"EXTENT = CIRCLE 12"});
    things.addTypeOfClass("Odd", "OBSTACLE", {"EXTENT = TRIANGLE 5"});
    things.addTypeOfClass("Gate", "OBSTACLE + DOOR", {"EXTENT = CIRCLE 30"});
    qor::things::ThingDb db = things.parsed();

    auto marked = [&](const char* type, float x, float y) {
        qor::testdata::MapBuilder builder;
        builder.addObject(type, 1, x, y);
        qor::map::MapFile map = builder.build();
        NavMap nav(map);
        nav.build(map, db);
        std::vector<std::pair<int, int>> obstacle, danger;
        for (int cy = 0; cy < 256; ++cy) {
            for (int cx = 0; cx < 256; ++cx) {
                std::uint8_t c = nav.cells[cy * 256 + cx];
                if (c & qor::bot::Obstacle)
                    obstacle.push_back({cx, cy});
                if (c & qor::bot::Danger)
                    danger.push_back({cx, cy});
            }
        }
        return std::pair{obstacle, danger};
    };
    using Cells = std::vector<std::pair<int, int>>;
    auto crate = marked("Crate", 100, 100);
    EXPECT_EQ(crate.first, (Cells{{3, 4}, {4, 4}}));
    EXPECT_TRUE(crate.second.empty());
    auto brazier = marked("Brazier", 100, 100);
    EXPECT_EQ(brazier.first, (Cells{{3, 4}, {4, 4}}));
    EXPECT_EQ(brazier.second, (Cells{{3, 4}, {4, 4}, {5, 4}}));
    // The own cell is marked even when no centre lies inside the circle.
    EXPECT_EQ(marked("Pillar", 47, 47).first, (Cells{{2, 2}}));
    for (const char* skipped : {"Ghostly", "Rug", "Odd", "Gate"})
        EXPECT_TRUE(marked(skipped, 100, 100).first.empty()) << skipped;
    // Positions not on any map mark nothing.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e9f, -70000.0f}) {
        EXPECT_TRUE(marked("Brazier", bad, 100).first.empty()) << bad;
        EXPECT_TRUE(marked("Brazier", 100, bad).second.empty()) << bad;
    }
}

TEST(NavMap, InventoryRecordsAreSkipped) {
    qor::testdata::ThingDbBuilder things;
    things.addTypeOfClass("Chest", "IMMOBILE", {"FLAGS = ALLOW_OVERLAP", "EXTENT = CIRCLE 10"});
    things.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = CIRCLE 5"});
    qor::things::ThingDb db = things.parsed();
    qor::testdata::MapBuilder builder;
    auto& chest = builder.addObject("Chest", 1, 300, 300);
    builder.addCarried(chest, "Crate", 2);
    builder.addObject("Crate", 3, 600, 600);
    qor::map::MapFile map = builder.build();
    NavMap nav(map);
    nav.build(map, db);
    EXPECT_FALSE(nav.walkBlocked(NavMap::cellOf(300), NavMap::cellOf(300)));
    EXPECT_TRUE(nav.walkBlocked(NavMap::cellOf(600), NavMap::cellOf(600)));
}

TEST(NavMap, FloorMarksNoFloorAndDanger) {
    qor::testdata::MapBuilder builder;
    builder.addWall(0, 0);
    builder.addFloor(2, 2, 1);
    builder.addFloor(3, 2, 6);
    qor::map::MapFile map = builder.build();
    NavMap nav(map);
    nav.applyFloor(map);
    // The first tile of pair (2, 2) centres on (127, 104).
    EXPECT_FALSE(nav.walkBlocked(NavMap::cellOf(127), NavMap::cellOf(104)));
    EXPECT_FALSE(nav.isDangerous(NavMap::cellOf(127), NavMap::cellOf(104)));
    EXPECT_TRUE(nav.isDangerous(NavMap::cellOf(173), NavMap::cellOf(104)));
    EXPECT_TRUE(nav.walkBlocked(20, 20));
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            int cx = 23 * x + 11, cy = 23 * y + 11;
            bool floored =
                std::abs(cx - 127) + std::abs(cy - 104) <= 24 || std::abs(cx - 173) + std::abs(cy - 104) <= 24;
            ASSERT_EQ(!nav.walkBlocked(x, y), floored && !(x == 0 && y == 0)) << x << "," << y;
        }
    }
    // Without a FloorMap every cell is floored.
    qor::testdata::MapBuilder bare;
    bare.addWall(1, 1);
    NavMap all(bare.build());
    all.applyFloor(bare.build());
    EXPECT_FALSE(all.walkBlocked(9, 9));
}

namespace {

// The line test sample by sample in walking order, as a reference for the
// map's own, which tests in another order.
bool referenceLine(const NavMap& nav, PathPoint from, PathPoint to, bool sight, bool danger, const CellSet* avoid) {
    auto fails = [&](int x, int y) {
        if (sight ? nav.sightBlocked(x, y) : (nav.walkBlocked(x, y) || (avoid && avoid->count({x, y}))))
            return true;
        return danger && nav.isDangerous(x, y);
    };
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    const auto steps = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(std::hypot(dx, dy) / 4.0)));
    int px = 0, py = 0;
    for (std::int64_t i = 0; i <= steps; ++i) {
        const int x = NavMap::cellOf(static_cast<std::int32_t>(from.x + dx * double(i) / double(steps)));
        const int y = NavMap::cellOf(static_cast<std::int32_t>(from.y + dy * double(i) / double(steps)));
        if (i == 0) {
            if (nav.sightBlocked(x, y))
                return false;
        } else {
            if (x != px && y != py && (fails(x, py) || fails(px, y)))
                return false;
            if (fails(x, y))
                return false;
        }
        px = x;
        py = y;
    }
    return true;
}

} // namespace

TEST(NavMap, LineTestMatchesTheSampleOrderReference) {
    std::mt19937 random(5);
    for (int map = 0; map < 20; ++map) {
        NavMap nav = openMap();
        for (int n = 0; n < 400; ++n) {
            const int x = static_cast<int>(random() % 40), y = static_cast<int>(random() % 40);
            nav.setCellBits(x, y, static_cast<std::uint8_t>(1u << (random() % 7)), true);
        }
        CellSet avoid{{static_cast<int>(random() % 40), static_cast<int>(random() % 40)}};
        for (int line = 0; line < 500; ++line) {
            const PathPoint a{static_cast<std::int32_t>(random() % 920), static_cast<std::int32_t>(random() % 920)};
            const PathPoint b{static_cast<std::int32_t>(random() % 920), static_cast<std::int32_t>(random() % 920)};
            const bool sight = random() & 1, danger = random() & 1;
            ASSERT_EQ(nav.lineClear(a, b, sight, danger, &avoid), referenceLine(nav, a, b, sight, danger, &avoid))
                << a.x << "," << a.y << " " << b.x << "," << b.y;
        }
    }
}
