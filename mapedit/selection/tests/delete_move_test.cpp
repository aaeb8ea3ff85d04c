// Delete and move of the selection: what the ops hold, the labels' counts,
// the map's edges, whole-cell steps on the floor lattice, and that the
// edits apply and their inverses give the document back.
#include "selection_fixture.h"

#include "mapedit/selection/delete_selection.h"
#include "mapedit/selection/move_selection.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

TEST(DeleteSelection, ContainersWaypointLinksAndCounts) {
    MapDocument doc = blankDoc();
    const std::uint32_t chest = put(doc, "Chest", 100, 100);
    const std::uint32_t sword = put(doc, "RedPotion", 100, 100, chest);
    const Edit both = deleteSelection(doc, Selection{.objects = {chest, sword, 999}});
    EXPECT_EQ(both.label, "Delete 1 item");
    ASSERT_EQ(both.ops.size(), 1u);
    EXPECT_EQ(std::get<RemoveObjectsOp>(both.ops[0]).ids, std::vector<std::uint32_t>{chest});

    waypoint(doc, 1, 10, 10).links = {{2, 0}, {3, 0}};
    waypoint(doc, 2, 20, 10).links = {{1, 0}};
    waypoint(doc, 3, 30, 10);
    wall(doc, 5, 5);
    tile(doc, 4, 4);
    const Edit linked = deleteSelection(doc, Selection{{}, {Cell{5, 5}, Cell{6, 6}}, {FloorCell{4, 4}}, {2}, {}});
    EXPECT_EQ(linked.label, "Delete 3 items");
    ASSERT_EQ(linked.ops.size(), 3u);
    const auto& changes = std::get<WaypointsOp>(linked.ops[2]).changes;
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].id, 1u);
    EXPECT_EQ(changes[0].waypoint->links, (std::vector<qor::map::WaypointLink>{{3, 0}}));
    EXPECT_EQ(changes[1].id, 2u);
    EXPECT_FALSE(changes[1].waypoint);

    const MapDocument before = doc;
    const Edit all = deleteSelection(doc, Selection{{chest}, {Cell{5, 5}}, {FloorCell{4, 4}}, {1, 2, 3}, {}});
    const Edit undo = apply(doc, all);
    EXPECT_TRUE(doc.objects.empty());
    EXPECT_TRUE(doc.wayPoints.waypoints.empty());
    apply(doc, undo);
    EXPECT_EQ(doc.objects, before.objects);
    EXPECT_EQ(doc.wayPoints, before.wayPoints);
    EXPECT_EQ(doc.walls, before.walls);

    // Polygons the document lacks: nothing to delete.
    const Edit polygons = deleteSelection(doc, Selection{.polygons = {1, 2}});
    EXPECT_EQ(polygons.label, "Delete 0 items");
    EXPECT_TRUE(polygons.ops.empty());
}

// What a deletion removes leaves every group that named it, in the same
// edit; an extent another object still has stays, and undo puts both back.
TEST(DeleteSelection, RemovedObjectsAndWaypointsLeaveTheirGroups) {
    MapDocument doc = blankDoc();
    const std::uint32_t chest = put(doc, "Chest", 100, 100);
    const std::uint32_t potion = put(doc, "RedPotion", 100, 100, chest);
    const std::uint32_t barrel = put(doc, "Chest", 200, 100);
    const std::uint32_t twin = put(doc, "Chest", 300, 100);
    doc.objects.at(twin).header.extent = doc.objects.at(barrel).header.extent; // a duplicated extent
    const std::uint32_t keep = put(doc, "Chest", 400, 100);
    waypoint(doc, 1, 10, 10);
    waypoint(doc, 2, 20, 10);
    const auto extentOf = [&](std::uint32_t id) { return doc.objects.at(id).header.extent; };
    const auto group = [](std::string name, std::uint8_t kind, std::vector<std::uint32_t> members) {
        qor::map::Group g;
        g.name = std::move(name);
        g.kind = kind;
        g.members = std::move(members);
        return g;
    };
    doc.groupData.groups = {
        group("Guards", qor::map::groupOfObjects, {extentOf(chest), extentOf(keep), extentOf(potion)}),
        group("Twins", qor::map::groupOfObjects, {extentOf(barrel)}),
        group("Also", qor::map::groupOfObjects, {extentOf(chest)}),
        group("Route", qor::map::groupOfWaypoints, {1, 2, extentOf(chest)}),
        group("Nested", qor::map::groupOfGroups, {extentOf(chest)}),
    };
    const MapDocument before = doc;

    const Edit edit = deleteSelection(doc, Selection{.objects = {chest, barrel}, .waypoints = {2}});
    EXPECT_EQ(edit.label, "Delete 3 items");
    ASSERT_FALSE(edit.ops.empty());
    ASSERT_TRUE(std::holds_alternative<GroupsOp>(edit.ops.back()));
    const Edit undo = apply(doc, edit);
    const auto& groups = doc.groupData.groups;
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[0].members, std::vector<std::uint32_t>{extentOf(keep)}); // the potion went with its chest
    EXPECT_EQ(groups[1].members, std::vector<std::uint32_t>{extentOf(twin)}); // the twin still has it
    EXPECT_TRUE(groups[2].members.empty());
    EXPECT_EQ(groups[3].members, (std::vector<std::uint32_t>{1, before.objects.at(chest).header.extent}));
    EXPECT_EQ(groups[4].members, before.groupData.groups[4].members); // group numbers are no objects
    apply(doc, undo);
    EXPECT_EQ(doc.groupData, before.groupData);
    EXPECT_EQ(doc.objects, before.objects);

    // Only a group of groups names the number: no group op.
    doc.groupData.groups.erase(doc.groupData.groups.begin(), doc.groupData.groups.begin() + 4);
    const Edit outside = deleteSelection(doc, Selection{.objects = {chest}});
    ASSERT_EQ(outside.ops.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<RemoveObjectsOp>(outside.ops[0]));
}

