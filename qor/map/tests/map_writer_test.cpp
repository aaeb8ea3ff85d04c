#include "qor/map/map_writer.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/byte_writer.h"
#include "qor/core/crc32.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "qor/map/ambient_data.h"
#include "qor/map/debug_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/map_info.h"
#include "qor/map/map_intro.h"
#include "qor/map/object_data.h"
#include "qor/map/object_header.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/polygons.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"
#include "qor/map/tests/xfer_test_puts.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/map/xfer_registry.h"
#include "qor/things/thing_db.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::map {
namespace {

namespace fs = std::filesystem;
using xfertest::Bytes;
using xfertest::errorOf;

Bytes bytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

template <std::size_t N>
std::array<char, N> text(std::string_view s) {
    std::array<char, N> a{};
    for (std::size_t i = 0; i < s.size() && i < N; ++i)
        a[i] = s[i];
    return a;
}

// A thing database with a type for every object record kind, and the map
// builder that writes their records with the bits the database gives.
struct Sample {
    things::ThingDb db;
    ObjectToc toc;
    ObjectData objects;

    Sample() {
        testdata::ThingDbBuilder b;
        const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> types = {
            {"Rock", "OBSTACLE", {}},
            {"Pedestal", "IMMOBILE", {"XFER = SpellPagePedestalXfer"}},
            {"Sign", "READABLE", {"XFER = ReadableXfer"}},
            {"TownExit", "EXIT", {"XFER = ExitXfer"}},
            {"OakDoor", "DOOR", {"XFER = DoorXfer"}},
            {"Plate", "TRIGGER", {"XFER = TriggerXfer"}},
            {"Pit", "HOLE", {"XFER = HoleXfer"}},
            {"Teleporter", "TRANSPORTER", {"XFER = TransporterXfer"}},
            {"Lift", "ELEVATOR", {"XFER = ElevatorXfer"}},
            {"LiftShaft", "ELEVATOR_SHAFT", {"XFER = ElevatorShaftXfer"}},
            {"Carrier", "IMMOBILE", {"XFER = MoverXfer"}},
            {"Glyph", "IMMOBILE", {"XFER = GlyphXfer"}},
            {"Light", "IMMOBILE", {"XFER = InvisibleLightXfer"}},
            {"Globe", "IMMOBILE", {"XFER = SentryXfer"}},
            {"SpellBook", "READABLE", {"XFER = SpellRewardXfer"}},
            {"AbilityBook", "READABLE", {"XFER = AbilityRewardXfer"}},
            {"Guide", "READABLE", {"XFER = FieldGuideXfer"}},
            {"LightningStaff", "WAND", {"SUBCLASS = STAFF_LIGHTNING", "XFER = WeaponXfer"}},
            {"Breastplate", "ARMOR", {"XFER = ArmorXfer"}},
            {"Arrows", "WEAPON", {"SUBCLASS = ARROW", "XFER = AmmoXfer"}},
            {"Banner", "FLAG", {"XFER = TeamXfer"}},
            {"Gold", "TREASURE", {"XFER = GoldXfer"}},
            {"Obelisk", "IMMOBILE", {"XFER = ObeliskXfer"}},
            {"Cloud", "IMMOBILE", {"XFER = ToxicCloudXfer"}},
            {"Reward", "IMMOBILE", {"XFER = RewardMarkerXfer"}},
            {"Merchant", "MONSTER", {"SUBCLASS = SHOPKEEPER + FEMALE_NPC + WOUNDED_NPC", "XFER = MonsterXfer"}},
            {"Horvath", "MONSTER", {"XFER = NPCXfer"}},
            {"BatNest", "MONSTERGENERATOR", {"XFER = MonsterGeneratorXfer"}},
            {"Bat", "MONSTER", {"XFER = MonsterXfer"}},
        };
        std::uint16_t id = 1;
        for (const auto& [name, cls, lines] : types) {
            b.addTypeOfClass(name, cls, lines);
            toc.entries.push_back({id++, name});
        }
        db = b.parsed();
    }

    std::uint16_t idOf(std::string_view name) const {
        for (const auto& e : toc.entries)
            if (e.name == name)
                return e.id;
        throw std::logic_error("no type " + std::string(name));
    }

    // One object record of the named type, its kind data written at
    // `version`; `carries` of the following records are its inventory.
    ObjectRecord record(std::string_view type, std::uint16_t version, const XferRecord& kind, int carries = -1,
                        std::uint16_t headerVersion = 64) const {
        ObjectXfer x;
        x.version = version;
        x.header.version = headerVersion;
        x.header.extent = idOf(type) * 10u;
        x.header.x = 11.5f * idOf(type);
        x.header.y = 300;
        if (carries >= 0) {
            x.header.detailsFlag = 1;
            auto& d = x.header.details.emplace();
            d.scriptName = std::string(type);
            d.inventoryCount = static_cast<std::uint8_t>(carries);
            d.ownedObjects = {1, 2};
            if (headerVersion > 62)
                d.onPickup.emplace();
            if (headerVersion > 63)
                d.decay = 90;
        }
        XferTypeBits bits = things::xferName(*db.find(type)).bits();
        x.data = writeXfer(kind, version, bits, x.headerSize());
        ObjectRecord r;
        r.typeId = idOf(type);
        r.data = x.bytes();
        r.size = static_cast<std::uint32_t>(r.data.size());
        r.secondWord = r.typeId * 3u;
        return r;
    }

