#include "qor/map/xfer_enchantments.h"
#include "qor/map/xfer_registry.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/map/tests/xfer_test_puts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qor::map {
namespace {

using xfertest::Bytes;
using xfertest::errorOf;
using xfertest::Puts;

constexpr std::uint32_t shopkeeper = 0x8;
constexpr std::uint32_t female = 0x20;
constexpr std::uint32_t wounded = 0x80000;

xfer::Monster sampleMonster(std::uint32_t subclass, std::uint16_t version) {
    xfer::Monster m;
    m.direction = {-1, 1};
    m.handlers.onSighted = {1, "Sighted", 0};
    m.handlers.lookDelay = 15;
    m.handlers.onLost = {1, "Lost", 2};
    m.unknown1 = 0xABCD;
    m.roam = 0x81;
    m.status = 0x2020;
    m.startHealth = 1;
    m.retreat = 0.25f;
    m.resume = 0.5f;
    m.sight = 300;
    m.aggression = 0.83f;
    m.escort = "Leader";
    m.spells = {{"SPELL_FIREBALL", 0x40}};
    m.delay = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    m.escortDistance = 50;
    m.spellPower = 3;
    m.aim = 0.9f;
    m.bomb = {"SPELL_A", "", "SPELL_C"};
    m.action = "ACTION_IDLE";
    m.immortal = 1;
    if (subclass & shopkeeper) {
        m.shop.emplace();
        m.shop->shopBuy = 0.5f;
        m.shop->shopSell = version > 60 ? 2.0f : 0.0f;
        m.shop->shopGreeting = "Shop:Hello";
        m.shop->items = {{3, "RedPotion", "", {}}, {1, "Sword", "", {"WeaponPower2", "", "", ""}}};
    }
    m.polygon = 0xDEADFACE;
    m.subclass = 0x80;
    m.health = 120;
    m.fromType = {1, 0, 1, 0};
    if (subclass & female) {
        m.color.emplace();
        (*m.color)[4] = {10, 20, 30};
        m.voice = "FemaleVoice";
    }
    if (version > 61)
        m.buffs.entries = {{"ENCHANT_SHIELD", 2, 900, 55}, {"ENCHANT_HASTED", 1, 0, 0}};
    if (version > 62 && (subclass & wounded))
        m.voice2 = ""; // present and empty
    if (version > 63)
        m.poison = 2;
    return m;
}

// The handler block as the game stores it, with onLost after `lastWithoutLost`.
Puts handlerBlock(std::uint16_t version, std::uint16_t lastWithoutLost, const std::string& first,
                  const std::string& second) {
    Puts p;
    p.handler(1, first).handler(1, second).u16(15);
    for (int i = 0; i < 7; ++i)
        p.handler();
    if (version > lastWithoutLost)
        p.handler(1, "Lost", 2);
    return p;
}

Puts colours(std::size_t special, xfer::Colour c) {
    Puts p;
    for (std::size_t i = 0; i < 6; ++i)
        p.put(i == special ? Bytes{c.red, c.green, c.blue} : Bytes(3, 0));
    return p;
}

// The monster's stored bytes, put by put, written out from the layout.
Puts sampleMonsterBytes(std::uint32_t subclass, std::uint16_t version) {
    Puts p;
    p.u32s({0xFFFFFFFFu, 1});
    p.then(handlerBlock(version, 51, "Sighted", ""));
    p.u32(0xABCD).u8(0x81).u32(0x2020).f32(1).f32(0.25f).f32(0.5f).f32(300).f32(0.83f);
    p.str8("Leader").u32(1).str8("SPELL_FIREBALL").u32(0x40);
    for (std::uint16_t d = 1; d <= 10; ++d)
        p.u16(d);
    p.f32(50).u32(3).f32(0.9f).str8("SPELL_A").str8("").str8("SPELL_C").str8("ACTION_IDLE");
    p.u16(4).u8(0); // a fresh ActionData
    p.u8(1);
    if (subclass & shopkeeper) {
        p.f32(0.5f);
        if (version > 60)
            p.f32(2.0f);
        p.str8("Shop:Hello").u8(2);
        p.u8(3).str8("RedPotion").u8(0).modifiers();
        p.u8(1).str8("Sword").u8(0).modifiers("WeaponPower2");
    }
    p.u32(0xDEADFACE).u32(0x80).u16(120).u8(1).u8(0).u8(1).u8(0);
    if (subclass & female)
        p.then(colours(4, {10, 20, 30})).str8("FemaleVoice");
    if (version > 61)
        p.u16(2).u8(2).str8("ENCHANT_SHIELD").u8(2).u32(900).u32(55).str8("ENCHANT_HASTED").u8(1).u32(0);
    if (version > 62 && (subclass & wounded))
        p.u8(0);
    if (version > 63)
        p.u8(2);
    return p;
}

xfer::Npc sampleNpc(std::uint16_t version) {
    xfer::Npc n;
    n.direction = {0, -1};
    n.handlers.onSighted = {1, "Seen", 0};
    n.handlers.onDeath = {1, "Died", 0};
    n.handlers.lookDelay = 15;
    n.handlers.onLost = {1, "Lost", 2};
    n.unknown1 = 7;
    n.color[5] = {250, 251, 252};
    n.roam = 1;
    n.status = 0x400;
    n.startHealth = 1;
    n.retreat = 0.1f;
    n.resume = 0.2f;
    n.sight = 250;
    n.npcWord = 0x1234;
    n.aggression = 0.5f;
    n.escort = "Player";
    n.delay[9] = 99;
    n.escortDistance = 20;
    n.spellPower = 5;
    n.strength = 40;
    n.speed = 12;
    n.aim = 0.5f;
    n.action = "ACTION_ESCORT";
    n.immortal = 0;
    n.polygon = 3;
    n.healthMax = 400;
    n.subclass = 0x100;
    n.health = 399;
    n.experience = 75;
    if (version > 60)
        n.buffs = {1, {{"ENCHANT_SHIELD", 1, 30, 0}}};
    if (version > 61)
        n.poison = 1;
    return n;
}

Puts sampleNpcBytes(std::uint16_t version) {
    Puts p;
    p.u32s({0, 0xFFFFFFFFu});
    p.then(handlerBlock(version, 49, "Seen", "Died"));
    p.u32(7).then(colours(5, {250, 251, 252}));
    p.u8(1).u32(0x400).f32(1).f32(0.1f).f32(0.2f).f32(250).u16(0x1234).f32(0.5f);
    p.str8("Player").u32(0);
    for (int d = 0; d < 10; ++d)
        p.u16(d == 9 ? 99 : 0);
    p.f32(20).u32(5).u8(40).f32(12).f32(0.5f).str8("").str8("").str8("").str8("ACTION_ESCORT");
    p.u16(4).u8(0);
    p.u8(0).u32(3).u32(400).u32(0x100).u16(399).f32(75);
    p.u8(0); // no voice: one put of the byte 0
    if (version > 60)
        p.u16(1).u8(1).str8("ENCHANT_SHIELD").u8(1).u32(30); // no shield health in version 1
    if (version > 61)
        p.u8(1);
    return p;
}

XferRecord decode(const char* kind, std::uint16_t version, const Bytes& b, std::uint32_t subclass = 0) {
    return readXfer(kind, version, b.data(), b.size(), {0x4, subclass}, 0);
}

void expectPuts(const XferRecord& rec, std::uint16_t version, std::uint32_t subclass, const Puts& expected) {
    ByteWriter w = xfertest::foldingWriter();
    putXfer(w, rec, version, {0x4, subclass}, 0);
    EXPECT_EQ(w.bytes, expected.b);
    EXPECT_EQ(w.crc, expected.crc());
}

TEST(MonsterXfer, LayoutByVersionAndTypeBits) {
    for (std::uint32_t subclass : {0u, shopkeeper, female, wounded, shopkeeper | female | wounded}) {
        for (std::uint16_t v = 60; v <= 64; ++v) {
            SCOPED_TRACE("subclass " + std::to_string(subclass) + " version " + std::to_string(v));
            const Puts stored = sampleMonsterBytes(subclass, v);
            XferRecord rec = decode("MonsterXfer", v, stored.b, subclass);
            EXPECT_TRUE(std::get<xfer::Monster>(rec) == sampleMonster(subclass, v));
            expectPuts(sampleMonster(subclass, v), v, subclass, stored);
        }
    }
    // Fields a version does not store read as the fresh record's values.
    const auto old =
        std::get<xfer::Monster>(decode("MonsterXfer", 60, sampleMonsterBytes(shopkeeper, 60).b, shopkeeper));
    EXPECT_EQ(old.shop->shopSell, 0.0f);
    EXPECT_EQ(old.buffs, xfer::Buffs{});
    EXPECT_EQ(old.buffs.version, 2);
    EXPECT_EQ(old.poison, 0);
    EXPECT_FALSE(old.voice2.has_value());
    // A present empty voice is kept apart from an absent one.
    const auto woundedNow =
        std::get<xfer::Monster>(decode("MonsterXfer", 63, sampleMonsterBytes(wounded, 63).b, wounded));
    ASSERT_TRUE(woundedNow.voice2.has_value());
    EXPECT_TRUE(woundedNow.voice2->empty());
}

TEST(NpcXfer, LayoutByVersion) {
    for (std::uint16_t v = 60; v <= 62; ++v) {
        SCOPED_TRACE(v);
        const Puts stored = sampleNpcBytes(v);
        XferRecord rec = decode("NPCXfer", v, stored.b);
        EXPECT_TRUE(std::get<xfer::Npc>(rec) == sampleNpc(v));
        expectPuts(sampleNpc(v), v, 0, stored);
    }
}

TEST(CreatureXfer, WritersRefuseWhatCannotBeReadBack) {
    struct Case {
        const char* what;
        std::function<void(xfer::Monster&)> change;
        std::uint32_t subclass;
        std::string text;
    };
    auto tooMany = [](const char* label) { return std::string(label) + ": more entries than the game's buffer holds"; };
    auto withBody = [](xfer::Monster& m) -> xfer::ActionData::Body& {
        m.actionData.present = 1;
        auto& b = m.actionData.body.emplace();
        b.extra.emplace();
        return b;
    };
    const std::vector<Case> cases = {
        {"shop on a plain type", [](auto& m) { m.shop.emplace(); }, 0,
         "MonsterXfer: optional parts don't match the type"},
        {"shopkeeper without a shop", [](auto&) {}, shopkeeper, "MonsterXfer: optional parts don't match the type"},
        {"female without colours", [](auto& m) { m.voice = "V"; }, female,
         "MonsterXfer: optional parts don't match the type"},
        {"female without a voice", [](auto& m) { m.color.emplace(); }, female,
         "MonsterXfer: optional parts don't match the type"},
        {"wounded without voice2", [](auto&) {}, wounded, "MonsterXfer: optional parts don't match the type"},
        {"138 spells", [](auto& m) { m.spells.resize(138); }, 0, "more monster spells than exist (138)"},
        {"unknown buff",
         [](auto& m) {
             m.buffs.entries = {{"ENCHANT_HASTED"}, {"enchant_shield"}};
         },
         0, "unknown enchantment enchant_shield"},
        {"buff version 3", [](auto& m) { m.buffs.version = 3; }, 0, "unsupported buff version 3"},
        {"33 points", [&](auto& m) { withBody(m).points.resize(33); }, 0,
         "ActionData: list larger than the game's buffer"},
        {"17 waypoints", [&](auto& m) { withBody(m).waypoints.resize(17); }, 0, tooMany("ActionData waypoints")},
        {"17 objects", [&](auto& m) { withBody(m).objects.resize(17); }, 0, tooMany("ActionData list")},
        {"9 script ids", [&](auto& m) { withBody(m).extra->scriptIds.resize(9); }, 0, tooMany("ActionData script ids")},
        {"25 actions",
         [&](auto& m) {
             withBody(m).stack.resize(25, {"ACTION_IDLE", {}, 0});
         },
         0, "ActionData: fields don't match the version"},
        {"ActionData version 5", [](auto& m) { m.actionData.version = 5; }, 0, "unsupported ActionData version"},
    };
    for (const auto& c : cases) {
        xfer::Monster m;
        c.change(m);
        ByteWriter w;
        EXPECT_EQ(errorOf([&] { putXfer(w, m, 64, {0x4, c.subclass}, 0); }), c.text) << c.what;
        EXPECT_TRUE(w.bytes.empty()) << c.what;
    }
    // The same checks hold for NPCs.
    xfer::Npc n;
    n.buffs.entries = {{"ENCHANT_FLY"}};
    EXPECT_EQ(errorOf([&] { writeXfer(n, 62, {}, 0); }), "unknown enchantment ENCHANT_FLY");
    // Buffs are not stored at version 60, so they are not checked there.
    EXPECT_NE(errorOf([&] { writeXfer(n, 60, {}, 0); }), "unknown enchantment ENCHANT_FLY");
    // The most that the readers take is written and read back.
    xfer::Monster most;
    most.spells.resize(137);
    auto& b = most.actionData.body.emplace();
    most.actionData.present = 1;
    b.points.resize(32);
    b.waypoints.resize(16);
    b.objects.resize(16);
    b.stack.resize(24, {"ACTION_IDLE", {}, 0});
    b.extra.emplace().scriptIds.resize(8);
    Bytes stored = writeXfer(most, 64, {}, 0);
    EXPECT_TRUE(std::get<xfer::Monster>(decode("MonsterXfer", 64, stored)) == most);
}

TEST(CreatureXfer, ReadersRefuseWhatTheGameCannotHold) {
    const Puts beforeSpells = Puts()
                                  .u32s({0, 0})
                                  .then(handlerBlock(64, 51, "", ""))
                                  .u32(0)
                                  .u8(0)
                                  .u32(0)
                                  .f32(0)
                                  .f32(0)
                                  .f32(0)
                                  .f32(0)
                                  .f32(0)
                                  .str8("");
    const std::size_t at = beforeSpells.b.size();
    EXPECT_EQ(errorOf([&] { decode("MonsterXfer", 64, Puts(beforeSpells).u32(138).b); }),
              "MonsterXfer: more monster spells than exist at offset " + std::to_string(at + 4));

    auto buffsAt = [](const Bytes& buffs) {
        ByteReader r(buffs, "NPCXfer");
        return errorOf([&] { xfer::readBuffs(r); });
    };
    EXPECT_EQ(buffsAt(Puts().u16(3).b), "NPCXfer: unsupported buff version at offset 2");
    EXPECT_EQ(buffsAt(Puts().u16(0).b), "NPCXfer: unsupported buff version at offset 2");
    EXPECT_EQ(buffsAt(Puts().u16(2).u8(1).str8("Enchant_Shield").b),
              "NPCXfer: unknown enchantment Enchant_Shield at offset 18");
    EXPECT_EQ(buffsAt(Puts().u16(2).u8(1).str8("").b), "NPCXfer: unknown enchantment  at offset 4");

    // Shield health is stored only from buff version 2.
    for (std::uint16_t version : {1, 2}) {
        Puts buffs = Puts().u16(version).u8(1).str8("ENCHANT_SHIELD").u8(3).u32(60);
        if (version == 2)
            buffs.u32(25);
        ByteReader r(buffs.b, "b");
        xfer::Buffs read = xfer::readBuffs(r);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(read.entries[0].shieldHealth, version == 2 ? 25u : 0u);
        ByteWriter w = xfertest::foldingWriter();
        xfer::putBuffs(w, read);
        EXPECT_EQ(w.bytes, buffs.b);
        EXPECT_EQ(w.crc, buffs.crc());
    }
}

TEST(Enchantments, IndexByExactName) {
    EXPECT_EQ(server::enchantmentIndex("ENCHANT_SNEAK"), 31u);
    EXPECT_EQ(server::enchantmentIndex("ENCHANT_INVISIBLE"), 0u);
    EXPECT_EQ(server::enchantmentIndex("ENCHANT_SHIELD"), 26u);
    for (const char* name : {"enchant_sneak", "ENCHANT_SNEAK ", "ENCHANT_", ""})
        EXPECT_EQ(server::enchantmentIndex(name), 0xFFFFFFFFu) << name;
    const char bytes[] = "ENCHANT_RUNNING";
    EXPECT_EQ(server::enchantmentIndex(bytes, 11), 8u); // "ENCHANT_RUN"
    for (std::size_t i = 0; i < xfer::enchantmentNames.size(); ++i)
        EXPECT_EQ(server::enchantmentIndex(xfer::enchantmentNames[i]), i);
}

} // namespace
} // namespace qor::map
