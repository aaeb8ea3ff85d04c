#include "server/tests/world_fixture.h"
#include "server/world/tests/grid_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace qor::server {
namespace {

using test::makeThings;
using test::testOptions;

class GridTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeThings();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }
    ObjectGrid& g() { return sim.world->objectGrid; }

    std::vector<ServerObject*> queryAll(GridBox box, ObjectGrid::CellList list = ObjectGrid::CellList::Box) {
        std::vector<ServerObject*> found;
        g().query(box, list, [&](ServerObject& o) {
            found.push_back(&o);
            return true;
        });
        return found;
    }
    // The cells (x, y) whose box list holds the object.
    std::vector<std::pair<int, int>> boxCells(const ServerObject& o) {
        std::vector<std::pair<int, int>> cells;
        const GridEntry& e = g().entries[o.gridEntry - 1];
        for (int slot = 1; slot <= e.boxLinks; ++slot)
            cells.emplace_back(e.links[static_cast<std::size_t>(slot)].cx, e.links[static_cast<std::size_t>(slot)].cy);
        return cells;
    }
};

TEST(GridCells, Edges) {
    EXPECT_EQ(gridCellOf(-0.5f), 0);
    EXPECT_EQ(gridCellOf(-1.0f), -1);
    EXPECT_EQ(gridCellOf(84.999f), 0);
    EXPECT_EQ(gridCellOf(85.0f), 1);
    EXPECT_EQ(gridCellOf(5949.9f), 69);
    EXPECT_EQ(gridCellOf(5950.0f), 70);
}

// Each cell's least edge is the first float gridCellOf puts in it: the
// float just below lies in the cell before.
TEST(GridCells, LeastEdgeOfEachCellIsWhereGridCellOfEntersIt) {
    for (int c = 1; c < gridCells; ++c) {
        const float low = gridCellLow(c);
        EXPECT_EQ(gridCellOf(low), c) << c;
        EXPECT_EQ(gridCellOf(std::nextafter(low, 0.0f)), c - 1) << c;
    }
}

// The four edges' cells taken at once are each edge's own cell held to the
// grid, for awkward edges and for random bit patterns alike.
TEST(GridCells, SpanOfABoxIsEachEdgeHeldToTheGrid) {
    auto held = [](float c) { return std::clamp(gridCellOf(c), 0, gridCells - 1); };
    auto check = [&](const GridBox& b) {
        const GridCellSpan s = gridCellsOf(b);
        EXPECT_EQ(s, (GridCellSpan{held(b.minX), held(b.minY), held(b.maxX), held(b.maxY)}))
            << b.minX << " " << b.minY << " " << b.maxX << " " << b.maxY;
    };
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float awkward[] = {0.0f,
                             -0.0f,
                             -0.5f,
                             -1.0f,
                             -85.0f,
                             84.999f,
                             85.0f,
                             std::nextafter(85.0f, 0.0f),
                             5949.9f,
                             5950.0f,
                             1e9f,
                             1.8e11f,
                             1.9e11f,
                             3e38f,
                             -3e38f,
                             inf,
                             -inf,
                             std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::denorm_min(),
                             -std::numeric_limits<float>::denorm_min()};
    for (float a : awkward)
        for (float b : awkward)
            check({a, b, b, a});
    std::mt19937 rng(5);
    for (int i = 0; i < 20000; ++i) {
        auto bits = [&] { return std::bit_cast<float>(static_cast<std::uint32_t>(rng())); };
        auto near = [&] { return std::uniform_real_distribution<float>(-200, 6200)(rng); };
        check({bits(), bits(), bits(), bits()});
        check({near(), near(), near(), near()});
    }
}

TEST_F(GridTest, MovesOutsideTheGridDelete) {
    for (float x : {-0.5f, -1.0f, 5950.0f}) {
        ServerObject& o = *w().createObject(things, "Barrel", 100, 100);
        w().updateGrid();
        w().moveObject(o, nullptr, x, 100);
        EXPECT_EQ(o.deleted != 0, x != -0.5f) << x;
    }
}