    void add(std::string_view type, std::uint16_t version, const XferRecord& kind, int carries = -1,
             std::uint16_t headerVersion = 64) {
        objects.records.push_back(record(type, version, kind, carries, headerVersion));
    }
};

xfer::Monster merchant() {
    xfer::Monster m;
    m.direction = {1, 1};
    m.handlers.onDeath = {1, "MerchantDied", 2};
    m.spells = {{"SPELL_HASTE", 1}};
    m.action = "ACTION_IDLE";
    m.actionData.present = 1;
    auto& body = m.actionData.body.emplace();
    body.stack = {{"ACTION_IDLE", {{5, 30}}, 0}};
    body.extra.emplace();
    m.shop.emplace();
    m.shop->shopGreeting = "Shop:Hi";
    m.shop->items = {{2, "RedPotion", "", {}}};
    m.color.emplace();
    m.voice = "Voice";
    m.buffs.entries = {{"ENCHANT_SHIELD", 1, 0, 40}};
    m.voice2 = "Hurt";
    m.poison = 1;
    return m;
}

xfer::MonsterGenerator batNest(const Sample& s) {
    xfer::MonsterGenerator g;
    g.rates = {1};
    g.most = 3;
    g.onSpawn = {1, "Spawned", 0};
    xfer::MonsterGenerator::Template t;
    t.typeName = "Bat";
    t.record = s.record("Bat", 64, xfer::Monster{}, 1, 61);
    t.inventory = {s.record("Gold", 60, xfer::Gold{5}, 0, 62)};
    g.groups = {{t}};
    g.limits = {255};
    g.mode = 4;
    return g;
}

// A map with all sixteen sections and an object of every record kind.
MapFile everyKindMap(Sample& s) {
    s.add("Rock", 60, xfer::Default{});
    s.add("Pedestal", 60, xfer::SpellPagePedestal{7});
    s.add("Sign", 60, xfer::Readable{"Sign:Welcome"}, -1, 61);
    s.add("TownExit", 60, xfer::Exit{"town", 10, 20}, -1, 62);
    s.add("OakDoor", 60, xfer::Door{8, 1, 8});
    s.add("OakDoor", 59, xfer::RawBytes{{0xDE, 0xAD}});
    s.add("Plate", 61, xfer::Trigger{40, 40, {1, 2, 3}, {}, 2, {1, "Pressed", 0}, {}, {}, 0, 0, 1, 0, 1, 0, 1});
    s.add("Pit", 60, xfer::Hole{0, {1, "Fell", 0}, -5, 5, 0, 30});
    s.add("Teleporter", 60, xfer::Transporter{90});
    s.add("Lift", 61, xfer::Elevator{100, 0, 2});
    s.add("LiftShaft", 60, xfer::ElevatorShaft{90});
    s.add("Carrier", 60, xfer::Mover{2, 1, 10, 0, 0, 0, 0, 0});
    s.add("Glyph", 60, xfer::Glyph{64, 1, 2, {"SPELL_FIREBALL"}});
    s.add("Light", 60, xfer::InvisibleLight{});
    s.add("Globe", 61, xfer::Sentry{1, 0.0105f, 2});
    s.add("SpellBook", 60, xfer::SpellReward{"SPELL_BLINK"});
    s.add("AbilityBook", 61, xfer::AbilityReward{"ABILITY_WARCRY"});
    s.add("Guide", 60, xfer::FieldGuide{"Bat"});
    s.add("Merchant", 64, merchant(), 3, 63);
    s.add("LightningStaff", 64, xfer::Weapon{{}, xfer::WeaponCharges{4, 8, 50}, 100, 0, 1}, 0);
    s.add("Breastplate", 62, xfer::Armor{{"", "Material3", "", ""}, 200, 0, 0}, 0);
    s.add("Arrows", 60, xfer::Ammo{{}, 20, 20}, 0);
    s.add("Banner", 60, xfer::Team{});
    s.add("Gold", 60, xfer::Gold{100});
    s.add("Obelisk", 61, xfer::Obelisk{50, 1});
    s.add("Cloud", 61, xfer::ToxicCloud{300});
    s.add("Reward", 63, xfer::RewardMarker{0x1, 0x1, {"SPELL_A"}, {}, {}, {}, 1, 1});
    xfer::Npc horvath;
    horvath.voice = "Horvath";
    s.add("Horvath", 62, horvath);
    s.add("BatNest", 63, batNest(s));

    MapFile m;
    m.minWallX = 3;
    m.minWallY = 4;
    MapInfo info;
    info.version = 3;
    info.title = text<64>("Every kind");
    info.questTitle = "Quest";
    info.questPicture = "Picture";
    m.sections.push_back({"MapInfo", writeMapInfo(info)});
    WallMap walls;
    walls.walls = {{5, 6, 1, 2, 0, 100, 0}, {7, 6, 0, 2, 1, 100, 0}};
    m.sections.push_back({"WallMap", writeWallMap(walls)});
    FloorMap floor;
    floor.pairs = {{3, 4, FloorTile{1, 2, 0, 0, {{1, 1, 0, 2}}}, std::nullopt}};
    m.sections.push_back({"FloorMap", writeFloorMap(floor)});
    m.sections.push_back({"SecretWalls", writeSecretWalls({2, {{5, 6, 3, 0x2, 0, 0, 0, 0}}})});
    m.sections.push_back({"DestructableWalls", writeDestructableWalls({1, {{7, 6}}})});
    WayPoints points;
    points.waypoints = {{1, 10, 20, "Start", 1, {{2, 0x80}}}, {2, 30, 40, "", 1, {}}};
    m.sections.push_back({"WayPoints", writeWayPoints(points)});
    m.sections.push_back({"DebugData", writeDebugData({1, {{"key", "value"}}})});
    m.sections.push_back({"WindowWalls", writeWindowWalls({2, {{8, 8}}})});
    GroupData groups;
    groups.groups = {Group{"Doors", true, groupOfObjects, 1, {50}, {}}};
    m.sections.push_back({"GroupData", writeGroupData(groups)});
    m.sections.push_back({"ScriptObject", writeScriptObject({1, {1, 2, 3, 4}})});
    m.sections.push_back({"AmbientData", writeAmbientData({1, 10, 20, 30})});
    Polygons polygons;
    polygons.points = {{1, 0, 0}, {2, 10, 0}, {3, 0, 10}};
    mapedit::Polygon room;
    room.name = "Room";
    room.corners = {1, 2, 3};
    polygons.polygons = {room};
    m.sections.push_back({"Polygons", writePolygons(polygons)});
    m.sections.push_back({"MapIntro", writeMapIntro({1, "Welcome", 7})});
    m.sections.push_back({"ScriptData", writeScriptData({1, 0, {}})});
    m.sections.push_back({"ObjectTOC", writeObjectToc(s.toc)});
    m.sections.push_back({"ObjectData", writeObjectData(s.objects)});
    return m;
}

TEST(MapCrc, EveryPutIsOneFoldStep) {
    ByteWriter whole = xfertest::foldingWriter();
    whole.putBytes("abc", 3);
    EXPECT_EQ(whole.crc, 0x352441C2u);
    EXPECT_EQ(whole.crc, crc32("abc", 3));
    ByteWriter pieces = xfertest::foldingWriter();
    for (char c : std::string("abc"))
        pieces.putU8(static_cast<std::uint8_t>(c));
    EXPECT_EQ(pieces.crc, 0xA6FFBCB0u);
    EXPECT_EQ(pieces.bytes, whole.bytes);
    pieces.putBytes(nullptr, 0);
    EXPECT_EQ(pieces.crc, ~0xA6FFBCB0u);
}

TEST(MapWriter, EmptyMapIsThirtyTwoBytesWithItsCrc) {
    things::ThingDb none;
    const Bytes encoded = encodeMap(MapFile{}, none);
    const Bytes expected = {0xCE, 0xFA, 0xDE, 0xFA, 0, 0, 0, 0, 0xD7, 0xD4, 0x5E, 0x11, 0, 0, 0, 0,
                            0,    0,    0,    0,    0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0};
    EXPECT_EQ(encoded, expected);
    EXPECT_EQ(mapCrc(MapFile{}, none), 0x115ED4D7u);
    // The fold of its four puts: the magic, the two words and the end byte.
    std::uint32_t c = 0xFFFFFFFFu;
    for (auto [at, n] : {std::pair{0, 4}, {16, 4}, {20, 4}, {24, 1}})
        c = crc32Update(c, expected.data() + at, n);
    EXPECT_EQ(c, 0x115ED4D7u);

    MapFile older;
    older.magic = MapFile::olderMagic;
    older.minWallX = 5;
    const Bytes beef = encodeMap(older, none);
    EXPECT_EQ(beef, (Bytes{0xEF, 0xBE, 0xDE, 0xFA, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::uint32_t b = 0xFFFFFFFFu;
    for (auto [at, n] : {std::pair{0, 4}, {4, 4}, {8, 4}, {12, 1}})
        b = crc32Update(b, beef.data() + at, n);
    EXPECT_EQ(mapCrc(older, none), b);
    EXPECT_EQ(MapFile(beef.data(), beef.size()).bytes(), beef);
}

// The map CRC written out from its definition: the header's puts, each
// section's name puts, then the section's own writer's puts, with object
// records (also those embedded in generators) re-encoded by their kinds.
std::uint32_t crcFromDefinition(const MapFile& m, const things::ThingDb& db) {
    ByteWriter c = xfertest::foldingWriter();
    c.putU32(m.magic);
    c.putU32(m.minWallX);
    c.putU32(m.minWallY);
    std::map<std::uint16_t, XferTypeInfo> types;
    if (m.section("ObjectTOC"))
        for (const auto& e : m.objectToc().entries)
            types[e.id] = things::xferName(*db.find(e.name));
    std::function<void(ByteWriter&, const ObjectRecord&)> object = [&](ByteWriter& w, const ObjectRecord& r) {
        ObjectXfer x(r.data);
        const XferTypeInfo& t = types.at(r.typeId);
        XferRecord kind = readXfer(t.kind, x.version, x.data.data(), x.data.size(), t.bits(), x.headerSize());
        w.putU16(x.version);
        writeObjectHeader(w, x.header);
        putXfer(w, kind, x.version, t.bits(), x.headerSize(), object);
    };
    for (const auto& s : m.sections) {
        c.putU8(static_cast<std::uint8_t>(s.name.size() + 1));
        Bytes name = bytesOf(s.name);
        name.push_back(0);
        c.putBytes(name.data(), name.size());
        const auto& d = s.data;
        if (s.name == "MapInfo")
            putMapInfo(c, readMapInfo(d));
        else if (s.name == "WallMap")
            putWallMap(c, readWallMap(d));
        else if (s.name == "FloorMap")
            putFloorMap(c, readFloorMap(d));
        else if (s.name == "SecretWalls")
            putSecretWalls(c, readSecretWalls(d));
        else if (s.name == "DestructableWalls")
            putDestructableWalls(c, readDestructableWalls(d));
        else if (s.name == "WayPoints")
            putWayPoints(c, readWayPoints(d));
        else if (s.name == "DebugData")
            putDebugData(c, readDebugData(d));
        else if (s.name == "WindowWalls")
            putWindowWalls(c, readWindowWalls(d));
        else if (s.name == "GroupData")
            putGroupData(c, readGroupData(d));
        else if (s.name == "ScriptObject")
            putScriptObject(c, readScriptObject(d));
        else if (s.name == "AmbientData")
            putAmbientData(c, readAmbientData(d));
        else if (s.name == "Polygons")
            putPolygons(c, readPolygons(d));
        else if (s.name == "MapIntro")
            putMapIntro(c, readMapIntro(d));
        else if (s.name == "ScriptData")
            putScriptData(c, readScriptData(d));
        else if (s.name == "ObjectTOC")
            putObjectToc(c, readObjectToc(d));
        else if (s.name == "ObjectData") {
            ObjectData data = readObjectData(d);
            c.putU16(data.version);
            for (const auto& r : data.records) {
                c.putU16(r.typeId);
                object(c, r);
            }
            c.putU16(0);
        } else
            throw std::logic_error("section " + s.name);
    }
    c.putU8(0);
    return c.crc;
}

TEST(MapWriter, EveryRecordKindAndSectionIsWrittenAgainWithItsCrc) {
    Sample s;
    const MapFile original = everyKindMap(s);
    const Bytes encoded = encodeMap(original, s.db);
    ASSERT_EQ(encoded.size() % 8, 0u);

    // Canonical sections come back byte for byte; the CRC sits at offset 8.
    MapFile back(encoded.data(), encoded.size());
    ASSERT_EQ(back.sections.size(), 16u);
    for (std::size_t i = 0; i < back.sections.size(); ++i) {
        EXPECT_EQ(back.sections[i].name, original.sections[i].name);
        EXPECT_EQ(back.sections[i].data, original.sections[i].data) << original.sections[i].name;
    }
    const std::uint32_t crc = mapCrc(original, s.db);
    EXPECT_EQ(back.crc, crc);
    EXPECT_EQ(crc, crcFromDefinition(original, s.db));
    EXPECT_EQ(crc, 0xA7B468C9u);
    back.crc = 0;
    MapFile withoutCrc = original;
    EXPECT_EQ(back.bytes(), withoutCrc.bytes());

    // Every kind is there, decoded by the type the ObjectTOC names.
    std::vector<bool> kinds(29);
    for (const auto& r : back.objectData().records) {
        ObjectXfer x(r.data);
        const auto info = things::xferName(*s.db.find(s.toc.entries[r.typeId - 1].name));
        kinds[readXfer(info.kind, x.version, x.data.data(), x.data.size(), info.bits(), x.headerSize()).index()] = true;
    }
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_TRUE(kinds[i]) << "no record of alternative " << i;
}

TEST(MapWriter, EachSectionsShareOfTheCrcIsPinned) {
    // The CRC of a map holding just that section (ObjectData with its
    // ObjectTOC). A writer that merges or splits its puts differently
    // changes these values without any other sign.
    const std::map<std::string, std::uint32_t> pinned = {
        {"MapInfo", 0x30F26E0Eu},      {"WallMap", 0x074AC189u},           {"FloorMap", 0x361DB6EFu},
        {"SecretWalls", 0xAB0FBAC8u},  {"DestructableWalls", 0x80BC649Fu}, {"WayPoints", 0x5F20787Eu},
        {"DebugData", 0xC9A40AF2u},    {"WindowWalls", 0x7010263Au},       {"GroupData", 0xE88A3364u},
        {"ScriptObject", 0xA0DC7F9Au}, {"AmbientData", 0xA18F4804u},       {"Polygons", 0x52037769u},
        {"MapIntro", 0xC562026Du},     {"ScriptData", 0x97D95204u},        {"ObjectTOC", 0x1929C422u},
        {"ObjectData", 0xE7367CE1u},
    };
    Sample s;
    const MapFile full = everyKindMap(s);
    for (const auto& section : full.sections) {
        MapFile one;
        if (section.name == "ObjectData")
            one.sections.push_back(*full.section("ObjectTOC"));
        one.sections.push_back(section);
        const std::uint32_t crc = mapCrc(one, s.db);
        EXPECT_EQ(crc, crcFromDefinition(one, s.db)) << section.name;
        EXPECT_EQ(crc, pinned.at(section.name)) << section.name;
    }
}

TEST(MapWriter, WalkFailuresAndTheObjectTable) {
    Sample s;
    s.add("OakDoor", 60, xfer::Door{1, 2, 3});
    auto mapOf = [&](const ObjectToc& toc, const ObjectData& data) {
        MapFile m;
        m.sections.push_back({"ObjectTOC", writeObjectToc(toc)});
        m.sections.push_back({"ObjectData", writeObjectData(data)});
        return m;
    };

    MapFile notes;
    notes.sections.push_back({"Notes", {}});
    EXPECT_EQ(errorOf([&] { encodeMap(notes, s.db); }), "map CRC: unknown section Notes");

    // A section name and its terminating zero must fit the one length byte.
    MapFile longName;
    longName.sections.push_back({std::string(255, 'N'), {}});
    EXPECT_EQ(errorOf([&] { encodeMap(longName, s.db); }), "map section name too long: " + std::string(255, 'N'));
    longName.sections[0].name.pop_back();
    EXPECT_EQ(errorOf([&] { encodeMap(longName, s.db); }), "map CRC: unknown section " + std::string(254, 'N'));

    // An unknown type fails even when no record uses it.
    ObjectToc unknownType = s.toc;
    unknownType.entries.push_back({200, "Unicorn"});
    EXPECT_EQ(errorOf([&] { encodeMap(mapOf(unknownType, s.objects), s.db); }),
              "map CRC: object type Unicorn is not in thing.bin");

    ObjectData stray = s.objects;
    stray.records[0].typeId = 300;
    EXPECT_EQ(errorOf([&] { encodeMap(mapOf(s.toc, stray), s.db); }),
              "map CRC: object record with unknown type id 300");

    MapFile noToc = mapOf(s.toc, s.objects);
    noToc.sections.erase(noToc.sections.begin());
    EXPECT_EQ(errorOf([&] { encodeMap(noToc, s.db); }), "map has no ObjectTOC section");

    // The objects may come before their table; the sections keep their order.
    MapFile reversed = mapOf(s.toc, s.objects);
    std::swap(reversed.sections[0], reversed.sections[1]);
    MapFile back(encodeMap(reversed, s.db).data(), encodeMap(reversed, s.db).size());
    EXPECT_EQ(back.sections[0].name, "ObjectData");
    EXPECT_EQ(back.sections[0].data, reversed.sections[0].data);

    // Of two entries with one id the later names the type: a door's twelve
    // bytes do not fit gold's four.
    ObjectToc twice = s.toc;
    twice.entries.push_back({s.idOf("OakDoor"), "Gold"});
    EXPECT_EQ(errorOf([&] { encodeMap(mapOf(twice, s.objects), s.db); }),
              "GoldXfer: 8 unread trailing bytes at offset 4");
}

TEST(MapWriter, StoredRecordPaddingIsKeptAndLeftOutOfTheCrc) {
    Sample s;
    s.add("Gold", 60, xfer::Gold{1});
    s.add("Gold", 60, xfer::Gold{2});
    MapFile m;
    m.sections.push_back({"ObjectTOC", writeObjectToc(s.toc)});
    m.sections.push_back({"ObjectData", writeObjectData(s.objects)});
    const std::uint32_t zeroPadded = mapCrc(m, s.db);
    // The first record's type id ends at offset 4: four padding bytes follow.
    Bytes& data = m.sections[1].data;
    ASSERT_EQ(readObjectData(data).records[0].padding, Bytes(4, 0));
    std::fill(data.begin() + 4, data.begin() + 8, 0xAB);
    const Bytes encoded = encodeMap(m, s.db);
    MapFile back(encoded.data(), encoded.size());
    EXPECT_EQ(back.sections[1].data, data);
    EXPECT_EQ(back.crc, zeroPadded);
}

// A generator whose embedded monster holds AI state stored in a form that
// the writer spells differently (an empty action stack as 0x80).
TEST(MapWriter, EmbeddedTemplatesAreReencodedAndTheirSizesFollow) {
    Sample s;
    xfer::Monster bat;
    bat.actionData.present = 1;
    bat.actionData.body.emplace().extra.emplace();
    xfer::MonsterGenerator g = batNest(s);
    ObjectRecord& embedded = g.groups[0][0].record;
    embedded = s.record("Bat", 64, bat, 1, 61);
    // The stack's top byte, 0xFF as written, stored as 0x80 instead.
    Bytes canonical = embedded.data;
    const Bytes stackTop = {0, 0, 0, 0, 0xFF};
    auto at = std::search(embedded.data.begin(), embedded.data.end(), stackTop.begin(), stackTop.end());
    ASSERT_NE(at, embedded.data.end());
    at[4] = 0x80;
    s.add("BatNest", 63, g);
    MapFile m;
    m.sections.push_back({"ObjectTOC", writeObjectToc(s.toc)});
    m.sections.push_back({"ObjectData", writeObjectData(s.objects)});

    const Bytes encoded = encodeMap(m, s.db);
    MapFile back(encoded.data(), encoded.size());
    ObjectXfer generator(back.objectData().records[0].data);
    auto read = std::get<xfer::MonsterGenerator>(
        readXfer("MonsterGeneratorXfer", 63, generator.data.data(), generator.data.size(), {}, generator.headerSize()));
    EXPECT_EQ(read.groups[0][0].record.data, canonical);
    EXPECT_EQ(read.groups[0][0].record.size, canonical.size());
    EXPECT_EQ(mapCrc(m, s.db), crcFromDefinition(m, s.db));
}

TEST(MapWriter, GeneratorsInsideGeneratorsAreBounded) {
    Sample s;
    auto nested = [&](std::size_t depth) {
        xfer::MonsterGenerator g = batNest(s);
        for (std::size_t i = 0; i < depth; ++i) {
            xfer::MonsterGenerator outer = batNest(s);
            outer.groups[0][0].typeName = "BatNest";
            outer.groups[0][0].record = s.record("BatNest", 63, g, 0, 61);
            outer.groups[0][0].inventory.clear();
            g = outer;
        }
        Sample one;
        one.add("BatNest", 63, g);
        MapFile m;
        m.sections.push_back({"ObjectTOC", writeObjectToc(one.toc)});
        m.sections.push_back({"ObjectData", writeObjectData(one.objects)});
        return m;
    };
    // nested(d) holds d generators inside generators, its bats inside d + 1.
    EXPECT_NO_THROW(encodeMap(nested(maxGeneratorNesting - 1), s.db));
    EXPECT_EQ(errorOf([&] { encodeMap(nested(maxGeneratorNesting), s.db); }),
              "map CRC: monster generator templates nest too deeply");
}

// An object whose kind data is given as stored bytes.
std::function<void(Sample&, MapFile&)> stored(const char* type, Bytes kindData) {
    return [=](Sample& s, MapFile&) {
        ObjectRecord r = s.record(type, 60, xfer::Default{});
        ObjectXfer x(r.data);
        x.data = kindData;
        r.data = x.bytes();
        r.size = static_cast<std::uint32_t>(r.data.size());
        s.objects.records.push_back(r);
    };
}

// Records and sections that the game could not read back are refused with
// clear texts, and an existing file is left as it was.
struct Refused {
    const char* what;
    std::function<void(Sample&, MapFile&)> make;
    std::string text;
};

std::vector<Refused> refusedMaps() {
    // A monster whose starting enchantment is not one of the game's: written
    // with a known name, one letter of it then changed in the stored bytes.
    xfer::Monster hasted;
    hasted.buffs.entries = {{"ENCHANT_HASTED", 1, 30, 0}};
    const std::string_view known = "ENCHANT_HASTED";
    const Bytes hastedData = writeXfer(hasted, 64, {}, 0);
    const auto nameEnd = std::search(hastedData.begin(), hastedData.end(), known.begin(), known.end()) -
                         hastedData.begin() + known.size();
    auto unknownBuff = [=](Sample& s, MapFile&) {
        ObjectRecord r = s.record("Bat", 64, hasted);
        auto at = std::search(r.data.begin(), r.data.end(), known.begin(), known.end());
        at[known.size() - 1] = 'X';
        s.objects.records.push_back(r);
    };
    return {
        {"a buff not in the enchantment table", unknownBuff,
         "MonsterXfer: unknown enchantment ENCHANT_HASTEX at offset " + std::to_string(nameEnd)},
        {"a spell book name over 127 bytes", stored("SpellBook", xfertest::Puts().str8(std::string(128, 's')).b),
         "SpellRewardXfer: spell name too long at offset 129"},
    };
}

class MapFilesTest : public ::testing::Test {
protected:
    testdata::TempFolder folder;
    const fs::path& dir = folder.path();

    std::vector<std::string> listing(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(MapFilesTest, SavedMapIsTheEncipheredImageAndItsCompressedTwin) {
    Sample s;
    const MapFile m = everyKindMap(s);
    const Bytes plain = encodeMap(m, s.db);
    const fs::path written =
        saveMapFiles(dir / "maps" / "new", "Arena", packMapImages(plain, testdata::testKeyTable()), "map editor");
    const fs::path folder = dir / "maps" / "new" / "Arena";
    EXPECT_EQ(written, folder / "Arena.map");
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Arena.map", "Arena.qxz"}));

    const Bytes mapFile = readFile(folder / "Arena.map");
    const Bytes qxzFile = readFile(folder / "Arena.qxz");
    Bytes deciphered = mapFile;
    gameFileCipher(kMapKey, testdata::testKeyTable()).decipher(deciphered.data(), deciphered.size());
    EXPECT_EQ(deciphered, plain);
    ASSERT_GE(qxzFile.size(), 4u);
    const std::uint32_t length =
        qxzFile[0] | qxzFile[1] << 8 | qxzFile[2] << 16 | static_cast<std::uint32_t>(qxzFile[3]) << 24;
    EXPECT_EQ(length, mapFile.size());
    EXPECT_EQ(qxzDecompress(qxzFile.data() + 4, qxzFile.size() - 4, length), mapFile);
    EXPECT_EQ(MapFile::load(written, testdata::testKeyTable()).crc, mapCrc(m, s.db));

    // Saving again replaces both, leaving nothing else behind.
    const Bytes empty = encodeMap(MapFile{}, s.db);
    saveMapFiles(dir / "maps" / "new", "Arena", packMapImages(empty, testdata::testKeyTable()), "map editor");
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Arena.map", "Arena.qxz"}));
    EXPECT_EQ(readFile(folder / "Arena.map").size(), empty.size());
}

TEST_F(MapFilesTest, MapNamesMustBeOnePlainFileName) {
    const MapImages images = packMapImages(encodeMap(MapFile{}, things::ThingDb{}), testdata::testKeyTable());
    for (const char* name : {"", ".", "..", "a/b", "../up", "/abs", "a\\b", "c:map", "tab\tname"}) {
        SCOPED_TRACE(name);
        try {
            saveMapFiles(dir / "maps", name, images, "mapgen");
            ADD_FAILURE() << "saved";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), std::string("mapgen: not a plain map name: ") + name);
        }
    }
    EXPECT_FALSE(fs::exists(dir / "maps"));
    EXPECT_TRUE(listing(dir).empty());

    // Names whose files ("<name>.map.tmp" the longest) would be too long for
    // the file system are refused the same way; the longest that fits saves.
    const std::string tooLong(248, 'n');
    try {
        saveMapFiles(dir / "maps", tooLong, images, "mapgen");
        ADD_FAILURE() << "saved";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "mapgen: map name too long: " + tooLong);
    }
    EXPECT_FALSE(fs::exists(dir / "maps"));
    const std::string longest(247, 'n');
    EXPECT_EQ(saveMapFiles(dir / "maps", longest, images, "mapgen"), dir / "maps" / longest / (longest + ".map"));
    EXPECT_EQ(listing(dir / "maps" / longest), (std::vector<std::string>{longest + ".map", longest + ".qxz"}));
}

TEST_F(MapFilesTest, AFailedSaveKeepsThePreviousPair) {
    const fs::path folder = dir / "Duel";
    const Bytes oldMap(16, 1);
    const Bytes oldQxz(9, 2);
    fs::create_directories(folder);
    writeFile(folder / "Duel.map", oldMap.data(), oldMap.size());
    writeFile(folder / "Duel.qxz", oldQxz.data(), oldQxz.size());
    const MapImages images = packMapImages(encodeMap(MapFile{}, things::ThingDb{}), testdata::testKeyTable());

    // The second temporary file cannot be made (its link points into a
    // missing folder): nothing changes.
    fs::rename(folder / "Duel.qxz", dir / "Duel.qxz.kept");
    fs::create_symlink(dir / "missing" / "Duel.qxz", folder / "Duel.qxz");
    EXPECT_NE(errorOf([&] { saveMapFiles(dir, "Duel", images, "map editor"); }).find("map editor: can't write "),
              std::string::npos);
    EXPECT_EQ(readFile(folder / "Duel.map"), oldMap);
    fs::remove(folder / "Duel.qxz");
    fs::rename(dir / "Duel.qxz.kept", folder / "Duel.qxz");
    EXPECT_EQ(readFile(folder / "Duel.qxz"), oldQxz);
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Duel.map", "Duel.qxz"}));

    // The second file cannot take its place: the old map is put back.
    fs::remove(folder / "Duel.qxz");
    fs::create_directories(folder / "Duel.qxz" / "blocker");
    EXPECT_THROW(saveMapFiles(dir, "Duel", images, "map editor"), fs::filesystem_error);
    EXPECT_EQ(readFile(folder / "Duel.map"), oldMap);
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Duel.map", "Duel.qxz"}));

    // With no old map, none is left.
    fs::remove(folder / "Duel.map");
    EXPECT_THROW(saveMapFiles(dir, "Duel", images, "map editor"), fs::filesystem_error);
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Duel.qxz"}));
}

// The old map can't be kept aside (a folder with a file in it holds its
// "<name>.map.old" place, as when another program saves the same map at
// once): the error names both paths, and the old pair stays as it was with
// no temporary file left.
TEST_F(MapFilesTest, AnOldMapThatCantBeKeptAsideIsNamedInTheError) {
    const fs::path folder = dir / "Duel";
    const Bytes oldMap(16, 1);
    const Bytes oldQxz(9, 2);
    fs::create_directories(folder / "Duel.map.old");
    writeFile(folder / "Duel.map", oldMap.data(), oldMap.size());
    writeFile(folder / "Duel.qxz", oldQxz.data(), oldQxz.size());
    writeFile(folder / "Duel.map.old" / "held", oldQxz.data(), oldQxz.size());
    const MapImages images = packMapImages(encodeMap(MapFile{}, things::ThingDb{}), testdata::testKeyTable());
    try {
        saveMapFiles(dir, "Duel", images, "tide");
        ADD_FAILURE() << "saved";
    } catch (const fs::filesystem_error& e) {
        EXPECT_NE(std::string(e.what()).find("tide: can't save map Duel"), std::string::npos) << e.what();
        EXPECT_EQ(e.path1(), folder / "Duel.map");
        EXPECT_EQ(e.path2(), folder / "Duel.map.old");
    }
    EXPECT_EQ(readFile(folder / "Duel.map"), oldMap);
    EXPECT_EQ(readFile(folder / "Duel.qxz"), oldQxz);
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Duel.map", "Duel.map.old", "Duel.qxz"}));
}

TEST_F(MapFilesTest, TheSidecarIsPutInPlaceWithThePair) {
    const MapImages images = packMapImages(encodeMap(MapFile{}, things::ThingDb{}), testdata::testKeyTable());
    const fs::path folder = dir / "maps" / "Duel";
    saveMapFiles(dir / "maps", "Duel", images, "map editor", std::string_view("{}"));
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Duel.map", "Duel.qxe", "Duel.qxz"}));
    EXPECT_EQ(readFile(folder / "Duel.qxe"), bytesOf("{}"));

    // A folder where the sidecar belongs: refused before anything changes.
    const Bytes oldMap = readFile(folder / "Duel.map");
    const Bytes oldQxz = readFile(folder / "Duel.qxz");
    fs::remove(folder / "Duel.qxe");
    fs::create_directories(folder / "Duel.qxe" / "blocker");
    const MapImages other = packMapImages(Bytes(64, 3), testdata::testKeyTable());
    EXPECT_THROW(saveMapFiles(dir / "maps", "Duel", other, "map editor", std::string_view("{ }")),
                 fs::filesystem_error);
    EXPECT_EQ(readFile(folder / "Duel.map"), oldMap);
    EXPECT_EQ(readFile(folder / "Duel.qxz"), oldQxz);
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Duel.map", "Duel.qxe", "Duel.qxz"}));

    // Its temporary file can't be made (a link into a missing folder): nothing
    // changes and no temporary file is left.
    fs::remove_all(folder / "Duel.qxe");
    fs::create_symlink(dir / "missing" / "Duel.qxe", folder / "Duel.qxe");
    EXPECT_NE(errorOf([&] {
                  saveMapFiles(dir / "maps", "Duel", other, "map editor", std::string_view("{ }"));
              }).find("map editor: can't write "),
              std::string::npos);
    EXPECT_EQ(readFile(folder / "Duel.map"), oldMap);
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Duel.map", "Duel.qxe", "Duel.qxz"}));
}

TEST_F(MapFilesTest, RefusedMapsLeaveExistingFilesUntouched) {
    const Bytes old(24, 7);
    for (const auto& r : refusedMaps()) {
        SCOPED_TRACE(r.what);
        Sample s;
        MapFile m;
        r.make(s, m);
        if (!s.objects.records.empty()) {
            m.sections.push_back({"ObjectTOC", writeObjectToc(s.toc)});
            m.sections.push_back({"ObjectData", writeObjectData(s.objects)});
        }
        const fs::path path = dir / "save.map";
        writeFile(path, old.data(), old.size());
        EXPECT_EQ(errorOf([&] { writeMapFile(path, m, s.db, testdata::testKeyTable()); }), r.text);
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"save.map"}));
    }
}

