#include "qor/map/xfer_registry.h"
#include "qor/map/xfer_type_info.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/tests/chained_bytes.h"
#include "qor/things/thing_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::map {
namespace {

using testdata::Bytes;
using testdata::errorOf;

struct Out : qor::testing::ChainedBytes<Out> {};

XferRecord decode(std::string_view kind, std::uint16_t version, const Bytes& b, std::uint64_t base = 0) {
    return readXfer(kind, version, b.data(), b.size(), {}, base);
}

std::size_t rowOf(std::string_view kind) {
    return static_cast<std::size_t>(&xferReaderFor(kind) - xferReaders.data());
}

struct KindCase {
    const char* kind;
    std::uint16_t version;
    Bytes bytes;
    bool decoded; // false: kept whole until the kind's layout is decoded
};

// Stored data of every kind at every version the table reads.
std::vector<KindCase> everyKindAndVersion() {
    std::vector<KindCase> cases = {
        {"DefaultXfer", 60, {}, true},
        {"SpellPagePedestalXfer", 60, Out().u32(17).b, true},
        {"ReadableXfer", 60, Out().str32("Sign:Welcome").b, true},
        {"ExitXfer", 60, Out().str32("war01a.map").f32(100.5f).f32(-3).b, true},
        {"DoorXfer", 60, Out().u32(8).u32(2).u32(8).b, true},
        {"TransporterXfer", 60, Out().u32(1234).b, true},
        {"ElevatorXfer", 60, Out().u32(5).u32(9).b, true},
        {"ElevatorXfer", 61, Out().u32(5).u32(9).u8(3).b, true},
        {"ElevatorShaftXfer", 60, Out().u32(6).b, true},
        {"MoverXfer", 60, Out().u32(4).u32(10).u32(11).u8(1).u32(12).u32(13).f32(2.5f).f32(1.25f).b, true},
        {"GlyphXfer", 60, Out().u8(64).f32(10).f32(20).u8(2).str8("SPELL_FIREBALL").str8("").b, true},
        {"SentryXfer", 60, Out().f32(1.5f).f32(0.0105f).b, true},
        {"SentryXfer", 61, Out().f32(1.5f).f32(0.0105f).f32(3).b, true},
        {"SpellRewardXfer", 60, Out().str8("SPELL_BLINK").b, true},
        {"AbilityRewardXfer", 60, Out().str8("ABILITY_BERSERKER_CHARGE").b, true},
        {"AbilityRewardXfer", 61, Out().str8("ABILITY_WARCRY").b, true},
        {"FieldGuideXfer", 60, Out().str8("Bat").b, true},
        {"TeamXfer", 60, Out().str8("").str8("Material1").str8("").str8("x").b, true},
        {"GoldXfer", 60, Out().u32(250).b, true},
        {"ObeliskXfer", 60, {}, true},
        {"ObeliskXfer", 61, Out().u32(50).u8(1).b, true},
        {"ToxicCloudXfer", 60, Out().u32(90).b, true},
        {"ToxicCloudXfer", 61, Out().u32(91).b, true},
    };
    // The larger kinds, as their writers lay out a fresh record.
    auto fresh = [&](const char* kind, std::uint16_t from, std::uint16_t to, const XferRecord& rec) {
        for (std::uint16_t v = from; v <= to; ++v)
            cases.push_back({kind, v, writeXfer(rec, v, {}, 0), true});
    };
    fresh("TriggerXfer", 60, 61, xfer::Trigger{});
    fresh("HoleXfer", 60, 60, xfer::Hole{});
    fresh("InvisibleLightXfer", 60, 60, xfer::InvisibleLight{});
    fresh("WeaponXfer", 60, 64, xfer::Weapon{});
    fresh("ArmorXfer", 60, 62, xfer::Armor{});
    fresh("AmmoXfer", 60, 60, xfer::Ammo{});
    fresh("RewardMarkerXfer", 60, 63, xfer::RewardMarker{});
    fresh("MonsterXfer", 60, 64, xfer::Monster{});
    fresh("NPCXfer", 60, 62, xfer::Npc{});
    fresh("MonsterGeneratorXfer", 60, 63, xfer::MonsterGenerator{});
    return cases;
}

TEST(XferCodec, EveryKindDecodesToItsRowsAlternativeAndWritesBackItsBytes) {
    std::vector<bool> seen(xferReaders.size());
    for (const auto& c : everyKindAndVersion()) {
        SCOPED_TRACE(std::string(c.kind) + " version " + std::to_string(c.version));
        XferRecord rec = decode(c.kind, c.version, c.bytes);
        EXPECT_EQ(rec.index(), rowOf(c.kind));
        EXPECT_EQ(xferReaders[rec.index()].kind, c.kind);
        seen[rec.index()] = true;
        EXPECT_EQ(writeXfer(rec, c.version, {}, 0), c.bytes);
        if (!c.decoded)
            continue;
        // The layout must use the data up exactly.
        Bytes longer = c.bytes;
        longer.push_back(0);
        EXPECT_EQ(errorOf([&] { decode(c.kind, c.version, longer); }),
                  std::string(c.kind) + ": 1 unread trailing bytes at offset " + std::to_string(c.bytes.size()));
        if (!c.bytes.empty()) {
            Bytes shorter(c.bytes.begin(), c.bytes.end() - 1);
            EXPECT_NE(errorOf([&] {
                          decode(c.kind, c.version, shorter);
                      }).find(std::string(c.kind) + ": unexpected end of data"),
                      std::string::npos);
        }
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i]) << "no case for row " << i;
}

