#include "mapedit/document/map_document.h"
#include "mapedit/document/content_hash.h"
#include "mapedit/document/stock_maps.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::mapedit;
using qor::map::FloorTile;

FloorTile tile(std::uint8_t kind) {
    FloorTile t;
    t.tile = kind;
    return t;
}

TEST(MapDocument, TileCoordinatesMapToCellAndSlot) {
    MapDocument doc;
    EXPECT_TRUE(doc.setTile(1, -1, tile(7)));
    EXPECT_TRUE(doc.tiles.cell(0, 0).odd);
    EXPECT_FALSE(doc.tiles.cell(0, 0).even);
    ASSERT_NE(doc.tileAt(1, -1), nullptr);
    EXPECT_EQ(doc.tileAt(1, -1)->tile, 7);

    EXPECT_TRUE(doc.setTile(4, 6, tile(3)));
    EXPECT_EQ(doc.tiles.cell(2, 3).even->tile, 3);
    EXPECT_TRUE(doc.setTile(5, 7, tile(4)));
    EXPECT_EQ(doc.tiles.cell(2, 4).odd->tile, 4);
    EXPECT_EQ(doc.tiles.tileCount(), 3u);

    struct Case {
        int x, y;
    };
    // Odd sums, y + 1 of 256, x past the grid, negative x.
    for (const Case c : {Case{0, -1}, Case{2, 255}, Case{1, 254}, Case{1, 255}, Case{256, 0}, Case{-1, 1}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(doc.tileAt(c.x, c.y), nullptr);
        EXPECT_FALSE(doc.setTile(c.x, c.y, tile(1)));
    }
    EXPECT_EQ(doc.tiles.tileCount(), 3u);
    // The far corners are on the grid.
    EXPECT_TRUE(doc.setTile(255, 253, tile(1)));
    EXPECT_TRUE(doc.setTile(254, 254, tile(1)));
    EXPECT_TRUE(doc.setTile(1, -1, std::nullopt));
    EXPECT_EQ(doc.tileAt(1, -1), nullptr);
    EXPECT_EQ(doc.tiles.tileCount(), 4u);
}

TEST(MapDocument, UseSectionInsertsByCanonicalOrder) {
    struct Case {
        std::vector<std::string> before;
        std::string added;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {{"MapInfo", "FloorMap"}, "WallMap", {"MapInfo", "WallMap", "FloorMap"}},
        {{"MapInfo", "Custom"}, "WallMap", {"MapInfo", "WallMap", "Custom"}},
        {{"MapInfo", "WallMap"}, "Custom", {"MapInfo", "WallMap", "Custom"}},
        {{"ObjectData", "MapInfo"}, "ObjectTOC", {"ObjectTOC", "ObjectData", "MapInfo"}},
        {{"MapInfo", "WallMap"}, "WallMap", {"MapInfo", "WallMap"}},
        {{"MapInfo", "wallmap"}, "WallMap", {"MapInfo", "WallMap", "wallmap"}},
        {{}, "FloorMap", {"FloorMap"}},
    };
    for (const Case& c : cases) {
        MapDocument doc;
        doc.sections = c.before;
        doc.useSection(c.added);
        EXPECT_EQ(doc.sections, c.after) << c.added;
    }
}

TEST(MapDocument, BlankAgainstConstructed) {
    const MapDocument blank = MapDocument::blank();
    ASSERT_EQ(blank.sections.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(blank.sections[i], canonicalSections[i]);
    EXPECT_EQ(blank.info.version, 3);
    const MapDocument made;
    EXPECT_TRUE(made.sections.empty());
    EXPECT_EQ(made.info.version, 2);
    EXPECT_EQ(made.nextObjectId, 1u);
    EXPECT_EQ(made.magic, 0xFADEFACEu);
}

TEST(MapDocument, WallsAndTheirLists) {
    MapDocument doc;
    doc.secretWalls.walls = {{5, 5}, {3, 4}, {6, 6}};
    doc.destructableWalls.walls = {{3, 4}, {1, 1}};
    doc.windowWalls.walls = {{3, 4}};
    // An empty cell: nothing goes, not even the secret wall there.
    EXPECT_FALSE(doc.removeWall({5, 5}));
    EXPECT_EQ(doc.secretWalls.walls.size(), 3u);

    qor::map::Wall w;
    w.x = 3, w.y = 4, w.material = 2;
    doc.setWall(w);
    EXPECT_EQ(doc.sections, std::vector<std::string>{"WallMap"});
    w.material = 5; // replaces
    doc.setWall(w);
    ASSERT_EQ(doc.walls.size(), 1u);
    EXPECT_EQ(doc.walls.at({3, 4}).material, 5);
    EXPECT_TRUE(doc.removeWall({3, 4}));
    EXPECT_TRUE(doc.walls.empty());
    ASSERT_EQ(doc.secretWalls.walls.size(), 2u);
    EXPECT_EQ(doc.secretWalls.walls[0].x, 5u);
    EXPECT_EQ(doc.secretWalls.walls[1].x, 6u);
    ASSERT_EQ(doc.destructableWalls.walls.size(), 1u);
    EXPECT_EQ(doc.destructableWalls.walls[0].x, 1u);
    EXPECT_TRUE(doc.windowWalls.walls.empty());
}

TEST(MapDocument, CellsOrderByYThenX) {
    EXPECT_LT((Cell{9, 1}), (Cell{0, 2}));
    EXPECT_LT((Cell{1, 2}), (Cell{2, 2}));
    EXPECT_EQ(pairKey(3, 4), 0x0304);
}

DocObject object(std::uint32_t carrier = 0) {
    DocObject o;
    o.typeName = "Chest";
    o.carrier = carrier;
    return o;
}

TEST(MapDocument, AddObjectGivesExtentOrderAndId) {
    MapDocument doc;
    doc.nextObjectId = 7;
    const std::uint32_t first = doc.addObject(object());
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(doc.nextObjectId, 8u);
    const DocObject& a = doc.objects.at(first);
    EXPECT_EQ(a.header.extent, 1u);
    EXPECT_EQ(a.order, 0u);
    EXPECT_EQ(doc.sections, (std::vector<std::string>{"ObjectTOC", "ObjectData"}));

    DocObject second = object();
    second.header.extent = 40;
    second.tocId = 9;
    const std::uint32_t id2 = doc.addObject(second);
    EXPECT_EQ(doc.objects.at(id2).order, 1u);
    EXPECT_EQ(doc.objects.at(id2).header.extent, 40u);
    EXPECT_EQ(doc.objects.at(id2).tocId, 0u);
    EXPECT_EQ(doc.nextExtent(), 41u);
    // A carried item counts its order among its carrier's items.
    EXPECT_EQ(doc.objects.at(doc.addObject(object(first))).order, 0u);
}

TEST(MapDocument, AddObjectSettlesHeaderPartsByVersion) {
    MapDocument doc;
    DocObject o = object();
    o.header.version = 64;
    o.header.detailsFlag = 0;
    o.header.details = qor::map::ObjectDetails{};
    const DocObject& v64 = doc.objects.at(doc.addObject(o));
    EXPECT_EQ(v64.header.detailsFlag, 255);
    EXPECT_TRUE(v64.header.details->onPickup);
    EXPECT_EQ(v64.header.details->decay, 0u);

    o.header.version = 62;
    o.header.detailsFlag = 3;
    o.header.details->onPickup = qor::map::ScriptHandler{};
    o.header.details->decay = 5;
    const DocObject& v62 = doc.objects.at(doc.addObject(o));
    EXPECT_EQ(v62.header.detailsFlag, 3);
    EXPECT_FALSE(v62.header.details->onPickup);
    EXPECT_FALSE(v62.header.details->decay);

    DocObject plain = object();
    plain.header.detailsFlag = 1;
    EXPECT_EQ(doc.objects.at(doc.addObject(plain)).header.detailsFlag, 0);
}

TEST(MapDocument, AddObjectRefusals) {
    MapDocument doc;
    EXPECT_THROW(
        {
            try {
                doc.addObject(object(5));
            } catch (const qor::FormatError& e) {
                EXPECT_STREQ(e.what(), "map editor: inventory owner doesn't exist");
                throw;
            }
        },
        qor::FormatError);
    // The last id would wrap the counter: refused, the document as it was.
    doc.nextObjectId = 0xFFFFFFFFu;
    const MapDocument before = doc;
    try {
        doc.addObject(object());
        ADD_FAILURE() << "no error";
    } catch (const qor::FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: no free object id");
    }
    EXPECT_EQ(doc, before);
    doc.nextObjectId = 0xFFFFFFFEu;
    EXPECT_EQ(doc.addObject(object()), 0xFFFFFFFEu);
    EXPECT_EQ(doc.nextObjectId, 0xFFFFFFFFu);
}

TEST(MapDocument, RemoveObjectTakesItsWholeInventory) {
    MapDocument doc;
    const auto chest = doc.addObject(object());
    const auto bag = doc.addObject(object(chest));
    const auto potion = doc.addObject(object(bag));
    const auto other = doc.addObject(object());
    EXPECT_TRUE(doc.removeObject(chest));
    EXPECT_FALSE(doc.objects.contains(bag));
    EXPECT_FALSE(doc.objects.contains(potion));
    EXPECT_TRUE(doc.objects.contains(other));
    EXPECT_FALSE(doc.removeObject(chest));

    // Objects that carry each other in a circle end, and go together.
    doc.objects[10] = object(11);
    doc.objects[11] = object(10);
    doc.objects[12] = object(12);
    EXPECT_TRUE(doc.removeObject(10));
    EXPECT_TRUE(doc.removeObject(12));
    EXPECT_EQ(doc.objects.size(), 1u);
}

TEST(MapDocument, CarriedByOrdersByKeyThenId) {
    MapDocument doc;
    doc.objects[2] = object();
    doc.objects[2].order = 1;
    doc.objects[9] = object();
    doc.objects[9].order = 0;
    doc.objects[4] = object();
    doc.objects[4].order = 1;
    doc.objects[5] = object(4);
    EXPECT_EQ(doc.carriedBy(0), (std::vector<std::uint32_t>{9, 2, 4}));
    EXPECT_EQ(doc.carriedBy(4), (std::vector<std::uint32_t>{5}));
    EXPECT_TRUE(doc.carriedBy(9).empty());
}

TEST(MapDocument, PolygonAndGroupIndices) {
    MapDocument doc;
    doc.polygons.polygons.resize(2);
    doc.polygonIds = {4, 7, 9}; // one id more than polygons
    EXPECT_EQ(doc.polygonIndex(7), 1u);
    EXPECT_FALSE(doc.polygonIndex(9));
    EXPECT_FALSE(doc.polygonIndex(5));
    doc.groupData.groups.resize(1);
    doc.groupIds = {3};
    EXPECT_EQ(doc.groupIndex(3), 0u);
    EXPECT_FALSE(doc.groupIndex(1));
}

TEST(MapDocument, CopiesShareNothing) {
    MapDocument doc;
    doc.setTile(4, 6, tile(3));
    MapDocument copy = doc;
    copy.tileAt(4, 6)->tile = 9;
    EXPECT_EQ(doc.tileAt(4, 6)->tile, 3);
    EXPECT_NE(copy, doc);
}

TEST(ContentHash, KnownValuesAndTheIgnoredWord) {
    const std::vector<std::uint8_t> abc = {'a', 'b', 'c'};
    EXPECT_EQ(contentHash(abc), 0xE16801510DB89EFEull);
    EXPECT_EQ(contentHash({}), 0x14650FB0739D0383ull);
    std::vector<std::uint8_t> a(12, 1), b(12, 1);
    b[8] = 0xFF, b[11] = 0x7F;
    EXPECT_EQ(contentHash(a), contentHash(b));
    b[7] = 0;
    EXPECT_NE(contentHash(a), contentHash(b));
    // The length counts: trailing zeros change the hash.
    std::vector<std::uint8_t> c = a;
    c.push_back(0);
    EXPECT_NE(contentHash(a), contentHash(c));
}

TEST(StockMaps, NamesIgnoringCase) {
    EXPECT_TRUE(isStockMap("FORTRESS"));
    EXPECT_TRUE(isStockMap("fortress"));
    EXPECT_TRUE(isStockMap("estate"));
    EXPECT_TRUE(isStockMap("Wiz11A"));
    EXPECT_FALSE(isStockMap("fortres"));
    EXPECT_FALSE(isStockMap("Estate2"));
    EXPECT_FALSE(isStockMap(""));
}

} // namespace
