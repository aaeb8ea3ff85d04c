// The session undo check: what of a step still applies, and the reason
// for each element others changed since.
#include "mapedit/session/undo_check.h"
#include "mapedit/edits/apply_edit.h"
#include "remap_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
namespace map = qor::map;

DocObject at(DocObject o, float x, float y) {
    o.header.x = x;
    o.header.y = y;
    return o;
}

std::vector<std::string> reasons(const std::vector<Conflict>& conflicts) {
    std::vector<std::string> out;
    for (const Conflict& c : conflicts)
        out.push_back(elementName(c.element) + ": " + c.reason);
    return out;
}

TEST(UndoCheck, AStepNobodyTouchedSinceComesBackWhole) {
    MapDocument doc = MapDocument::blank();
    doc.sections.erase(std::find(doc.sections.begin(), doc.sections.end(), "WallMap"));
    doc.objects.emplace(1, object(1));
    doc.nextObjectId = 2;
    WallState wall;
    const Edit step{"Step", {MoveObjectsOp{{{1, 5, 6}}}, WallsOp{{{Cell{3, 3}, wall, -1, -1, -1}}}}};
    const Edit inverse = apply(doc, step);
    ASSERT_TRUE(std::holds_alternative<SectionsOp>(inverse.ops.back()));
    std::vector<Conflict> conflicts;
    const Edit r = checkUndoStep(doc, inverse, step, conflicts);
    EXPECT_TRUE(conflicts.empty());
    EXPECT_EQ(r.label, "Step");
    EXPECT_EQ(r.ops, std::vector<Op>(inverse.ops.begin(), inverse.ops.end() - 1));
}

TEST(UndoCheck, ObjectsOthersChangedSinceAreHeldBack) {
    // Undo of creating a chest with two items, after a third went in.
    MapDocument doc;
    doc.objects.emplace(1, object(10));
    doc.objects.emplace(2, object(0, 1));
    doc.objects.emplace(3, object(0, 1));
    const Edit made{"Chest", {AddObjectsOp{{{1, object(10)}, {2, object(0, 1)}, {3, object(0, 1)}}}}};
    doc.objects.emplace(4, object(0, 1));
    std::vector<Conflict> conflicts;
    Edit r = checkUndoStep(doc, Edit{"Chest", {RemoveObjectsOp{{1, 2, 3}}}}, made, conflicts);
    EXPECT_EQ(reasons(conflicts), std::vector<std::string>{"object 1: has items put in it since"});
    EXPECT_EQ(r.ops, (std::vector<Op>{RemoveObjectsOp{{2, 3}}}));

    // Undo of a delete after someone made an object under the same id.
    conflicts.clear();
    MapDocument again;
    again.objects.emplace(5, object(3));
    r = checkUndoStep(again, Edit{"Delete", {AddObjectsOp{{{5, object(5)}}}}}, Edit{"Delete", {RemoveObjectsOp{{5}}}},
                      conflicts);
    EXPECT_EQ(reasons(conflicts), std::vector<std::string>{"object 5: made again since"});
    EXPECT_TRUE(r.ops.empty());

    // Undo of deleting a chest with its items after its extent went to
    // another object on the map: the items go quietly with it.
    conflicts.clear();
    MapDocument taken;
    taken.objects.emplace(7, object(10));
    r = checkUndoStep(taken, Edit{"Delete", {AddObjectsOp{{{1, object(10)}, {2, object(0, 1)}, {3, object(0, 1)}}}}},
                      Edit{"Delete", {RemoveObjectsOp{{1}}}}, conflicts);
    EXPECT_EQ(reasons(conflicts), std::vector<std::string>{"object 1: its extent is another object's now"});
    EXPECT_TRUE(r.ops.empty());
}

TEST(UndoCheck, TheInventoryWalkEndsOnACarryingCircle) {
    // 1 carries 2 and 2 carries 1: each is looked at once.
    MapDocument doc;
    doc.objects.emplace(1, object(0, 2));
    doc.objects.emplace(2, object(0, 1));
    const Edit made{"Pair", {AddObjectsOp{{{1, object(0, 2)}, {2, object(0, 1)}}}}};
    std::vector<Conflict> conflicts;
    const Edit r = checkUndoStep(doc, Edit{"Pair", {RemoveObjectsOp{{1}}}}, made, conflicts);
    EXPECT_TRUE(conflicts.empty());
    EXPECT_EQ(r.ops, (std::vector<Op>{RemoveObjectsOp{{1}}}));
    doc.objects.emplace(3, object(0, 2)); // put in since, deep in the circle
    EXPECT_TRUE(checkUndoStep(doc, Edit{"Pair", {RemoveObjectsOp{{1}}}}, made, conflicts).ops.empty());
    EXPECT_EQ(reasons(conflicts), std::vector<std::string>{"object 1: has items put in it since"});
}