TEST_F(GridTest, BoxListsOnlyItsFirstFourCells) {
    ServerObject& o = *w().createObject(things, "Plain", 0, 0);
    const GridBox box{10, 10, 200, 200}; // cells 0 to 2 both ways
    g().placeEntry(o, box, false, 100, 100);
    EXPECT_EQ(boxCells(o), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}}));
    EXPECT_EQ(queryAll({150, 150, 160, 160}).size(),
              0u); // found only through its first four cells
    EXPECT_EQ(queryAll({5, 5, 20, 20}).size(), 1u);
}

TEST_F(GridTest, MissileListedInItsCentreCellOnly) {
    ServerObject& m = *w().createObject(things, "Arrow", 100, 100);
    const GridBox box{0, 0, 300, 300};
    w().linkObject(m, &box, 100, 100);
    const GridEntry& e = g().entries[m.gridEntry - 1];
    EXPECT_EQ(e.boxLinks, 0);
    EXPECT_EQ(e.fixedBox, 1);
    EXPECT_EQ(e.box, box);
    EXPECT_EQ(queryAll(box, ObjectGrid::CellList::Centre).size(), 1u);
    EXPECT_EQ(queryAll(box, ObjectGrid::CellList::Box).size(), 0u);
}

TEST_F(GridTest, ReleasedEntryWaitsForTheNextRefresh) {
    ServerObject& a = *w().createObject(things, "Barrel", 100, 100);
    w().updateGrid();
    const std::uint32_t entry = a.gridEntry;
    g().releaseEntry(a);
    ServerObject& b = *w().createObject(things, "Barrel", 100, 100);
    g().allocateEntry(b);
    EXPECT_NE(b.gridEntry, entry);
    w().updateGrid();
    ServerObject& c = *w().createObject(things, "Barrel", 100, 100);
    g().allocateEntry(c);
    EXPECT_EQ(c.gridEntry, entry);
    // The reused entry is met as its new object, by the plain query and in
    // the snapshots alike.
    g().placeEntry(c, {90, 90, 110, 110}, false, 100, 100);
    for (const auto list : {ObjectGrid::CellList::Centre, ObjectGrid::CellList::Box}) {
        std::vector<ServerObject*> plain, still;
        g().query({0, 0, 200, 200}, list, [&](ServerObject& o) {
            plain.push_back(&o);
            return true;
        });
        g().queryForStillCells({0, 0, 200, 200}, list, [&](ServerObject& o) {
            still.push_back(&o);
            return true;
        });
        EXPECT_NE(std::find(plain.begin(), plain.end(), &c), plain.end());
        EXPECT_EQ(plain, still);
        for (const ServerObject* o : plain)
            EXPECT_EQ(g().entries[o->gridEntry - 1].object, o);
    }
}

