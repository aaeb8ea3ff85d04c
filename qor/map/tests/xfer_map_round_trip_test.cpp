#include "qor/map/ambient_data.h"
#include "qor/map/debug_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/map/map_intro.h"
#include "qor/map/object_data.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/polygons.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/map/xfer_registry.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "qor/things/thing_db.h"
#include "testdata/byte_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::map {
namespace {

using testdata::Bytes;
using testdata::errorOf;

// A map of a few objects, with the thing database that says their kinds.
struct SampleMap {
    things::ThingDb db;
    ObjectToc toc;
    std::vector<ObjectXfer> objects;
    std::vector<std::uint16_t> typeIds;

    SampleMap() {
        testdata::ThingDbBuilder b;
        b.addTypeOfClass("Rock", "OBSTACLE");
        b.addTypeOfClass("OakDoor", "DOOR", {"XFER = DoorXfer"});
        b.addTypeOfClass("Chest", "OBSTACLE", {"XFER = DefaultXfer"});
        b.addTypeOfClass("QuestGoldPile", "TREASURE", {"XFER = GoldXfer"});
        b.addTypeOfClass("TownExit", "EXIT", {"XFER = ExitXfer"});
        b.addTypeOfClass("LongSword", "WEAPON", {"SUBCLASS = LONG_SWORD", "XFER = WeaponXfer"});
        b.addTypeOfClass("Glyph", "IMMOBILE", {"XFER = GlyphXfer"});
        b.addTypeOfClass("SentryGlobe", "IMMOBILE", {"XFER = SentryXfer"});
        db = b.parsed();
        toc.entries = {{1, "Rock"},     {7, "OakDoor"},   {3, "Chest"}, {4, "QuestGoldPile"},
                       {5, "TownExit"}, {6, "LongSword"}, {2, "Glyph"}, {9, "SentryGlobe"}};
    }

    void add(std::uint16_t typeId, std::uint16_t version, const XferRecord& rec, int carries = -1,
             std::uint16_t headerVersion = 64) {
        ObjectXfer x;
        x.version = version;
        x.header.version = headerVersion;
        x.header.extent = static_cast<std::uint32_t>(objects.size() + 1);
        x.header.x = 100.0f + static_cast<float>(objects.size());
        x.header.y = 200.5f;
        if (carries >= 0) {
            x.header.detailsFlag = 1;
            auto& d = x.header.details.emplace();
            d.inventoryCount = static_cast<std::uint8_t>(carries);
            d.scriptName = "Obj" + std::to_string(objects.size());
            if (headerVersion > 62)
                d.onPickup.emplace();
            if (headerVersion > 63)
                d.decay = 0;
        }
        x.data = writeXfer(rec, version, {}, 0);
        objects.push_back(x);
        typeIds.push_back(typeId);
    }

    ObjectData data() const {
        ObjectData d;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            ObjectRecord r;
            r.typeId = typeIds[i];
            r.data = objects[i].bytes();
            r.size = static_cast<std::uint32_t>(r.data.size());
            r.secondWord = static_cast<std::uint32_t>(i * 3);
            d.records.push_back(r);
        }
        return d;
    }

    MapFile map() const {
        MapFile m;
        m.crc = 0x600DF00D;
        m.minWallX = 12;
        m.minWallY = 15;
        m.sections.push_back({"MapInfo", Bytes(50, 0x33)});
        m.sections.push_back({"ObjectTOC", writeObjectToc(toc)});
        m.sections.push_back({"ObjectData", writeObjectData(data())});
        m.sections.push_back({"ScriptObject", Bytes{1, 2, 3}});
        return m;
    }
};

struct Decoded {
    ObjectXfer object;
    XferTypeInfo type;
    XferRecord record;
};

// Every object of a loaded map decoded by the kind its thing type names.
std::vector<Decoded> decodeObjects(const MapFile& m, const things::ThingDb& db) {
    ObjectToc toc = m.objectToc();
    std::vector<Decoded> out;
    for (const ObjectRecord& rec : m.objectData().records) {
        const ObjectTocEntry* entry = nullptr;
        for (const auto& e : toc.entries)
            if (e.id == rec.typeId)
                entry = &e;
        if (!entry)
            throw std::runtime_error("no type id");
        const things::ThingType* type = db.find(entry->name);
        if (!type)
            throw std::runtime_error("no type " + entry->name);
        ObjectXfer x(rec.data);
        XferTypeInfo info = things::xferName(*type);
        XferRecord r = readXfer(info.kind, x.version, x.data.data(), x.data.size(), info.bits(), x.headerSize());
        out.push_back({std::move(x), std::move(info), std::move(r)});
    }
    return out;
}