// Stock maps may hold longer quest strings and exit names than the game's
// buffers take: the map is written back as it was read, check word and all.
TEST_F(MapFilesTest, LongQuestStringsAndExitNamesAreWrittenBackAsRead) {
    Sample s;
    MapFile m;
    stored("TownExit", xfertest::Puts().str32(std::string(100, 'e')).f32(1).f32(2).b)(s, m);
    MapInfo info;
    info.version = 3;
    info.questTitle = std::string(40, 'q');
    info.questPicture = std::string(255, 'p');
    Bytes infoBytes = writeMapInfo(info);
    m.sections.push_back({"MapInfo", infoBytes});
    m.sections.push_back({"ObjectTOC", writeObjectToc(s.toc)});
    m.sections.push_back({"ObjectData", writeObjectData(s.objects)});
    writeMapFile(dir / "save.map", m, s.db, testdata::testKeyTable());
    const MapFile loaded = MapFile::load(dir / "save.map", testdata::testKeyTable());
    EXPECT_EQ(loaded.bytes(), encodeMap(m, s.db));
    EXPECT_EQ(loaded.crc, mapCrc(loaded, s.db));
    EXPECT_EQ(loaded.mapInfo(), info);
    EXPECT_EQ(loaded.section("ObjectData")->data, m.section("ObjectData")->data);
}