TEST_F(GridTest, LastLinkedMetFirstAndNestedQueriesFindNothing) {
    ServerObject& a = *w().createObject(things, "Barrel", 100, 100);
    ServerObject& b = *w().createObject(things, "Barrel", 110, 100);
    w().linkObject(a, nullptr, a.x, a.y);
    w().linkObject(b, nullptr, b.x, b.y);
    auto found = queryAll({90, 90, 120, 110});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], &b);
    std::size_t inner = 99;
    const bool ran = g().query({0, 0, 500, 500}, ObjectGrid::CellList::Box, [&](ServerObject&) {
        inner = queryAll({0, 0, 500, 500}).size();
        EXPECT_FALSE(g().query({0, 0, 1, 1}, ObjectGrid::CellList::Box, [](ServerObject&) { return true; }));
        return false;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(inner, 0u);
    EXPECT_EQ(g().queryDepth, 0);
}

TEST_F(GridTest, RefreshFilesMovingObjectsButNeverDoors) {
    ServerObject& still = *w().createObject(things, "Barrel", 100, 100);
    ServerObject& moving = *w().createObject(things, "Barrel", 200, 100);
    moving.vx = 1;
    ServerObject& door = *w().createObject(things, "Door", 300, 100);
    door.updating = 1;
    ServerObject& arrow = *w().createObject(things, "Arrow", 400, 100);
    w().updateGrid();
    auto listOf = [&](const ServerObject& o) { return g().entries[o.gridEntry - 1].list; };
    EXPECT_EQ(listOf(still), 0);
    EXPECT_EQ(listOf(moving), 1);
    EXPECT_EQ(listOf(door), 0);
    EXPECT_EQ(listOf(arrow), 2);
    EXPECT_EQ(still.unplaced, 0);
    EXPECT_TRUE(g().isLinked(still));
    // A box shape about its position.
    const GridBox* box = g().boxOf(still);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(*box, (GridBox{90, 90, 110, 110}));
}

TEST_F(GridTest, AppendKeepsArrayOrderAtTheTail) {
    ServerObject& a = *w().createObject(things, "Barrel", 100, 100);
    ServerObject& b = *w().createObject(things, "Barrel", 100, 100);
    ServerObject& c = *w().createObject(things, "Barrel", 100, 100);
    g().enterUpdateList(a);
    ServerObject* batch[] = {&b, &a, &c};
    g().appendToUpdateList(batch, 3);
    std::vector<ServerObject*> order;
    for (std::uint32_t e = g().updateListHead; e; e = g().entries[e - 1].listNext)
        order.push_back(g().entries[e - 1].object);
    EXPECT_EQ(order, (std::vector<ServerObject*>{&a, &b, &c}));
    EXPECT_NE(g().leaveUpdateList(b), nullptr);
    EXPECT_EQ(g().leaveUpdateList(b), nullptr);
}

// The contact step's query meets the same objects in the same order as the
// plain one, over crowded cells (past a hundred entries), objects moved
// and released among them, boxes spanning cells and boxes of every size;
// and it refuses to run inside another query.
TEST_F(GridTest, TheQueryForStillCellsMeetsWhatTheQueryMeetsInItsOrder) {
    std::vector<ServerObject*> objects;
    for (int i = 0; i < 400; ++i) {
        const float x = 60.0f + static_cast<float>((i * 37) % 230);
        const float y = 60.0f + static_cast<float>((i * 53) % 190);
        objects.push_back(w().createObject(things, "Barrel", x, y));
    }
    w().updateGrid();
    for (int i = 0; i < 400; i += 7)
        w().moveObject(*objects[static_cast<std::size_t>(i)], nullptr, objects[static_cast<std::size_t>(i)]->x + 30,
                       objects[static_cast<std::size_t>(i)]->y + 11);
    for (int i = 3; i < 400; i += 50)
        g().releaseEntry(*objects[static_cast<std::size_t>(i)]);
    ServerObject& wide = *w().createObject(things, "Plain", 0, 0);
    g().placeEntry(wide, {50, 50, 300, 300}, false, 100, 100);
    for (const GridBox box : {GridBox{0, 0, 400, 400}, GridBox{80, 80, 95, 95}, GridBox{150, 100, 180, 260},
                              GridBox{84, 0, 86, 400}, GridBox{-50, -50, 10, 10}, GridBox{200, 200, 200, 200}}) {
        for (const auto list : {ObjectGrid::CellList::Box, ObjectGrid::CellList::Centre}) {
            const std::vector<ServerObject*> plain = queryAll(box, list);
            std::vector<ServerObject*> still;
            EXPECT_TRUE(g().queryForStillCells(box, list, [&](ServerObject& o) {
                still.push_back(&o);
                return true;
            }));
            EXPECT_EQ(still, plain) << box.minX << "," << box.minY << " to " << box.maxX << "," << box.maxY;
        }
    }
    // Stopping early stops it; a nested query visits nothing.
    int met = 0;
    g().queryForStillCells({0, 0, 400, 400}, ObjectGrid::CellList::Box, [&](ServerObject&) {
        ++met;
        EXPECT_FALSE(g().queryForStillCells({0, 0, 400, 400}, ObjectGrid::CellList::Box, [](ServerObject&) {
            ADD_FAILURE() << "a nested query ran";
            return true;
        }));
        return met < 70;
    });
    EXPECT_EQ(met, 70);
}

// A sparse crowd over the whole grid, moved across cells, off it and out of
// it, met by queries of every size: each meets what a walk of every cell's
// head meets, in its order, and the filled cells' bits follow the heads.
// The query stamp comes round after four billion queries, some hours of a
// busy host: the queries after it still meet an entry never met before and
// one last met long ago, whose stamp the count passes again.
TEST_F(GridTest, QueriesMeetEveryEntryWhenTheStampComesRound) {
    ServerObject* const old = w().createObject(things, "Barrel", 100, 100);
    w().updateGrid();
    const GridBox aroundOld{50, 50, 160, 160};
    ASSERT_EQ(queryAll(aroundOld), std::vector<ServerObject*>{old});
    const std::uint32_t oldStamp = g().queryStamp;
    ServerObject* const fresh = w().createObject(things, "Barrel", 1000, 1000);
    w().updateGrid();
    g().queryStamp = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(queryAll({950, 950, 1060, 1060}), std::vector<ServerObject*>{fresh});
    for (std::uint32_t q = 0; q < oldStamp + 2; ++q)
        EXPECT_EQ(queryAll(aroundOld), std::vector<ServerObject*>{old}) << "query " << q;
}

TEST_F(GridTest, TheQueryStepsOverEmptyCellsAndMeetsWhatEveryCellsHeadHolds) {
    auto plainQuery = [&](const GridBox& box, ObjectGrid::CellList list) {
        std::vector<ServerObject*> found;
        std::vector<const ServerObject*> seen;
        const GridCellSpan span = gridCellsOf(box);
        for (int cy = span.y0; cy <= span.y1; ++cy)
            for (int cx = span.x0; cx <= span.x1; ++cx)
                for (std::uint32_t v =
                         g().cells[static_cast<std::size_t>(cx * gridCells + cy)][static_cast<std::size_t>(list)];
                     v != 0; v = g().linkNext[v - 1]) {
                    const ObjectGrid::QueryEntry& q = g().queryEntries[(v - 1) / 5];
                    const GridBox& b = q.box;
                    if (std::find(seen.begin(), seen.end(), q.object) != seen.end())
                        continue;
                    seen.push_back(q.object);
                    if (b.minX < box.maxX && b.maxX > box.minX && b.minY < box.maxY && b.maxY > box.minY)
                        found.push_back(q.object);
                }
        return found;
    };
    auto bitsFollowHeads = [&] {
        for (int list = 0; list < 2; ++list)
            for (int cy = 0; cy < gridCells; ++cy)
                for (int cx = 0; cx < gridCells; ++cx) {
                    const bool filled =
                        g().cells[static_cast<std::size_t>(cx * gridCells + cy)][static_cast<std::size_t>(list)] != 0;
                    const bool bit = (g().filledRows[static_cast<std::size_t>(list)][static_cast<std::size_t>(cy)]
                                                    [static_cast<std::size_t>(cx / 64)] >>
                                      (cx % 64)) &
                                     1;
                    if (filled != bit)
                        return false;
                }
        return true;
    };
    std::minstd_rand rng(41);
    std::uniform_real_distribution<float> anywhere(-100.0f, gridCells * gridCellSize + 100.0f);
    std::vector<ServerObject*> objects;
    for (int i = 0; i < 300; ++i)
        objects.push_back(w().createObject(things, i % 3 == 0 ? "Plain" : "Barrel", anywhere(rng), anywhere(rng)));
    w().updateGrid();
    ASSERT_TRUE(bitsFollowHeads());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int round = 0; round < 40; ++round) {
        for (ServerObject* o : objects) {
            if (o->gridEntry == 0 || rng() % 4 != 0)
                continue;
            if (rng() % 25 == 0)
                g().releaseEntry(*o);
            else if (rng() % 2 == 0)
                w().moveObject(*o, nullptr, o->x + static_cast<float>(rng() % 200) - 100.0f,
                               o->y + static_cast<float>(rng() % 200) - 100.0f);
            else
                w().moveObject(*o, nullptr, anywhere(rng), anywhere(rng));
        }
        ASSERT_TRUE(bitsFollowHeads()) << "round " << round;
        for (const GridBox box :
             {GridBox{anywhere(rng), anywhere(rng), anywhere(rng), anywhere(rng)},
              GridBox{0, 0, gridCells * gridCellSize, gridCells * gridCellSize}, GridBox{5300, 0, 6000, 6000},
              GridBox{-1e30f, 2000, 1e30f, 2100}, GridBox{nan, 0, 3000, 3000}, GridBox{1000, 1000, 1000, 1000}}) {
            for (const auto list : {ObjectGrid::CellList::Box, ObjectGrid::CellList::Centre})
                ASSERT_EQ(queryAll(box, list), plainQuery(box, list))
                    << "round " << round << ": " << box.minX << "," << box.minY << " to " << box.maxX << ","
                    << box.maxY;
        }
    }
}

