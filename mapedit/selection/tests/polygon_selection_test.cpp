// Selected polygons in the selection's delete, move and bounds: their ops
// follow the others', the counts take them in, and the edits undo.
#include "selection_fixture.h"

#include "mapedit/selection/delete_selection.h"
#include "mapedit/selection/move_selection.h"
#include "mapedit/selection/selection_queries.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

// Two squares sharing the corner point 3; ids 10 and 11.
MapDocument twoSquares() {
    MapDocument doc = blankDoc();
    auto& s = doc.polygons;
    s.points = {{1, 100, 100}, {2, 200, 100}, {3, 200, 200}, {4, 100, 200},
                {5, 300, 200}, {6, 300, 300}, {7, 200, 300}};
    Polygon a, b;
    a.corners = {1, 2, 3, 4};
    b.corners = {3, 5, 6, 7};
    s.polygons = {a, b};
    doc.polygonIds = {10, 11};
    doc.nextPolygonId = 12;
    return doc;
}

TEST(PolygonSelection, DeletingOnlyPolygonsGivesTheirDeleteOpsAndCount) {
    MapDocument doc = twoSquares();
    const MapDocument before = doc;
    const Edit edit = deleteSelection(doc, Selection{.polygons = {10, 99}});
    EXPECT_EQ(edit.label, "Delete 2 items"); // every selected id counts, found or not
    ASSERT_EQ(edit.ops.size(), 1u);
    const auto& op = std::get<PolygonsOp>(edit.ops[0]);
    ASSERT_EQ(op.polygons.size(), 1u);
    EXPECT_EQ(op.ids, std::vector<std::uint32_t>{11});
    EXPECT_EQ(op.points.size(), 4u); // the first square's own points dropped, 3 kept
    const Edit undo = apply(doc, edit);
    EXPECT_EQ(doc.polygons.polygons.size(), 1u);
    apply(doc, undo);
    EXPECT_EQ(doc.polygons, before.polygons);
    EXPECT_EQ(doc.polygonIds, before.polygonIds);

    // With a waypoint too, the polygon op comes last.
    waypoint(doc, 1, 10, 10);
    const Edit mixed = deleteSelection(doc, Selection{.waypoints = {1}, .polygons = {11}});
    EXPECT_EQ(mixed.label, "Delete 2 items");
    ASSERT_EQ(mixed.ops.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<WaypointsOp>(mixed.ops[0]));
    EXPECT_TRUE(std::holds_alternative<PolygonsOp>(mixed.ops[1]));
}

TEST(PolygonSelection, MoveKeepsCornersInsideAndBoundsSeeThem) {
    MapDocument doc = twoSquares();
    const Selection sel{.polygons = {11}};
    const auto box = selectionBounds(doc, sel);
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, (WorldBounds{200, 200, 300, 300}));
    EXPECT_FALSE(selectionBounds(doc, Selection{.polygons = {99}}));

    // The square reaches x 300: a move of 6000 stops at the edge.
    Selection after;
    const Edit edit = moveSelection(doc, sel, &after, 6000, 0);
    EXPECT_EQ(edit.label, "Move 1 item");
    EXPECT_EQ(after.polygons, sel.polygons);
    ASSERT_EQ(edit.ops.size(), 1u);
    const auto& op = std::get<PolygonsOp>(edit.ops[0]);
    const MapDocument before = doc;
    const Edit undo = apply(doc, edit);
    EXPECT_EQ(*selectionBounds(doc, sel), (WorldBounds{5787, 200, 5887, 300}));
    // The shared corner moved with it; the other square's own corners did not.
    EXPECT_EQ(op.points[2].x, 5787);
    EXPECT_EQ(op.points[0].x, 100);
    apply(doc, undo);
    EXPECT_EQ(doc.polygons, before.polygons);

    // An object at x 10 limits the whole move, polygons included.
    put(doc, "Chest", 10, 10);
    const Edit left = moveSelection(doc, Selection{.objects = {1}, .polygons = {11}}, nullptr, -50, 0);
    ASSERT_EQ(left.ops.size(), 2u);
    EXPECT_EQ(std::get<MoveObjectsOp>(left.ops[0]).moves[0].x, 0);
    EXPECT_EQ(std::get<PolygonsOp>(left.ops[1]).points[4].x, 290);
    EXPECT_TRUE(moveSelection(doc, sel, nullptr, 0, 0).ops.empty());
}

} // namespace
