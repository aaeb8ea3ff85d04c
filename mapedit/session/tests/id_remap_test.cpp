#include "mapedit/session/id_remap.h"
#include "remap_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

IdRemap objects(std::map<std::uint32_t, std::uint32_t> table) {
    IdRemap r;
    r.objects = std::move(table);
    return r;
}

TEST(IdRemap, EmptyRemapLeavesEveryEditAlone) {
    ReplaceObjectsOp replace;
    replace.objects.push_back({12, object(40)});
    const Edit edit{"e", {replace, MoveObjectsOp{{{5, 1, 2}}}}};
    Edit copy = edit;
    remapIds(copy, IdRemap{});
    EXPECT_EQ(copy, edit);
    EXPECT_TRUE(IdRemap{}.empty());
}

TEST(IdRemap, NumbersTheEditCreatesStay) {
    // Object 7 is added and moved in the same edit: neither is rewritten.
    AddObjectsOp add;
    add.objects.push_back({7, object()});
    Edit edit{"e", {add, MoveObjectsOp{{{7, 1, 2}}}, RemoveObjectsOp{{8}}}};
    remapIds(edit, objects({{7, 12}, {8, 13}}));
    EXPECT_EQ(std::get<AddObjectsOp>(edit.ops[0]).objects[0].id, 7u);
    EXPECT_EQ(std::get<MoveObjectsOp>(edit.ops[1]).moves[0].id, 7u);
    EXPECT_EQ(std::get<RemoveObjectsOp>(edit.ops[2]).ids[0], 13u);

    // Waypoint 3 created and linked to from another change: both stay; in a
    // stripped edit (no created flag) both follow the table.
    WaypointsOp wp{{created(3), WaypointChange{4, waypoint(4, {3}), -1, false}}};
    IdRemap r;
    r.waypoints = {{3, 9}};
    Edit annotated{"w", {wp}};
    remapIds(annotated, r);
    EXPECT_EQ(std::get<WaypointsOp>(annotated.ops[0]).changes[0].id, 3u);
    EXPECT_EQ(std::get<WaypointsOp>(annotated.ops[0]).changes[1].waypoint->links[0].target, 3u);
    Edit stripped = stripAnnotations(Edit{"w", {wp}});
    remapIds(stripped, r);
    const auto& changes = std::get<WaypointsOp>(stripped.ops[0]).changes;
    EXPECT_EQ(changes[0].id, 9u);
    EXPECT_EQ(changes[0].waypoint->id, 9u);
    EXPECT_EQ(changes[1].waypoint->links[0].target, 9u);
}

TEST(IdRemap, ExtentsFollowByObjectAndInObjectGroups) {
    IdRemap r;
    r.extents = {{12, {40, 55}}};
    struct Case {
        std::uint32_t extent;
        std::uint32_t after;
    };
    for (const Case c : {Case{40, 55}, Case{41, 41}}) {
        ReplaceObjectsOp replace;
        replace.objects.push_back({12, object(c.extent)});
        Edit edit{"e", {replace}};
        remapIds(edit, r);
        EXPECT_EQ(std::get<ReplaceObjectsOp>(edit.ops[0]).objects[0].object.header.extent, c.after);
    }
    // An object group lists extents; a waypoint group follows only waypoints.
    Edit edit{"g", {groups({group(0, 1, {40}), group(1, 2, {40})})}};
    remapIds(edit, r);
    EXPECT_EQ(std::get<GroupsOp>(edit.ops[0]).groups[0].members[0], 55u);
    EXPECT_EQ(std::get<GroupsOp>(edit.ops[0]).groups[1].members[0], 40u);
}

TEST(IdRemap, KeysAndGroupIdsIncludingTheBeforePart) {
    IdRemap r;
    r.polygonKeys = {{2, 20}};
    r.groupKeys = {{3, 30}};
    r.groupIds = {{-1, 7}, {5, 6}};
    PolygonsOp poly;
    poly.ids = {1, 2};
    poly.baseIds = {2};
    GroupsOp g = groups({group(3, 0xFFFFFFFFu, {5, 9})});
    g.ids = {3};
    g.baseIds = {3};
    g.base = qor::map::GroupData{3, {group(3, 5, {0xFFFFFFFFu})}};
    Edit edit{"k", {poly, g}};
    remapIds(edit, r);
    const auto& p = std::get<PolygonsOp>(edit.ops[0]);
    EXPECT_EQ(p.ids, (std::vector<std::uint32_t>{1, 20}));
    EXPECT_EQ(p.baseIds, (std::vector<std::uint32_t>{20}));
    const auto& gg = std::get<GroupsOp>(edit.ops[1]);
    EXPECT_EQ(gg.ids[0], 30u);
    EXPECT_EQ(gg.baseIds[0], 30u);
    EXPECT_EQ(gg.groups[0].id, 7u); // -1 as signed
    EXPECT_EQ(gg.groups[0].members, (std::vector<std::uint32_t>{6, 9}));
    EXPECT_EQ(gg.base->groups[0].id, 6u);
    EXPECT_EQ(gg.base->groups[0].members[0], 7u);
}