// Visits that move the object met, move or release others, add objects and
// stop the query: two equal worlds, one queried by the grid and one by a
// plain walk of the live lists that stamps each entry as it passes it, see
// the same visits and end with the same lists.
// Every cell's lists as object ids, each list ended by 0.
std::vector<std::uint32_t> cellListIds(const World& world) {
    std::vector<std::uint32_t> out;
    const ObjectGrid& g = world.objectGrid;
    for (const auto& cell : g.cells)
        for (std::size_t list = 0; list < 2; ++list) {
            for (std::uint32_t v = cell[list]; v != 0; v = g.linkNext[v - 1])
                out.push_back(g.entries[(v - 1) / 5].object->id);
            out.push_back(0);
        }
    return out;
}

// One of two equal worlds that queries compare: its objects, its draws and
// the objects its visits met.
struct VisitSide {
    explicit VisitSide(World& w) : world(w) {}
    World& world;
    std::minstd_rand rng{7};
    std::vector<std::uint32_t> ids, met;
};

// A visit that notes the object met and then, by the side's draws, moves
// it or another (often into another cell), releases another, adds an object
// of the kind `kind` draws, or stops the query.
template <class Kind>
auto churningVisit(VisitSide& side, const qor::things::ThingDb& things, Kind kind) {
    return [&side, &things, kind](ServerObject& o) {
        side.met.push_back(o.id);
        std::uniform_real_distribution<float> near(20.0f, 700.0f), step(-60.0f, 60.0f);
        ServerObject& other = side.world.objects.at(side.ids[side.rng() % side.ids.size()]);
        switch (side.rng() % 16) {
            case 0:
            case 1:
            case 2: // a step, often into another cell
                side.world.moveObject(o, nullptr, std::clamp(o.x + step(side.rng), 20.0f, 700.0f),
                                      std::clamp(o.y + step(side.rng), 20.0f, 700.0f));
                break;
            case 3:
            case 4: // another object, perhaps into a cell ahead
                side.world.moveObject(other, nullptr, near(side.rng), near(side.rng));
                break;
            case 5:
                side.world.objectGrid.releaseEntry(other);
                break;
            case 6: // a new object, perhaps in a released entry
                side.ids.push_back(side.world.createObject(things, kind(side.rng), near(side.rng), near(side.rng))->id);
                side.world.updateGrid();
                break;
            case 7:
                return side.rng() % 4 != 0;
            default:
                break;
        }
        return true;
    };
}

