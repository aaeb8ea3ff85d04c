// The packed cell lists the contact step's query reads: taken afresh after
// every link, unlink and re-box, so that the query meets what the plain
// query meets, in its order, across moves between queries and when the
// change counter comes round.
#include "server/tests/world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace qor::server {
namespace {

using test::makeThings;
using test::testOptions;

class GridSnapshotTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeThings();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }
    ObjectGrid& g() { return sim.world->objectGrid; }

    std::vector<ServerObject*> plain(GridBox box, ObjectGrid::CellList list) {
        std::vector<ServerObject*> found;
        g().query(box, list, [&](ServerObject& o) {
            found.push_back(&o);
            return true;
        });
        return found;
    }
    // Every cell's centre and box lists, as positions in objects.
    static std::vector<std::uint32_t> lists(World& world, const std::vector<ServerObject*>& objects) {
        std::vector<std::uint32_t> out;
        const ObjectGrid& grid = world.objectGrid;
        for (const auto& cell : grid.cells) {
            for (int list = 0; list < 2; ++list) {
                for (std::uint32_t v = cell[static_cast<std::size_t>(list)]; v != 0; v = grid.linkNext[v - 1]) {
                    const ServerObject* o = grid.entries[(v - 1) / 5].object;
                    const auto it = std::find(objects.begin(), objects.end(), o);
                    out.push_back(static_cast<std::uint32_t>(it - objects.begin()));
                }
                out.push_back(0xFFFFFFFFu);
            }
        }
        return out;
    }
    std::vector<ServerObject*> still(GridBox box, ObjectGrid::CellList list) {
        std::vector<ServerObject*> found;
        g().queryForStillCells(box, list, [&](ServerObject& o) {
            found.push_back(&o);
            return true;
        });
        return found;
    }
};

TEST_F(GridSnapshotTest, MovesReleasesAndReBoxingBetweenQueriesAreSeen) {
    std::minstd_rand rng(11);
    auto at = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<ServerObject*> objects;
    for (int i = 0; i < 300; ++i)
        objects.push_back(w().createObject(things, "Barrel", at(40, 300), at(40, 300)));
    w().updateGrid();
    for (int round = 0; round < 40; ++round) {
        // Queries first, so that each cell's snapshot is taken, then changes.
        for (int q = 0; q < 6; ++q) {
            const float x = at(0, 320), y = at(0, 320), size = at(0, 120);
            const GridBox box{x, y, x + size, y + size};
            for (const auto list : {ObjectGrid::CellList::Box, ObjectGrid::CellList::Centre})
                ASSERT_EQ(still(box, list), plain(box, list)) << "round " << round << ", query " << q;
        }
        ServerObject& o = *objects[rng() % objects.size()];
        switch (round % 4) {
            case 0: // moved within its cell or to another
                w().moveObject(o, nullptr, o.x + at(-40, 40), o.y + at(-40, 40));
                break;
            case 1: // out of the grid and back
                g().unlinkCells(o);
                w().linkObject(o, nullptr, at(40, 300), at(40, 300));
                break;
            case 2: // a wide box of its own
                g().unlinkCells(o);
                g().placeEntry(o, {o.x - at(0, 200), o.y - at(0, 200), o.x + at(0, 200), o.y + at(0, 200)}, false, o.x,
                               o.y);
                break;
            default: // released
                g().releaseEntry(o);
                break;
        }
    }
}

