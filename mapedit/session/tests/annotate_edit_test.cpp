#include "mapedit/session/annotate_edit.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/session/id_remap.h"
#include "remap_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

MapDocument withWaypoints() {
    MapDocument doc = MapDocument::blank();
    doc.wayPoints.waypoints = {waypoint(1), waypoint(2)};
    return doc;
}

TEST(AnnotateFromInverse, WaypointsCreatedMovedAndDeleted) {
    MapDocument doc = withWaypoints();
    qor::map::Waypoint moved = waypoint(1);
    moved.x = 50;
    // Adds W (9), moves V (1), deletes 2.
    const Edit edit{"w",
                    {WaypointsOp{{{9, waypoint(9), -1, false}, {1, moved, -1, true}, {2, std::nullopt, -1, true}}}}};
    const Edit inverse = apply(doc, edit);
    Edit sent = stripAnnotations(edit);
    annotateFromInverse(sent, inverse);
    const auto& c = std::get<WaypointsOp>(sent.ops[0]).changes;
    EXPECT_TRUE(c[0].created);
    EXPECT_FALSE(c[1].created);
    EXPECT_FALSE(c[2].created);
}

TEST(AnnotateFromInverse, PolygonsThenGroupsEachFromTheirOwnInverse) {
    MapDocument doc = MapDocument::blank();
    doc.groupData.groups = {group(0, 4, {1})};
    doc.groupIds = {7};
    doc.nextGroupId = 8;
    PolygonsOp poly;
    poly.points = {{1, 2, 3}};
    const Edit edit{"pg", {poly, groups({group(1, 5, {2})})}};
    const Edit inverse = apply(doc, edit);
    ASSERT_TRUE(std::holds_alternative<GroupsOp>(inverse.ops[0]));
    Edit sent = edit;
    annotateFromInverse(sent, inverse);
    const auto& p = std::get<PolygonsOp>(sent.ops[0]);
    ASSERT_TRUE(p.base);
    EXPECT_TRUE(p.base->points.empty());
    const auto& g = std::get<GroupsOp>(sent.ops[1]);
    ASSERT_TRUE(g.base);
    EXPECT_EQ(g.base->groups, std::vector<qor::map::Group>{group(0, 4, {1})});
    EXPECT_EQ(g.baseIds, (std::vector<std::uint32_t>{7}));
}

TEST(AnnotateFromInverse, SectionListAtTheEndAndShortInverses) {
    MapDocument doc;
    doc.sections = {"MapInfo"};
    const Edit edit{"w", {WaypointsOp{{{9, waypoint(9), -1, false}}}}};
    const Edit inverse = apply(doc, edit); // lists WayPoints: a SetSectionList follows
    ASSERT_EQ(inverse.ops.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<SectionsOp>(inverse.ops[1]));
    Edit sent = edit;
    annotateFromInverse(sent, inverse);
    EXPECT_TRUE(std::get<WaypointsOp>(sent.ops[0]).changes[0].created);

    // Fewer inverse ops than ops, mismatched kinds, different entry counts:
    // nothing is annotated.
    struct Case {
        Edit inverse;
    };
    const Edit two{"2", {WaypointsOp{{{9, waypoint(9), -1, false}}}, MoveObjectsOp{}}};
    for (const Case& c :
         {Case{Edit{"i", {WaypointsOp{{{9, std::nullopt, -1, false}}}}}},
          Case{Edit{"i", {MoveObjectsOp{}, MoveObjectsOp{}}}}, Case{Edit{"i", {MoveObjectsOp{}, WaypointsOp{}}}}}) {
        Edit out = two;
        annotateFromInverse(out, c.inverse);
        EXPECT_FALSE(std::get<WaypointsOp>(out.ops[0]).changes[0].created);
    }
    Edit none;
    annotateFromInverse(none, inverse);
    EXPECT_TRUE(none.ops.empty());
}

} // namespace