TEST(GridQueryVisits, VisitsThatChangeTheListsMeetWhatAWalkOfTheLiveListsMeets) {
    const qor::things::ThingDb things = makeThings();
    Simulation grid{things, testOptions()}, walked{things, testOptions()};
    auto walk = [](ObjectGrid& g, const GridBox& box, ObjectGrid::CellList list, auto&& visit) {
        if (g.queryDepth > 0)
            return false;
        g.queryDepth = 1;
        const std::uint32_t stamp = ++g.queryStamp;
        const GridCellSpan span = gridCellsOf(box);
        bool going = true;
        for (int cy = span.y0; cy <= span.y1 && going; ++cy)
            for (int cx = span.x0; cx <= span.x1 && going; ++cx)
                for (std::uint32_t v =
                         g.cells[static_cast<std::size_t>(cx * gridCells + cy)][static_cast<std::size_t>(list)];
                     v != 0 && going;) {
                    const std::uint32_t e = (v - 1) / 5;
                    v = g.linkNext[v - 1];
                    ObjectGrid::QueryEntry& q = g.queryEntries[e];
                    if (q.stamp == stamp)
                        continue;
                    q.stamp = stamp;
                    const GridBox& b = q.box;
                    if (b.minX < box.maxX && b.maxX > box.minX && b.minY < box.maxY && b.maxY > box.minY)
                        going = visit(*q.object);
                }
        g.queryDepth = 0;
        return true;
    };
    VisitSide a{*grid.world}, b{*walked.world};
    for (VisitSide* side : {&a, &b}) {
        std::minstd_rand place(3);
        std::uniform_real_distribution<float> near(20.0f, 700.0f);
        for (int i = 0; i < 260; ++i)
            side->ids.push_back(
                side->world.createObject(things, i % 4 == 0 ? "Plain" : "Barrel", near(place), near(place))->id);
        side->world.updateGrid();
    }
    ASSERT_EQ(a.ids, b.ids);
    auto visitOf = [&](VisitSide& side) {
        return churningVisit(side, things, [](std::minstd_rand&) { return "Barrel"; });
    };
    std::minstd_rand boxes(11);
    std::uniform_real_distribution<float> corner(-50.0f, 720.0f), size(0.0f, 400.0f);
    for (int round = 0; round < 300; ++round) {
        const float x = corner(boxes), y = corner(boxes);
        const GridBox box{x, y, x + size(boxes), y + size(boxes)};
        const auto list = round % 3 == 0 ? ObjectGrid::CellList::Centre : ObjectGrid::CellList::Box;
        EXPECT_TRUE(a.world.objectGrid.query(box, list, visitOf(a)));
        EXPECT_TRUE(walk(b.world.objectGrid, box, list, visitOf(b)));
        ASSERT_EQ(a.met, b.met) << "round " << round;
        ASSERT_EQ(cellListIds(a.world), cellListIds(b.world)) << "round " << round;
    }
    // The visits changed the lists often enough to tell.
    EXPECT_GT(a.met.size(), 2000u);
    EXPECT_GT(a.ids.size(), 300u);
}

