#include "document_fixture.h"

#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/edits/history.h"

#include <functional>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

// An object without header details, which can't hold an inventory.
DocObject plain(std::string type, std::uint32_t carrier = 0) {
    DocObject o;
    o.typeName = std::move(type);
    o.carrier = carrier;
    o.header.detailsFlag = 0;
    return o;
}

DocObject thing(std::string type, std::uint32_t carrier = 0) {
    DocObject o = plain(std::move(type), carrier);
    o.header.detailsFlag = 255;
    o.header.details.emplace();
    return o;
}

qor::map::Waypoint waypoint(std::uint32_t id) {
    qor::map::Waypoint w;
    w.id = id;
    w.x = static_cast<float>(id);
    return w;
}

// A document with three walls (one secret, one breakable), two tiles, a
// chest holding a bag holding a potion, a barrel without header details, waypoints 1 to 5 and two
// polygons with ids 3 and 9.
MapDocument sample() {
    MapDocument doc = MapDocument::blank();
    for (std::uint8_t x : {2, 4, 6}) {
        qor::map::Wall w;
        w.x = x, w.y = 3;
        doc.setWall(w);
    }
    doc.secretWalls.walls.push_back({4, 3, 1, 1, 1, 0, 0, 0});
    doc.destructableWalls.walls.push_back({6, 3});
    qor::map::FloorTile t;
    t.tile = 1;
    doc.setTile(2, 2, t);
    doc.setTile(3, 3, t);
    doc.objects[1] = thing("Chest");
    doc.objects[2] = thing("Chest", 1);
    doc.objects[3] = thing("RedPotion", 2);
    doc.objects[4] = plain("Barrel");
    doc.objects[4].order = 1;
    doc.nextObjectId = 5;
    for (std::uint32_t id = 1; id <= 5; ++id)
        doc.wayPoints.waypoints.push_back(waypoint(id));
    doc.polygons.polygons.resize(2);
    doc.polygonIds = {3, 9};
    doc.nextPolygonId = 10;
    return doc;
}

// Equal but for the id counters, which never go down.
void expectSameContent(MapDocument a, const MapDocument& b) {
    a.nextObjectId = b.nextObjectId;
    a.nextPolygonId = b.nextPolygonId;
    a.nextGroupId = b.nextGroupId;
    EXPECT_TRUE(a == b);
}

Edit edit(std::vector<Op> ops) {
    return Edit{"test", std::move(ops)};
}

// Applies the edit to a copy, checks that the inverse gives the document
// back and returns the inverse.
Edit applyAndUndo(const MapDocument& doc, const Edit& e) {
    MapDocument copy = doc;
    Edit inverse = apply(copy, e);
    apply(copy, inverse);
    expectSameContent(copy, doc);
    return inverse;
}