// The map with its objects re-encoded from their decoded records.
MapFile reencode(const MapFile& m, const things::ThingDb& db) {
    std::vector<Decoded> objects = decodeObjects(m, db);
    ObjectData data = m.objectData();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        ObjectXfer x = objects[i].object;
        x.data = writeXfer(objects[i].record, x.version, objects[i].type.bits(), x.headerSize());
        data.records[i].data = x.bytes();
        data.records[i].size = static_cast<std::uint32_t>(data.records[i].data.size());
    }
    MapFile out = m;
    out.section("ObjectTOC")->data = writeObjectToc(m.objectToc());
    out.section("ObjectData")->data = writeObjectData(data);
    return out;
}

class XferMapRoundTrip : public ::testing::Test {
protected:
    testdata::TempFolder folder;
    std::filesystem::path save(const MapFile& m) {
        return folder.write("Sample.map", testdata::encipherFile(kMapKey, m.bytes()));
    }
};

TEST_F(XferMapRoundTrip, EncipheredMapLoadsDecodesAndRendersBackByteForByte) {
    SampleMap s;
    s.add(1, 60, xfer::Default{});
    s.add(7, 60, xfer::Door{8, 1, 8}, -1, 61);
    s.add(3, 60, xfer::Default{}, 2, 63);                                             // a chest carrying the next two
    s.add(4, 60, xfer::Gold{75}, 0);                                                  // carried
    s.add(6, 64, xfer::Weapon{{"", "Material1", "", ""}, std::nullopt, 70, 0, 1}, 0); // carried
    s.add(5, 60, xfer::Exit{"town.map", 10, 20});
    s.add(2, 60, xfer::Glyph{64, 5, 6, {"SPELL_FIREBALL"}}, -1, 62);
    s.add(9, 61, xfer::Sentry{0.5f, 0.0105f, 1.0f});
    s.add(4, 59, xfer::RawBytes{{0xDE, 0xAD}}); // older than the decoded layouts
    MapFile original = s.map();
    Bytes plain = original.bytes();

    MapFile loaded = MapFile::load(save(original), testdata::testKeyTable());
    EXPECT_EQ(loaded.bytes(), plain);

    std::vector<Decoded> objects = decodeObjects(loaded, s.db);
    ASSERT_EQ(objects.size(), s.objects.size());
    EXPECT_EQ(std::get<xfer::Door>(objects[1].record), (xfer::Door{8, 1, 8}));
    EXPECT_EQ(std::get<xfer::Gold>(objects[3].record).amount, 75u);
    EXPECT_EQ(objects[4].type.kind, "WeaponXfer");
    EXPECT_NE(objects[4].type.classBits, 0u);
    EXPECT_EQ(std::get<xfer::Exit>(objects[5].record).map, "town.map");
    EXPECT_EQ(objects[0].type.kind, "DefaultXfer");
    EXPECT_EQ(std::get<xfer::RawBytes>(objects[8].record).bytes, (Bytes{0xDE, 0xAD}));

    std::vector<ObjectXfer> flat;
    for (const auto& o : objects)
        flat.push_back(o.object);
    auto top = nestInventories(flat, flat.size());
    ASSERT_EQ(top.size(), 7u);
    EXPECT_EQ(top[2], (ObjectNode{2, {ObjectNode{3, {}}, ObjectNode{4, {}}}}));

    EXPECT_EQ(reencode(loaded, s.db).bytes(), plain);
}