TEST_F(GridSnapshotTest, TheChangeCounterComingRoundTakesEverySnapshotAfresh) {
    ServerObject& a = *w().createObject(things, "Barrel", 100, 100);
    ServerObject& b = *w().createObject(things, "Barrel", 110, 100);
    w().updateGrid();
    const GridBox box{0, 0, 200, 200};
    EXPECT_EQ(still(box, ObjectGrid::CellList::Box).size(), 2u);
    // The counter at its last value: the next change wraps it.
    g().linkGeneration = 0xFFFFFFFFu;
    EXPECT_EQ(still(box, ObjectGrid::CellList::Box).size(), 2u);
    g().releaseEntry(b);
    EXPECT_EQ(still(box, ObjectGrid::CellList::Box), std::vector<ServerObject*>{&a});
    w().moveObject(a, nullptr, 400, 400);
    EXPECT_TRUE(still(box, ObjectGrid::CellList::Box).empty());
    EXPECT_EQ(still({350, 350, 450, 450}, ObjectGrid::CellList::Box), std::vector<ServerObject*>{&a});
}

// Query boxes and object boxes of every awkward kind: edges on and beside
// cell edges and eighths of cells, boxes turned inside out, a point, NaN, infinite
// and far edges, boxes wider than the grid. The contact step's query meets
// what the plain query meets, in its order.
TEST_F(GridSnapshotTest, AwkwardBoxesAreMetAsThePlainQueryMeetsThem) {
    std::minstd_rand rng(5);
    auto at = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // A coordinate near an eighth of a cell (85 / 8 units), or one of the odd values.
    auto edge = [&]() -> float {
        switch (rng() % 12) {
            case 0:
                return nan;
            case 1:
                return inf;
            case 2:
                return -inf;
            case 3:
                return -1e30f;
            case 4:
                return 3e9f;
            default: {
                const float eighth = static_cast<float>(rng() % 40) * (85.0f / 8.0f);
                return eighth + static_cast<float>(static_cast<int>(rng() % 5) - 2) * 0.001f + (rng() % 2 ? 1e-4f : 0);
            }
        }
    };
    std::vector<ServerObject*> objects;
    // Crowded cells, past a hundred entries in places.
    for (int i = 0; i < 700; ++i)
        objects.push_back(w().createObject(things, "Barrel", at(20, 400), at(20, 400)));
    w().updateGrid();
    for (int i = 0; i < 60; ++i) {
        ServerObject& o = *objects[rng() % objects.size()];
        g().unlinkCells(o);
        GridBox b{at(0, 400), at(0, 400), at(0, 400), at(0, 400)};
        if (i % 3 == 0)
            b = {edge(), edge(), edge(), edge()};
        g().placeEntry(o, b, i % 7 == 0, o.x, o.y);
    }
    for (int q = 0; q < 600; ++q) {
        GridBox box;
        switch (q % 4) {
            case 0:
                box = {edge(), edge(), edge(), edge()};
                break;
            case 1: { // the size of a creature's box, on those edges
                const float x = edge(), y = edge();
                box = {x, y, x + 20, y + 20};
                break;
            }
            case 2: { // inside out
                const float x = at(0, 400), y = at(0, 400);
                box = {x + at(0, 60), y + at(0, 60), x, y};
                break;
            }
            default: {
                const float x = at(-50, 450), y = at(-50, 450);
                box = {x, y, x + at(0, 30), y + at(0, 30)};
                break;
            }
        }
        for (const auto list : {ObjectGrid::CellList::Box, ObjectGrid::CellList::Centre})
            ASSERT_EQ(still(box, list), plain(box, list))
                << "query " << q << ": " << box.minX << "," << box.minY << " to " << box.maxX << "," << box.maxY;
    }
}