TEST(ApplyEdit, RefusalsLeaveTheDocumentAsItWas) {
    ObjectEntry potionFirst{11, thing("RedPotion", 10)};
    ObjectEntry chest{10, thing("Chest")};
    PolygonsOp three;
    three.polygons.resize(3);
    struct Case {
        const char* what;
        Edit edit;
        std::string text;
    };
    std::vector<Case> cases = {
        {"wall x 255", edit({WallsOp{{{{1, 1}, std::nullopt}, {{255, 4}, WallState{}}}}}),
         "map editor op: wall x 255 ends the wall list"},
        {"third tile", edit({TilesOp{{{0, 0, {}}, {1, 1, {}}, {0, 1, {}}}}}),
         "map editor op: no floor tile can be at 0,1"},
        {"tile y 255", edit({TilesOp{{{1, 255, {}}}}}), "map editor op: no floor tile can be at 1,255"},
        {"potion first", edit({AddObjectsOp{{potionFirst, chest}}}), "map editor op: object 11's owner doesn't exist"},
        {"id 0", edit({AddObjectsOp{{{0, thing("Chest")}}}}), "map editor op: object id 0 is in use"},
        {"id in use", edit({AddObjectsOp{{chest, chest}}}), "map editor op: object id 10 is in use"},
        {"last id", edit({AddObjectsOp{{{0xFFFFFFFFu, thing("Chest")}}}}),
         "map editor op: object id 4294967295 is in use"},
        {"remove twice", edit({RemoveObjectsOp{{1, 3}}}), "map editor op: object 3 doesn't exist"},
        {"replace missing", edit({ReplaceObjectsOp{{{8, thing("Chest")}}}}), "map editor op: object 8 doesn't exist"},
        {"own carrier", edit({ReplaceObjectsOp{{{4, thing("Barrel", 4)}}}}),
         "map editor op: object 4's owner doesn't exist"},
        {"carrier gone", edit({ReplaceObjectsOp{{{4, thing("Barrel", 40)}}}}),
         "map editor op: object 4's owner doesn't exist"},
        // The chest into the potion it holds: a circle.
        {"carrier in its inventory", edit({ReplaceObjectsOp{{{1, thing("Chest", 3)}}}}),
         "map editor op: object 1's owner doesn't exist"},
        // The map keeps an inventory's count in the owner's header details.
        {"item of a plain owner", edit({AddObjectsOp{{{10, thing("RedPotion", 4)}}}}),
         "map editor op: object 10's owner has no header details to carry it"},
        {"moved to a plain owner", edit({ReplaceObjectsOp{{{3, thing("RedPotion", 4)}}}}),
         "map editor op: object 3's owner has no header details to carry it"},
        {"owner losing its details", edit({ReplaceObjectsOp{{{2, plain("Chest", 1)}}}}),
         "map editor op: object 2 carries items and can't lose its header details"},
        {"move missing", edit({MoveObjectsOp{{{4, 1, 1}, {9, 1, 1}}}}), "map editor op: object 9 doesn't exist"},
        {"ids repeated", edit({PolygonsOp{4, {}, three.polygons, {4, 4, 7}, {}, {}}}),
         "map editor op: keys repeated or zero"},
        {"id zero", edit({PolygonsOp{4, {}, three.polygons, {4, 0, 7}, {}, {}}}),
         "map editor op: keys repeated or zero"},
        {"ids short", edit({PolygonsOp{4, {}, three.polygons, {4, 7}, {}, {}}}), "map editor op: 2 keys for 3 entries"},
        {"groups short", edit({GroupsOp{3, {qor::map::Group{}}, {1, 2}, {}, {}}}),
         "map editor op: 2 keys for 1 entries"},
        // Earlier ops are taken back too, the section list included.
        {"after other ops",
         edit({MapInfoOp{}, SectionsOp{{"MapInfo"}}, WallsOp{{{{2, 3}, std::nullopt}}}, RemoveObjectsOp{{1}},
               WaypointsOp{{{5, std::nullopt, -1}}}, MoveObjectsOp{{{4, 9, 9}}}, RemoveObjectsOp{{77}}}),
         "map editor op: object 77 doesn't exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapDocument doc = sample();
        doc.sections = {"WallMap"};
        const MapDocument before = doc;
        EXPECT_EQ(formatErrorOf([&] { apply(doc, c.edit); }), c.text);
        EXPECT_TRUE(doc == before);
    }
}

TEST(ApplyEdit, InversesOfEachKind) {
    MapDocument doc = sample();
    {
        const Edit inverse = applyAndUndo(doc, Edit{"nothing", {}});
        EXPECT_EQ(inverse.label, "nothing");
        EXPECT_TRUE(inverse.ops.empty());
    }
    {
        // No wall, no state: nothing changes and the inverse says so.
        const Edit inverse = applyAndUndo(doc, edit({WallsOp{{{{9, 9}, std::nullopt}}}}));
        const auto& c = std::get<WallsOp>(inverse.ops.at(0)).changes.at(0);
        EXPECT_FALSE(c.state);
        EXPECT_EQ(c.secretIndex, -1);
        EXPECT_EQ(c.destructableIndex, -1);
        EXPECT_EQ(c.windowIndex, -1);
    }
    {
        // A new wall takes the cell's coordinates and lists its sections.
        MapDocument copy = doc;
        copy.sections = {"MapInfo"};
        WallState s;
        s.wall.x = 99;
        s.hasSecret = true;
        s.window = true;
        const Edit inverse = applyAndUndo(copy, edit({WallsOp{{{{7, 8}, s, 0, -1, 5}}}}));
        EXPECT_EQ(std::get<SectionsOp>(inverse.ops.back()).names, std::vector<std::string>{"MapInfo"});
        apply(copy, edit({WallsOp{{{{7, 8}, s, 0, -1, 5}}}}));
        EXPECT_EQ(copy.walls.at({7, 8}).x, 7);
        EXPECT_EQ(copy.secretWalls.walls.at(0).x, 7u);
        EXPECT_EQ(copy.sections, (std::vector<std::string>{"MapInfo", "WallMap", "SecretWalls", "WindowWalls"}));
    }
    {
        const Edit inverse =
            applyAndUndo(doc, edit({AddObjectsOp{{{10, thing("Chest")}, {11, thing("RedPotion", 10)}}}}));
        EXPECT_EQ(std::get<RemoveObjectsOp>(inverse.ops.at(0)).ids, std::vector<std::uint32_t>{10});
    }
    {
        const Edit inverse = applyAndUndo(doc, edit({RemoveObjectsOp{{1}}}));
        std::vector<std::uint32_t> ids;
        for (const auto& e : std::get<AddObjectsOp>(inverse.ops.at(0)).objects)
            ids.push_back(e.id);
        EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));
        // An item removed before its chest comes back after it.
        const Edit second = applyAndUndo(doc, edit({RemoveObjectsOp{{3, 1}}}));
        ids.clear();
        for (const auto& e : std::get<AddObjectsOp>(second.ops.at(0)).objects)
            ids.push_back(e.id);
        EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));
    }
    {
        // The barrel into the chest, the bag out of it, then back.
        applyAndUndo(
            doc, edit({ReplaceObjectsOp{{{4, thing("Barrel", 1)}, {2, thing("Chest")}}}, MoveObjectsOp{{{4, 5, 6}}}}));
    }
    {
        // Waypoint 5 from position 4 to the front; 3 from position 2 to the front.
        const Edit inverse = applyAndUndo(doc, edit({WaypointsOp{{{5, waypoint(5), 0}, {3, waypoint(3), 0}}}}));
        const auto& changes = std::get<WaypointsOp>(inverse.ops.at(0)).changes;
        EXPECT_EQ(changes.at(0).id, 3u);
        EXPECT_EQ(changes.at(0).index, 3);
        EXPECT_EQ(changes.at(1).index, 4);
        MapDocument copy = doc;
        qor::map::Waypoint other = waypoint(8);
        apply(copy, edit({WaypointsOp{{{4, other, -1}}}}));
        EXPECT_EQ(copy.wayPoints.waypoints.at(3).id, 4u); // stored under the change's id, in place
    }
    {
        MapDocument copy = doc;
        copy.sections = {"WallMap"};
        Edit inverse = applyAndUndo(
            copy, edit({MapInfoOp{}, AmbientOp{{1, 2, 3, 4}}, MapIntroOp{{1, "hi", 0}}, DebugDataOp{{1, {{"k", "v"}}}},
                        ScriptObjectOp{{1, {1, 2}}}, ScriptSourceOp{"print"}}));
        EXPECT_EQ(inverse.ops.size(), 7u);
        EXPECT_TRUE(std::holds_alternative<ScriptSourceOp>(inverse.ops.front()));
        EXPECT_EQ(std::get<SectionsOp>(inverse.ops.back()).names, std::vector<std::string>{"WallMap"});
        // Listed already: one inverse op.
        EXPECT_EQ(apply(doc, edit({MapInfoOp{}})).ops.size(), 1u);
        // A name listed before an edit's own section list is taken away too.
        copy.sections = {"MapInfo"};
        EXPECT_EQ(applyAndUndo(copy, edit({AmbientOp{}, SectionsOp{{"MapInfo"}}})).ops.size(), 3u);
        // An edit whose section list comes first needs no more.
        copy.sections = {};
        EXPECT_EQ(apply(copy, edit({SectionsOp{{"ScriptData"}}, AmbientOp{}})).ops.size(), 2u);
    }
}

