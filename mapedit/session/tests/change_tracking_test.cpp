// Folding runs of operations into their last states, section and document
// equality, and wall-list positions.
#include "mapedit/session/change_tracking.h"
#include "mapedit/tests/document_fixture.h"
#include "remap_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
namespace map = qor::map;

TEST(EffectSummary, ObjectsKeepTheirLastState) {
    MapDocument base;
    DocObject chest = object(4);
    chest.header.x = 10;
    base.objects.emplace(9, chest);

    EffectSummary added(base);
    added.add(AddObjectsOp{{{5, object(1)}}});
    added.add(RemoveObjectsOp{{5}});
    ASSERT_TRUE(added.objects.contains(5));
    EXPECT_FALSE(added.objects.at(5));

    EffectSummary back(base);
    back.add(RemoveObjectsOp{{5}});
    back.add(AddObjectsOp{{{5, object(2)}}});
    EXPECT_EQ(back.objects.at(5)->header.extent, 2u);

    // A move of an object nobody holds records the id without a state.
    EffectSummary unknown(base);
    unknown.add(MoveObjectsOp{{{77, 1, 2}}});
    ASSERT_TRUE(unknown.objects.contains(77));
    EXPECT_FALSE(unknown.objects.at(77));

    // Two moves: the state comes from the base once, with the last place.
    EffectSummary moves(base);
    moves.add(MoveObjectsOp{{{9, 1, 2}}});
    base.objects.at(9).header.extent = 99; // not read again
    moves.add(MoveObjectsOp{{{9, 3, 4}}});
    ASSERT_TRUE(moves.objects.at(9));
    EXPECT_EQ(moves.objects.at(9)->header.extent, 4u);
    EXPECT_EQ(moves.objects.at(9)->header.x, 3.0f);
    EXPECT_EQ(moves.objects.at(9)->header.y, 4.0f);
}

TEST(EffectSummary, CellsWaypointsSectionsAndKeys) {
    MapDocument base;
    base.polygonIds = {4, 5};
    base.groupIds = {8};
    EffectSummary s(base);
    WallState wall;
    wall.wall.x = 200; // the cell wins over the state's own copy
    wall.hasSecret = true;
    s.add(WallsOp{{{Cell{3, 4}, wall, -1, -1, -1}}});
    s.add(TilesOp{{{10, 12, map::FloorTile{}}}});
    s.add(WaypointsOp{{{12, waypoint(3), -1, false}}});
    s.add(PolygonsOp{});
    GroupsOp groups;
    groups.ids = {6};
    s.add(groups);
    s.add(ScriptSourceOp{std::nullopt});
    const EffectSummary before = s;
    s.add(SectionsOp{{"MapInfo"}});

    EXPECT_EQ(s.walls.at(Cell{3, 4})->wall.x, 3);
    EXPECT_EQ(s.walls.at(Cell{3, 4})->secret.y, 4u);
    EXPECT_TRUE(s.tiles.at({10, 12}));
    EXPECT_EQ(s.waypoints.at(12)->id, 12u);
    EXPECT_EQ(s.polygons->keys, (std::vector<std::uint32_t>{4, 5})); // the base's for an empty list
    EXPECT_EQ(s.groups->keys, (std::vector<std::uint32_t>{6}));
    ASSERT_TRUE(s.scriptData);
    EXPECT_FALSE(*s.scriptData);
    EXPECT_FALSE(s.mapInfo);
    // The section list is not recorded.
    EXPECT_EQ(s.walls.size(), before.walls.size());
    EXPECT_EQ(s.objects.size(), before.objects.size());
}

TEST(ChangeTracking, WallListPositions) {
    const std::vector<Cell> list{{1, 1}, {3, 3}, {2, 2}, {4, 4}};
    EXPECT_EQ(wallListPosition({}, list, Cell{3, 3}), 0);
    EXPECT_EQ(wallListPosition({}, list, Cell{4, 4}), 0);
    EXPECT_EQ(wallListPosition({}, list, Cell{9, 9}), -1);
    EXPECT_EQ(wallListPosition({Cell{1, 1}, Cell{2, 2}}, list, Cell{4, 4}), 2);
}

TEST(ChangeTracking, AlreadyHoldsComparesSectionAndKeys) {
    MapDocument doc;
    doc.polygons.polygons.push_back(Polygon{});
    doc.polygonIds = {3};
    doc.groupData.groups.push_back(group(0, 1, {}));
    doc.groupIds = {2};
    PolygonsOp polygons{doc.polygons.version, {}, doc.polygons.polygons, {3}, std::nullopt, {}};
    EXPECT_TRUE(alreadyHolds(doc, polygons));
    polygons.ids = {4};
    EXPECT_FALSE(alreadyHolds(doc, polygons));
    GroupsOp groups{doc.groupData.version, doc.groupData.groups, {2}, std::nullopt, {}};
    EXPECT_TRUE(alreadyHolds(doc, groups));
    groups.groups[0].nameHasNul = !groups.groups[0].nameHasNul;
    EXPECT_FALSE(alreadyHolds(doc, groups));
    EXPECT_FALSE(alreadyHolds(doc, MoveObjectsOp{}));
    // A Polygons version the writer refuses reaches the caller.
    polygons.version = 7;
    EXPECT_THROW(alreadyHolds(doc, polygons), std::exception);
}

TEST(ChangeTracking, SectionsCompareByTheirBytes) {
    map::MapIntro a, b;
    a.text = "hello";
    b.text = "hello";
    EXPECT_TRUE(sameMapIntro(a, b));
    b.text = "hellO";
    EXPECT_FALSE(sameMapIntro(a, b));
    // MapInfo version 3 stores no minimum player count.
    map::MapInfo i, j;
    i.version = j.version = 3;
    j.minPlayers = 7;
    EXPECT_TRUE(sameMapInfo(i, j));
    j.title[0] = 'x';
    EXPECT_FALSE(sameMapInfo(i, j));
}

TEST(ChangeTracking, DocumentsDifferInCountersKeysAndTextsTheMapBytesLack) {
    MapDocument a = MapDocument::blank();
    a.objects.emplace(1, object(1));
    a.objects.at(1).typeName = "Barrel";
    a.objects.at(1).header.detailsFlag = 0;
    const auto& things = fixtureThings();
    EXPECT_TRUE(sameDocument(a, a, things));
    struct Case {
        const char* what;
        void (*change)(MapDocument&);
    } cases[] = {
        {"next object id", [](MapDocument& d) { d.nextObjectId = 40; }},
        {"next polygon key", [](MapDocument& d) { d.nextPolygonId = 40; }},
        {"next group key", [](MapDocument& d) { d.nextGroupId = 40; }},
        {"polygon keys", [](MapDocument& d) { d.polygonIds = {4}; }},
        {"script text", [](MapDocument& d) { d.scriptSource = "x"; }},
        {"section names", [](MapDocument& d) { d.sections.pop_back(); }},
        {"object", [](MapDocument& d) { d.objects.at(1).header.x = 5; }},
        {"object id", [](MapDocument& d) { d.objects.emplace(2, std::move(d.objects.at(1))), d.objects.erase(1); }},
        {"ambient", [](MapDocument& d) { d.ambientData.red = 3; }},
    };
    for (const Case& c : cases) {
        MapDocument b = a;
        c.change(b);
        EXPECT_FALSE(sameDocument(a, b, things)) << c.what;
    }
}

} // namespace
