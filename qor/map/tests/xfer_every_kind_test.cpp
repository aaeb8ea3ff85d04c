// Every object record kind at every version its reader takes: written, read
// back and written again, with the type bits that change its layout.

#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"

#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/tests/xfer_test_puts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::map {
namespace {

using xfertest::Bytes;
using xfertest::errorOf;

constexpr XferTypeBits swordBits{0x1000u, 0x1u};
constexpr XferTypeBits staffBits{0x1000u, 1u << 20};
constexpr XferTypeBits orbBits{0x1000u, 0x04000000u};
constexpr XferTypeBits plainMonster{0x4u, 0};
constexpr XferTypeBits everyMonsterPart{0x4u, 0x8u | 0x20u | 0x80000u};

ScriptHandler handler(const std::string& name, std::uint32_t flags = 0) {
    return {1, name, flags};
}

xfer::ModifierNames modifiers() {
    return {"WeaponPower3", "Material5", "", "FireRing"};
}

xfer::ActionData actionData() {
    xfer::ActionData a;
    a.version = 4;
    a.present = 1;
    auto& b = a.body.emplace();
    b.value1 = 1;
    b.points = {{1.5f, 2.5f}};
    b.waypoints = {4, 5};
    b.sound = "MonsterSound";
    b.value8 = 0;
    b.stack = {{"ACTION_GUARD", {{0, 0x4100000041200000ull}, {3, 64}}, 0}, {"ACTION_ROAM", {{2, 7}, {7, 0x80}}, 3}};
    b.objects = {77};
    b.text = "t";
    b.extra.emplace().scriptIds = {9, 10};
    return a;
}

xfer::Weapon weapon(XferTypeBits bits, std::uint16_t version) {
    xfer::Weapon w;
    w.modifiers = modifiers();
    if (xfer::weaponHasCharges(bits, version))
        w.charges = xfer::WeaponCharges{5, 10, version >= 61 ? 40u : 0u};
    w.durability = 250;
    w.extraByte = version == 63 ? 9 : 0;
    w.flags = version >= 64 ? 1 : 0;
    return w;
}

xfer::Monster monster(XferTypeBits bits, std::uint16_t version) {
    xfer::Monster m;
    m.direction = {-1, 1};
    m.handlers.onSighted = handler("Sighted");
    m.handlers.lookDelay = 15;
    m.handlers.onLost = handler("Lost", 2);
    m.unknown1 = 0xABCD;
    m.roam = 0x81;
    m.status = 0x2020;
    m.startHealth = 1;
    m.retreat = 0.25f;
    m.resume = 0.5f;
    m.sight = 300;
    m.aggression = 0.83f;
    m.escort = "Leader";
    m.spells = {{"SPELL_FIREBALL", 0x40}, {"SPELL_BLINK", 1}};
    m.delay = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    m.escortDistance = 50;
    m.spellPower = 3;
    m.aim = 0.9f;
    m.bomb = {"SPELL_A", "", "SPELL_C"};
    m.action = "ACTION_GUARD";
    m.actionData = actionData();
    m.immortal = 1;
    if (bits.subclassBits & 0x8u) {
        xfer::Shop s;
        s.shopBuy = 0.5f;
        s.shopSell = version > 60 ? 2.0f : 0.0f;
        s.shopGreeting = "Shop:Hello";
        s.items = {{3, "RedPotion", "", {}}, {1, "SpellBook", "SPELL_HASTE", {}}, {1, "Sword", "", modifiers()}};
        m.shop = s;
    }
    m.polygon = 0xDEADFACE;
    m.subclass = 0x80;
    m.health = 120;
    m.fromType = {1, 0, 1, 0};
    if (bits.subclassBits & 0x20u) {
        m.color = xfer::CreatureColours{};
        (*m.color)[2] = {10, 20, 30};
        m.voice = "FemaleVoice";
    }
    if (version > 61)
        m.buffs.entries = {{"ENCHANT_SHIELD", 2, 900, 55}, {"ENCHANT_HASTED", 1, 0, 0}};
    if (version > 62 && (bits.subclassBits & 0x80000u))
        m.voice2 = "";
    m.poison = version > 63 ? 2 : 0;
    return m;
}

xfer::Npc npc(std::uint16_t version) {
    xfer::Npc n;
    n.direction = {0, -1};
    n.handlers.onDeath = handler("Died");
    n.handlers.onLost = handler("Lost");
    n.unknown1 = 7;
    n.color[0] = {1, 2, 3};
    n.color[5] = {250, 251, 252};
    n.roam = 1;
    n.status = 0x400;
    n.startHealth = 1;
    n.sight = 250;
    n.npcWord = 0x1234;
    n.escort = "Player";
    n.spells = {{"SPELL_HEAL", 2}};
    n.delay[9] = 99;
    n.spellPower = 5;
    n.strength = 40;
    n.speed = 12;
    n.aim = 0.5f;
    n.action = "ACTION_ESCORT";
    n.actionData.version = 3;
    n.actionData.present = 2;
    n.actionData.body.emplace().stack = {{"ACTION_ESCORT", {{0, 0}, {1, 12}}, 0}};
    n.healthMax = 400;
    n.health = 399;
    n.experience = 75;
    n.voice = "Horvath";
    if (version > 60)
        n.buffs = {1, {{"ENCHANT_SHIELD", 1, 30, 0}}};
    n.poison = version > 61 ? 1 : 0;
    return n;
}

// One embedded object of a generator's template.
ObjectRecord embedded(std::uint16_t typeId, std::uint8_t carries, const Bytes& kindData) {
    ObjectXfer x;
    x.version = 63;
    x.header.version = 64;
    x.header.extent = 40u + typeId;
    x.header.detailsFlag = 1;
    auto& d = x.header.details.emplace();
    d.inventoryCount = carries;
    d.onPickup.emplace();
    d.decay = 0;
    x.data = kindData;
    ObjectRecord r;
    r.typeId = typeId;
    r.data = x.bytes();
    r.size = static_cast<std::uint32_t>(r.data.size());
    r.secondWord = 0x1000u + typeId;
    return r;
}

xfer::MonsterGenerator generator(std::uint16_t version) {
    xfer::MonsterGenerator g;
    g.rates = {1, 2, 0};
    g.alive = 2;
    g.most = 4;
    g.lastSpawn = 3000;
    g.onSpawn = handler("Spawned");
    xfer::MonsterGenerator::Template t;
    t.typeName = "Skeleton";
    t.record = embedded(3, 2, {});
    t.inventory = {embedded(4, 1, Bytes{1, 2, 3}), embedded(5, 0, {}), embedded(6, 0, Bytes(5, 9))};
    g.groups = {{t, t}, {}, {t}};
    if (version >= 62)
        g.limits = {255, 1, 3};
    if (version >= 63)
        g.mode = 2;
    return g;
}

struct Case {
    std::string what;
    std::string kind;
    std::uint16_t version;
    XferRecord record;
    XferTypeBits bits{};
    std::uint64_t base = 0;
};

std::vector<Case> everyKindAtEveryVersion() {
    std::vector<Case> c;
    auto add = [&](std::string kind, std::uint16_t v, XferRecord r, XferTypeBits bits = {}, std::string what = {}) {
        c.push_back({kind + " " + std::to_string(v) + " " + what, kind, v, std::move(r), bits, 0});
    };
    add("DefaultXfer", 60, xfer::Default{});
    add("SpellPagePedestalXfer", 60, xfer::SpellPagePedestal{23});
    add("ReadableXfer", 60, xfer::Readable{"Sign:Welcome"});
    add("ExitXfer", 60, xfer::Exit{"war02a", 10.5f, -20});
    add("DoorXfer", 60, xfer::Door{8, 2, 8});
    for (std::uint16_t v : {60, 61}) {
        xfer::Trigger t{40,  30,   {255, 0, 0}, {1, 2, 3}, 2, handler("Pressed"), {}, handler("Touch", 3),
                        0x4, 0x10, 1,           2};
        if (v >= 61) {
            t.state = 5;
            t.stateByte = 7;
            t.anim = 1;
        }
        add("TriggerXfer", v, t);
    }
    add("HoleXfer", 60, xfer::Hole{1, handler("Fell"), -100, 2500, 900, 30});
    add("TransporterXfer", 60, xfer::Transporter{12});
    add("ElevatorXfer", 60, xfer::Elevator{3, 40, 0});
    add("ElevatorXfer", 61, xfer::Elevator{3, 40, 2});
    add("ElevatorShaftXfer", 60, xfer::ElevatorShaft{4});
    add("MoverXfer", 60, xfer::Mover{4, 10, 11, 1, 12, 13, 2.5f, 1.25f});
    add("GlyphXfer", 60, xfer::Glyph{128, 5, 6, {"SPELL_FIREBALL", "", "SPELL_SHOCK"}});
    {
        xfer::InvisibleLight l;
        l.type = 2;
        l.intensity = -12.5f;
        l.radius = 150;
        l.intensityFixed = -819200;
        l.red = 255;
        l.blue = 40;
        l.omni = 0xFFFF;
        l.anim = 0x1d5;
        l.colorKeys[15] = {9, 8, 7};
        l.intensityKeys[3] = 63;
        l.coneKeys[0] = 90;
        l.colorStep = 30;
        l.target = 55;
        l.rotationSpeed = -45;
        l.rotationMax = 270;
        l.anti = 1;
        add("InvisibleLightXfer", 60, l);
    }
    add("SentryXfer", 60, xfer::Sentry{1.5f, 0.0105f, 0});
    add("SentryXfer", 61, xfer::Sentry{1.5f, 0.0105f, 3});
    add("SpellRewardXfer", 60, xfer::SpellReward{"SPELL_BLINK"});
    add("AbilityRewardXfer", 60, xfer::AbilityReward{"ABILITY_WARCRY"});
    add("AbilityRewardXfer", 61, xfer::AbilityReward{std::string(127, 'a')});
    add("FieldGuideXfer", 60, xfer::FieldGuide{"Bat"});
    for (std::uint16_t v = 60; v <= 64; ++v) {
        add("WeaponXfer", v, weapon(swordBits, v), swordBits, "sword");
        add("WeaponXfer", v, weapon(staffBits, v), staffBits, "staff");
        add("WeaponXfer", v, weapon(orbBits, v), orbBits, "orb");
    }
    for (std::uint16_t v = 60; v <= 62; ++v)
        add("ArmorXfer", v,
            xfer::Armor{modifiers(), 80, v == 61 ? std::uint8_t{4} : std::uint8_t{0}, v >= 62 ? 1u : 0u});
    add("AmmoXfer", 60, xfer::Ammo{modifiers(), 20, 30});
    add("TeamXfer", 60, xfer::Team{{"", "Material1", "", ""}});
    add("GoldXfer", 60, xfer::Gold{250});
    add("ObeliskXfer", 60, xfer::Obelisk{});
    add("ObeliskXfer", 61, xfer::Obelisk{50, 1});
    add("ToxicCloudXfer", 60, xfer::ToxicCloud{90});
    add("ToxicCloudXfer", 61, xfer::ToxicCloud{91});
    for (std::uint16_t v = 60; v <= 63; ++v)
        add("RewardMarkerXfer", v,
            xfer::RewardMarker{0x9,
                               0x1,
                               {"SPELL_A", "SPELL_B"},
                               {},
                               {"Bat"},
                               {1, 2, 3, 4, 5},
                               v >= 62 ? 2u : 0u,
                               v >= 63 ? std::uint8_t{0x81} : std::uint8_t{0}});
    for (std::uint16_t v = 60; v <= 64; ++v) {
        add("MonsterXfer", v, monster(plainMonster, v), plainMonster, "plain");
        add("MonsterXfer", v, monster(everyMonsterPart, v), everyMonsterPart, "shop, colours, voices");
    }
    for (std::uint16_t v = 60; v <= 62; ++v)
        add("NPCXfer", v, npc(v));
    for (std::uint16_t v = 60; v <= 63; ++v)
        for (std::uint64_t base : {0u, 45u}) {
            add("MonsterGeneratorXfer", v, generator(v), {}, "base " + std::to_string(base));
            c.back().base = base;
        }
    return c;
}

// Embedded records read back with the padding their place needs; the samples
// are built without any.
XferRecord withoutPadding(XferRecord r) {
    if (auto* g = std::get_if<xfer::MonsterGenerator>(&r))
        for (auto& group : g->groups)
            for (auto& t : group) {
                t.record.padding.clear();
                for (auto& item : t.inventory)
                    item.padding.clear();
            }
    return r;
}

TEST(XferEveryKind, WritesReadsBackAndWritesTheSameBytes) {
    std::vector<bool> seen(xferReaders.size());
    for (const Case& c : everyKindAtEveryVersion()) {
        SCOPED_TRACE(c.what);
        Bytes written = writeXfer(c.record, c.version, c.bits, c.base);
        XferRecord read = readXfer(c.kind, c.version, written.data(), written.size(), c.bits, c.base);
        ASSERT_EQ(read.index(), c.record.index());
        seen[read.index()] = true;
        EXPECT_TRUE(withoutPadding(read) == c.record);
        EXPECT_EQ(writeXfer(read, c.version, c.bits, c.base), written);

        // With the running CRC on, the same bytes come out.
        ByteWriter folding;
        folding.crcOn = true;
        putXfer(folding, read, c.version, c.bits, c.base);
        EXPECT_EQ(folding.bytes, written);

        // Any shorter data fails cleanly.
        for (std::size_t n = 0; n < written.size(); ++n)
            ASSERT_NE(errorOf([&] { readXfer(c.kind, c.version, written.data(), n, c.bits, c.base); }), "(no error)")
                << "cut to " << n << " bytes";
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i]) << "no case for " << xferReaders[i].kind;
}

} // namespace
} // namespace qor::map