TEST(IdRemap, AbsorbTakesTheLaterValueWithoutChaining) {
    struct Case {
        std::map<std::uint32_t, std::uint32_t> first, second, result;
    };
    for (const Case& c : {Case{{{5, 9}}, {{9, 12}}, {{5, 9}, {9, 12}}}, Case{{{5, 9}}, {{5, 11}}, {{5, 11}}}}) {
        IdRemap r = objects(c.first);
        r.absorb(objects(c.second));
        EXPECT_EQ(r.objects, c.result);
    }
    IdRemap r = objects({{5, 9}});
    r.absorb(objects({{9, 12}}));
    Edit edit{"e", {RemoveObjectsOp{{5, 9}}}};
    remapIds(edit, r);
    EXPECT_EQ(std::get<RemoveObjectsOp>(edit.ops[0]).ids, (std::vector<std::uint32_t>{9, 12}));
}

TEST(IdRemap, FromCommitReadsNewIdsExtentsAndCreatedWaypoints) {
    AddObjectsOp sent;
    sent.objects.push_back({40, object(12)});
    sent.objects.push_back({41, object(3, 40)}); // carried: no extent entry
    AddObjectsOp committed;
    committed.objects.push_back({46, object(31)});
    committed.objects.push_back({47, object(4, 46)});
    WaypointsOp sentW{{created(5), WaypointChange{6, waypoint(6), -1, false}}};
    WaypointsOp committedW{{created(8), WaypointChange{7, waypoint(7), -1, false}}};
    const IdRemap r = remapFromCommit(Edit{"s", {sent, sentW}}, Edit{"c", {committed, committedW}});
    EXPECT_EQ(r.objects, (std::map<std::uint32_t, std::uint32_t>{{40, 46}, {41, 47}}));
    EXPECT_EQ(r.extents.size(), 1u);
    EXPECT_EQ(r.extents.at(46), (std::pair<std::uint32_t, std::uint32_t>{12, 31}));
    EXPECT_EQ(r.waypoints, (std::map<std::uint32_t, std::uint32_t>{{5, 8}}));

    // Op counts differ, or kinds or entry counts at a position: nothing.
    EXPECT_TRUE(remapFromCommit(Edit{"s", {sent}}, Edit{"c", {committed, committedW}}).empty());
    EXPECT_TRUE(remapFromCommit(Edit{}, Edit{}).empty());
    EXPECT_TRUE(remapFromCommit(Edit{"s", {sentW}}, Edit{"c", {committed}}).empty());
    AddObjectsOp shorter;
    shorter.objects.push_back({46, object(31)});
    EXPECT_TRUE(remapFromCommit(Edit{"s", {sent}}, Edit{"c", {shorter}}).empty());
}

TEST(IdRemap, StripClearsAnnotationsOnly) {
    PolygonsOp poly;
    poly.base = qor::map::Polygons{};
    poly.baseIds = {1};
    GroupsOp g;
    g.base = qor::map::GroupData{};
    g.baseIds = {2};
    const Edit edit{"label", {WaypointsOp{{created(3)}}, poly, g, MoveObjectsOp{{{1, 2, 3}}}}};
    const Edit out = stripAnnotations(edit);
    EXPECT_EQ(out.label, "label");
    EXPECT_FALSE(std::get<WaypointsOp>(out.ops[0]).changes[0].created);
    EXPECT_FALSE(std::get<PolygonsOp>(out.ops[1]).base);
    EXPECT_TRUE(std::get<PolygonsOp>(out.ops[1]).baseIds.empty());
    EXPECT_FALSE(std::get<GroupsOp>(out.ops[2]).base);
    EXPECT_TRUE(std::get<GroupsOp>(out.ops[2]).baseIds.empty());
    EXPECT_EQ(out.ops[3], edit.ops[3]);
    const Edit plain{"p", {MoveObjectsOp{{{1, 2, 3}}}}};
    EXPECT_EQ(stripAnnotations(plain), plain);
}

} // namespace
