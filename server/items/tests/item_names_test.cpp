#include "server/tests/item_fixture.h"

#include "server/items/item_names.h"
#include "server/world/handler_atom.h"
#include "server/world/text_messages.h"

#include "qor/strings/string_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::server {
namespace {

using namespace test;

// Modifier ids follow their order: Steel 0, Leather 1, Quick 2, Fire 3,
// Warding 4, Plain 5.
qor::things::ModifierDb namedTable() {
    return qor::things::ModifierDb(
        "WEAPON_DEFINITIONS\n"
        "Longsword\nDESC = Name:Longsword;\nEND\n"
        "Sword\nEND\n"
        "END\n"
        "ARMOR_DEFINITIONS\n"
        "LeatherBoots\nDESC = Name:LeatherBoots;\nEND\n"
        "LeatherHelm\nDESC = Name:LeatherHelm;\nEND\n"
        "SteelHelm\nEND\n"
        "END\n"
        "MATERIAL\n"
        "Steel\nPRIMARYDESC = Mod:Steel;\nSECONDARYDESC = Mod:SteelAnd;\nEND\n"
        "Leather\nPRIMARYDESC = Mod:Leather;\nEND\n"
        "END\n"
        "ENCHANTMENT\n"
        "Quick\nPRIMARYDESC = Mod:Quick;\nSECONDARYDESC = Mod:QuickAnd;\nATTACKEFFECT = ReadinessEffect 6;\nEND\n"
        "Fire\nPRIMARYDESC = Mod:Fire;\nSECONDARYDESC = Mod:FireAnd;\nENGAGEEFFECT = FireProtectEngage 0.25;\n"
        "END\n"
        "Warding\nPRIMARYDESC = Mod:Warding;\nENGAGEEFFECT = PoisonProtectEngage 0.5;\nEND\n"
        "Plain\nEND\n"
        "END\n");
}

qor::strings::StringTable namedTexts() {
    qor::strings::StringTable t;
    const std::vector<std::pair<const char*, const char16_t*>> lines = {
        {"Name:Longsword", u"Longsword"},
        {"Name:LeatherBoots", u"Leather Boots"},
        {"Name:LeatherHelm", u"Leather Helm"},
        {"Mod:Steel", u"Steel"},
        {"Mod:SteelAnd", u"and Steel"},
        {"Mod:Leather", u"Leather-bound"},
        {"Mod:Quick", u"of Speed"},
        {"Mod:QuickAnd", u"and Speed"},
        {"Mod:Fire", u"of Fire"},
        {"Mod:FireAnd", u"and Fire"},
        {"Mod:Warding", u"of Warding"},
        {"objutil.c:NoDescription", u"Nothing to say"},
        {"objutil.c:NoInfo", u"No info on %S yet"},
        {"result:ERROR", u"Error"},
    };
    for (const auto& [key, text] : lines)
        t.labels.push_back({key, {{text, {}}}});
    return t;
}

class ItemNamesTest : public ItemsTest {
protected:
    qor::things::ModifierDb named = namedTable();
    qor::strings::StringTable texts = namedTexts();
    void SetUp() override {
        w().strings = &texts;
        w().modifierTable = &named;
    }
    void TearDown() override {
        w().strings = nullptr;
        w().modifierTable = nullptr;
    }
    Items namedItems() {
        Items i = items();
        i.modifiers = &named;
        return i;
    }
    ServerObject& item(std::string_view type, std::array<std::uint8_t, 4> slots) {
        ServerObject& o = make(type);
        o.modifiers = slots;
        return o;
    }
};

TEST_F(ItemNamesTest, ReadinessComesFromTheEnchantmentSlotsOfModifiableItems) {
    struct Case {
        const char* what;
        const char* type;
        std::array<std::uint8_t, 4> slots;
        std::int32_t value;
    };
    const Case cases[] = {
        {"in the first enchantment slot", "Bow", {255, 255, 2, 255}, 6},
        {"in the second, behind another enchantment", "Bow", {255, 255, 3, 2}, 6},
        {"in a material slot only", "Bow", {2, 2, 255, 255}, 0},
        {"no enchantment", "Bow", {255, 255, 255, 255}, 0},
        {"an unknown modifier id", "Bow", {255, 255, 200, 255}, 0},
        {"on food, which has no modifiers", "Apple", {255, 255, 2, 255}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerObject& o = item(c.type, c.slots);
        EXPECT_EQ(itemEffectValue(o, &named), c.value);
        EXPECT_EQ(w().seams->item->itemEffectValue(w(), o, 16), c.value);
        EXPECT_EQ(itemEffectValue(o, nullptr), 0);
    }
}

TEST_F(ItemNamesTest, ModifierTextsByNameOrDescription) {
    ServerObject& sword = item("Longsword", {0, 1, 2, 5});
    const Items ctx = namedItems();
    EXPECT_EQ(modifierText(ctx, sword, 0, false), u"Steel");
    EXPECT_EQ(modifierText(ctx, sword, 0, true), u"and Steel");
    EXPECT_EQ(modifierText(ctx, sword, 1, true), u"");  // no description key
    EXPECT_EQ(modifierText(ctx, sword, 3, false), u""); // a modifier without texts
    sword.modifiers[2] = 255;
    EXPECT_EQ(modifierText(ctx, sword, 2, false), u"");
    EXPECT_EQ(modifierText(ctx, sword, 4, false), u"");
    EXPECT_EQ(modifierText(ctx, sword, -1, false), u"");
}

TEST_F(ItemNamesTest, DisplayNamesWrapTheItemsOwnNameInItsModifiers) {
    struct Case {
        const char* what;
        const char* type;
        std::array<std::uint8_t, 4> slots;
        std::u16string name;
    };
    const Case cases[] = {
        {"material and first enchantment", "Longsword", {255, 0, 3, 255}, u"Steel Longsword of Fire"},
        {"all four slots", "Longsword", {1, 0, 3, 2}, u"Leather-bound Steel Longsword of Fire and Speed"},
        {"no modifiers", "Longsword", {255, 255, 255, 255}, u"Longsword"},
        {"a definition without a name key", "Sword", {255, 0, 255, 255}, u"Steel "},
        {"no definition", "Bow", {255, 255, 255, 255}, u"No info on Bow yet"},
        {"not modifiable", "Apple", {255, 255, 255, 255}, u"Nothing to say"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(namedItems().displayName(item(c.type, c.slots)), c.name);
    }
    // Without a placeholder the text is used as it is; without a table no
    // item has a definition.
    for (auto& label : texts.labels)
        if (label.name == "objutil.c:NoInfo")
            label.strings[0].text = u"No info";
    EXPECT_EQ(namedItems().displayName(item("Bow", {255, 255, 255, 255})), u"No info");
    Items bare = namedItems();
    bare.modifiers = nullptr;
    EXPECT_EQ(bare.displayName(item("Longsword", {255, 0, 3, 255})), u"No info");
}

TEST_F(ItemNamesTest, BreaksSoundByMaterialAndTellTheHolder) {
    texts.labels.push_back({"die.c:WeaponDieMetal", {{u"Your %S broke", {}}}});
    texts.labels.push_back({"die.c:WeaponDieGeneric", {{u"Broken: %S", {}}}});
    texts.labels.push_back({"die.c:ArmorDieHidePlural", {{u"Your %S are torn", {}}}});
    texts.labels.push_back({"die.c:ArmorDieHide", {{u"Your %S is torn", {}}}});
    texts.labels.push_back({"die.c:ArmorDieGeneric", {{u"Gone: %S", {}}}});
    struct Case {
        const char* what;
        const char* type;
        const char* die;
        std::uint16_t material;
        const char* sound; // nullptr: none
        std::u16string text;
    };
    const Case cases[] = {
        {"metal sword", "Longsword", "WeaponDie", 0x10, "MetalWeaponBreak", u"Your Steel Longsword broke"},
        {"a sword of neither metal nor wood", "Longsword", "WeaponDie", 0x2, nullptr, u"Broken: Error"},
        {"leather boots, a plural name", "LeatherBoots", "ArmorDie", 0x4, "LeatherArmorBreak",
         u"Your Steel Leather Boots are torn"},
        {"a leather helm", "LeatherHelm", "ArmorDie", 0x4, "LeatherArmorBreak", u"Your Steel Leather Helm is torn"},
        {"armour of no known material", "LeatherHelm", "ArmorDie", 0x4000, nullptr, u"Gone: Steel Leather Helm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerObject& p = player();
        p.x = 300;
        p.y = 400;
        ServerObject& broken = hold(p, c.type);
        broken.modifiers = {255, 0, 255, 255};
        broken.material = c.material;
        broken.dieHandler = handlerAtom(c.die);
        w().soundEvents.clear();
        w().clientMessages.clear();
        namedItems().reportBreak(broken);
        if (c.sound) {
            ASSERT_EQ(w().soundEvents.size(), 1u);
            EXPECT_EQ(w().soundEvents[0].sound, *qor::audio::soundId(c.sound));
            EXPECT_EQ(w().soundEvents[0].x, 300);
            EXPECT_EQ(w().soundEvents[0].y, 400);
        } else {
            EXPECT_TRUE(w().soundEvents.empty());
        }
        EXPECT_EQ(sent(p.id), std::vector<Bytes>{packText16(c.text, 0)});
    }
    // Lying on the ground: the sound at the item, no text.
    ServerObject& lying = make("Longsword", 40, 50);
    lying.material = 0x8;
    lying.dieHandler = handlerAtom("WeaponDie");
    w().soundEvents.clear();
    w().clientMessages.clear();
    Fight ctx = namedItems().fight(sim.rng);
    w().seams->item->reportItemBreak(ctx, lying);
    ASSERT_EQ(w().soundEvents.size(), 1u);
    EXPECT_EQ(w().soundEvents[0].sound, *qor::audio::soundId("WoodWeaponBreak"));
    EXPECT_EQ(w().soundEvents[0].x, 40);
    EXPECT_TRUE(w().clientMessages.empty());
}

TEST_F(ItemNamesTest, ResistancesAddUpOverWornItems) {
    ServerObject& p = player();
    ServerObject& helm = hold(p, "LeatherHelm");
    ServerObject& boots = hold(p, "LeatherBoots");
    ServerObject& spare = hold(p, "LeatherBoots");
    helm.modifiers = {255, 255, 3, 4};
    boots.modifiers = {255, 255, 4, 255};
    spare.modifiers = {255, 255, 3, 255}; // carried, not worn
    helm.flags |= EQUIPPED;
    boots.flags |= EQUIPPED;
    Fight ctx = namedItems().fight(sim.rng);
    EXPECT_FLOAT_EQ(w().seams->item->equipmentModifierSum(ctx, p, 0), 0.25f);
    EXPECT_FLOAT_EQ(w().seams->item->equipmentModifierSum(ctx, p, 1), 0.0f);
    EXPECT_FLOAT_EQ(w().seams->item->equipmentModifierSum(ctx, p, 2), 1.0f);
    EXPECT_FLOAT_EQ(w().seams->item->equipmentModifierSum(ctx, p, 3), 0.0f);
}

} // namespace
} // namespace qor::server
