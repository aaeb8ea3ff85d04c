#include "document_fixture.h"

#include "mapedit/document/read_document.h"
#include "mapedit/document/write_document.h"
#include "qor/core/byte_writer.h"
#include "qor/map/floor_map.h"
#include "qor/map/map_writer.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/wall_map.h"
#include "testdata/map_builder.h"
#include "testdata/quirk_maps.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <fstream>
#include <map>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
using qor::testdata::QuirkMap;

const std::vector<QuirkMap>& quirks() {
    static const std::vector<QuirkMap> maps = qor::testdata::quirkMaps(fixtureThings());
    return maps;
}

const QuirkMap& quirk(std::string_view name) {
    for (const QuirkMap& q : quirks())
        if (q.name == name)
            return q;
    throw std::logic_error("no quirk map " + std::string(name));
}

MapDocument read(const std::vector<std::uint8_t>& bytes) {
    return readDocument(parse(bytes), fixtureThings());
}

TEST(ReadDocument, EveryQuirkMapWritesBackToItsBytes) {
    ASSERT_GE(quirks().size(), 13u);
    for (const QuirkMap& q : quirks()) {
        SCOPED_TRACE(q.name);
        const MapDocument doc = read(q.bytes);
        EXPECT_EQ(mapBytes(doc, fixtureThings()), q.bytes);
        // What a copy writes is the same: it shares nothing but holds all.
        const MapDocument copy = doc;
        EXPECT_EQ(copy, doc);
    }
}