// A query for some classes visits, in order, just those objects of the
// classes that the plain query visits, while the visits move, release and
// add objects and stop the query: two equal worlds, one queried for the
// classes and one by the plain query passing over the others, see the same
// visits and end with the same lists.
TEST(GridQueryVisits, AQueryForClassesVisitsWhatThePlainQueryVisitsOfThem) {
    using namespace object_class;
    const qor::things::ThingDb things = makeThings();
    Simulation byClass{things, testOptions()}, plain{things, testOptions()};
    const char* const kinds[] = {"Barrel", "Ghoul", "Crate", "Rat", "Gold", "Plain", "Arrow"};
    VisitSide a{*byClass.world}, b{*plain.world};
    for (VisitSide* side : {&a, &b}) {
        std::minstd_rand place(3);
        std::uniform_real_distribution<float> near(20.0f, 700.0f);
        for (int i = 0; i < 300; ++i)
            side->ids.push_back(side->world.createObject(things, kinds[i % 7], near(place), near(place))->id);
        side->world.updateGrid();
    }
    ASSERT_EQ(a.ids, b.ids);
    auto visitOf = [&](VisitSide& side) {
        return churningVisit(side, things, [&kinds](std::minstd_rand& rng) { return kinds[rng() % 7]; });
    };
    const std::uint32_t masks[] = {MONSTER | PLAYER, OBSTACLE, MONSTER, TREASURE | MISSILE, 0, ~0u};
    std::minstd_rand boxes(11);
    std::uniform_real_distribution<float> corner(-50.0f, 720.0f), size(0.0f, 400.0f);
    std::size_t skipped = 0;
    for (int round = 0; round < 300; ++round) {
        const float x = corner(boxes), y = corner(boxes);
        const GridBox box{x, y, x + size(boxes), y + size(boxes)};
        const auto list = round % 3 == 0 ? ObjectGrid::CellList::Centre : ObjectGrid::CellList::Box;
        const std::uint32_t mask = masks[static_cast<std::size_t>(round) % std::size(masks)];
        EXPECT_TRUE(a.world.objectGrid.query(box, list, mask, visitOf(a)));
        auto visitB = visitOf(b);
        EXPECT_TRUE(b.world.objectGrid.query(box, list, [&](ServerObject& o) {
            if (!(o.classes & mask)) {
                ++skipped;
                return true;
            }
            return visitB(o);
        }));
        ASSERT_EQ(a.met, b.met) << "round " << round;
        ASSERT_EQ(cellListIds(a.world), cellListIds(b.world)) << "round " << round;
    }
    EXPECT_GT(a.met.size(), 1000u);
    EXPECT_GT(skipped, 1000u);
}

