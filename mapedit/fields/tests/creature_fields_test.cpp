// NPCs and monsters: the shared list by version, facings, clamps and cuts,
// the monster's optional parts, and records written by the record writers
// after every set.

#include "mapedit/fields/creature_fields.h"
#include "mapedit/fields/tests/field_test_support.h"
#include "qor/core/format_error.h"
#include "qor/map/xfer_registry.h"

namespace qor::mapedit {
namespace {

using namespace testing;
namespace xf = map::xfer;
using Keys = std::vector<std::string>;

std::size_t creatureCount(const DocObject& o) {
    FieldList out;
    if (std::holds_alternative<xf::Npc>(o.xfer))
        creatureFields<xf::Npc>(out, o.recordVersion, true);
    else
        creatureFields<xf::Monster>(out, o.recordVersion, false);
    return out.size();
}

xf::Monster monster(bool colours, bool voice, bool voice2, bool shop) {
    xf::Monster m;
    if (colours)
        m.color.emplace();
    if (voice)
        m.voice = "Maiden";
    if (voice2)
        m.voice2 = "Hurt";
    if (shop)
        m.shop.emplace();
    return m;
}

Keys monsterKeys(const xf::Monster& m, std::uint16_t version) {
    FieldList out;
    monsterOnly(out, objectOf(m, version), version);
    return keysOf(out);
}

TEST(CreatureFields, ListsByKindAndVersion) {
    EXPECT_EQ(creatureCount(objectOf(xf::Npc{}, 62)), 42u);
    EXPECT_EQ(creatureCount(objectOf(xf::Npc{}, 61)), 41u);
    EXPECT_EQ(creatureCount(objectOf(xf::Monster{}, 64)), 42u);
    EXPECT_EQ(creatureCount(objectOf(xf::Monster{}, 63)), 41u);
    const Keys npc = kindKeysOf(objectOf(xf::Npc{}, 62));
    ASSERT_EQ(npc.size(), 54u); // 42 shared, then 12 of its own
    EXPECT_EQ(npc[0], "npc.direction");
    EXPECT_EQ(npc[20], "npc.lookDelay");
    EXPECT_EQ(npc[21], "npc.delay0");
    EXPECT_EQ(npc[30], "npc.delay9");
    EXPECT_EQ(npc[38], "npc.poison");
    EXPECT_EQ(npc[42], "npc.color0");
    EXPECT_EQ(npc.back(), "npc.experience");
    const auto fields = objectFields(objectOf(xf::Npc{}, 62), {});
    EXPECT_EQ(fields[5 + 21].label, "Counter (least)");
    EXPECT_EQ(fields[5 + 30].label, "Escape (most)");
    EXPECT_EQ(fields[5 + 42].label, "Hair colour");
    EXPECT_TRUE(fields[5 + 39].readOnly && fields[5 + 39].runtime);

    // The same member under both kinds: one description apart from the key.
    const FieldDesc a = fieldOf(objectOf(xf::Npc{}, 62), "npc.sight");
    const FieldDesc b = fieldOf(objectOf(xf::Monster{}, 64), "monster.sight");
    EXPECT_EQ(std::tie(a.label, a.group, a.min, a.max, a.help), std::tie(b.label, b.group, b.min, b.max, b.help));
    DocObject npc62 = objectOf(xf::Npc{}, 62);
    const DocObject before = npc62;
    b.set(npc62, realValue(5));
    EXPECT_EQ(npc62, before);
    EXPECT_EQ(b.get(npc62), FieldValue{});
}

TEST(CreatureFields, FacingsClampsAndCuts) {
    auto facing = [](std::array<std::int32_t, 2> pair) {
        xf::Npc n;
        n.direction = pair;
        const DocObject o = objectOf(n, 62);
        return fieldOf(o, "npc.direction").get(o).i;
    };
    EXPECT_EQ(facing({0, 0}), 0);
    EXPECT_EQ(facing({2, 1}), 0);
    EXPECT_EQ(facing({-1, 1}), 3);
    const DocObject n = objectOf(xf::Npc{}, 62);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.direction", intValue(9)).xfer).direction,
              (std::array<std::int32_t, 2>{1, 1}));
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.direction", intValue(-1)).xfer).direction,
              (std::array<std::int32_t, 2>{1, -1}));
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.roam", intValue(300)).xfer).roam, 44);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.status", intValue(0x1FFFFFFFFLL)).xfer).status, 0xFFFFFFFFu);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.lookDelay", intValue(-5)).xfer).handlers.lookDelay, 0);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.delay7", intValue(70000)).xfer).delay[7], 65535);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.spellPower", intValue(0)).xfer).spellPower, 1u);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.spellPower", intValue(9)).xfer).spellPower, 5u);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.onLost", textValue(std::string(2000, 'l'))).xfer)
                  .handlers.onLost.name.size(),
              1023u);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.action", textValue(std::string(300, 'a'))).xfer).action.size(), 255u);
    // Bomber spells and voices are kept within what a save can hold.
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.bomb2", textValue(std::string(300, 'b'))).xfer).bomb[2].size(), 255u);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.immortal", intValue(-3)).xfer).immortal, 1);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.health", intValue(70000)).xfer).health, 65535);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.healthMax", intValue(70000)).xfer).healthMax, 65535u);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.strength", intValue(300)).xfer).strength, 255);
    EXPECT_EQ(std::get<xf::Npc>(afterSet(n, "npc.voice", textValue(std::string(300, 'v'))).xfer).voice.size(), 255u);
}

