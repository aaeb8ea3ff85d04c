#include "document_fixture.h"

#include "mapedit/document/object_sections.h"
#include "mapedit/document/read_document.h"
#include "mapedit/document/write_document.h"
#include "qor/map/map_writer.h"
#include "qor/map/object_xfer.h"
#include "qor/map/polygons.h"
#include "qor/map/waypoints.h"

#include <algorithm>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

DocObject item(std::string type, std::uint32_t carrier = 0, std::uint64_t order = 0) {
    DocObject o;
    o.typeName = std::move(type);
    o.carrier = carrier;
    o.order = order;
    o.header.details = qor::map::ObjectDetails{};
    o.header.details->onPickup = qor::map::ScriptHandler{};
    o.header.details->decay = 0;
    return o;
}

std::vector<std::string> sectionNames(const qor::map::MapFile& m) {
    std::vector<std::string> names;
    for (const auto& s : m.sections)
        names.push_back(s.name);
    return names;
}

qor::map::Wall wallAt(std::uint8_t x, std::uint8_t y) {
    qor::map::Wall w;
    w.x = x, w.y = y, w.minimapGroup = 100;
    return w;
}

TEST(ObjectSections, CarriersAreFollowedByTheirItems) {
    MapDocument doc;
    doc.objects[1] = item("Chest", 0, 2);
    doc.objects[2] = item("RedPotion", 1, 5);
    doc.objects[3] = item("Barrel", 0, 1);
    doc.objects[4] = item("BluePotion", 1, 5);
    doc.objects[5] = item("Gold", 1, 0);
    doc.objects[5].xfer = qor::map::xfer::Default{};
    doc.objects[5].typeName = "CurePoisonPotion";
    EXPECT_EQ(objectOrder(doc), (std::vector<std::uint32_t>{3, 1, 5, 2, 4}));
    const ObjectSections s = objectRecords(doc, fixtureThings());
    ASSERT_EQ(s.data.records.size(), 5u);
    const qor::map::ObjectXfer chest(s.data.records[1].data);
    EXPECT_EQ(chest.header.details->inventoryCount, 3);
    // A rebuilt table: ids by first use, entries in thing-database order.
    std::vector<std::uint16_t> ids;
    std::vector<std::int64_t> index;
    for (const auto& e : s.toc.entries) {
        ids.push_back(e.id);
        index.push_back(fixtureThings().find(e.name) - fixtureThings().types.data());
    }
    EXPECT_TRUE(std::is_sorted(index.begin(), index.end()));
    EXPECT_EQ(s.data.records[0].typeId,
              std::find_if(s.toc.entries.begin(), s.toc.entries.end(), [](auto& e) { return e.name == "Barrel"; })->id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(s.toc.version, 1);
}

TEST(ObjectSections, InventoryLimitsAndRefusals) {
    const auto& db = fixtureThings();
    for (std::uint32_t count : {255u, 256u}) {
        MapDocument doc;
        doc.objects[1] = item("Chest");
        for (std::uint32_t i = 0; i < count; ++i)
            doc.objects[2 + i] = item("RedPotion", 1, i);
        if (count == 255)
            EXPECT_EQ(qor::map::ObjectXfer(objectRecords(doc, db).data.records[0].data).header.details->inventoryCount,
                      255);
        else
            EXPECT_EQ(formatErrorOf([&] { objectRecords(doc, db); }),
                      "map editor: more than 255 items in one inventory");
    }
    MapDocument doc;
    doc.objects[1] = item("Chest");
    doc.objects[1].header.details.reset();
    doc.objects[1].header.detailsFlag = 0;
    EXPECT_NO_THROW(objectRecords(doc, db));
    doc.objects[2] = item("RedPotion", 1);
    EXPECT_EQ(formatErrorOf([&] { objectRecords(doc, db); }),
              "map editor: an object without header details can't carry items");
    doc.objects[2].carrier = 9;
    EXPECT_EQ(formatErrorOf([&] { objectOrder(doc); }), "map editor: inventory item whose owner is gone");
    doc.objects[2] = item("NoSuchThing");
    EXPECT_EQ(formatErrorOf([&] { objectRecords(doc, db); }),
              "map editor: object type NoSuchThing is not in thing.bin");
}

TEST(ObjectSections, CirclesAndDeepInventoriesStopTheWrite) {
    MapDocument doc;
    doc.objects[1] = item("Chest");
    doc.objects[2] = item("Chest", 3);
    doc.objects[3] = item("Chest", 2);
    EXPECT_EQ(formatErrorOf([&] { objectOrder(doc); }), "map editor: objects carry each other in a circle");
    doc.objects[2].carrier = 2;
    doc.objects[3].carrier = 1;
    EXPECT_EQ(formatErrorOf([&] { objectOrder(doc); }), "map editor: objects carry each other in a circle");

    // A chain whose last item lies 64 deep writes and reads back; 65 deep
    // is what the reader refuses.
    MapDocument chain;
    chain.objects[1] = item("Chest");
    for (std::uint32_t id = 2; id <= 65; ++id)
        chain.objects[id] = item("Chest", id - 1);
    const MapDocument back = readDocument(parse(mapBytes(chain, fixtureThings())), fixtureThings());
    EXPECT_EQ(back.objects.at(65).carrier, 64u);
    chain.objects[66] = item("Chest", 65);
    EXPECT_EQ(formatErrorOf([&] { mapBytes(chain, fixtureThings()); }),
              "map editor: inventories nested deeper than 64");
}

TEST(ObjectSections, AStoredTableIsKeptUntilATypeIsMissing) {
    MapDocument doc;
    doc.objectToc = qor::map::ObjectToc{1, {{4, "Chest"}, {9, "Gold"}, {2, "Barrel"}}};
    doc.objects[1] = item("Barrel");
    doc.objects[1].tocId = 2;
    doc.objects[2] = item("Chest", 0, 1);
    doc.objects[2].tocId = 7; // not the stored id of its type: the table's id is used
    ObjectSections s = objectRecords(doc, fixtureThings());
    EXPECT_EQ(s.toc, *doc.objectToc);
    EXPECT_EQ(s.data.records[0].typeId, 2);
    EXPECT_EQ(s.data.records[1].typeId, 4);

    doc.objects[3] = item("RedPotion", 0, 2);
    doc.objectToc->version = 3;
    s = objectRecords(doc, fixtureThings());
    EXPECT_EQ(s.toc.version, 3);
    ASSERT_EQ(s.toc.entries.size(), 3u); // Gold, unused, is gone
    std::map<std::string, std::uint16_t> ids;
    for (const auto& e : s.toc.entries)
        ids[e.name] = e.id;
    EXPECT_EQ(ids, (std::map<std::string, std::uint16_t>{{"Barrel", 1}, {"Chest", 2}, {"RedPotion", 3}}));
    EXPECT_EQ(s.data.records[1].typeId, 2);
}

TEST(WriteSections, SectionsAddedInCanonicalPlaces) {
    MapDocument doc;
    doc.sections = {"MapInfo", "DebugData", "ObjectTOC", "ObjectData"};
    qor::map::Waypoint w;
    w.id = 1;
    doc.wayPoints.waypoints.push_back(w);
    doc.scriptObject.bytes = {1, 2};
    EXPECT_EQ(sectionNames(writeSections(doc, fixtureThings())),
              (std::vector<std::string>{"MapInfo", "WayPoints", "DebugData", "ObjectTOC", "ObjectData"}));

    const MapDocument blank = MapDocument::blank();
    const auto bytes = mapBytes(blank, fixtureThings());
    const qor::map::MapFile written = parse(bytes);
    EXPECT_EQ(written.sections.size(), 16u);
    EXPECT_EQ(readDocument(written, fixtureThings()).sections, blank.sections);

    doc.sections.push_back("Extra");
    EXPECT_EQ(formatErrorOf([&] { writeSections(doc, fixtureThings()); }), "map editor: unknown section Extra");
}

TEST(WriteSections, ObjectTocMustPrecedeObjectDataOnceThereAreObjects) {
    MapDocument doc;
    doc.sections = {"MapInfo", "ObjectData", "ObjectTOC"};
    EXPECT_EQ(sectionNames(writeSections(doc, fixtureThings())), doc.sections);
    doc.objects[1] = item("Barrel");
    EXPECT_EQ(formatErrorOf([&] { writeSections(doc, fixtureThings()); }),
              "map editor: ObjectTOC must come before ObjectData");
}

TEST(WriteSections, WallsCornerAndBounds) {
    MapDocument doc;
    doc.cornerX = 40, doc.cornerY = 41;
    EXPECT_EQ(writeSections(doc, fixtureThings()).minWallX, 40u);
    doc.walls[{3, 4}] = wallAt(3, 5);
    EXPECT_EQ(formatErrorOf([&] { writeSections(doc, fixtureThings()); }),
              "map editor: a wall's coordinates don't match its cell");
    doc.walls.clear();
    for (Cell c : {Cell{5, 2}, Cell{2, 9}, Cell{7, 1}})
        doc.setWall(wallAt(c.x, c.y));
    doc.wallOrder = {{2, 9}, {7, 1}};
    doc.setWall(wallAt(1, 3));
    std::vector<Cell> cells;
    for (const auto& w : wallList(doc))
        cells.push_back({w.x, w.y});
    // Stored walls first, in their order; the others by y, then x.
    EXPECT_EQ(cells, (std::vector<Cell>{{2, 9}, {7, 1}, {5, 2}, {1, 3}}));
    qor::map::MapFile m = writeSections(doc, fixtureThings());
    EXPECT_EQ(m.minWallX, 1u);
    EXPECT_EQ(m.minWallY, 1u);
    EXPECT_EQ(wallBounds(doc), (Bounds{1, 1, 7, 9}));

    // Kept corner words hold while the corner is as it was at reading.
    doc.keptCorner = KeptCorner{0, 0, 1, 1};
    m = writeSections(doc, fixtureThings());
    EXPECT_EQ(m.minWallX, 0u);
    doc.removeWall({1, 3});
    m = writeSections(doc, fixtureThings());
    EXPECT_EQ(m.minWallX, 2u);
    EXPECT_EQ(m.minWallY, 1u);
}

TEST(WriteSections, PolygonPointsAreNumberedInListOrder) {
    MapDocument doc;
    doc.polygons.version = 3;
    doc.polygons.points = {{7, 1, 1}, {3, 2, 2}, {9, 3, 3}};
    Polygon p;
    p.corners = {9, 7, 44};
    p.flags = 1;
    doc.polygons.polygons.push_back(p);
    const MapDocument before = doc;
    const qor::map::MapFile m = writeSections(doc, fixtureThings());
    const qor::map::Polygons written = qor::map::readPolygons(m.section("Polygons")->data);
    EXPECT_EQ(written.version, 4);
    EXPECT_EQ(written.points[0].id, 1u);
    EXPECT_EQ(written.points[2].id, 3u);
    EXPECT_EQ(written.polygons[0].corners, (std::vector<std::uint32_t>{3, 1, 44}));
    EXPECT_EQ(doc, before);
}

TEST(WriteSections, FloorEntriesKeptWhileTheirPairIsUnchanged) {
    MapDocument doc;
    qor::map::FloorTile a, b;
    a.tile = 1, b.tile = 2;
    doc.tiles.cell(3, 1).odd = b;
    doc.tiles.cell(0, 0).even = a;
    doc.floorOrder = {pairKey(3, 1), pairKey(5, 5), pairKey(3, 1)};
    KeptPair kept;
    kept.entries = {{3, 1, a, std::nullopt}, {3, 1, b, std::nullopt}};
    kept.odd = b;
    doc.keptPairs[pairKey(3, 1)] = kept;
    auto at = [](const std::vector<qor::map::TilePair>& l) {
        std::vector<std::pair<int, int>> out;
        for (const auto& e : l)
            out.emplace_back(e.x, e.y);
        return out;
    };
    auto list = floorList(doc);
    EXPECT_EQ(at(list), (std::vector<std::pair<int, int>>{{3, 1}, {3, 1}, {0, 0}}));
    EXPECT_EQ(list[0], kept.entries[0]);
    // A changed pair is one merged entry at its first place.
    doc.tiles.cell(3, 1).even = a;
    list = floorList(doc);
    EXPECT_EQ(at(list), (std::vector<std::pair<int, int>>{{3, 1}, {0, 0}}));
    EXPECT_EQ(list[0].second, a);
    doc.tiles.cell(3, 1) = {};
    EXPECT_EQ(at(floorList(doc)), (std::vector<std::pair<int, int>>{{0, 0}}));
}

} // namespace
