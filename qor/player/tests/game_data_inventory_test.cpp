#include "qor/player/game_data_section.h"
#include "qor/player/inventory_section.h"

#include "qor/map/xfer_items.h"
#include "section_round_trip.h"
#include "testdata/byte_builder.h"
#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::player;
using qor::player::test::Bytes;
using qor::player::test::errorOf;
using qor::player::test::rewrite;
using qor::testdata::ByteBuilder;
using qor::testdata::MapBuilder;

TEST(GameDataSection, BlocksFollowTheVersion) {
    GameData g;
    g.nextExtent = 1000000007;
    g.mapNameBytes = {'W', 'a', 'r', '0', '1', 'a', 9, 8, 7, 6, 5, 4};
    g.questVariables = {{"Q", 1, 2}};
    g.magicWalls = {{5, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    g.lastByte = 3;
    struct Case {
        std::uint16_t version;
        std::size_t size;
    };
    // 2 + 2 + 12 name bytes; +2 +4 +(1+1+4+4) quest; +2 +1 +13 walls; +1; +4 extent
    for (Case c : {Case{1, 16}, Case{2, 32}, Case{3, 48}, Case{4, 49}, Case{5, 53}}) {
        SCOPED_TRACE(c.version);
        g.version = c.version;
        const Bytes bytes = writeGameDataSection(g);
        EXPECT_EQ(bytes.size(), c.size);
        const GameData back = readGameData(bytes.data(), bytes.size());
        EXPECT_EQ(back.mapName(), "War01a");
        EXPECT_EQ(back.mapNameBytes, g.mapNameBytes);
        EXPECT_EQ(back.nextExtent, c.version > 4 ? g.nextExtent : 0u);
        EXPECT_EQ(back.questVariables.size(), c.version > 1 ? 1u : 0u);
        EXPECT_EQ(back.magicWalls.size(), c.version > 2 ? 1u : 0u);
        EXPECT_EQ(back.lastByte, c.version > 3 ? 3 : 0);
        EXPECT_EQ(writeGameDataSection(back), bytes);
    }
}

TEST(GameDataSection, MapNameStopsAtZeroAndOddBytesAreRefused) {
    GameData g;
    g.mapNameBytes = {'W', 'a', 'r', '0', '1', 'a', 0, 'x', 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(g.mapName(), "War01a");
    g.mapNameBytes.resize(7);
    EXPECT_EQ(errorOf([&] { writeGameDataSection(g); }), "GameData: map name bytes must be twice the stored length");
}

TEST(GameDataSection, QuestCountIsCheckedBeforeEntries) {
    ByteBuilder b;
    b.u16(2).u16(0).u16(1).u32(10).zeros(80);
    EXPECT_EQ(errorOf([&] { readGameData(b.b.data(), b.b.size()); }),
              "GameData: count 10 runs past the end of the data at offset 10");
}

class InventorySection : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::ThingDbBuilder builder;
        builder.addType("Coin");
        builder.addTypeOfClass("Sword", "WEAPON", {"XFER = WeaponXfer"});
        builder.addTypeOfClass("Bag", "PICKUP", {"XFER = DefaultXfer"});
        db = builder.parsed();
    }

    // An item record: version, header (version 61), kind data.
    static Bytes item(const std::string& type, std::uint32_t extent, bool carries = false) {
        MapBuilder::Object o;
        o.typeName = type;
        o.extent = extent;
        o.x = 10;
        o.y = 20;
        if (carries) {
            o.details = qor::map::ObjectDetails{};
            o.details->inventoryCount = 1;
        }
        if (type == "Sword") {
            o.version = 64;
            qor::map::xfer::Weapon sword;
            sword.durability = 300;
            sword.flags = 1;
            o.data = MapBuilder::kindData(sword, 64, 0x1000000, 0, o);
        } else {
            o.version = 60;
        }
        return MapBuilder::recordBytes(o);
    }

    static Bytes inventoryBytes(std::uint16_t version, const std::vector<std::pair<std::string, Bytes>>& items) {
        ByteBuilder b;
        b.u16(version).u8(1).u32(250).u32(static_cast<std::uint32_t>(items.size()));
        for (const auto& [type, record] : items)
            b.u8(static_cast<std::uint8_t>(type.size())).put(type).put(record);
        b.u8(1).u32(7).u32(7);
        if (version > 1)
            b.u32(0);
        if (version > 2)
            b.u8(1);
        return b.b;
    }

    qor::things::ThingDb db;
};

TEST_F(InventorySection, ItemsAreMapRecordsKeptByteForByte) {
    for (std::uint16_t version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        const Bytes bytes = inventoryBytes(version, {{"Sword", item("Sword", 7)}, {"Coin", item("Coin", 8)}});
        const Inventory inv = readInventory(bytes.data(), bytes.size(), db);
        ASSERT_TRUE(inv.body);
        EXPECT_EQ(inv.body->items.size(), 2u);
        EXPECT_EQ(inv.body->items[0].record, item("Sword", 7));
        EXPECT_EQ(inv.body->equipped, std::vector<std::uint32_t>{7});
        EXPECT_EQ(inv.body->inventoryByte, version > 2 ? 1 : 0);
        EXPECT_EQ(writeInventorySection(inv), bytes);
    }
    const Bytes empty = ByteBuilder().u16(3).u8(0).b;
    EXPECT_EQ(rewrite(
                  empty, [&](const std::uint8_t* d, std::size_t n) { return readInventory(d, n, db); },
                  writeInventorySection),
              empty);
}

TEST_F(InventorySection, RefusesWhatItCannotDecode) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"unknown type", inventoryBytes(3, {{"Axe", item("Coin", 1)}}),
         "Inventory: unknown item type Axe at offset 15"},
        {"carrying item", inventoryBytes(3, {{"Bag", item("Bag", 1, true)}}),
         "Inventory: inventory items that carry items aren't supported"},
        {"kind too new", inventoryBytes(3, {{"Coin", item("Sword", 1)}}), "DefaultXfer version 64 is newer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(errorOf([&] { readInventory(c.bytes.data(), c.bytes.size(), db); }).find(c.error), std::string::npos)
            << errorOf([&] { readInventory(c.bytes.data(), c.bytes.size(), db); });
    }
}

} // namespace
