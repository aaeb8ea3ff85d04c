// The name lists of list fields: the fixed lists, the modifiers that fit an
// item and its modifier slot, sound sets once each in byte order, and the
// thing types; a missing table gives an empty list.

#include "mapedit/fields/field_choices.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/sound_set_db.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace qor::mapedit {
namespace {

using Names = std::vector<std::string>;

things::ModifierDb modifierTable() {
    things::ModifierDb db;
    auto add = [&](const char* name, const char* section, std::uint32_t weapons, std::uint32_t armor,
                   std::uint8_t position) {
        things::Modifier m;
        m.name = name;
        m.section = section;
        m.allowedWeapons = weapons;
        m.allowedArmor = armor;
        m.allowedPosition = position;
        db.modifiers.push_back(std::move(m));
    };
    add("EffAny", "EFFECTIVENESS", 0, 0, 0);
    add("EffSword", "EFFECTIVENESS", 0x200, 0, 0); // Longsword
    add("EffBow", "EFFECTIVENESS", 0x4, 0, 0);     // Bow
    add("EffChain", "EFFECTIVENESS", 0x8, 0x10000, 0);
    add("MatAny", "MATERIAL", 0, 0, 0);
    add("EnchAny", "ENCHANTMENT", 0, 0, 0);
    add("EnchFirst", "ENCHANTMENT", 0, 0, 1);
    add("EnchSecond", "ENCHANTMENT", 0, 0, 2);
    add("EnchBoth", "ENCHANTMENT", 0, 0, 3);
    add("enchLower", "enchantment", 0, 0, 0); // the class must match exactly
    add("EnchBowOnly", "ENCHANTMENT", 0x4, 0, 0);
    return db;
}

TEST(FieldChoices, ModifiersFitTheItemAndSlot) {
    const things::ModifierDb db = modifierTable();
    const FieldContext ctx{nullptr, &db, nullptr};
    const Names anyEnchantment = {"EnchAny", "EnchFirst", "EnchSecond", "EnchBoth", "EnchBowOnly"};
    struct Case {
        const char* type;
        std::int32_t slot;
        Names names;
    };
    const Case cases[] = {
        {"Longsword", 0, {"EffAny", "EffSword"}},
        {"Bow", 0, {"EffAny", "EffBow"}},
        // An armour reads only the armour masks.
        {"ChainTunic", 0, {"EffAny", "EffSword", "EffBow", "EffChain"}},
        {"Apple", 0, {"EffAny", "EffSword", "EffBow", "EffChain"}},
        {"Longsword", 1, {"MatAny"}},
        {"Apple", -1, anyEnchantment},
        {"Apple", -2147483647 - 1, anyEnchantment},
        {"Longsword", -1, {"EnchAny", "EnchFirst", "EnchSecond", "EnchBoth"}},
        {"Apple", 2, {"EnchAny", "EnchFirst", "EnchBowOnly"}},
        {"Apple", 3, {"EnchAny", "EnchSecond", "EnchBowOnly"}},
        {"Bow", 9, {"EnchAny", "EnchSecond", "EnchBowOnly"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldChoices(FieldKind::Modifier, ctx, c.type, c.slot), c.names) << c.type << " " << c.slot;
    EXPECT_TRUE(fieldChoices(FieldKind::Modifier, {}, "Longsword", 0).empty());
}

TEST(FieldChoices, SoundSetsOnceEachInByteOrder) {
    things::SoundSetDb db;
    for (const char* name : {"bat", "Bat", "Zed", "bat", "\xC3\xA9t\xC3\xA9", "", "Ant", "Bat"})
        db.records.push_back({name, {}});
    const FieldContext ctx{nullptr, nullptr, &db};
    EXPECT_EQ(fieldChoices(FieldKind::SoundSet, ctx, "", -1),
              (Names{"", "Ant", "Bat", "Zed", "bat", "\xC3\xA9t\xC3\xA9"}));
    EXPECT_TRUE(fieldChoices(FieldKind::SoundSet, {}, "", -1).empty());
}

TEST(FieldChoices, TypesInDatabaseOrder) {
    things::ThingDb db;
    for (const char* name : {"Zed", "Apple", "apple", "Zed"}) {
        things::ThingType t;
        t.name = name;
        db.types.push_back(std::move(t));
    }
    db.buildIndex();
    EXPECT_EQ(fieldChoices(FieldKind::TypeName, FieldContext{&db}, "", -1), (Names{"Zed", "Apple", "apple", "Zed"}));
    EXPECT_TRUE(fieldChoices(FieldKind::TypeName, {}, "", -1).empty());
}

TEST(FieldChoices, FixedLists) {
    const FieldContext none{};
    const Names spells = fieldChoices(FieldKind::Spell, none, "", -1);
    Names expected;
    for (std::uint32_t id = 1; id <= 136; ++id)
        if (!things::spellName(id).empty())
            expected.emplace_back(things::spellName(id));
    EXPECT_EQ(spells, expected);
    EXPECT_GT(spells.size(), 100u);
    EXPECT_EQ(std::count(spells.begin(), spells.end(), ""), 0);
    EXPECT_EQ(std::count(spells.begin(), spells.end(), "SPELL_INVALID"), 0);

    EXPECT_EQ(fieldChoices(FieldKind::Ability, none, "Longsword", 0),
              (Names{"ABILITY_BERSERKER_CHARGE", "ABILITY_WARCRY", "ABILITY_HARPOON", "ABILITY_TREAD_LIGHTLY",
                     "ABILITY_EYE_OF_THE_WOLF"}));

    const Names guide = fieldChoices(FieldKind::GuideCreature, none, "", -1);
    ASSERT_EQ(guide.size(), 40u);
    EXPECT_EQ(guide.front(), "Bat");
    EXPECT_EQ(guide[16], "GruntAxe");
    EXPECT_EQ(guide.back(), "UrchinShaman");

    const Names actions = fieldChoices(FieldKind::Action, none, "", -1);
    ASSERT_EQ(actions.size(), 38u);
    EXPECT_EQ(actions.front(), "ACTION_IDLE");
    EXPECT_EQ(actions[15], "ACTION_FIGHT");
    EXPECT_EQ(actions.back(), "ACTION_MOVE_TO_HOME");
    EXPECT_EQ(std::set<std::string>(actions.begin(), actions.end()).size(), 38u);
}

TEST(FieldChoices, OtherKindsOfferNothing) {
    things::ThingDb types;
    types.types.emplace_back().name = "Apple";
    const things::ModifierDb modifiers = modifierTable();
    things::SoundSetDb sounds;
    sounds.records.push_back({"Bat", {}});
    const FieldContext full{&types, &modifiers, &sounds};
    for (int k = 0; k < 256; ++k) {
        if (k >= 7 && k <= 13)
            continue;
        EXPECT_TRUE(fieldChoices(static_cast<FieldKind>(k), full, "Longsword", 0).empty()) << k;
    }
}

} // namespace
} // namespace qor::mapedit
