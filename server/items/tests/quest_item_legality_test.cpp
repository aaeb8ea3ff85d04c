#include "server/tests/player_rules_fixture.h"

#include "server/items/quest_item_legality.h"

#include "qor/tables/modifier_db.h"

namespace qor::server {
namespace {

using namespace object_class;

// Modifier ids follow the records' order.
constexpr const char* modifierText =
    "EFFECTIVENESS\n"
    "WeaponPower3\nALLOWED_WEAPONS = SWORD + LONG_SWORD;\nALLOWED_POSITION = PRIMARY;\nEND\n" // 0
    "ArmorQuality3\nALLOWED_ARMOR = STREET_SHIRT;\nEND\n"                                     // 1
    "END\n"
    "MATERIAL\n"
    "Material3\nALLOWED_WEAPONS = LONG_SWORD;\nALLOWED_ARMOR = STREET_SHIRT;\nEND\n" // 2
    "END\n"
    "ENCHANTMENT\n"
    "Fire2\nALLOWED_WEAPONS = LONG_SWORD + ALL_MAGICAL_STAVES;\nALLOWED_POSITION = PRIMARY;\nEND\n"    // 3
    "Replenishment1\nALLOWED_WEAPONS = ALL_WEAPONS;\nALLOWED_POSITION = PRIMARY+SECONDARY;\nEND\n"     // 4
    "UserColor1\nALLOWED_ARMOR = STREET_SHIRT;\nALLOWED_POSITION = PRIMARY+SECONDARY;\nEND\n"          // 5
    "UserCol\nALLOWED_ARMOR = STREET_SHIRT;\nALLOWED_POSITION = PRIMARY+SECONDARY;\nEND\n"             // 6
    "Speed2\nALLOWED_WEAPONS = LONG_SWORD + ALL_MAGICAL_STAVES;\nALLOWED_POSITION = SECONDARY;\nEND\n" // 7
    "END\n";

constexpr std::uint8_t power3 = 0, material3 = 2, fire2 = 3, replenish = 4, colour = 5, shortName = 6, speed2 = 7,
                       none = 255;

class QuestLegalityTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = test::makeThings();
    test::PlayerRecording seams;
    Simulation sim{things, test::testOptions(1, &seams)};
    qor::things::ModifierDb mods{modifierText};
    std::vector<std::unique_ptr<HandlerAtom>> atoms;
    // An item of a type name and classes, with its modifiers.
    ServerObject& item(std::string_view type, std::uint32_t classes,
                       std::array<std::uint8_t, 4> modifiers = {255, 255, 255, 255}, std::uint32_t subclasses = 0) {
        ServerObject& i = *sim.world->createObject(things, "Plain", 0, 0);
        atoms.push_back(std::make_unique<HandlerAtom>());
        atoms.back()->name = std::string(type);
        i.typeAtom = atoms.back().get();
        i.classes = classes;
        i.subclasses = subclasses;
        i.modifiers = modifiers;
        return i;
    }
};

TEST_F(QuestLegalityTest, WeaponsAndArmourByTheirModifiers) {
    struct Case {
        std::string_view type;
        std::uint32_t classes;
        std::array<std::uint8_t, 4> modifiers;
        bool withTable;
        bool legal;
    };
    const Case cases[] = {
        {"Longsword", WEAPON, {power3, none, fire2, none}, true, true},
        {"Longsword", WEAPON, {power3, material3, none, speed2}, true, true},
        {"Longsword", WEAPON, {power3, none, none, fire2}, true, false}, // Fire2 is primary only
        {"Longsword", WEAPON, {none, none, speed2, none}, true, false},  // Speed2 is secondary only
        {"Longsword", WEAPON, {fire2, none, none, none}, true, false},   // not a power row
        {"Longsword", WEAPON, {200, 201, 202, 203}, true, true},         // unknown ids pass
        {"LongSword", WEAPON, {none, none, none, none}, true, false},    // no such type
        {"Sword", WEAPON, {none, material3, none, none}, true, false},   // material not allowed on swords
        {"Sword", WEAPON, {none, material3, none, none}, false, true},   // unchecked without a table
        {"Sword", WEAPON, {none, none, replenish, none}, true, false},
        {"ForceWand", WEAPON, {none, none, replenish, none}, true, true},
        {"ForceWand", WEAPON, {none, none, fire2, none}, true, false}, // staffs take no weapon enchantment
        {"Bow", WEAPON, {power3, none, none, none}, true, false},
        {"SulphorousFlareWand", WEAPON, {none, none, none, none}, true, false},
        {"SulphorousFlareWand", WEAPON, {none, none, replenish, none}, true, true},
        {"SulphorousFlareWand", WEAPON, {none, none, none, none}, false, true},
        {"StreetShirt", ARMOR, {colour, colour, colour, none}, true, true},
        {"StreetShirt", ARMOR, {colour, material3, none, none}, true, false},
        {"StreetShirt", ARMOR, {shortName, none, none, none}, true, false},
        {"StreetShirt", ARMOR, {colour, material3, none, none}, false, true},
        {"RedPotion", FOOD, {none, none, none, none}, true, false}, // food without a potion subclass
        {"Ruby", 0, {}, true, true},
        {"Emerald", 0, {}, true, true},
        {"Diamond", 0, {}, true, true},
        {"RubyGem", 0, {}, true, true},
        {"EmeraldGem", 0, {}, true, true},
        {"DiamondGem", 0, {}, true, true},
        {"Sapphire", 0, {}, true, false},
        {"GoldKey", KEY, {}, true, false},
    };
    for (const Case& c : cases) {
        ServerObject& i = item(c.type, c.classes, c.modifiers);
        EXPECT_EQ(isLegalQuestItem(i, c.withTable ? &mods : nullptr), c.legal)
            << c.type << " " << int(c.modifiers[0]) << "," << int(c.modifiers[1]) << "," << int(c.modifiers[2]) << ","
            << int(c.modifiers[3]) << " table " << c.withTable;
    }
}

TEST_F(QuestLegalityTest, FoodAndBooks) {
    struct Case {
        std::uint32_t classes;
        std::uint32_t subclasses;
        std::uint8_t rewardId;
        std::string_view guide;
        bool legal;
    };
    const Case cases[] = {
        {FOOD, 0x8, 0, "", true},                                               // a potion
        {FOOD, 0x1, 0, "", false},                                              // plain food
        {FOOD, 0, 0, "", false},           {INFO_BOOK, 0x1, 135, "", true},     // SPELL_MARK_LOCATION
        {INFO_BOOK, 0x1, 19, "", false},                                        // in the table with mask 0
        {INFO_BOOK, 0x1, 0, "", false},    {INFO_BOOK, 0x3, 135, "Lich", true}, // the spell-book bit wins
        {INFO_BOOK, 0x2, 0, "Lich", true}, {INFO_BOOK, 0x2, 0, "Nobody", false}, {INFO_BOOK, 0x4, 5, "", true},
        {INFO_BOOK, 0x4, 6, "", false},    {INFO_BOOK, 0x8, 1, "", false},
    };
    std::vector<std::unique_ptr<HandlerAtom>> guides;
    for (const Case& c : cases) {
        ServerObject& i = item("Book", c.classes, {255, 255, 255, 255}, c.subclasses);
        i.rewardId = c.rewardId;
        if (!c.guide.empty()) {
            guides.push_back(std::make_unique<HandlerAtom>());
            guides.back()->name = std::string(c.guide);
            i.guideCreature = guides.back().get();
        }
        EXPECT_EQ(isLegalQuestItem(i, &mods), c.legal)
            << c.classes << " sub " << c.subclasses << " reward " << int(c.rewardId) << " " << c.guide;
    }
}

TEST(QuestRewards, SpellsAndCreatures) {
    struct Case {
        std::uint32_t id;
        bool legalSpell, legalCreature;
    };
    const Case cases[] = {
        {0, false, false}, {27, true, true}, // fireball; creature 27 StoneGolem
        {71, true, false}, {19, false, true},  {46, true, false},   {125, true, false},
        {75, true, false}, {114, true, false}, {115, false, false}, {7, false, true},
        {24, true, true},  {38, true, true},   {136, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isQuestLegalSpell(c.id), c.legalSpell) << c.id;
        EXPECT_EQ(isQuestLegalCreature(c.id), c.legalCreature) << c.id;
    }
}

TEST(QuestRewards, FindModifierRowByName) {
    qor::things::Modifier record;
    record.name = "Material5";
    const ModifierRow* row = findModifierRow(materialRows, record);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->qualities, 0xC);
    record.name = "material5";
    EXPECT_EQ(findModifierRow(materialRows, record), nullptr);
}

} // namespace
} // namespace qor::server