// Both forms of the contact step's query, the four-wide one that processors
// without the eight-wide registers take and the one chosen here, find what
// the plain query meets, in its order: over cells of every length, boxes
// over several cells, NaN and infinite edges, and queries from a point to
// wider than the grid.
TEST_F(GridSnapshotTest, BothFormsOfTheStillQueryFindWhatThePlainQueryMeets) {
    std::minstd_rand rng(17);
    auto at = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::array<float, 5> odd{nan, inf, -inf, -1e30f, 3e9f};
    std::vector<ServerObject*> objects;
    for (int i = 0; i < 600; ++i) {
        // Denser towards (100, 100), so that cells hold from none to past a hundred.
        const float r = at(0, 1) * at(0, 1) * 400;
        objects.push_back(w().createObject(things, "Barrel", 100 + r * at(-1, 1), 100 + r * at(-1, 1)));
    }
    w().updateGrid();
    for (int i = 0; i < 80; ++i) {
        ServerObject& o = *objects[rng() % objects.size()];
        g().unlinkCells(o);
        GridBox b{at(0, 300), at(0, 300), 0, 0};
        b.maxX = b.minX + at(0, 200);
        b.maxY = b.minY + at(0, 200);
        if (i % 4 == 0)
            (i % 8 == 0 ? b.minX : b.maxY) = odd[rng() % odd.size()];
        g().placeEntry(o, b, i % 9 == 0, o.x, o.y);
    }
    auto found = [&](ObjectGrid::StillHits form, const GridBox& box, ObjectGrid::CellList list) {
        const std::uint32_t n = form(g(), box, list);
        return std::vector<ServerObject*>(g().stillHitObjects.begin(), g().stillHitObjects.begin() + n);
    };
    for (int q = 0; q < 400; ++q) {
        const float x = at(-100, 500), y = at(-100, 500), size = q % 5 == 0 ? at(0, 300) : at(0, 30);
        GridBox box{x, y, x + size, y + size};
        if (q % 11 == 0)
            box = {odd[rng() % odd.size()], y, odd[rng() % odd.size()], y + size};
        if (q % 37 == 0)
            box = {-inf, -inf, inf, inf};
        for (const auto list : {ObjectGrid::CellList::Box, ObjectGrid::CellList::Centre}) {
            const std::vector<ServerObject*> met = plain(box, list);
            ASSERT_EQ(found(ObjectGrid::fourWideStillHits, box, list), met) << "query " << q;
            ASSERT_EQ(found(ObjectGrid::stillHits, box, list), met) << "query " << q;
        }
    }
}

// Boxes over every shape of cells up to three by three, longer ones the
// box list holds in part, and boxes whose low edges are held to cell 0
// (NaN, infinite, far past the grid), amid boxes of one cell, met by a
// query over every block of the cells about them: the contact step's query
// meets each once, as the plain query does, in its order, however the
// query's first row and column cut the box's cells.
TEST_F(GridSnapshotTest, BoxesOverSeveralCellsAreMetOnceByQueriesOverAnyBlockOfCells) {
    constexpr float cell = 85.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<GridBox> boxes;
    const std::vector<std::pair<int, int>> shapes{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {1, 3},
                                                  {3, 2}, {2, 3}, {3, 3}, {5, 1}, {1, 5}, {4, 2}};
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        // Each shape from cell (2, 2), inset from the cell edges, so that
        // every one overlaps every other in cell (2, 2).
        const auto [wide, high] = shapes[i];
        const float inset = 5.0f + static_cast<float>(i);
        boxes.push_back({2 * cell + inset, 2 * cell + inset, (2 + wide) * cell - inset, (2 + high) * cell - inset});
    }
    for (const float low : {nan, -inf, inf, -1e30f, 1e12f}) {
        boxes.push_back({low, 2 * cell + 9, 2 * cell + 30, 3 * cell + 9});
        boxes.push_back({cell + 9, low, 2 * cell + 9, cell + 30});
    }
    for (const GridBox& b : boxes) {
        ServerObject& o = *w().createObject(things, "Barrel", 200, 200);
        w().updateGrid();
        g().unlinkCells(o);
        g().placeEntry(o, b, false, 2 * cell + 40, 2 * cell + 40);
        // A box of one cell in each of the cells it covers.
        const GridCellSpan span = gridCellsOf(b);
        for (int y = span.y0; y <= span.y1; ++y)
            for (int x = span.x0; x <= span.x1; ++x)
                w().createObject(things, "Barrel", static_cast<float>(x) * cell + 42,
                                 static_cast<float>(y) * cell + 42);
        w().updateGrid();
    }
    for (int y0 = 0; y0 <= 7; ++y0)
        for (int y1 = y0; y1 <= 7; ++y1)
            for (int x0 = 0; x0 <= 7; ++x0)
                for (int x1 = x0; x1 <= 7; ++x1) {
                    const GridBox box{static_cast<float>(x0) * cell + 1, static_cast<float>(y0) * cell + 1,
                                      static_cast<float>(x1 + 1) * cell - 1, static_cast<float>(y1 + 1) * cell - 1};
                    const std::vector<ServerObject*> met = still(box, ObjectGrid::CellList::Box);
                    ASSERT_EQ(met, plain(box, ObjectGrid::CellList::Box))
                        << "cells " << x0 << "," << y0 << " to " << x1 << "," << y1;
                    std::vector<ServerObject*> sorted = met;
                    std::sort(sorted.begin(), sorted.end());
                    ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
                    ASSERT_EQ(still(box, ObjectGrid::CellList::Centre), plain(box, ObjectGrid::CellList::Centre));
                }
}