TEST(MonsterFields, OptionalPartsDecideTheList) {
    EXPECT_EQ(
        monsterKeys(monster(false, false, false, false), 64),
        (Keys{"monster.health", "monster.fromType0", "monster.fromType1", "monster.fromType2", "monster.fromType3"}));
    EXPECT_EQ(monsterKeys(monster(true, true, true, true), 64).size(), 16u);
    const Keys v62 = monsterKeys(monster(false, true, true, false), 62);
    EXPECT_EQ(std::count(v62.begin(), v62.end(), "monster.voice"), 1);
    EXPECT_EQ(std::count(v62.begin(), v62.end(), "monster.voice2"), 0);
    const Keys v63 = monsterKeys(monster(false, true, true, false), 63);
    EXPECT_EQ(std::count(v63.begin(), v63.end(), "monster.voice2"), 1);
    const Keys onlySecond = monsterKeys(monster(false, false, true, false), 64);
    EXPECT_EQ(std::count(onlySecond.begin(), onlySecond.end(), "monster.voice"), 0);
    EXPECT_EQ(std::count(onlySecond.begin(), onlySecond.end(), "monster.voice2"), 1);
    const Keys shop60 = monsterKeys(monster(false, false, false, true), 60);
    EXPECT_EQ(Keys(shop60.end() - 2, shop60.end()), (Keys{"monster.shopBuy", "monster.shopGreeting"}));
    const Keys shop61 = monsterKeys(monster(false, false, false, true), 61);
    EXPECT_EQ(Keys(shop61.end() - 3, shop61.end()),
              (Keys{"monster.shopBuy", "monster.shopSell", "monster.shopGreeting"}));
    // Another kind gets no monster fields.
    FieldList none;
    monsterOnly(none, objectOf(xf::Npc{}, 62), 62);
    EXPECT_TRUE(none.empty());
    // Poison by version.
    const Keys m63 = kindKeysOf(objectOf(xf::Monster{}, 63));
    const Keys m64 = kindKeysOf(objectOf(xf::Monster{}, 64));
    EXPECT_EQ(std::count(m63.begin(), m63.end(), "monster.poison"), 0);
    EXPECT_EQ(std::count(m64.begin(), m64.end(), "monster.poison"), 1);
    EXPECT_EQ(m64.size(), 42u + 5u);
}

TEST(MonsterFields, WritesStayInsideThePartsTheRecordHas) {
    const DocObject shopkeeper = objectOf(monster(true, true, true, true), 64);
    auto shopOf = [](const DocObject& o) { return *std::get<xf::Monster>(o.xfer).shop; };
    EXPECT_EQ(shopOf(afterSet(shopkeeper, "monster.shopBuy", realValue(12.5))).shopBuy, 10.0f);
    EXPECT_EQ(shopOf(afterSet(shopkeeper, "monster.shopBuy", realValue(-1))).shopBuy, 0.0f);
    EXPECT_EQ(
        shopOf(afterSet(shopkeeper, "monster.shopGreeting", textValue(std::string(300, 'g')))).shopGreeting.size(),
        255u);
    EXPECT_EQ(std::get<xf::Monster>(afterSet(shopkeeper, "monster.voice", textValue(std::string(300, 'v'))).xfer)
                  .voice->size(),
              255u);

    // The full list applied to a monster without its parts: nothing appears.
    const auto fields = objectFields(shopkeeper, {});
    DocObject plain = objectOf(monster(false, false, false, false), 64);
    for (const FieldDesc& f : fields) {
        if (f.key.find("color") == std::string::npos && f.key.find("voice") == std::string::npos &&
            f.key.find("shop") == std::string::npos)
            continue;
        const DocObject before = plain;
        FieldValue v = realValue(3);
        v.s = "x";
        v.rgb = {1, 2, 3};
        EXPECT_EQ(f.get(plain), FieldValue{}) << f.key;
        f.set(plain, v);
        EXPECT_EQ(plain, before) << f.key;
    }
}

// Records written by the record writer before and after every set of every
// field, with values past each field's limits.
TEST(CreatureFields, EverySetKeepsTheRecordWritable) {
    struct Case {
        DocObject object;
        map::XferTypeBits bits;
    } cases[] = {
        {objectOf(xf::Npc{}, 62), {}},
        {objectOf(xf::Npc{}, 60), {}},
        {objectOf(monster(false, false, false, false), 64), {}},
        {objectOf(monster(true, true, true, true), 64),
         {0, xf::shopkeeperSubclassBit | xf::femaleNpcSubclassBit | xf::woundedNpcSubclassBit}},
    };
    for (const Case& c : cases) {
        ASSERT_NO_THROW(map::writeXfer(c.object.xfer, c.object.recordVersion, c.bits, 0));
        for (const FieldDesc& f : objectFields(c.object, {})) {
            DocObject o = c.object;
            FieldValue v = realValue(1e9, -1e9);
            v.i = 1LL << 40;
            v.s = std::string(3000, 'z');
            v.rgb = {255, 255, 255};
            f.set(o, v);
            EXPECT_NO_THROW(map::writeXfer(o.xfer, o.recordVersion, c.bits, 0)) << f.key;
        }
    }
}

} // namespace
} // namespace qor::mapedit