// One section of every kind that a map holds, each made by its own writer.
std::vector<MapFile::Section> everySection() {
    MapInfo info;
    info.version = 3;
    std::memcpy(info.title.data(), "Every Section", 13);
    info.gameTypes = 0x80000003u;
    info.questTitle = "The Quest";
    info.questPicture = "QuestIntro";

    WallMap walls;
    walls.baseX = 10;
    walls.baseY = 12;
    walls.width = 3;
    walls.height = 2;
    walls.walls = {{10, 12, 0x80 | wallCross, 1, 2, 100, 0}, {12, 13, wallWindowNwSe, 3, 0, 4, 1}};

    FloorMap floor;
    floor.width = floor.height = 2;
    FloorTile tile{5, 3, 0, 9, {{6, 1, 2, 3}}};
    floor.pairs = {{0, 0, tile, std::nullopt}, {1, 1, tile, tile}, {0, 0, std::nullopt, tile}};

    SecretWalls secret;
    secret.walls = {{12, 13, 3, secret_wall_flags::opensWhenTouched, 1, 0, 90, 0}};
    DestructableWalls breakable;
    breakable.walls = {{10, 12}};
    WindowWalls windows;
    windows.walls = {{12, 13}};

    WayPoints points;
    points.waypoints = {{1, 50, 60, "Gate", waypoint_flags::enabled, {{2, 0x80}}}, {2, 70.5f, 80, "", 0, {}}};
    DebugData debug;
    debug.pairs = {{"author", "tests"}, {"", ""}};

    GroupData groups;
    groups.groups.push_back({"Guards", true, groupOfObjects, 7, {1, 2}, {}});
    groups.groups.push_back({"Walls", false, groupOfWalls, 8, {}, {{10, 12}, {-1, 3}}});

    ScriptObject script{1, {0x53, 0x43, 0x52, 0x00, 0xFF}};
    AmbientData ambient{1, 300, 40, 0};

    Polygons polygons;
    polygons.points = {{1, 0, 0}, {2, 100, 0}, {3, 100, 100}};
    mapedit::Polygon hall;
    hall.name = "Hall";
    hall.ambient = {200, 180, 160};
    hall.minimapGroup = 4;
    hall.corners = {1, 2, 3};
    hall.playerEnter = {1, "OnHall", 2};
    hall.flags = mapedit::polygon_flags::secretArea;
    polygons.polygons = {hall, mapedit::Polygon{}};

    MapIntro intro{1, std::string("Welcome\0back", 12), 0};

    // Two global words, the 1, the frame, one timer.
    ScriptData state{1, 1, testdata::ByteBuilder().u32s({11, 22}).u16(1).u32s({5000, 1, 5100, 0, 0, 42, 0}).b};

    return {
        {"MapInfo", writeMapInfo(info)},
        {"WallMap", writeWallMap(walls)},
        {"FloorMap", writeFloorMap(floor)},
        {"SecretWalls", writeSecretWalls(secret)},
        {"DestructableWalls", writeDestructableWalls(breakable)},
        {"WayPoints", writeWayPoints(points)},
        {"DebugData", writeDebugData(debug)},
        {"WindowWalls", writeWindowWalls(windows)},
        {"GroupData", writeGroupData(groups)},
        {"ScriptObject", writeScriptObject(script)},
        {"AmbientData", writeAmbientData(ambient)},
        {"Polygons", writePolygons(polygons)},
        {"MapIntro", writeMapIntro(intro)},
        {"ScriptData", writeScriptData(state)},
    };
}

// A section decoded by its reader and rendered again by its writer; a name
// the map format does not know is kept as it is.
Bytes rerender(const MapFile& m, const MapFile::Section& s) {
    const std::string& n = s.name;
    if (n == "MapInfo")
        return writeMapInfo(m.mapInfo());
    if (n == "WallMap")
        return writeWallMap(m.wallMap());
    if (n == "FloorMap")
        return writeFloorMap(m.floorMap());
    if (n == "SecretWalls")
        return writeSecretWalls(m.secretWalls());
    if (n == "DestructableWalls")
        return writeDestructableWalls(m.destructableWalls());
    if (n == "WayPoints")
        return writeWayPoints(m.wayPoints());
    if (n == "DebugData")
        return writeDebugData(m.debugData());
    if (n == "WindowWalls")
        return writeWindowWalls(m.windowWalls());
    if (n == "GroupData")
        return writeGroupData(m.groupData());
    if (n == "ScriptObject")
        return writeScriptObject(readScriptObject(s.data));
    if (n == "AmbientData")
        return writeAmbientData(m.ambientData());
    if (n == "Polygons")
        return writePolygons(m.polygons());
    if (n == "MapIntro")
        return writeMapIntro(m.mapIntro());
    if (n == "ScriptData")
        return writeScriptData(readScriptData(s.data));
    if (n == "ObjectTOC")
        return writeObjectToc(m.objectToc());
    if (n == "ObjectData")
        return writeObjectData(m.objectData());
    return s.data;
}