TEST(XferCodec, TableHoldsTheKindsInRecordOrderWithTheirNewestVersions) {
    const std::vector<std::pair<std::string_view, std::uint16_t>> expected = {
        {"DefaultXfer", 60},
        {"SpellPagePedestalXfer", 60},
        {"ReadableXfer", 60},
        {"ExitXfer", 60},
        {"DoorXfer", 60},
        {"TriggerXfer", 61},
        {"HoleXfer", 60},
        {"TransporterXfer", 60},
        {"ElevatorXfer", 61},
        {"ElevatorShaftXfer", 60},
        {"MoverXfer", 60},
        {"GlyphXfer", 60},
        {"InvisibleLightXfer", 60},
        {"SentryXfer", 61},
        {"SpellRewardXfer", 60},
        {"AbilityRewardXfer", 61},
        {"FieldGuideXfer", 60},
        {"WeaponXfer", 64},
        {"ArmorXfer", 62},
        {"AmmoXfer", 60},
        {"TeamXfer", 60},
        {"GoldXfer", 60},
        {"ObeliskXfer", 61},
        {"ToxicCloudXfer", 61},
        {"RewardMarkerXfer", 63},
        {"MonsterXfer", 64},
        {"NPCXfer", 62},
        {"MonsterGeneratorXfer", 63},
    };
    ASSERT_EQ(xferReaders.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(xferReaders[i].kind, expected[i].first) << i;
        EXPECT_EQ(xferReaders[i].version, expected[i].second) << i;
        EXPECT_NE(xferReaders[i].read, nullptr) << i;
    }
    EXPECT_EQ(std::variant_size_v<XferRecord>, 29u);
}

TEST(XferCodec, VersionsOutsideTheDecodedRange) {
    // Below 60 any bytes of a known kind are kept whole and written back.
    Bytes odd = Out().u8(1).u8(2).u8(3).b;
    XferRecord raw = decode("WeaponXfer", 59, odd);
    ASSERT_EQ(raw.index(), rawBytesAlternative);
    EXPECT_EQ(std::get<xfer::RawBytes>(raw).bytes, odd);
    EXPECT_EQ(writeXfer(raw, 59, {}, 0), odd);
    EXPECT_EQ(decode("DefaultXfer", 40, {}).index(), rawBytesAlternative);

    EXPECT_EQ(errorOf([] { decode("WeaponXfer", 65, {}); }),
              "WeaponXfer: WeaponXfer version 65 is newer than the game reads at offset 0");
    EXPECT_EQ(errorOf([] { decode("MonsterGeneratorXfer", 64, {}); }),
              "MonsterGeneratorXfer: MonsterGeneratorXfer version 64 is newer than the game reads at offset 0");
    EXPECT_EQ(errorOf([] { decode("ObeliskXfer", 62, {}); }),
              "ObeliskXfer: ObeliskXfer version 62 is newer than the game reads at offset 0");
    EXPECT_EQ(errorOf([] {
                  ByteReader r(nullptr, 0, "WeaponXfer");
                  readXferVersioned(r, "WeaponXfer", 59, {}, 0);
              }),
              "WeaponXfer: WeaponXfer version 59 is too old to decode at offset 0");
    EXPECT_EQ(errorOf([] { decode("DefaultXfer", 60, {0, 0}); }), "DefaultXfer: 2 unread trailing bytes at offset 0");
}

TEST(XferCodec, KindNamesMatchExactly) {
    for (const char* name : {"doorxfer", "DoorXfer ", "NpcXfer", "", "Xfer"}) {
        EXPECT_EQ(errorOf([&] { xferReaderFor(name); }), std::string("unknown xfer ") + name);
        // Also below 60, where nothing else is looked at.
        EXPECT_EQ(errorOf([&] { decode(name, 59, {}); }), std::string("unknown xfer ") + name);
    }
    EXPECT_EQ(rowOf("NPCXfer"), 26u);
}

TEST(XferCodec, ReaderWithItsOwnLabelIsLeftAfterTheRecord) {
    Bytes b = Out().u32(1).u32(2).u32(3).u8(0xEE).b;
    ByteReader r(b, "save");
    XferRecord rec = readXferVersioned(r, "DoorXfer", 60, {}, 0);
    EXPECT_EQ(std::get<xfer::Door>(rec), (xfer::Door{1, 2, 3}));
    EXPECT_EQ(r.position, 12u);
}

TEST(XferTypeInfo, ComesFromTheTypesXferLineAndBits) {
    things::ThingType staff;
    staff.name = "DeathRayWand";
    staff.lines = {"CLASS = WAND", "SUBCLASS = STAFF_DEATH_RAY", "XFER = WeaponXfer"};
    XferTypeInfo info = things::xferName(staff);
    EXPECT_EQ(info.kind, "WeaponXfer");
    EXPECT_EQ(info.classBits, 0x1000u);
    EXPECT_EQ(info.subclassBits, 1u << 22);
    EXPECT_EQ(info.bits(), (XferTypeBits{0x1000u, 1u << 22}));

    things::ThingType rock;
    rock.name = "Rock";
    rock.lines = {"CLASS = OBSTACLE"};
    EXPECT_EQ(things::xferName(rock).kind, "DefaultXfer");
}

} // namespace
} // namespace qor::map
