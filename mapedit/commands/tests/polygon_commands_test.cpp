// Polygon commands and hit tests: corner limits and point ids, clamped
// corners, shared points, reordering and its label, the new record, and the
// even-odd, nearest-edge and nearest-corner searches.
#include "marker_fixture.h"

#include "mapedit/commands/polygon_commands.h"
#include "mapedit/commands/polygon_queries.h"
#include "mapedit/edits/apply_edit.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
using qor::FormatError;
using qor::map::PolygonPoint;

std::string refusal(const MapDocument& doc, std::size_t corners) {
    try {
        addPolygon(doc, std::vector<CornerPosition>(corners, CornerPosition{1, 1}), newPolygon(doc));
    } catch (const FormatError& e) {
        return e.what();
    }
    return "";
}

// Square A (0,0)-(10,10) with points 1-4 and id 10; square B sharing
// corner 3 with points 3, 5, 6, 7 and id 11; an unnamed triangle, id 12.
MapDocument squares() {
    MapDocument doc = MapDocument::blank();
    doc.polygons.points = {{1, 0, 0},   {2, 10, 0},  {3, 10, 10}, {4, 0, 10},  {5, 20, 10},
                           {6, 20, 20}, {7, 10, 20}, {8, 50, 50}, {9, 60, 50}, {10, 55, 60}};
    Polygon a, b, c;
    a.name = "A";
    a.corners = {1, 2, 3, 4};
    b.name = "B";
    b.corners = {3, 5, 6, 7};
    c.corners = {8, 9, 10};
    doc.polygons.polygons = {a, b, c};
    doc.polygonIds = {10, 11, 12};
    doc.nextPolygonId = 13;
    return doc;
}