// A cell's list at every length from one to a hundred and forty, each
// length met whole and in part: the boxes are tested several at a time,
// the last group padded.
TEST_F(GridSnapshotTest, CellListsOfEveryLengthAreMetAsThePlainQueryMeetsThem) {
    std::minstd_rand rng(3);
    auto at = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int n = 1; n <= 140; ++n) {
        // Within cell (1, 1), boxes and centres alike.
        w().createObject(things, "Barrel", at(100, 150), at(100, 150));
        w().updateGrid();
        const GridBox whole{85, 85, 170, 170};
        ASSERT_EQ(still(whole, ObjectGrid::CellList::Box).size(), static_cast<std::size_t>(n));
        for (int q = 0; q < 4; ++q) {
            const float x = at(80, 170), y = at(80, 170);
            const GridBox box{x, y, x + at(0, 20), y + at(0, 20)};
            for (const auto list : {ObjectGrid::CellList::Box, ObjectGrid::CellList::Centre})
                ASSERT_EQ(still(box, list), plain(box, list)) << n << " in the cell, query " << q;
        }
    }
}

// Moves that stay in their cells, and moves that leave them, leave every
// cell's lists as unlinking and linking afresh leaves them.
TEST_F(GridSnapshotTest, MovesLeaveTheListsAsLinkingAfreshLeavesThem) {
    Simulation other{things, test::testOptions()};
    World& twin = *other.world;
    std::minstd_rand rng(9);
    auto at = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<ServerObject*> mine, theirs;
    for (int i = 0; i < 300; ++i) {
        const float x = at(30, 500), y = at(30, 500);
        const char* kind = i % 5 == 0 ? "Plain" : "Barrel";
        mine.push_back(w().createObject(things, kind, x, y));
        theirs.push_back(twin.createObject(things, kind, x, y));
    }
    w().updateGrid();
    twin.updateGrid();
    for (int round = 0; round < 400; ++round) {
        const std::size_t i = rng() % mine.size();
        // Mostly small steps, within the cell; now and then a long one or one off the grid.
        const float step = round % 9 == 0 ? 120.0f : 3.0f;
        float x = mine[i]->x + at(-step, step), y = mine[i]->y + at(-step, step);
        if (round % 97 == 0)
            x = -200;
        const bool held = round % 53 == 0;
        if (held)
            mine[i]->holderId = theirs[i]->holderId = 1;
        w().moveObject(*mine[i], nullptr, x, y);
        twin.objectGrid.unlinkCells(*theirs[i]);
        if (gridCellOf(x) < 0 || gridCellOf(x) >= gridCells || gridCellOf(y) < 0 || gridCellOf(y) >= gridCells)
            twin.deleteObject(*theirs[i]);
        else
            twin.linkObject(*theirs[i], nullptr, x, y);
        if (held)
            mine[i]->holderId = theirs[i]->holderId = 0;
        mine[i]->x = theirs[i]->x = x;
        mine[i]->y = theirs[i]->y = y;
        ASSERT_EQ(lists(w(), mine), lists(twin, theirs)) << "round " << round;
        ASSERT_EQ(g().isLinked(*mine[i]), twin.objectGrid.isLinked(*theirs[i])) << "round " << round;
        if (const GridBox* box = g().boxOf(*mine[i])) {
            ASSERT_EQ(*box, *twin.objectGrid.boxOf(*theirs[i])) << "round " << round;
        }
    }
}