// The search for missiles walks only the cells holding a missile's centre
// link: it visits, in order, what the centre query for missiles visits,
// while the visits move missiles and others across cells, release them, add
// them and stop the query; and the cells' counts follow the links all along.
TEST(GridQueryVisits, AQueryForMissilesVisitsWhatTheCentreQueryForThemVisits) {
    using namespace object_class;
    const qor::things::ThingDb things = makeThings();
    Simulation missiles{things, testOptions()}, plain{things, testOptions()};
    const char* const kinds[] = {"Ghoul", "Barrel", "Arrow", "Ghoul", "Rat", "Gold"};
    VisitSide a{*missiles.world}, b{*plain.world};
    for (VisitSide* side : {&a, &b}) {
        std::minstd_rand place(5);
        std::uniform_real_distribution<float> near(20.0f, 700.0f);
        for (int i = 0; i < 300; ++i)
            side->ids.push_back(side->world.createObject(things, kinds[i % 6], near(place), near(place))->id);
        side->world.updateGrid();
    }
    ASSERT_EQ(a.ids, b.ids);
    ASSERT_TRUE(missileCountsHold(a.world.objectGrid));
    auto visitOf = [&](VisitSide& side) {
        return churningVisit(side, things, [&kinds](std::minstd_rand& rng) { return kinds[rng() % 6]; });
    };
    std::minstd_rand boxes(13);
    std::uniform_real_distribution<float> corner(-50.0f, 720.0f), size(0.0f, 400.0f);
    for (int round = 0; round < 300; ++round) {
        const float x = corner(boxes), y = corner(boxes);
        const GridBox box{x, y, x + size(boxes), y + size(boxes)};
        EXPECT_TRUE(a.world.objectGrid.queryMissiles(box, visitOf(a)));
        EXPECT_TRUE(b.world.objectGrid.query(box, ObjectGrid::CellList::Centre, MISSILE, visitOf(b)));
        ASSERT_EQ(a.met, b.met) << "round " << round;
        ASSERT_EQ(cellListIds(a.world), cellListIds(b.world)) << "round " << round;
        ASSERT_TRUE(missileCountsHold(a.world.objectGrid)) << "round " << round;
    }
    EXPECT_GT(a.met.size(), 300u);
    // Every missile gone: no cell is left marked.
    for (auto& [id, o] : a.world.objects)
        if (o.classes & MISSILE)
            a.world.deleteObject(o);
    a.world.removeDeletedObjects(nullptr);
    a.world.removeDeletedObjects(nullptr);
    EXPECT_TRUE(missileCountsHold(a.world.objectGrid));
    for (const auto& row : a.world.objectGrid.missileRows)
        EXPECT_EQ(row[0] | row[1], 0u);
}