TEST_F(XferMapRoundTrip, EverySectionAndEveryRecordKindLoadsAndRendersBackByteForByte) {
    // One thing type per record kind, each placed at the newest version its
    // kind reads and, where that is newer, also at 60.
    SampleMap s;
    testdata::ThingDbBuilder types;
    s.toc.entries.clear();
    for (std::size_t k = 0; k < xferReaders.size(); ++k) {
        std::string name = "Kind" + std::to_string(k);
        types.addTypeOfClass(name, "IMMOBILE", {"XFER = " + std::string(xferReaders[k].kind)});
        s.toc.entries.push_back({static_cast<std::uint16_t>(k + 1), name});
    }
    s.db = types.parsed();
    for (std::size_t k = 0; k < xferReaders.size(); ++k) {
        XferRecord record = [&]<std::size_t... I>(std::index_sequence<I...>) {
            XferRecord r;
            ((I == k ? (void)r.emplace<I>() : (void)0), ...);
            return r;
        }
        (std::make_index_sequence<28>{});
        const auto id = static_cast<std::uint16_t>(k + 1);
        const auto header = static_cast<std::uint16_t>(61 + k % 4);
        s.add(id, xferReaders[k].version, record, k % 3 == 0 ? 0 : -1, header);
        if (xferReaders[k].version > 60)
            s.add(id, 60, record, -1, header);
    }
    s.add(1, 45, xfer::RawBytes{{7, 7, 7}});

    MapFile original;
    original.crc = 0x600DF00D;
    original.minWallX = 10;
    original.minWallY = 12;
    original.sections = everySection();
    original.sections.push_back({"ObjectTOC", writeObjectToc(s.toc)});
    original.sections.push_back({"ObjectData", writeObjectData(s.data())});
    original.sections.push_back({"NotAMapSection", {1, 2, 3}});
    const Bytes plain = original.bytes();

    MapFile loaded = MapFile::load(save(original), testdata::testKeyTable());
    ASSERT_EQ(loaded.sections.size(), 17u);
    MapFile rendered = loaded;
    for (auto& section : rendered.sections)
        section.data = rerender(loaded, section);
    EXPECT_EQ(rendered.bytes(), plain);

    std::vector<Decoded> objects = decodeObjects(loaded, s.db);
    ASSERT_EQ(objects.size(), s.objects.size());
    std::vector<bool> kindSeen(xferReaders.size() + 1);
    for (const auto& o : objects)
        kindSeen[o.record.index()] = true;
    EXPECT_EQ(std::count(kindSeen.begin(), kindSeen.end(), true), 29);
    EXPECT_EQ(reencode(loaded, s.db).bytes(), plain);

    EXPECT_EQ(loaded.mapInfo().questTitle, "The Quest");
    EXPECT_EQ(loaded.floorMap().pairs.size(), 3u);
    EXPECT_EQ(floorCells(loaded.floorMap()).size(), 2u);
    EXPECT_EQ(loaded.polygons().polygons[0].playerEnter.name, "OnHall");
    EXPECT_EQ(loaded.groupData().groups[1].wallMembers[1].x, -1);
}

TEST_F(XferMapRoundTrip, ObjectsOlderThanTheDecodedLayoutsKeepTheirBytes) {
    SampleMap s;
    // Data that no layout would accept: short for a door, long for a default.
    s.add(7, 59, xfer::RawBytes{{1, 2, 3}});
    s.add(1, 45, xfer::RawBytes{{9, 9, 9, 9, 9}});
    s.add(5, 40, xfer::RawBytes{});
    MapFile loaded = MapFile::load(save(s.map()), testdata::testKeyTable());
    for (const auto& o : decodeObjects(loaded, s.db))
        EXPECT_EQ(o.record.index(), rawBytesAlternative);
    EXPECT_EQ(reencode(loaded, s.db).bytes(), s.map().bytes());
}

TEST_F(XferMapRoundTrip, BadObjectsFailWithTheKindsTexts) {
    struct Case {
        const char* what;
        std::uint16_t typeId;
        std::uint16_t version;
        Bytes data;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"short door", 7, 60, Bytes(11), "DoorXfer: unexpected end of data (need 4 bytes, have 3) at offset 8"},
        {"long gold", 4, 60, Bytes(5), "GoldXfer: 1 unread trailing bytes at offset 4"},
        {"newer sentry", 9, 62, Bytes(12),
         "SentryXfer: SentryXfer version 62 is newer than the game reads at offset 0"},
        {"default with data", 1, 60, Bytes(2), "DefaultXfer: 2 unread trailing bytes at offset 0"},
    };
    for (const auto& c : cases) {
        SampleMap s;
        s.add(c.typeId, c.version, xfer::RawBytes{c.data});
        MapFile loaded = MapFile::load(save(s.map()), testdata::testKeyTable());
        EXPECT_EQ(errorOf([&] { decodeObjects(loaded, s.db); }), c.text) << c.what;
    }

    SampleMap unknown;
    testdata::ThingDbBuilder b;
    b.addTypeOfClass("Odd", "OBSTACLE", {"XFER = OddXfer"});
    unknown.db = b.parsed();
    unknown.toc.entries = {{1, "Odd"}};
    unknown.add(1, 59, xfer::RawBytes{});
    EXPECT_EQ(errorOf([&] { decodeObjects(unknown.map(), unknown.db); }), "unknown xfer OddXfer");
}

} // namespace
} // namespace qor::map