TEST(ReadDocument, RemembersWhatTheFileStored) {
    {
        const MapDocument doc = read(quirk("walls out of order").bytes);
        EXPECT_EQ(doc.wallOrder, (std::vector<Cell>{{3, 5}, {9, 2}, {4, 2}}));
        EXPECT_TRUE(doc.floorOrder.empty()); // stored row by row
        EXPECT_FALSE(doc.keptCorner);
        EXPECT_FALSE(doc.keptWallBounds);
    }
    {
        const MapDocument doc = read(quirk("floor pair twice, equal tiles").bytes);
        ASSERT_EQ(doc.keptPairs.size(), 1u);
        EXPECT_EQ(doc.keptPairs.at(pairKey(3, 1)).entries.size(), 2u);
        EXPECT_EQ(doc.floorOrder.size(), 5u);
    }
    {
        // The later entry's tiles show; the earlier's only where it lacks one.
        const MapDocument doc = read(quirk("floor pair twice, different tiles").bytes);
        const TileCell& c = doc.tiles.cell(3, 1);
        EXPECT_EQ(c.odd->tile, 1);
        EXPECT_EQ(c.odd->variation, 3);
        ASSERT_TRUE(c.even);
        EXPECT_EQ(c.even->variation, 1);
        const KeptPair& kept = doc.keptPairs.at(pairKey(3, 1));
        EXPECT_EQ(kept.entries.size(), 3u);
        EXPECT_EQ(kept.odd, c.odd);
    }
    {
        const MapDocument doc = read(quirk("floor entry without a tile").bytes);
        ASSERT_TRUE(doc.keptPairs.contains(pairKey(5, 4)));
        EXPECT_EQ(doc.keptPairs.at(pairKey(5, 4)).entries.size(), 1u);
        EXPECT_FALSE(doc.floorOrder.empty());
    }
    {
        const MapDocument doc = read(quirk("corner words and bounds as stored").bytes);
        EXPECT_EQ(doc.keptCorner, (KeptCorner{7, 0, 3, 2}));
        EXPECT_EQ(doc.keptWallBounds, (KeptBounds{{0, 0, 256, 256}, {3, 2, 7, 4}}));
        EXPECT_EQ(doc.keptFloorBounds, (KeptBounds{{1, 2, 3, 4}, {2, 1, 2, 2}}));
    }
    {
        // Two entries for id 3: the first name counts.
        const MapDocument doc = read(quirk("type table with an unused entry and a repeated id").bytes);
        EXPECT_EQ(doc.objects.at(2).typeName, "Crate");
        EXPECT_EQ(doc.objects.at(2).tocId, 3);
        EXPECT_EQ(doc.objectToc->entries.size(), 4u);
    }
    {
        const MapDocument doc = read(quirk("record padding and size high word").bytes);
        EXPECT_EQ(doc.objects.at(1).pad, (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
        EXPECT_EQ(doc.objects.at(2).sizeHigh, 0x00010000u);
    }
    {
        const MapDocument doc = read(quirk("older container layout").bytes);
        EXPECT_EQ(doc.magic, 0xFADEBEEFu);
        EXPECT_EQ(doc.crcWord, 0u);
    }
    {
        const MapDocument doc = read(quirk("ObjectData before ObjectTOC without objects").bytes);
        EXPECT_TRUE(doc.objects.empty());
        EXPECT_EQ(doc.nextObjectId, 1u);
        EXPECT_EQ(doc.sections.back(), "ObjectTOC");
    }
    {
        const MapDocument doc = read(quirk("sections out of the usual order").bytes);
        EXPECT_EQ(doc.sections,
                  (std::vector<std::string>{"MapInfo", "AmbientData", "WayPoints", "WallMap", "FloorMap"}));
        EXPECT_EQ(doc.wayPoints.waypoints.size(), 2u);
    }
    {
        const MapDocument doc = read(quirk("version 3 Polygons").bytes);
        EXPECT_EQ(doc.polygons.version, 3);
        EXPECT_EQ(doc.polygonIds, std::vector<std::uint32_t>{1});
        EXPECT_EQ(doc.nextPolygonId, 2u);
    }
    {
        const MapDocument doc = read(quirk("chest holding two items").bytes);
        ASSERT_EQ(doc.objects.size(), 3u);
        std::vector<std::uint32_t> carriers, orders;
        for (const auto& [id, o] : doc.objects) {
            carriers.push_back(o.carrier);
            orders.push_back(static_cast<std::uint32_t>(o.order));
        }
        EXPECT_EQ(carriers, (std::vector<std::uint32_t>{0, 1, 1}));
        EXPECT_EQ(orders, (std::vector<std::uint32_t>{0, 1, 2}));
        EXPECT_EQ(doc.objects.at(1).typeName, "Chest");
        EXPECT_EQ(doc.nextObjectId, 4u);
    }
}

TEST(ReadDocument, AStoredCrcWordHoldsOnlyWhileTheContentIsUnchanged) {
    const QuirkMap& q = quirk("a stored CRC word the map's content doesn't give");
    MapDocument doc = read(q.bytes);
    EXPECT_EQ(mapBytes(doc, fixtureThings()), q.bytes);
    qor::map::Wall w;
    w.x = 20, w.y = 20;
    doc.setWall(w);
    const auto edited = mapBytes(doc, fixtureThings());
    const auto computed = qor::map::encodeMap(writeSections(doc, fixtureThings()), fixtureThings());
    EXPECT_EQ(edited, computed);
    EXPECT_FALSE(std::equal(edited.begin() + 8, edited.begin() + 12, q.bytes.begin() + 8));
}

TEST(ReadDocument, AscendingStoresKeepNoOrder) {
    const qor::testdata::MapBuilder b = [] {
        qor::testdata::MapBuilder m;
        m.addWall(1, 1);
        m.addWall(2, 1);
        m.addWall(0, 2);
        return m;
    }();
    const MapDocument doc = read(qor::map::encodeMap(b.build(), fixtureThings()));
    EXPECT_TRUE(doc.wallOrder.empty());
    // Header words of 0 differ from the wall corner (0, 1).
    EXPECT_EQ(doc.keptCorner, (KeptCorner{0, 0, 0, 1}));
    // No walls: no kept corner whatever the words.
    qor::map::MapFile empty;
    empty.minWallX = 9;
    const MapDocument none = readDocument(empty, fixtureThings());
    EXPECT_FALSE(none.keptCorner);
    EXPECT_EQ(none.cornerX, 9u);
}

qor::map::MapFile withSection(std::string name, std::vector<std::uint8_t> bytes) {
    qor::map::MapFile m;
    m.sections.push_back({std::move(name), std::move(bytes), 0});
    return m;
}

TEST(ReadDocument, RefusalsWithTheirTexts) {
    const auto& db = fixtureThings();
    auto fails = [&](const qor::map::MapFile& m) { return formatErrorOf([&] { readDocument(m, db); }); };

    EXPECT_EQ(fails(withSection("Bogus", {})), "map editor: unknown section Bogus (the game can't load this map)");
    EXPECT_EQ(fails(withSection("mapinfo", {})), "map editor: unknown section mapinfo (the game can't load this map)");
    {
        qor::map::MapFile m = withSection("AmbientData", qor::map::writeAmbientData({}));
        m.sections.push_back(m.sections[0]);
        EXPECT_EQ(fails(m), "map editor: section AmbientData appears twice");
    }
    {
        qor::map::WallMap walls;
        walls.walls.resize(2);
        walls.walls[0].x = walls.walls[1].x = 4;
        EXPECT_EQ(fails(withSection("WallMap", qor::map::writeWallMap(walls))), "map editor: two walls at one cell");
    }
    qor::testdata::MapBuilder b;
    b.addObject("Barrel", 1, 10, 10);
    const qor::map::MapFile withObjects = b.build();
    {
        qor::map::MapFile m = withObjects;
        std::erase_if(m.sections, [](const auto& s) { return s.name == "ObjectTOC"; });
        EXPECT_EQ(fails(m), "map editor: ObjectData without ObjectTOC");
    }
    {
        qor::map::MapFile m = withObjects;
        m.section("ObjectTOC")->data = qor::map::writeObjectToc({1, {{2, "Barrel"}}});
        EXPECT_EQ(fails(m), "map editor: object record with type id 1 not in ObjectTOC");
    }
    {
        qor::map::MapFile m = withObjects;
        m.section("ObjectTOC")->data = qor::map::writeObjectToc({1, {{1, "NoSuchThing"}}});
        EXPECT_EQ(fails(m), "map editor: object type NoSuchThing is not in thing.bin");
    }
    {
        // A section reader's own text passes through.
        qor::map::FloorMap floor;
        floor.version = 5;
        qor::ByteWriter w;
        w.putU16(5);
        for (int i = 0; i < 4; ++i)
            w.putU32(0);
        EXPECT_NE(fails(withSection("FloorMap", w.bytes)).find("unsupported version 5"), std::string::npos);
    }
    {
        qor::map::MapFile m = withObjects;
        auto data = qor::map::readObjectData(m.section("ObjectData")->data);
        data.records[0].data.resize(3);
        data.records[0].size = 3;
        m.section("ObjectData")->data = qor::map::writeObjectData(data);
        EXPECT_FALSE(fails(m).empty());
    }
}

TEST(LoadDocument, NamesTheDocumentAndRefusesAPartialBlock) {
    qor::testdata::TempFolder folder;
    const auto path = folder.write("Sub/Estate.map", std::vector<std::uint8_t>(13, 0));
    EXPECT_EQ(formatErrorOf([&] { loadDocument(path, fixtureThings(), qor::testdata::testKeyTable()); }),
              path.string() + ": size is not a multiple of the cipher block");
}

// The fixture game's maps as the testdata program writes them: read and
// written again, both images come out as the files hold them.
TEST(LoadDocument, FixtureGameMapsWriteBackByteForByte) {
    qor::testdata::TempFolder folder;
    qor::testdata::writeFixtureGame(folder.path());
    const qor::StockKeys keys(qor::testdata::testKeyTable());
    for (const char* name : {"Estate", "War01a"}) {
        SCOPED_TRACE(name);
        const auto base = folder / "maps" / name / name;
        auto slurp = [](const std::filesystem::path& p) {
            std::ifstream in(p, std::ios::binary);
            return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
        };
        const MapDocument doc = loadDocument(base.string() + ".map", fixtureThings(), keys);
        EXPECT_EQ(doc.name, name);
        EXPECT_TRUE(doc.stock);
        EXPECT_FALSE(doc.objects.empty());
        const qor::map::MapImages images = encodeMapFile(doc, fixtureThings(), keys);
        EXPECT_EQ(images.map, slurp(base.string() + ".map"));
        EXPECT_EQ(images.qxz, slurp(base.string() + ".qxz"));
    }
}

} // namespace
