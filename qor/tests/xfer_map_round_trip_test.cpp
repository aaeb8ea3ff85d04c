#include "qor/map/map_file.h"
#include "qor/map/object_data.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"

#include "qor/cipher.h"
#include "qor/files.h"
#include "qor/format_error.h"
#include "qor/things/thing_db.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qor::map {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FormatError& e) {
        return e.what();
    }
    return "(no error)";
}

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
        toc.entries = {{1, "Rock"}, {7, "OakDoor"}, {3, "Chest"}, {4, "QuestGoldPile"}, {5, "TownExit"},
                       {6, "LongSword"}, {2, "Glyph"}, {9, "SentryGlobe"}};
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
            if (headerVersion > 62) d.onPickup.emplace();
            if (headerVersion > 63) d.decay = 0;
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
            if (e.id == rec.typeId) entry = &e;
        if (!entry) throw std::runtime_error("no type id");
        const things::ThingType* type = db.find(entry->name);
        if (!type) throw std::runtime_error("no type " + entry->name);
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
    std::filesystem::path dir;
    void SetUp() override {
        testdata::installTestKeyTable();
        dir = std::filesystem::temp_directory_path() /
              ("qor-xfer-map-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path save(const MapFile& m) {
        Bytes file = testdata::encipherFile(kMapKey, m.bytes());
        auto path = dir / "Sample.map";
        writeFile(path, file.data(), file.size());
        return path;
    }
};

TEST_F(XferMapRoundTrip, EncipheredMapLoadsDecodesAndRendersBackByteForByte) {
    SampleMap s;
    s.add(1, 60, xfer::Default{});
    s.add(7, 60, xfer::Door{8, 1, 8}, -1, 61);
    s.add(3, 60, xfer::Default{}, 2, 63);                    // a chest carrying the next two
    s.add(4, 60, xfer::Gold{75}, 0);                          // carried
    s.add(6, 64, xfer::Weapon{{"", "Material1", "", ""}, std::nullopt, 70, 0, 1}, 0); // carried
    s.add(5, 60, xfer::Exit{"town.map", 10, 20});
    s.add(2, 60, xfer::Glyph{64, 5, 6, {"SPELL_FIREBALL"}}, -1, 62);
    s.add(9, 61, xfer::Sentry{0.5f, 0.0105f, 1.0f});
    s.add(4, 59, xfer::RawBytes{{0xDE, 0xAD}});               // older than the decoded layouts
    MapFile original = s.map();
    Bytes plain = original.bytes();

    MapFile loaded = MapFile::load(save(original));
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
    for (const auto& o : objects) flat.push_back(o.object);
    auto top = nestInventories(flat, flat.size());
    ASSERT_EQ(top.size(), 7u);
    EXPECT_EQ(top[2], (ObjectNode{2, {ObjectNode{3, {}}, ObjectNode{4, {}}}}));

    EXPECT_EQ(reencode(loaded, s.db).bytes(), plain);
}

TEST_F(XferMapRoundTrip, ObjectsOlderThanTheDecodedLayoutsKeepTheirBytes) {
    SampleMap s;
    // Data that no layout would accept: short for a door, long for a default.
    s.add(7, 59, xfer::RawBytes{{1, 2, 3}});
    s.add(1, 45, xfer::RawBytes{{9, 9, 9, 9, 9}});
    s.add(5, 40, xfer::RawBytes{});
    MapFile loaded = MapFile::load(save(s.map()));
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
        {"newer sentry", 9, 62, Bytes(12), "SentryXfer: SentryXfer version 62 is newer than the game reads at offset 0"},
        {"default with data", 1, 60, Bytes(2), "DefaultXfer: 2 unread trailing bytes at offset 0"},
    };
    for (const auto& c : cases) {
        SampleMap s;
        s.add(c.typeId, c.version, xfer::RawBytes{c.data});
        MapFile loaded = MapFile::load(save(s.map()));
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
