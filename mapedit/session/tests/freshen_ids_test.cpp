#include "mapedit/session/freshen_ids.h"
#include "mapedit/tests/document_fixture.h"
#include "qor/core/format_error.h"
#include "remap_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

TEST(FreshenIds, ATakenWaypointGetsTheSmallestNumberNoOneNames) {
    MapDocument doc = MapDocument::blank();
    for (std::uint32_t i = 1; i <= 5; ++i)
        doc.wayPoints.waypoints.push_back(waypoint(i));
    // Creates 5 linked to 7; 6 is free, 7 is named by the edit.
    Edit edit{"w", {WaypointsOp{{created(5, {7})}}, groups({group(1, 1, {5}), group(0, 2, {5})})}};
    IdRemap r;
    freshenIds(doc, edit, &r);
    const auto& c = std::get<WaypointsOp>(edit.ops[0]).changes[0];
    EXPECT_EQ(c.id, 6u);
    EXPECT_EQ(c.waypoint->id, 6u);
    EXPECT_EQ(c.waypoint->links[0].target, 7u);
    EXPECT_EQ(std::get<GroupsOp>(edit.ops[1]).groups[0].members[0], 6u);
    EXPECT_EQ(std::get<GroupsOp>(edit.ops[1]).groups[1].members[0], 5u); // objects by extent
    EXPECT_EQ(r.waypoints, (std::map<std::uint32_t, std::uint32_t>{{5, 6}}));
}

TEST(FreshenIds, EveryEntryNamingARenumberedWaypointFollows) {
    MapDocument doc = MapDocument::blank();
    doc.wayPoints.waypoints = {waypoint(2)};
    // 2 is created (taken), and another change names 2 without creating it.
    Edit edit{"w", {WaypointsOp{{created(2)}}, WaypointsOp{{WaypointChange{2, std::nullopt, -1, false}}}}};
    freshenIds(doc, edit, nullptr);
    EXPECT_EQ(std::get<WaypointsOp>(edit.ops[0]).changes[0].id, 1u);
    EXPECT_EQ(std::get<WaypointsOp>(edit.ops[1]).changes[0].id, 1u);
}

TEST(FreshenIds, ATakenObjectIdMovesOnAndLaterOpsFollow) {
    MapDocument doc = MapDocument::blank();
    for (std::uint32_t id = 40; id <= 45; ++id)
        doc.objects.emplace(id, object());
    doc.nextObjectId = 41;
    AddObjectsOp add;
    add.objects.push_back({40, object()});
    AddObjectsOp item;
    item.objects.push_back({50, object(0, 40)});
    ReplaceObjectsOp replace;
    replace.objects.push_back({40, object(0, 40)});
    Edit edit{"o", {add, MoveObjectsOp{{{40, 1, 2}}}, item, RemoveObjectsOp{{40}}, replace}};
    IdRemap r;
    freshenIds(doc, edit, &r);
    EXPECT_EQ(std::get<AddObjectsOp>(edit.ops[0]).objects[0].id, 46u);
    EXPECT_EQ(std::get<MoveObjectsOp>(edit.ops[1]).moves[0].id, 46u);
    EXPECT_EQ(std::get<AddObjectsOp>(edit.ops[2]).objects[0].object.carrier, 46u);
    EXPECT_EQ(std::get<RemoveObjectsOp>(edit.ops[3]).ids[0], 46u);
    EXPECT_EQ(std::get<ReplaceObjectsOp>(edit.ops[4]).objects[0].id, 46u);
    EXPECT_EQ(std::get<ReplaceObjectsOp>(edit.ops[4]).objects[0].object.carrier, 46u);
    EXPECT_EQ(r.objects, (std::map<std::uint32_t, std::uint32_t>{{40, 46}}));

    // An op before the renumbering is not rewritten.
    Edit early{"o", {MoveObjectsOp{{{40, 1, 2}}}, add}};
    freshenIds(doc, early, nullptr);
    EXPECT_EQ(std::get<MoveObjectsOp>(early.ops[0]).moves[0].id, 40u);
}

TEST(FreshenIds, ExtentsOnTheMapOnly) {
    MapDocument doc = MapDocument::blank();
    doc.objects.emplace(1, object(12));
    doc.objects.emplace(2, object(30));
    doc.objects.emplace(3, object(99, 2)); // carried: not counted
    doc.nextObjectId = 4;
    struct Case {
        std::uint32_t carrier;
        std::uint32_t extent;
        std::uint32_t after;
        std::uint32_t groupMember;
    };
    for (const Case& c : {Case{0, 12, 31, 31}, Case{0, 99, 99, 12}, Case{1, 12, 12, 12}, Case{0, 0, 0, 12}}) {
        AddObjectsOp add;
        add.objects.push_back({10, object(c.extent, c.carrier)});
        Edit edit{"x", {add, groups({group(0, 1, {12})})}};
        IdRemap r;
        freshenIds(doc, edit, &r);
        EXPECT_EQ(std::get<AddObjectsOp>(edit.ops[0]).objects[0].object.header.extent, c.after) << c.extent;
        EXPECT_EQ(std::get<GroupsOp>(edit.ops[1]).groups[0].members[0], c.groupMember) << c.extent;
        EXPECT_EQ(r.extents.empty(), c.after == c.extent);
    }
    // Two new objects claiming the same free extent: the second moves on.
    AddObjectsOp two;
    two.objects.push_back({10, object(50)});
    two.objects.push_back({11, object(50)});
    Edit edit{"x", {two}};
    freshenIds(doc, edit, nullptr);
    EXPECT_EQ(std::get<AddObjectsOp>(edit.ops[0]).objects[1].object.header.extent, 51u);
}

TEST(FreshenIds, AnEditThatCreatesNothingIsUntouched) {
    MapDocument doc = MapDocument::blank();
    doc.objects.emplace(1, object(1));
    doc.wayPoints.waypoints = {waypoint(1)};
    const Edit edit{"m", {MoveObjectsOp{{{1, 2, 3}}}, WaypointsOp{{WaypointChange{1, waypoint(1), -1, false}}}}};
    Edit copy = edit;
    IdRemap r;
    freshenIds(doc, copy, &r);
    EXPECT_EQ(copy, edit);
    EXPECT_TRUE(r.empty());
}

TEST(FreshenIds, NumbersNeverWrapToNone) {
    MapDocument doc = MapDocument::blank();
    doc.objects.emplace(0xFFFFFFFEu, object(0xFFFFFFFFu));
    doc.objects.emplace(0xFFFFFFFFu, object());
    doc.nextObjectId = 0xFFFFFFFEu;
    AddObjectsOp add;
    add.objects.push_back({0xFFFFFFFEu, object()});
    Edit edit{"o", {add}};
    EXPECT_EQ(formatErrorOf([&] { freshenIds(doc, edit, nullptr); }), "map editor session: no free object id");
    AddObjectsOp ext;
    ext.objects.push_back({5, object(0xFFFFFFFFu)});
    Edit clash{"x", {ext}};
    EXPECT_EQ(formatErrorOf([&] { freshenIds(doc, clash, nullptr); }), "map editor session: no free extent");
    // The last free id is still given.
    doc.objects.erase(0xFFFFFFFFu);
    Edit last{"o", {add}};
    freshenIds(doc, last, nullptr);
    EXPECT_EQ(std::get<AddObjectsOp>(last.ops[0]).objects[0].id, 0xFFFFFFFFu);
}

} // namespace