// An object's classes are its type's, set before it is linked; one given
// other classes while out of the grid is met by those once linked again,
// and no longer by its old ones.
TEST_F(GridTest, AQueryForClassesMeetsAnObjectByItsClassesWhenLinked) {
    using namespace object_class;
    ServerObject& barrel = *w().createObject(things, "Barrel", 100, 100);
    ServerObject& ghoul = *w().createObject(things, "Ghoul", 120, 100);
    ServerObject& rat = *w().createObject(things, "Rat", 400, 300);
    ServerObject& plainThing = *w().createObject(things, "Barrel", 110, 110);
    plainThing.classes = 0; // before it is first linked
    w().updateGrid();
    const GridBox around{0, 0, 500, 500};
    auto met = [&](std::uint32_t classes) {
        std::vector<ServerObject*> found;
        g().query(around, ObjectGrid::CellList::Box, classes, [&](ServerObject& o) {
            found.push_back(&o);
            return true;
        });
        return found;
    };
    auto plainOf = [&](std::uint32_t classes) {
        std::vector<ServerObject*> found = queryAll(around);
        std::erase_if(found, [&](const ServerObject* o) { return !(o->classes & classes); });
        return found;
    };
    ASSERT_EQ(queryAll(around).size(), 4u);
    EXPECT_EQ(met(OBSTACLE), std::vector<ServerObject*>{&barrel});
    EXPECT_EQ(met(MONSTER | PLAYER), plainOf(MONSTER | PLAYER));
    EXPECT_EQ(met(MONSTER | PLAYER).size(), 2u);
    EXPECT_EQ(met(OBSTACLE | MONSTER), plainOf(OBSTACLE | MONSTER));
    EXPECT_EQ(met(~0u), plainOf(~0u)); // all but the classless one
    EXPECT_EQ(met(~0u).size(), 3u);
    EXPECT_TRUE(met(0).empty());
    EXPECT_TRUE(met(DOOR).empty());

    g().unlinkCells(barrel);
    barrel.classes = MONSTER;
    w().linkObject(barrel, nullptr, barrel.x, barrel.y);
    g().unlinkCells(plainThing);
    plainThing.classes = PLAYER;
    w().linkObject(plainThing, nullptr, plainThing.x, plainThing.y);
    g().unlinkCells(rat);
    rat.classes = OBSTACLE;
    w().linkObject(rat, nullptr, rat.x, rat.y);
    EXPECT_EQ(met(OBSTACLE), std::vector<ServerObject*>{&rat});
    const std::vector<ServerObject*> monsters = met(MONSTER);
    EXPECT_EQ(monsters, plainOf(MONSTER));
    EXPECT_EQ(monsters.size(), 2u);
    EXPECT_NE(std::find(monsters.begin(), monsters.end(), &ghoul), monsters.end());
    EXPECT_NE(std::find(monsters.begin(), monsters.end(), &barrel), monsters.end());
    EXPECT_EQ(met(PLAYER), std::vector<ServerObject*>{&plainThing});
    EXPECT_EQ(met(~0u), queryAll(around));
}

TEST_F(GridTest, WaypointsFiledPerCell) {
    g().addWaypoint(1, 10, 10);
    g().addWaypoint(2, 20, 20);
    g().addWaypoint(3, -5, 10); // outside: not filed
    EXPECT_EQ(g().cells[0][2], 2u);
    EXPECT_EQ(g().waypointNext[1], 1);
    EXPECT_EQ(g().waypointNext.size(), 3u);
}

} // namespace
} // namespace qor::server
