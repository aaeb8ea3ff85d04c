#include "mapedit/session/element_key.h"
#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;

DocObject carriedBy(std::uint32_t carrier) {
    DocObject o;
    o.typeName = "Chest";
    o.carrier = carrier;
    return o;
}

ElementKey objectKey(std::int32_t id) {
    return elementKey(ElementKind::Object, id);
}

// A chest (1) on the map holding an item (2), which holds another (3); a
// crate (4) on the map.
MapDocument chestDocument() {
    MapDocument doc;
    doc.objects[1] = carriedBy(0);
    doc.objects[2] = carriedBy(1);
    doc.objects[3] = carriedBy(2);
    doc.objects[4] = carriedBy(0);
    doc.nextObjectId = 5;
    return doc;
}

TEST(ElementKey, DisplayNames) {
    const std::pair<ElementKey, std::string> cases[] = {
        {objectKey(12), "object 12"},
        {objectKey(-5), "object -5"},
        {elementKey(ElementKind::Wall, 12, 40), "wall 12,40"},
        {elementKey(ElementKind::Wall, 7, 9), "wall 7,9"},
        {elementKey(ElementKind::Tile, 3, -1), "tile 3,-1"},
        {elementKey(ElementKind::Waypoint, 8), "waypoint 8"},
        {elementKey(ElementKind::Polygon, 3), "polygon #3"},
        {elementKey(ElementKind::Group, 4), "group #4"},
        {wholeScriptKey(), "the script"},
        {elementKey(ElementKind::Script, 0, 0, "Spawn"), "script function Spawn"},
        {elementKey(ElementKind::Script, 0, 0, "**"), "script function **"},
        {elementKey(ElementKind::MapInfo), "the map info"},
        {ElementKey{8, 1, 2, ""}, "element"},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(elementName(key), name);
}

TEST(ElementKey, OrderIsKindThenSignedNumbersThenNameBytes) {
    const ElementKey ordered[] = {
        objectKey(-1),
        objectKey(9),
        elementKey(ElementKind::Wall, 0, 0),
        elementKey(ElementKind::Tile, 3, 10),
        elementKey(ElementKind::Tile, 4, -3),
        elementKey(ElementKind::Tile, 4, 0),
        elementKey(ElementKind::Script, 0, 0, "*"),
        elementKey(ElementKind::Script, 0, 0, "Spawn"),
        elementKey(ElementKind::Script, 0, 0, "SpawnAll"),
        elementKey(ElementKind::Script, 0, 0, "\xE9"),
        elementKey(ElementKind::MapInfo),
    };
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i)
        EXPECT_LT(ordered[i], ordered[i + 1]) << i;
}

TEST(ElementKey, BinaryFormAndUnknownKinds) {
    qor::ByteWriter w;
    putElementKey(w, elementKey(ElementKind::Tile, -2, 40, "ab"));
    EXPECT_EQ(w.bytes, (std::vector<std::uint8_t>{2, 0xFE, 0xFF, 0xFF, 0xFF, 40, 0, 0, 0, 2, 0, 'a', 'b'}));
    qor::ByteReader r(w.bytes, "k");
    EXPECT_EQ(readElementKey(r), elementKey(ElementKind::Tile, -2, 40, "ab"));

    w.bytes[0] = 8;
    qor::ByteReader bad(w.bytes, "k");
    EXPECT_THROW(
        try { readElementKey(bad); } catch (const qor::FormatError& e) {
            EXPECT_STREQ(e.what(), "map editor session: unknown element kind");
            throw;
        },
        qor::FormatError);
}

TEST(TopOwner, FollowsCarriersAtMost64Steps) {
    MapDocument doc = chestDocument();
    EXPECT_EQ(doc.topOwner(3), 1u);
    EXPECT_EQ(doc.topOwner(1), 1u);
    EXPECT_EQ(doc.topOwner(99), 99u);

    // 1 is carried by 2, ... 69 by 70: the 64th carrier is 65.
    MapDocument chain;
    for (std::uint32_t id = 1; id <= 70; ++id)
        chain.objects[id] = carriedBy(id < 70 ? id + 1 : 0);
    EXPECT_EQ(chain.topOwner(1), 65u);
    EXPECT_EQ(chain.topOwner(7), 70u);

    // 1 -> 2 -> 3 -> 1: an id of the loop after 64 steps.
    MapDocument loop;
    loop.objects[1] = carriedBy(2);
    loop.objects[2] = carriedBy(3);
    loop.objects[3] = carriedBy(1);
    EXPECT_EQ(loop.topOwner(1), 2u); // 64 = 3 * 21 + 1
}

