// The fields of the simple kinds, items and reward markers: their lists by
// version, their clamps and cuts, and that no field reaches another kind.

#include "mapedit/fields/tests/field_test_support.h"
#include "qor/things/spells.h"

#include <cmath>
#include <limits>

namespace qor::mapedit {
namespace {

using namespace testing;
namespace xf = map::xfer;

using Keys = std::vector<std::string>;

TEST(SimpleKindFields, ListsPerKind) {
    struct Case {
        map::XferRecord rec;
        Keys keys;
    } cases[] = {
        {xf::ToxicCloud{}, {"cloud.lifetime"}},
        {xf::Obelisk{}, {"obelisk.mana", "obelisk.known"}},
        {xf::Gold{}, {"gold.amount"}},
        {xf::FieldGuide{}, {"book.creature"}},
        {xf::AbilityReward{}, {"book.ability"}},
        {xf::SpellReward{}, {"book.spell"}},
        {xf::Glyph{}, {"glyph.target", "glyph.direction"}},
        {xf::ElevatorShaft{}, {"shaft.link"}},
        {xf::Transporter{}, {"transporter.target"}},
        {xf::Exit{}, {"exit.map", "exit.point"}},
        {xf::Readable{}, {"readable.text"}},
        {xf::SpellPagePedestal{}, {"pedestal.spell"}},
        {xf::Default{}, {}},
        {xf::RawBytes{{1, 2}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindKeysOf(objectOf(c.rec)), c.keys) << c.rec.index();
    EXPECT_EQ(fieldOf(objectOf(xf::Obelisk{}), "obelisk.known").kind, FieldKind::Bool);
    EXPECT_EQ(fieldOf(objectOf(xf::ElevatorShaft{}), "shaft.link").kind, FieldKind::Extent);
    EXPECT_EQ(fieldOf(objectOf(xf::Transporter{}), "transporter.target").kind, FieldKind::Extent);
}

TEST(SimpleKindFields, SettersClampAndCut) {
    EXPECT_EQ(std::get<xf::Obelisk>(afterSet(objectOf(xf::Obelisk{}), "obelisk.mana", intValue(1000)).xfer).mana,
              1000u);
    EXPECT_EQ(std::get<xf::Obelisk>(afterSet(objectOf(xf::Obelisk{}), "obelisk.known", intValue(7)).xfer).known, 1);
    EXPECT_EQ(std::get<xf::Gold>(afterSet(objectOf(xf::Gold{}), "gold.amount", intValue(-5)).xfer).amount, 0u);
    EXPECT_EQ(std::get<xf::Glyph>(afterSet(objectOf(xf::Glyph{}), "glyph.direction", intValue(300)).xfer).direction,
              255);
    const std::string hundred(100, 'n');
    EXPECT_EQ(std::get<xf::FieldGuide>(afterSet(objectOf(xf::FieldGuide{}), "book.creature", textValue(hundred)).xfer)
                  .creature.size(),
              63u);
    EXPECT_EQ(std::get<xf::Exit>(afterSet(objectOf(xf::Exit{}), "exit.map", textValue(hundred)).xfer).map.size(), 79u);
    // A book name is kept within what a save can hold.
    const std::string long300(300, 'b');
    EXPECT_EQ(std::get<xf::SpellReward>(afterSet(objectOf(xf::SpellReward{}), "book.spell", textValue(long300)).xfer)
                  .spell.size(),
              xf::maxSpellRewardName);
    EXPECT_EQ(
        std::get<xf::AbilityReward>(afterSet(objectOf(xf::AbilityReward{}), "book.ability", textValue(long300)).xfer)
            .ability.size(),
        xf::maxAbilityRewardName);
    EXPECT_EQ(std::get<xf::Readable>(afterSet(objectOf(xf::Readable{}), "readable.text", textValue(long300)).xfer)
                  .text.size(),
              255u);
}

TEST(SimpleKindFields, PointsStoreUnclampedButNeverANaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DocObject exit = afterSet(objectOf(xf::Exit{}), "exit.point", realValue(6000.5, -3));
    EXPECT_EQ(std::get<xf::Exit>(exit.xfer).pointX, 6000.5f);
    EXPECT_EQ(std::get<xf::Exit>(exit.xfer).pointY, -3.0f);
    const DocObject kept = afterSet(exit, "exit.point", realValue(nan, 7));
    EXPECT_EQ(std::get<xf::Exit>(kept.xfer).pointX, 6000.5f);
    EXPECT_EQ(std::get<xf::Exit>(kept.xfer).pointY, 7.0f);

    const DocObject glyph = afterSet(objectOf(xf::Glyph{}), "glyph.target", realValue(12, 34));
    EXPECT_EQ(fieldOf(glyph, "glyph.target").get(glyph), realValue(12, 34));
    const DocObject still = afterSet(glyph, "glyph.target", realValue(nan, nan));
    EXPECT_EQ(still, glyph);
    const DocObject far = afterSet(glyph, "glyph.target", realValue(std::numeric_limits<double>::infinity(), 1e300));
    EXPECT_TRUE(std::isfinite(std::get<xf::Glyph>(far.xfer).targetX));
    EXPECT_TRUE(std::isfinite(std::get<xf::Glyph>(far.xfer).targetY));
}

TEST(SimpleKindFields, PedestalShowsItsSpellByName) {
    const std::string name(things::spellName(5));
    ASSERT_FALSE(name.empty());
    DocObject o = afterSet(objectOf(xf::SpellPagePedestal{}), "pedestal.spell", textValue(name));
    EXPECT_EQ(std::get<xf::SpellPagePedestal>(o.xfer).spell, 5u);
    EXPECT_EQ(fieldOf(o, "pedestal.spell").get(o).s, name);
    o = afterSet(o, "pedestal.spell", textValue("NOT_A_SPELL"));
    EXPECT_EQ(std::get<xf::SpellPagePedestal>(o.xfer).spell, 0u);
    std::get<xf::SpellPagePedestal>(o.xfer).spell = 500;
    EXPECT_EQ(fieldOf(o, "pedestal.spell").get(o).s, "");
}

TEST(SimpleKindFields, AFieldOfOneKindLeavesAnotherAlone) {
    xf::Obelisk obelisk;
    obelisk.mana = 3;
    const DocObject o = objectOf(obelisk);
    const FieldDesc gold = fieldOf(objectOf(xf::Gold{}), "gold.amount");
    DocObject copy = o;
    gold.set(copy, intValue(50));
    EXPECT_EQ(copy, o);
    EXPECT_EQ(gold.get(o), FieldValue{});
}

xf::Weapon weapon(bool charges) {
    xf::Weapon w;
    if (charges)
        w.charges = xf::WeaponCharges{3, 9, 50};
    return w;
}

TEST(ItemFields, ListsPerKindAndVersion) {
    const Keys mods = {"item.mod0", "item.mod1", "item.mod2", "item.mod3"};
    auto with = [&](Keys more) {
        Keys k = mods;
        k.insert(k.end(), more.begin(), more.end());
        return k;
    };
    const Keys charges = {"item.charges", "item.chargesMax", "item.chargePercent"};
    struct Case {
        map::XferRecord rec;
        std::uint16_t version;
        Keys keys;
    } cases[] = {
        {weapon(false), 64, with({"item.durability", "item.flags"})},
        {weapon(true), 64,
         with({"item.durability", "item.charges", "item.chargesMax", "item.chargePercent", "item.flags"})},
        {weapon(true), 63, with({"item.durability", "item.charges", "item.chargesMax", "item.chargePercent"})},
        {weapon(true), 41, with(charges)},
        {weapon(false), 41, mods},
        {xf::Armor{}, 62, with({"item.durability", "item.flags"})},
        {xf::Armor{}, 61, with({"item.durability"})},
        {xf::Armor{}, 40, mods},
        {xf::Ammo{}, 60, with({"item.charges", "item.chargesMax"})},
        {xf::Team{}, 64, mods},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindKeysOf(objectOf(c.rec, c.version)), c.keys) << c.rec.index() << " v" << c.version;

    const auto fields = objectFields(objectOf(xf::Ammo{}), {});
    EXPECT_EQ(fields[5].list, 0);
    EXPECT_EQ(fields[8].list, 3);
    EXPECT_EQ(fields[8].label, "Enchantment 2");
    EXPECT_EQ(fields[9].label, "Count");
}

TEST(ItemFields, ChargesClampAndNeverAppear) {
    const DocObject w = objectOf(weapon(true), 64);
    EXPECT_EQ(std::get<xf::Weapon>(afterSet(w, "item.chargePercent", intValue(150)).xfer).charges->chargePercent, 100u);
    EXPECT_EQ(std::get<xf::Weapon>(afterSet(w, "item.charges", intValue(-3)).xfer).charges->charges, 0);
    EXPECT_EQ(fieldOf(w, "item.chargesMax").get(w).i, 9);
    // The charged weapon's fields on one without charges read 0 and add none.
    const FieldDesc f = fieldOf(w, "item.charges");
    DocObject plain = objectOf(weapon(false), 64);
    const DocObject before = plain;
    EXPECT_EQ(f.get(plain).i, 0);
    f.set(plain, intValue(5));
    EXPECT_EQ(plain, before);
    // A weapon's field never writes into armour.
    DocObject armour = objectOf(xf::Armor{}, 62);
    const DocObject armourBefore = armour;
    fieldOf(w, "item.durability").set(armour, intValue(77));
    EXPECT_EQ(armour, armourBefore);
    EXPECT_EQ(std::get<xf::Ammo>(afterSet(objectOf(xf::Ammo{}), "item.charges", intValue(300)).xfer).charges, 255);
}

TEST(ItemFields, ModifierSlotsKeepWhatASaveCanHold) {
    DocObject o = afterSet(objectOf(xf::Team{}), "item.mod2", textValue("Enchant_Fire"));
    EXPECT_EQ(std::get<xf::Team>(o.xfer).modifiers.enchantment1, "Enchant_Fire");
    EXPECT_EQ(fieldOf(o, "item.mod2").get(o).s, "Enchant_Fire");
    o = afterSet(o, "item.mod2", textValue(""));
    EXPECT_EQ(std::get<xf::Team>(o.xfer).modifiers.enchantment1, "");
    // Each name is stored behind a one-byte length.
    o = afterSet(o, "item.mod1", textValue(std::string(256, 'm')));
    EXPECT_EQ(std::get<xf::Team>(o.xfer).modifiers.material, std::string(255, 'm'));
    const DocObject wflags = afterSet(objectOf(weapon(false), 64), "item.flags", intValue(0x1FFFFFFFFLL));
    EXPECT_EQ(std::get<xf::Weapon>(wflags.xfer).flags, 0xFFFFFFFFu);
}

TEST(RewardMarkerFields, ListsByVersionAndStoresUnchecked) {
    EXPECT_EQ(kindKeysOf(objectOf(xf::RewardMarker{}, 61)), (Keys{"reward.kinds", "reward.lists"}));
    EXPECT_EQ(kindKeysOf(objectOf(xf::RewardMarker{}, 62)), (Keys{"reward.kinds", "reward.lists", "reward.chance"}));
    EXPECT_EQ(kindKeysOf(objectOf(xf::RewardMarker{}, 63)),
              (Keys{"reward.kinds", "reward.lists", "reward.chance", "reward.flags"}));
    const DocObject m = objectOf(xf::RewardMarker{}, 63);
    EXPECT_EQ(std::get<xf::RewardMarker>(afterSet(m, "reward.chance", intValue(7)).xfer).chance, 7u);
    EXPECT_EQ(std::get<xf::RewardMarker>(afterSet(m, "reward.flags", intValue(257)).xfer).flags, 1);
    xf::RewardMarker some;
    some.kinds = 0xFF;
    EXPECT_EQ(std::get<xf::RewardMarker>(afterSet(objectOf(some, 63), "reward.kinds", intValue(0)).xfer).kinds, 0u);
    const auto fields = objectFields(m, {});
    EXPECT_EQ(fields[5].options.size(), 8u);
    EXPECT_EQ(fields[5].options[7].help, "Also the quest ankh's candidates.");
    EXPECT_EQ(fields[7].options.size(), 5u);
    for (std::size_t k = 5; k < fields.size(); ++k)
        EXPECT_FALSE(fields[k].runtime) << fields[k].key;
}

} // namespace
} // namespace qor::mapedit