TEST_F(MapFilesTest, AFolderWhereAMapFileBelongsIsNamed) {
    const MapImages images = packMapImages(encodeMap(MapFile{}, things::ThingDb{}), testdata::testKeyTable());
    for (const char* file : {"Duel.map", "Duel.qxz"}) {
        SCOPED_TRACE(file);
        fs::remove_all(dir);
        fs::create_directories(dir / "Duel" / file / "inside");
        const fs::path folder = dir / "Duel" / file;
        std::string error;
        try {
            saveMapFiles(dir, "Duel", images, "map editor");
        } catch (const fs::filesystem_error& e) {
            error = e.what();
            EXPECT_EQ(e.code(), std::make_error_code(std::errc::is_a_directory));
        }
        EXPECT_NE(error.find("map editor: can't save map Duel: " + folder.string() + " is a folder"), std::string::npos)
            << error;
        EXPECT_EQ(listing(dir / "Duel"), std::vector<std::string>{file});
        EXPECT_TRUE(fs::exists(folder / "inside"));
    }
}

TEST_F(MapFilesTest, LinkedMapFilesAreSavedWhereTheyPoint) {
    const MapImages images = packMapImages(encodeMap(MapFile{}, things::ThingDb{}), testdata::testKeyTable());
    fs::create_directories(dir / "store");
    fs::create_directories(dir / "maps" / "Duel");
    const Bytes old(16, 1);
    writeFile(dir / "store" / "real.map", old.data(), old.size());
    fs::create_symlink(dir / "store" / "real.map", dir / "maps" / "Duel" / "Duel.map");
    fs::create_symlink(dir / "store" / "real.qxz", dir / "maps" / "Duel" / "Duel.qxz"); // not there yet
    saveMapFiles(dir / "maps", "Duel", images, "map editor");
    EXPECT_TRUE(fs::is_symlink(dir / "maps" / "Duel" / "Duel.map"));
    EXPECT_TRUE(fs::is_symlink(dir / "maps" / "Duel" / "Duel.qxz"));
    EXPECT_EQ(readFile(dir / "store" / "real.map"), images.map);
    EXPECT_EQ(readFile(dir / "store" / "real.qxz"), images.qxz);
    EXPECT_EQ(listing(dir / "store"), (std::vector<std::string>{"real.map", "real.qxz"}));

    // The sidecar follows links the same way.
    writeFile(dir / "store" / "real.qxe", "{}", 2);
    fs::create_symlink(dir / "store" / "real.qxe", dir / "maps" / "Duel" / "Duel.qxe");
    saveMapFiles(dir / "maps", "Duel", images, "map editor", std::string_view("{ }"));
    EXPECT_TRUE(fs::is_symlink(dir / "maps" / "Duel" / "Duel.qxe"));
    EXPECT_EQ(readFile(dir / "store" / "real.qxe"), bytesOf("{ }"));
    EXPECT_EQ(listing(dir / "store"), (std::vector<std::string>{"real.map", "real.qxe", "real.qxz"}));
}