TEST(TouchedElements, ObjectKeysNameTheOutermostCarrier) {
    const MapDocument doc = chestDocument();
    DocObject free = carriedBy(0);
    DocObject intoItem = carriedBy(3);
    DocObject intoGone = carriedBy(77);
    const std::pair<Edit, ElementKeys> cases[] = {
        {Edit{}, {}},
        {Edit{"s", {SectionsOp{{"MapInfo"}}}}, {}},
        {Edit{"m", {MoveObjectsOp{{{3, 1, 1}}}}}, {objectKey(1)}},
        {Edit{"m", {MoveObjectsOp{{{4, 1, 1}, {99, 0, 0}}}}}, {objectKey(4)}},
        {Edit{"a", {AddObjectsOp{{{9, intoItem}}}}}, {objectKey(1)}},
        {Edit{"a", {AddObjectsOp{{{9, free}, {10, intoGone}}}}}, {}},
        {Edit{"d", {RemoveObjectsOp{{2, 99}}}}, {objectKey(1)}},
        {Edit{"r", {ReplaceObjectsOp{{{4, intoItem}}}}}, {objectKey(1), objectKey(4)}},
        {Edit{"r", {ReplaceObjectsOp{{{99, carriedBy(4)}}}}}, {objectKey(4)}},
    };
    for (const auto& [edit, keys] : cases)
        EXPECT_EQ(touchedElements(doc, edit), keys) << edit.label;
}

TEST(TouchedElements, CellsSectionsAndScripts) {
    MapDocument doc;
    qor::map::Waypoint wp;
    wp.id = 6;
    doc.wayPoints.waypoints.push_back(wp);
    WaypointChange gone{6, std::nullopt, -1, false};
    WaypointChange fresh{7, wp, -1, true};
    const Edit edit{"all",
                    {WallsOp{{WallChange{Cell{12, 40}, std::nullopt}}}, TilesOp{{TileChange{3, -1, std::nullopt}}},
                     WaypointsOp{{gone, fresh}}, AmbientOp{}, MapIntroOp{}, ScriptSourceOp{"x"}, ScriptObjectOp{}}};
    EXPECT_EQ(touchedElements(doc, edit),
              (ElementKeys{elementKey(ElementKind::Wall, 12, 40), elementKey(ElementKind::Tile, 3, -1),
                           elementKey(ElementKind::Waypoint, 6), wholeScriptKey(), elementKey(ElementKind::MapInfo)}));
    for (const Op& op : {Op{MapInfoOp{}}, Op{DebugDataOp{}}})
        EXPECT_EQ(touchedElements(doc, Edit{"i", {op}}), ElementKeys{elementKey(ElementKind::MapInfo)});
}

TEST(TouchedElements, WholeListsNameTheRecordsTheyChangeOrDrop) {
    MapDocument doc;
    doc.polygons.points = {{1, 10, 10}, {2, 20, 10}, {3, 20, 20}};
    for (std::uint32_t key : {3u, 5u, 8u}) {
        Polygon p;
        p.name = "p" + std::to_string(key);
        p.corners = {1, 2, 3};
        doc.polygons.polygons.push_back(p);
        doc.polygonIds.push_back(key);
    }
    doc.nextPolygonId = 9;
    auto same = [&] {
        PolygonsOp op;
        op.points = doc.polygons.points;
        op.polygons = doc.polygons.polygons;
        op.ids = doc.polygonIds;
        return op;
    };
    auto keysOf = [&](const PolygonsOp& op) { return touchedElements(doc, Edit{"p", {op}}); };
    auto polygon = [](std::int32_t k) { return elementKey(ElementKind::Polygon, k); };

    PolygonsOp appended = same();
    appended.polygons.push_back(Polygon{});
    appended.ids.push_back(9);
    EXPECT_EQ(keysOf(appended), ElementKeys{});

    PolygonsOp renamed = same();
    renamed.polygons[0].name = "renamed";
    EXPECT_EQ(keysOf(renamed), ElementKeys{polygon(3)});

    PolygonsOp dropped = same();
    dropped.polygons.erase(dropped.polygons.begin() + 1);
    dropped.ids.erase(dropped.ids.begin() + 1);
    EXPECT_EQ(keysOf(dropped), ElementKeys{polygon(5)});

    // Corners compare by place: new point ids at the same places change
    // nothing; moving a point changes every polygon that uses it.
    PolygonsOp renumbered = same();
    for (auto& p : renumbered.points)
        p.id += 10;
    for (auto& poly : renumbered.polygons)
        for (auto& c : poly.corners)
            c += 10;
    EXPECT_EQ(keysOf(renumbered), ElementKeys{});
    PolygonsOp moved = same();
    moved.points[1].x = 21;
    EXPECT_EQ(keysOf(moved), (ElementKeys{polygon(3), polygon(5), polygon(8)}));

    // Without its own keys the op pairs by position: one record fewer drops
    // the last.
    PolygonsOp byPosition = same();
    byPosition.ids.clear();
    byPosition.polygons.pop_back();
    EXPECT_EQ(keysOf(byPosition), ElementKeys{polygon(8)});

    // Groups: the whole record, members included.
    qor::map::Group g;
    g.name = "g";
    g.members = {1};
    doc.groupData.groups = {g, g};
    doc.groupIds = {2, 4};
    GroupsOp groups;
    groups.groups = {g, g};
    groups.groups[1].members.push_back(2);
    groups.ids = {2, 4};
    EXPECT_EQ(touchedElements(doc, Edit{"g", {groups}}), ElementKeys{elementKey(ElementKind::Group, 4)});
}

} // namespace