TEST(PolygonCommands, AddingChecksCornersAndNumbersPoints) {
    const MapDocument empty = MapDocument::blank();
    EXPECT_EQ(refusal(empty, 2), "map editor: a polygon needs at least 3 corners");
    EXPECT_EQ(refusal(empty, 3), "");
    EXPECT_EQ(refusal(empty, 65535), "");
    EXPECT_EQ(refusal(empty, 65536), "map editor: too many corners");

    std::uint32_t id = 0;
    const Edit first = addPolygon(empty, {{-4, 9000}, {5, 5}, {9, 1}}, newPolygon(empty), &id);
    EXPECT_EQ(first.label, "Add polygon Polygon 1");
    EXPECT_EQ(id, 1u);
    const PolygonsOp& op = polygonsOp(first);
    EXPECT_EQ(op.points[0], (PolygonPoint{1, 0, 5887}));
    EXPECT_EQ(op.polygons[0].corners, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_FALSE(op.base);

    MapDocument ten = MapDocument::blank();
    for (std::uint32_t p = 1; p <= 10; ++p)
        ten.polygons.points.push_back({p, 0, 0});
    const Edit unnamed = addPolygon(ten, {{1, 1}, {2, 2}, {3, 3}}, Polygon{});
    EXPECT_EQ(polygonsOp(unnamed).polygons[0].corners, (std::vector<std::uint32_t>{11, 12, 13}));
    EXPECT_EQ(unnamed.label, "Add polygon 1");

    // Point ids never wrap round onto old ones.
    MapDocument top = MapDocument::blank();
    top.polygons.points.push_back({0xFFFFFFFEu, 0, 0});
    EXPECT_THROW(
        {
            try {
                addPolygon(top, {{1, 1}, {2, 2}, {3, 3}}, Polygon{});
            } catch (const FormatError& e) {
                EXPECT_STREQ(e.what(), "map editor: no free corner point id");
                throw;
            }
        },
        FormatError);
    MapDocument squaresTop = squares();
    squaresTop.polygons.points.push_back({0xFFFFFFFFu, 0, 0});
    EXPECT_THROW(addCorner(squaresTop, 10, 0, 1, 1), FormatError);
}

TEST(PolygonCommands, NewRecordAndEdits) {
    MapDocument doc = squares();
    doc.polygons.polygons.emplace_back();
    doc.ambientData.red = 300;
    doc.ambientData.green = 20;
    doc.ambientData.blue = 40;
    const Polygon fresh = newPolygon(doc);
    EXPECT_EQ(fresh.name, "Polygon 5");
    EXPECT_EQ(fresh.ambient, (std::array<std::uint8_t, 3>{255, 20, 40}));
    EXPECT_EQ(fresh.minimapGroup, 100);
    EXPECT_EQ(fresh.playerEnter, (qor::map::ScriptHandler{1, "", 0}));
    EXPECT_TRUE(fresh.corners.empty());

    Polygon record = squares().polygons.polygons[0];
    record.corners = {9, 9, 9};
    EXPECT_TRUE(editPolygon(doc, 10, record).empty()); // corners are not edited here
    record.flags = 1;
    const Edit edit = editPolygon(doc, 10, record);
    EXPECT_EQ(edit.label, "Edit polygon A");
    EXPECT_EQ(polygonsOp(edit).polygons[0].corners, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(editPolygon(doc, 12, record, "Rename").label, "Rename");
    EXPECT_EQ(editPolygon(doc, 12, record).label, "Edit polygon 3");
    EXPECT_TRUE(editPolygon(doc, 99, record).empty());
}

TEST(PolygonCommands, CornersMoveAddAndGo) {
    const MapDocument doc = squares();
    EXPECT_TRUE(moveCorner(doc, 10, 2, 10, 10).empty());
    EXPECT_TRUE(moveCorner(doc, 10, 4, 1, 1).empty());
    const Edit shared = moveCorner(doc, 10, 2, 12, 12);
    EXPECT_EQ(shared.label, "Move a corner of polygon A");
    MapDocument moved = doc;
    const Edit undo = apply(moved, shared);
    EXPECT_EQ(cornerPositions(moved, 0)[2], (CornerPosition{12, 12}));
    EXPECT_EQ(cornerPositions(moved, 1)[0], (CornerPosition{12, 12})); // in both squares
    apply(moved, undo);
    EXPECT_EQ(moved.polygons, doc.polygons);

    const Edit added = addCorner(doc, 12, 2, 52, 58);
    EXPECT_EQ(added.label, "Add a corner to polygon 3");
    EXPECT_EQ(polygonsOp(added).polygons[2].corners, (std::vector<std::uint32_t>{8, 9, 10, 11}));
    EXPECT_EQ(polygonsOp(addCorner(doc, 12, 0, 52, 58)).polygons[2].corners,
              (std::vector<std::uint32_t>{8, 11, 9, 10}));
    EXPECT_TRUE(addCorner(doc, 99, 0, 1, 1).empty());

    EXPECT_TRUE(removeCorner(doc, 12, 0).empty()); // a triangle keeps its corners
    const Edit own = removeCorner(doc, 11, 1);
    EXPECT_EQ(own.label, "Remove a corner of polygon B");
    const auto& points = polygonsOp(own).points;
    EXPECT_EQ(points.size(), 9u);
    EXPECT_TRUE(std::none_of(points.begin(), points.end(), [](const PolygonPoint& p) { return p.id == 5; }));
    const Edit sharedGone = removeCorner(doc, 11, 0); // point 3 stays for square A
    EXPECT_EQ(polygonsOp(sharedGone).points.size(), 10u);
}

TEST(PolygonCommands, ReorderDeleteAndMove) {
    const MapDocument doc = squares();
    const Edit last = reorderPolygon(doc, 10, 99);
    EXPECT_EQ(last.label, "Move polygon A to position 3");
    EXPECT_EQ(polygonsOp(last).ids, (std::vector<std::uint32_t>{11, 12, 10}));
    EXPECT_EQ(polygonsOp(last).polygons[2].name, "A");
    EXPECT_TRUE(reorderPolygon(doc, 12, 2).empty());
    EXPECT_EQ(reorderPolygon(doc, 12, 0).label, "Move polygon 3 to position 1");

    EXPECT_TRUE(deletePolygons(doc, {1, 2}).empty());
    const Edit gone = deletePolygons(doc, {10, 12});
    EXPECT_EQ(gone.label, "Delete 2 polygons");
    EXPECT_EQ(polygonsOp(gone).ids, std::vector<std::uint32_t>{11});
    EXPECT_EQ(polygonsOp(gone).points.size(), 4u);
    EXPECT_EQ(deletePolygons(doc, {11}).label, "Delete 1 polygon");

    EXPECT_TRUE(movePolygons(doc, {10}, 0, 0).empty());
    EXPECT_TRUE(movePolygons(doc, {99}, 5, 0).empty());
    MapDocument edge = squares();
    edge.polygons.points[1].x = 5880;
    const Edit right = movePolygons(edge, {10}, 10, 0);
    EXPECT_EQ(right.label, "Move 1 polygon");
    EXPECT_EQ(polygonsOp(right).points[1].x, 5887);
    EXPECT_EQ(polygonsOp(right).points[0].x, 10);
    EXPECT_EQ(polygonsOp(right).points[4].x, 20); // B's own corner stays
    EXPECT_EQ(polygonsOp(right).points[2].x, 20); // the shared one moves
}

TEST(PolygonQueries, EvenOddAndFirstInList) {
    MapDocument doc = squares();
    struct Case {
        float x, y;
        bool inside;
    };
    for (const Case& c : {Case{5, 5, true}, Case{15, 5, false}, Case{5, 10, false}, Case{0, 5, true}})
        EXPECT_EQ(polygonContains(doc, 0, c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(polygonAt(doc, 5, 5), 10u);
    EXPECT_EQ(polygonAt(doc, 15, 15), 11u);
    EXPECT_EQ(polygonAt(doc, 100, 100), std::nullopt);
    // Overlapping: the earlier in the list.
    Polygon big;
    big.corners = {1, 5, 6, 7};
    doc.polygons.polygons.insert(doc.polygons.polygons.begin(), big);
    doc.polygonIds.insert(doc.polygonIds.begin(), 20);
    EXPECT_EQ(polygonAt(doc, 5, 5), 20u);
    // Corners without points drop out; two corners hold nothing.
    Polygon thin;
    thin.corners = {1, 2, 77};
    MapDocument lines = MapDocument::blank();
    lines.polygons = squares().polygons;
    lines.polygons.polygons = {thin};
    EXPECT_EQ(cornerPositions(lines, 0).size(), 2u);
    EXPECT_FALSE(polygonContains(lines, 0, 5, 0));
    EXPECT_TRUE(cornerPositions(lines, 5).empty());
    // The last point of an id is the one used.
    lines.polygons.points.push_back({2, 99, 99});
    EXPECT_EQ(cornerPositions(lines, 0)[1], (CornerPosition{99, 99}));
}

TEST(PolygonQueries, NearestEdgeCornerAndSnap) {
    const MapDocument doc = squares();
    const EdgeHit mid = nearestEdge(doc, 10u, 5, -1, 2);
    EXPECT_TRUE(mid.found);
    EXPECT_EQ(mid.edge, 0u);
    EXPECT_EQ(mid.x, 5);
    EXPECT_EQ(mid.y, 0);
    EXPECT_FALSE(nearestEdge(doc, 10u, 5, -1, 0).found);
    EXPECT_TRUE(nearestEdge(doc, 10u, 5, 0, 0).found);
    // Beyond the edge's end the nearest point is its corner.
    const EdgeHit past = nearestEdge(doc, 12u, 65, 50, 6);
    EXPECT_TRUE(past.found);
    EXPECT_EQ(past.x, 60);
    EXPECT_EQ(past.y, 50);
    EXPECT_EQ(nearestEdge(doc, std::nullopt, 5, 100, 2), EdgeHit{});

    // Corner (10, 10) is both A's and B's: the later visit wins.
    const CornerHit tie = nearestCorner(doc, std::nullopt, 10, 10, 1);
    EXPECT_TRUE(tie.found);
    EXPECT_EQ(tie.polygonId, 11u);
    EXPECT_EQ(tie.corner, 0u);
    const CornerHit onlyA = nearestCorner(doc, 10u, 10, 10, 1);
    EXPECT_EQ(onlyA.polygonId, 10u);
    EXPECT_EQ(onlyA.corner, 2u);
    // Equally far from corners 0 and 1 of A: the later.
    EXPECT_EQ(nearestCorner(doc, 10u, 5, 0, 5).corner, 1u);

    // A corner without a point keeps its place in the numbers.
    MapDocument gap = doc;
    gap.polygons.polygons[0].corners.insert(gap.polygons.polygons[0].corners.begin(), 777);
    EXPECT_EQ(nearestCorner(gap, 10u, 10, 10, 1).corner, 3u);
    EXPECT_EQ(nearestEdge(gap, 10u, 5, -1, 2).edge, 1u);
    EXPECT_EQ(cornerSlots(gap, 0).size(), gap.polygons.polygons[0].corners.size());
    EXPECT_FALSE(cornerSlots(gap, 0)[0].has_value());

    EXPECT_EQ(snapToCorner(doc, 49, 49, 3), (CornerPosition{50, 50}));
    EXPECT_EQ(snapToCorner(doc, 49, 49, 3, 12u), (CornerPosition{49, 49}));
    EXPECT_EQ(snapToCorner(doc, 49, 49, 1), (CornerPosition{49, 49}));
}

} // namespace