TEST(ApplyEdit, TheThirdOfFiveSecretWallsGoesBackThird) {
    MapDocument doc;
    for (std::uint32_t x = 1; x <= 5; ++x) {
        qor::map::Wall w;
        w.x = static_cast<std::uint8_t>(x);
        doc.setWall(w);
        doc.secretWalls.walls.push_back({x, 0, x});
    }
    doc.useSection("SecretWalls");
    const MapDocument before = doc;
    const Edit inverse = apply(doc, edit({WallsOp{{{{3, 0}, std::nullopt}}}}));
    EXPECT_EQ(doc.secretWalls.walls.size(), 4u);
    EXPECT_EQ(std::get<WallsOp>(inverse.ops.at(0)).changes.at(0).secretIndex, 2);
    apply(doc, inverse);
    EXPECT_TRUE(doc == before);
}

// A map may carry more than one secret, breakable or window entry for a
// cell. Taking the wall takes them all; undo gives every list back as it
// was, its order included, also once the inverse has gone through the op
// format (as a session's and the clipboard's do) and after a redo.
TEST(ApplyEdit, UndoGivesBackEveryEntryOfACellWithSeveral) {
    MapDocument doc;
    for (std::uint8_t x = 1; x <= 4; ++x) {
        qor::map::Wall w;
        w.x = x;
        w.y = 2;
        w.material = x;
        doc.setWall(w);
    }
    const auto secret = [](std::uint32_t x, std::uint32_t wait, std::uint8_t state) {
        qor::map::SecretWall s;
        s.x = x;
        s.y = 2;
        s.wait = wait;
        s.state = state;
        return s;
    };
    // Cell (2, 2) has two secret records unlike each other, three breakable
    // entries and two window entries, among other cells' entries.
    doc.secretWalls.walls = {secret(1, 10, 0), secret(2, 20, 1), secret(3, 30, 0), secret(2, 40, 2), secret(4, 50, 0)};
    doc.destructableWalls.walls = {{2, 2}, {1, 2}, {2, 2}, {3, 2}, {2, 2}};
    doc.windowWalls.walls = {{3, 2}, {2, 2}, {4, 2}, {2, 2}};
    doc.sections = {"WallMap", "SecretWalls", "DestructableWalls", "WindowWalls"};
    const MapDocument before = doc;

    qor::map::Wall plain;
    plain.material = 9;
    WallState replacement{plain, {}, false, false, false};
    struct Case {
        const char* what;
        std::vector<WallChange> changes;
    };
    const Case cases[] = {
        {"removed", {{{2, 2}, std::nullopt}}},
        {"replaced by a plain wall", {{{2, 2}, replacement}}},
        {"removed with its neighbours", {{{1, 2}, std::nullopt}, {{2, 2}, std::nullopt}, {{3, 2}, std::nullopt}}},
        {"removed twice in one op", {{{2, 2}, std::nullopt}, {{2, 2}, replacement}, {{2, 2}, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Edit made = edit({WallsOp{c.changes}});
        History history;
        history.apply(doc, made);
        ASSERT_FALSE(doc.wallAt({2, 2}) && doc.wallAt({2, 2})->hasSecret);
        EXPECT_EQ(std::count(doc.destructableWalls.walls.begin(), doc.destructableWalls.walls.end(),
                             qor::map::WallCell{2, 2}),
                  0);
        history.undo(doc);
        EXPECT_EQ(doc.secretWalls.walls, before.secretWalls.walls);
        EXPECT_EQ(doc.destructableWalls.walls, before.destructableWalls.walls);
        EXPECT_EQ(doc.windowWalls.walls, before.windowWalls.walls);
        EXPECT_TRUE(doc == before);
        history.redo(doc);
        history.undo(doc);
        EXPECT_TRUE(doc == before);

        // The inverse as the op format carries it.
        const Edit inverse = apply(doc, made);
        const std::vector<std::uint8_t> bytes = encodeEdit(inverse, fixtureThings());
        EXPECT_EQ(bytes.at(4), 4) << "the format that holds the further entries";
        EXPECT_EQ(encodeEdit(made, fixtureThings()).at(4), 3) << "the made edit, as before";
        const Edit carried = decodeEdit(bytes.data(), bytes.size(), fixtureThings());
        EXPECT_TRUE(carried == inverse);
        apply(doc, carried);
        EXPECT_TRUE(doc == before);
    }
}

TEST(ApplyEdit, PolygonAndGroupIds) {
    MapDocument doc = sample();
    PolygonsOp op;
    op.polygons.resize(3);
    const Edit inverse = apply(doc, edit({op}));
    EXPECT_EQ(doc.polygonIds, (std::vector<std::uint32_t>{3, 9, 10}));
    EXPECT_EQ(doc.nextPolygonId, 11u);
    EXPECT_EQ(std::get<PolygonsOp>(inverse.ops.at(0)).ids, (std::vector<std::uint32_t>{3, 9}));
    EXPECT_FALSE(std::get<PolygonsOp>(inverse.ops.at(0)).base);

    GroupsOp groups;
    groups.groups.resize(2);
    groups.ids = {40, 7};
    apply(doc, edit({groups}));
    EXPECT_EQ(doc.groupIds, (std::vector<std::uint32_t>{40, 7}));
    EXPECT_EQ(doc.nextGroupId, 41u);

    // Fresh ids skip those taken; a candidate of 0 counts as 1.
    EXPECT_EQ(keysFor({}, {2, 1}, 4, 1), (std::vector<std::uint32_t>{2, 1, 3, 4}));
    EXPECT_EQ(keysFor({}, {5, 6, 7}, 2, 0), (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(keysFor({}, {}, 2, 0), (std::vector<std::uint32_t>{1, 2}));
}

TEST(ApplyEdit, CarriersStayTreesWithinTheReadersDepth) {
    // A chain whose last item lies 64 deep: one more level is refused when
    // added and when an object is moved into it with what it carries.
    MapDocument doc;
    doc.objects[1] = thing("Chest");
    for (std::uint32_t id = 2; id <= 65; ++id)
        doc.objects[id] = thing("Chest", id - 1);
    doc.objects[70] = thing("Chest");
    doc.objects[71] = thing("Chest", 70);
    doc.nextObjectId = 72;
    const MapDocument before = doc;
    EXPECT_EQ(formatErrorOf([&] {
                  apply(doc, edit({AddObjectsOp{{{80, thing("Chest", 65)}}}}));
              }),
              "map editor op: object 80's owner doesn't exist");
    EXPECT_NO_THROW(apply(doc, edit({AddObjectsOp{{{80, thing("Chest", 64)}}}})));
    doc = before;
    EXPECT_EQ(formatErrorOf([&] {
                  apply(doc, edit({ReplaceObjectsOp{{{70, thing("Chest", 64)}}}}));
              }),
              "map editor op: object 70's owner doesn't exist");
    EXPECT_TRUE(doc == before);
    applyAndUndo(doc, edit({ReplaceObjectsOp{{{70, thing("Chest", 63)}}}}));
}

TEST(ApplyEdit, CollectObjectWalksDepthFirst) {
    MapDocument doc = sample();
    doc.objects[7] = thing("Gold", 1);
    doc.objects[7].order = 0;
    doc.objects[2].order = 1;
    std::vector<ObjectEntry> list;
    collectObject(doc, 1, list);
    std::vector<std::uint32_t> ids;
    for (const auto& e : list)
        ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 7, 2, 3}));
}

} // namespace