TEST_F(MapFilesTest, TheTemporaryFilesOfASaveAndSavedGameMaps) {
    const MapImages images = packMapImages(encodeMap(MapFile{}, things::ThingDb{}), testdata::testKeyTable());
    const fs::path folder = dir / "maps" / "Duel";
    const fs::path sidecar = folder / "Duel.qxe";
    // A map whose folder can't be made: the file system's error.
    writeFile(dir / "maps", "x", 1);
    EXPECT_THROW(saveMapFiles(dir / "maps", "Duel", images, "map editor", std::string_view("{}")),
                 fs::filesystem_error);
    fs::remove(dir / "maps");
    saveMapFiles(dir / "maps", "Duel", images, "map editor", std::string_view("{}"));
    EXPECT_EQ(readFile(sidecar), bytesOf("{}"));

    // The temporary file is "<path>.tmp": a killed writer's is truncated and
    // used, and none is left once the files are in place.
    const Bytes stale(40, 9);
    writeFile(folder / "Duel.qxe.tmp", stale.data(), stale.size());
    saveMapFiles(dir / "maps", "Duel", images, "mapgen", std::string_view("{ }"));
    EXPECT_EQ(readFile(sidecar), bytesOf("{ }"));
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Duel.map", "Duel.qxe", "Duel.qxz"}));
    // A folder in its place stops the save, which names it, and a link there
    // is not followed; the saved files stay as they were.
    const Bytes savedMap = readFile(folder / "Duel.map");
    const MapImages other = packMapImages(Bytes(64, 3), testdata::testKeyTable());
    fs::create_directory(folder / "Duel.qxe.tmp");
    EXPECT_EQ(errorOf([&] { saveMapFiles(dir / "maps", "Duel", other, "map editor", std::string_view("{}")); }),
              "map editor: can't write " + (folder / "Duel.qxe.tmp").string());
    fs::remove(folder / "Duel.qxe.tmp");
    writeFile(dir / "elsewhere", stale.data(), stale.size());
    fs::create_symlink(dir / "elsewhere", folder / "Duel.map.tmp");
    EXPECT_EQ(errorOf([&] { saveMapFiles(dir / "maps", "Duel", other, "map editor", std::string_view("{}")); }),
              "map editor: can't write " + (folder / "Duel.map.tmp").string());
    EXPECT_EQ(readFile(dir / "elsewhere"), stale);
    EXPECT_EQ(readFile(folder / "Duel.map"), savedMap);
    EXPECT_EQ(readFile(sidecar), bytesOf("{ }"));
    fs::remove(folder / "Duel.map.tmp");
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Duel.map", "Duel.qxe", "Duel.qxz"}));

    Sample s;
    const MapFile m = everyKindMap(s);
    writeMapFile(dir / "save.map", m, s.db, testdata::testKeyTable());
    const MapFile loaded = MapFile::load(dir / "save.map", testdata::testKeyTable());
    EXPECT_EQ(loaded.bytes(), encodeMap(m, s.db));
}

} // namespace
} // namespace qor::map