// Steps of one unit in the last place across the cell edges, for centres
// and box edges alike, beside -1 and 0, near the grid's far side and past
// it, and onto NaN: each move leaves the lists and box as unlinking and
// linking afresh leaves them, whether the cells change or not.
TEST_F(GridSnapshotTest, StepsAcrossCellEdgesLeaveTheListsAsLinkingAfreshLeavesThem) {
    Simulation other{things, test::testOptions()};
    World& twin = *other.world;
    constexpr float up = std::numeric_limits<float>::infinity();
    // The least float of cell c, found by stepping from below.
    auto edgeOf = [&](int c) {
        float f = static_cast<float>(c) * 85.0f - 0.05f;
        while (gridCellOf(f) < c)
            f = std::nextafter(f, up);
        return f;
    };
    // Where the walks cross: for a centre, and shifted by the box's reach,
    // for each of its edges.
    std::vector<float> crossings{-1.0f, -0.0f, 6000.0f, 1e10f, std::numeric_limits<float>::quiet_NaN()};
    for (const int c : {1, 2, 35, 68, 69, 70})
        crossings.push_back(edgeOf(c));
    std::vector<ServerObject*> mine, theirs;
    auto moveBoth = [&](float x, float y) {
        w().moveObject(*mine.back(), nullptr, x, y);
        twin.objectGrid.unlinkCells(*theirs.back());
        if (gridCellOf(x) < 0 || gridCellOf(x) >= gridCells || gridCellOf(y) < 0 || gridCellOf(y) >= gridCells)
            twin.deleteObject(*theirs.back());
        else
            twin.linkObject(*theirs.back(), nullptr, x, y);
    };
    for (const char* kind : {"Barrel", "Crate", "Plain"}) {
        for (const float crossing : crossings) {
            for (const int edge : {-1, 0, 1}) {
                for (const bool alongX : {true, false}) {
                    for (const float toward : {up, -up}) {
                        // A pair of its own for each walk: a walk may take it off the grid.
                        mine.push_back(w().createObject(things, kind, 300, 300));
                        theirs.push_back(twin.createObject(things, kind, 300, 300));
                        w().updateGrid();
                        twin.updateGrid();
                        const GridBox reach = shapeBox(*mine.back(), 0, 0);
                        float v = crossing - (edge < 0 ? reach.minX : edge > 0 ? reach.maxX : 0.0f);
                        for (int k = 0; k < 4; ++k)
                            v = std::nextafter(v, -toward);
                        for (int k = 0; k < 9 && g().isLinked(*mine.back()); ++k, v = std::nextafter(v, toward)) {
                            moveBoth(alongX ? v : 300.0f, alongX ? 300.0f : v);
                            ASSERT_EQ(lists(w(), mine), lists(twin, theirs))
                                << kind << " crossing " << crossing << " by edge " << edge << ", step " << k;
                            ASSERT_EQ(g().isLinked(*mine.back()), twin.objectGrid.isLinked(*theirs.back()));
                            if (g().isLinked(*mine.back())) {
                                ASSERT_EQ(*g().boxOf(*mine.back()), *twin.objectGrid.boxOf(*theirs.back()));
                            }
                        }
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace qor::server