TEST(DeleteSelection, WallsWithTheThingsRefaceTheirNeighbours) {
    MapDocument doc = blankDoc();
    for (auto [x, y, facing] : {std::tuple{10, 10, 2}, {9, 9, 1}, {11, 9, 0}, {9, 11, 0}, {11, 11, 1}}) {
        qor::map::Wall w;
        w.x = static_cast<std::uint8_t>(x);
        w.y = static_cast<std::uint8_t>(y);
        w.facing = static_cast<std::uint8_t>(facing);
        doc.setWall(w);
    }
    const Selection sel{{}, {Cell{9, 9}}, {}, {}, {}};
    const Edit plain = deleteSelection(doc, sel);
    const Edit reface = deleteSelection(doc, sel, fixtureThings(), true);
    EXPECT_EQ(plain.label, "Delete 1 item");
    EXPECT_EQ(reface.label, "Delete 1 item"); // the re-faced cross is not counted
    ASSERT_EQ(reface.ops.size(), 1u);
    const auto& changes = std::get<WallsOp>(reface.ops[0]).changes;
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FALSE(changes[0].state);
    EXPECT_EQ(changes[1].cell, (Cell{10, 10}));
    EXPECT_EQ(changes[1].state->wall.facing, 5);
    EXPECT_EQ(deleteSelection(doc, Selection{{}, {Cell{30, 30}}, {}, {}, {}}, fixtureThings(), true).label,
              "Delete 0 items");

    // Without re-facing only the selected wall goes: the cross keeps its facing.
    const Edit kept = deleteSelection(doc, sel, fixtureThings(), false);
    ASSERT_EQ(kept.ops.size(), 1u);
    const auto& alone = std::get<WallsOp>(kept.ops[0]).changes;
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].cell, (Cell{9, 9}));
    EXPECT_FALSE(alone[0].state);
}