TEST(UndoCheck, MovesAreComparedByPlaceOnly) {
    const Edit step{"Move", {MoveObjectsOp{{{9, 5, 5}}}}};
    const Edit back{"Move", {MoveObjectsOp{{{9, 1, 1}}}}};
    MapDocument moved;
    moved.objects.emplace(9, at(object(3), 7, 7));
    std::vector<Conflict> conflicts;
    EXPECT_TRUE(checkUndoStep(moved, back, step, conflicts).ops.empty());
    EXPECT_EQ(reasons(conflicts), std::vector<std::string>{"object 9: moved since"});

    MapDocument changed;
    changed.objects.emplace(9, at(object(44), 5, 5));
    conflicts.clear();
    EXPECT_EQ(checkUndoStep(changed, back, step, conflicts).ops, back.ops);
    EXPECT_TRUE(conflicts.empty());
}

TEST(UndoCheck, WaypointsMapInfoAndTheSectionList) {
    // Redo of removing waypoint 3 after someone linked waypoint 12 to it.
    MapDocument doc;
    doc.wayPoints.waypoints = {waypoint(3), waypoint(12, {3})};
    std::vector<Conflict> conflicts;
    Edit r = checkUndoStep(doc, Edit{"Remove", {WaypointsOp{{{3, std::nullopt, -1, false}}}}},
                           Edit{"Remove", {WaypointsOp{{{3, waypoint(3), 0, false}}}}}, conflicts);
    EXPECT_TRUE(r.ops.empty());
    EXPECT_EQ(reasons(conflicts), std::vector<std::string>{"waypoint 3: waypoint 12 links to it since"});

    // Undo of a map info change after another one.
    conflicts.clear();
    map::MapInfo mine, theirs, old;
    mine.maxPlayers = 8;
    theirs.maxPlayers = 4;
    doc.info = theirs;
    r = checkUndoStep(doc, Edit{"Info", {MapInfoOp{old}}}, Edit{"Info", {MapInfoOp{mine}}}, conflicts);
    EXPECT_TRUE(r.ops.empty());
    EXPECT_EQ(reasons(conflicts), std::vector<std::string>{"the map info: changed since"});

    // A step that only set the section list leaves nothing.
    conflicts.clear();
    r = checkUndoStep(doc, Edit{"Sections", {SectionsOp{{"MapInfo"}}}}, Edit{"Sections", {SectionsOp{{}}}}, conflicts);
    EXPECT_TRUE(r.ops.empty());
    EXPECT_TRUE(r.empty());
    EXPECT_TRUE(conflicts.empty());
}

TEST(UndoCheck, PolygonsChangedAgainAreLeftAndReportedAfterTheOtherConflicts) {
    const auto sectionWith = [](float x) {
        map::Polygons p;
        p.points = {{1, x, 0}, {2, x, 1}};
        Polygon a, b;
        a.name = "a";
        a.corners = {1};
        b.name = "b";
        b.corners = {2};
        p.polygons = {a, b};
        return p;
    };
    // The step moved both polygons' corners to 5; others moved them to 9.
    const map::Polygons old = sectionWith(0), mine = sectionWith(5), theirs = sectionWith(9);
    MapDocument doc;
    doc.polygons = theirs;
    doc.polygonIds = {1, 2};
    doc.nextPolygonId = 3;
    doc.walls[Cell{4, 4}] = map::Wall{4, 4, 1, 0, 0, 0, 0};
    WallState wall;
    wall.wall = map::Wall{4, 4, 0, 0, 0, 0, 0};
    const Edit step{"Step",
                    {WallsOp{{{Cell{4, 4}, wall, -1, -1, -1}}},
                     PolygonsOp{4, mine.points, mine.polygons, {1, 2}, std::nullopt, {}}}};
    const Edit inverse{"Step",
                       {PolygonsOp{4, old.points, old.polygons, {1, 2}, std::nullopt, {}},
                        WallsOp{{{Cell{4, 4}, std::nullopt, -1, -1, -1}}}}};
    std::vector<Conflict> conflicts;
    const Edit r = checkUndoStep(doc, inverse, step, conflicts);
    EXPECT_EQ(reasons(conflicts), (std::vector<std::string>{"wall 4,4: changed since", "polygon #1: changed since",
                                                            "polygon #2: changed since"}));
    EXPECT_TRUE(r.ops.empty()); // the merged op equals the document's and goes
}

} // namespace