TEST(SnapMoveOffset, LatticeAndLimits) {
    struct Case {
        Selection sel;
        float dx, dy;
        std::pair<int, int> cells;
    } cases[] = {
        {{.walls = {Cell{10, 10}}}, 23, 0, {2, 0}}, // rounded the other way to keep x + y even
        {{.walls = {Cell{10, 10}}}, 23, 23, {1, 1}},
        {{.walls = {Cell{10, 10}}}, 10, 0, {0, 0}},
        {{.walls = {Cell{254, 10}}}, 46, 0, {0, 0}},     // x 254 can't move right
        {{.tiles = {FloorCell{4, -1}}}, 0, -46, {0, 0}}, // y -1 can't move up
        {{.tiles = {FloorCell{4, 0}}}, 0, -69, {1, -1}}, // (1, -3) first, then y clamped to -1
        {{.walls = {Cell{10, 10}}}, std::numeric_limits<float>::quiet_NaN(), 0, {0, 0}},
        {{.walls = {Cell{10, 10}}}, 1e30f, -1e30f, {244, -10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapMoveOffset(c.sel, c.dx, c.dy), c.cells) << c.dx << "," << c.dy;
}

TEST(MoveSelection, ObjectsWaypointsWallsAndTiles) {
    MapDocument doc = blankDoc();
    const std::uint32_t left = put(doc, "Barrel", 10, 100), right = put(doc, "Barrel", 200, 120);
    waypoint(doc, 4, 50, 50);
    wall(doc, 10, 10);
    tile(doc, 20, 20);
    const Selection sel{{left, right, 77}, {Cell{10, 10}}, {FloorCell{20, 20}}, {4}, {9}};

    Selection after;
    const Edit clamped = moveSelection(doc, sel, &after, -50, 0);
    EXPECT_EQ(clamped.label, "Move 7 items");
    const auto& moves = std::get<MoveObjectsOp>(clamped.ops.at(0)).moves;
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].x, 0); // the leftmost object at 10 moves by -10
    EXPECT_EQ(moves[1].x, 190);
    EXPECT_EQ(std::get<WaypointsOp>(clamped.ops.at(1)).changes.at(0).waypoint->x, 40);
    EXPECT_EQ(clamped.ops.size(), 2u); // -10 is no whole cell
    EXPECT_EQ(after, sel);

    const Edit cells = moveSelection(doc, sel, &after, 23, 0);
    ASSERT_EQ(cells.ops.size(), 4u);
    const auto& walls = std::get<WallsOp>(cells.ops[2]).changes;
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_FALSE(walls[0].state);
    EXPECT_EQ(walls[1].cell, (Cell{12, 10}));
    EXPECT_EQ(walls[1].state->wall.x, 12);
    EXPECT_EQ(after.walls, (std::set<Cell>{Cell{12, 10}}));
    EXPECT_EQ(after.tiles, (std::set<FloorCell>{FloorCell{22, 20}}));
    EXPECT_EQ(after.polygons, sel.polygons);

    const MapDocument before = doc;
    const Edit undo = apply(doc, cells);
    EXPECT_TRUE(doc.walls.contains(Cell{12, 10}));
    EXPECT_TRUE(doc.tileAt(22, 20));
    EXPECT_FALSE(doc.tileAt(20, 20));
    after.prune(doc);
    EXPECT_EQ(after.walls.size(), 1u);
    apply(doc, undo);
    EXPECT_EQ(doc.walls, before.walls);
    EXPECT_EQ(doc.tiles, before.tiles);
    EXPECT_EQ(doc.objects, before.objects);

    const Edit diagonal = moveSelection(doc, Selection{.walls = {Cell{10, 10}}}, &after, 23, 23);
    EXPECT_EQ(std::get<WallsOp>(diagonal.ops.at(0)).changes.at(1).cell, (Cell{11, 11}));

    for (float d : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const Edit still = moveSelection(doc, sel, &after, d, d);
        EXPECT_EQ(still.label, "Move 7 items");
        EXPECT_TRUE(still.ops.empty()) << d;
        EXPECT_EQ(after, sel);
    }
}

// A moved wall whose cell the lists name more than once takes every entry
// along, its records in their order, and undo gives the lists back.
TEST(MoveSelection, AWallTakesEveryEntryOfItsCellAlong) {
    MapDocument doc = blankDoc();
    wall(doc, 10, 10);
    wall(doc, 14, 10);
    const auto record = [](std::uint32_t x, std::uint32_t wait) {
        qor::map::SecretWall s;
        s.x = x;
        s.y = 10;
        s.wait = wait;
        return s;
    };
    doc.secretWalls.walls = {record(10, 1), record(14, 2), record(10, 3)};
    doc.destructableWalls.walls = {{10, 10}, {14, 10}, {10, 10}};
    doc.windowWalls.walls = {{10, 10}, {10, 10}};
    const MapDocument before = doc;

    const Edit moved = moveSelection(doc, Selection{.walls = {Cell{10, 10}}}, nullptr, 46, 0);
    const Edit undo = apply(doc, moved);
    ASSERT_TRUE(doc.walls.contains(Cell{12, 10}));
    EXPECT_EQ(doc.secretWalls.walls, (std::vector<qor::map::SecretWall>{record(14, 2), record(12, 1), record(12, 3)}));
    EXPECT_EQ(doc.destructableWalls.walls, (std::vector<qor::map::WallCell>{{14, 10}, {12, 10}, {12, 10}}));
    EXPECT_EQ(doc.windowWalls.walls, (std::vector<qor::map::WallCell>{{12, 10}, {12, 10}}));
    apply(doc, undo);
    EXPECT_TRUE(doc == before);
}

} // namespace
