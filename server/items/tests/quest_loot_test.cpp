#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/items/inventory.h"
#include "server/items/quest_item_legality.h"
#include "server/items/quest_loot.h"
#include "server/world/fight.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/core/random.h"
#include "qor/map/xfer_lights_glyphs_rewards.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/spells.h"
#include "qor/things/type_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qor::server {
namespace {

using namespace object_class;
using Slots = std::array<std::uint8_t, 4>;
constexpr std::uint8_t none = 255;

// Which item types the thing database offers.
enum class Kit { Full, BowOnly, ForceWandOnly, NoAnkh };

qor::things::ThingDb lootThings(Kit kit = Kit::Full) {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    for (const char* marker : {"RewardMarker", "RewardMarkerPlus"})
        b.addType(marker, {"CREATE = RewardMarkerCreate", "XFER = RewardMarkerXfer"});
    b.addTypeOfClass("Chest", "OBSTACLE", {"INIT = ChestInit", "EXTENT = BOX 20 20"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Quiver", "WEAPON", {"SUBCLASS = QUIVER"});
    if (kit == Kit::BowOnly) {
        b.addTypeOfClass("Bow", "WEAPON", {"SUBCLASS = BOW"});
        return b.parsed();
    }
    b.addTypeOfClass("ForceWand", "WAND", {"SUBCLASS = STAFF_LIGHTNING"});
    if (kit == Kit::ForceWandOnly)
        return b.parsed();
    if (kit != Kit::NoAnkh)
        b.addTypeOfClass("Ankh", "SIMPLE");
    b.addTypeOfClass("Bow", "WEAPON", {"SUBCLASS = BOW"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD"});
    b.addTypeOfClass("Longsword", "WEAPON", {"SUBCLASS = LONG_SWORD"});
    b.addTypeOfClass("GreatSword", "WEAPON", {"SUBCLASS = GREAT_SWORD"});
    b.addTypeOfClass("CrossBow", "WEAPON", {"SUBCLASS = CROSSBOW"});
    b.addTypeOfClass("StaffWooden", "WEAPON", {"SUBCLASS = STAFF"});
    b.addTypeOfClass("LesserFireballWand", "WAND", {"SUBCLASS = STAFF_FIREBALL"});
    b.addTypeOfClass("FireStormWand", "WAND", {"SUBCLASS = STAFF_TRIPLE_FIREBALL"});
    b.addTypeOfClass("LeatherHelm", "ARMOR", {"SUBCLASS = HELMET"});
    b.addTypeOfClass("WizardRobe", "ARMOR", {"SUBCLASS = SHIRT"});
    b.addTypeOfClass("ChainTunic", "ARMOR", {"SUBCLASS = BREASTPLATE"});
    b.addTypeOfClass("WoodenShield", "ARMOR", {"SUBCLASS = SHIELD"});
    b.addTypeOfClass("Breastplate", "ARMOR", {"SUBCLASS = BREASTPLATE"});
    b.addTypeOfClass("RedPotion", "FOOD", {"SUBCLASS = POTION + HEALTH_POTION"});
    b.addTypeOfClass("BluePotion", "FOOD", {"SUBCLASS = POTION + MANA_POTION"});
    b.addTypeOfClass("HastePotion", "FOOD", {"SUBCLASS = POTION + HASTE_POTION"});
    for (const char* book : {"CommonSpellBook", "WizardSpellBook", "ConjurerSpellBook"})
        b.addTypeOfClass(book, "INFO_BOOK", {"SUBCLASS = SPELL_BOOK"});
    b.addTypeOfClass("FieldGuide", "INFO_BOOK", {"SUBCLASS = FIELD_GUIDE"});
    b.addTypeOfClass("AbilityBook", "INFO_BOOK", {"SUBCLASS = ABILITY_BOOK"});
    for (const char* treasure : {"RubyGem", "EmeraldGem", "DiamondGem", "QuestGoldChest", "QuestGoldPile"})
        b.addTypeOfClass(treasure, "TREASURE");
    // Every spell the reward table gives is known to both classes, but for
    // two of one class each; one spell of neither class.
    for (const RewardRow& row : spellRewards)
        if (row.qualities != 0)
            b.addSpell(row.id).flags = 0x1000000;
    b.addSpell(31).flags = 0; // no reward table row; only a marker's list names it
    for (auto& spell : b.db.spells) {
        if (spell.name == qor::things::spellName(27))
            spell.flags = 0x2000000;
        if (spell.name == qor::things::spellName(14))
            spell.flags = 0x4000000;
    }
    return b.parsed();
}

// A modifier table whose rows suit every weapon and armour piece, with
// enchantments of both slots, of the first only and of the second only.
std::string lootModifierText(bool withEnchantments = true) {
    std::string t = "EFFECTIVENESS\n";
    for (int i = 2; i <= 6; ++i)
        t += "WeaponPower" + std::to_string(i) + "\nALLOWED_WEAPONS = ALL_WEAPONS;\nEND\n";
    for (int i = 2; i <= 6; ++i)
        t += "ArmorQuality" + std::to_string(i) + "\nALLOWED_ARMOR = ALL_ARMOR;\nEND\n";
    t += "END\nMATERIAL\n";
    for (int i = 3; i <= 7; ++i)
        t += "Material" + std::to_string(i) + "\nALLOWED_WEAPONS = ALL_WEAPONS;\nALLOWED_ARMOR = ALL_ARMOR;\nEND\n";
    t += "END\nENCHANTMENT\n";
    t += "Replenishment1\nALLOWED_WEAPONS = ALL_WEAPONS;\nALLOWED_POSITION = PRIMARY+SECONDARY;\nEND\n";
    if (withEnchantments)
        for (int i = 1; i <= 4; ++i) {
            const std::string n = std::to_string(i);
            t += "Stun" + n + "\nALLOWED_WEAPONS = ALL_WEAPONS;\nALLOWED_POSITION = PRIMARY+SECONDARY;\nEND\n";
            t += "Fire" + n + "\nALLOWED_WEAPONS = ALL_WEAPONS;\nALLOWED_POSITION = PRIMARY;\nEND\n";
            t += "FireProtect" + n +
                 "\nALLOWED_WEAPONS = ALL_WEAPONS;\nALLOWED_ARMOR = ALL_ARMOR;\nALLOWED_POSITION = "
                 "PRIMARY+SECONDARY;\nEND\n";
            t += "Speed" + n + "\nALLOWED_ARMOR = ALL_ARMOR;\nALLOWED_POSITION = SECONDARY;\nEND\n";
        }
    return t + "END\n";
}

// Seeds spread over the generator's range: small seeds make small first
// draws, which would favour the low ends of every roll.
std::uint32_t spread(std::uint32_t n) {
    return static_cast<std::uint32_t>((std::uint64_t{n} * 2654435761u) % 2147483646u) + 1;
}

// A stream whose next uniformInt(lo, hi) is `want`.
std::minstd_rand streamGiving(int lo, int hi, int want) {
    for (std::uint32_t seed = 1; seed < 20'000'000; ++seed) {
        std::minstd_rand stream(seed);
        std::minstd_rand probe = stream;
        if (qor::uniformInt(probe, lo, hi) == want)
            return stream;
    }
    ADD_FAILURE() << "no seed draws " << want << " from [" << lo << ", " << hi << "]";
    return std::minstd_rand{};
}

class QuestLootTest : public ::testing::Test {
protected:
    explicit QuestLootTest(Kit kit = Kit::Full, bool enchantments = true)
        : things(lootThings(kit)), table(lootModifierText(enchantments)) {}

    qor::things::ThingDb things;
    qor::things::ModifierDb table;
    Simulation sim{things, test::testOptions(1)};
    World& w() { return *sim.world; }
    Fight fight() { return Fight{w(), sim.rng, 0, &things, &table, nullptr}; }
    std::uint8_t id(std::string_view name) const { return table.find(name)->id; }
    std::string_view name(std::uint8_t slot) const {
        const auto* m = table.byId(slot);
        return m ? std::string_view(m->name) : std::string_view("-");
    }
    ServerObject& marker(std::uint32_t kinds, bool plus = false, std::uint32_t chance = 0) {
        ServerObject* m = w().createObject(things, plus ? "RewardMarkerPlus" : "RewardMarker", 300, 300);
        EXPECT_NE(m, nullptr);
        EXPECT_TRUE(m->rewardData);
        m->rewardData->kinds = kinds;
        m->rewardData->chance = chance;
        return *m;
    }
    // Takes a rolled object out of the world again, so that long runs stay small.
    void discard(ServerObject* o) {
        if (o == nullptr)
            return;
        const std::uint32_t oid = o->id;
        w().eraseObject(oid);
        eraseId(w().newObjectIds, oid);
    }
};

TEST_F(QuestLootTest, QualityFollowsTheStageTable) {
    struct Case {
        std::uint32_t stage;
        int draw; // randomInt (0, 200)
        std::uint32_t quality;
    };
    using namespace loot_quality;
    const Case cases[] = {
        {1, 175, Q1}, {1, 176, Q2}, {2, 100, Q1}, {2, 101, Q2}, {3, 25, Q1},  {3, 26, Q2},  {3, 175, Q2}, {3, 176, Q3},
        {4, 0, Q1}, // a draw of 0 takes the first level even at weight 0
        {4, 1, Q2},   {4, 101, Q3}, {5, 200, Q4}, {7, 26, Q4},  {8, 100, Q4}, {8, 101, Q5}, {9, 25, Q4},  {9, 26, Q5},
    };
    for (const Case& c : cases) {
        sim.rng = streamGiving(0, 200, c.draw);
        std::minstd_rand after = sim.rng;
        qor::uniformInt(after, 0, 200);
        Fight f = fight();
        EXPECT_EQ(f.rollQuality(c.stage), c.quality) << "stage " << c.stage << " draw " << c.draw;
        EXPECT_EQ(sim.rng, after) << "one draw only";
    }
    // Stage 0 and stages from 10 draw nothing.
    for (const auto& [stage, quality] : {std::pair{0u, Q1}, std::pair{10u, Q5}, std::pair{1000u, Q5}}) {
        const std::minstd_rand before = sim.rng;
        Fight f = fight();
        EXPECT_EQ(f.rollQuality(stage), quality);
        EXPECT_EQ(sim.rng, before);
    }
}

TEST_F(QuestLootTest, ItemRowsAreWeighedAmongTheTypesTheDatabaseHas) {
    // Quality 1 weapons of this database, in table order: Sword, Longsword,
    // StaffWooden and LesserFireballWand, 4 each ("FanChakram" and
    // "MorningStar" are missing and weigh nothing).
    struct Case {
        int draw;
        std::string_view type;
    };
    for (const Case& c : {Case{0, "Sword"}, Case{3, "Sword"}, Case{4, "Longsword"}, Case{8, "StaffWooden"},
                          Case{15, "LesserFireballWand"}}) {
        sim.rng = streamGiving(0, 15, c.draw);
        Fight f = fight();
        const LootItemRow* row = f.pickLootItem(loot_kind::Weapon, loot_quality::Q1);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, c.type) << "draw " << c.draw;
    }
    // Potions at quality 5: RedPotion 12, BluePotion 8, HastePotion 1.
    sim.rng = streamGiving(0, 20, 20);
    Fight f = fight();
    EXPECT_EQ(f.pickLootItem(loot_kind::Potion, loot_quality::Q5)->name, "HastePotion");
}

TEST_F(QuestLootTest, NoRowWithoutATypeOrADatabaseAndNothingIsDrawn) {
    const qor::things::ThingDb bowOnly = lootThings(Kit::BowOnly);
    const std::minstd_rand before = sim.rng;
    Fight f{w(), sim.rng, 0, &bowOnly, &table, nullptr};
    EXPECT_EQ(f.pickLootItem(loot_kind::Potion, loot_quality::Q3), nullptr);
    EXPECT_EQ(f.pickLootItem(loot_kind::Weapon, loot_quality::Q1), nullptr); // bows start at quality 2
    Fight bare{w(), sim.rng, 0, nullptr, &table, nullptr};
    EXPECT_EQ(bare.pickLootItem(loot_kind::Weapon, loot_quality::Q3), nullptr);
    EXPECT_EQ(bare.rollLootItem(false, 0, 0, 0), nullptr);
    EXPECT_EQ(sim.rng, before);
    EXPECT_NE(f.pickLootItem(loot_kind::Weapon, loot_quality::Q2), nullptr);
}

TEST_F(QuestLootTest, ModifierRowsByItemBitQualityAndPosition) {
    const std::uint32_t sword = qor::things::weaponFlag("Sword");
    const std::uint32_t bow = qor::things::weaponFlag("Bow");
    const std::uint32_t staff = qor::things::weaponFlag("ForceWand");
    const std::uint32_t helm = qor::things::armorFlag("LeatherHelm");
    struct Case {
        const ModifierRow& row;
        bool armour;
        std::uint32_t bit;
        std::uint32_t mask;
        std::uint8_t position;
        bool usable;
    };
    const Case cases[] = {
        {weaponPowerRows[1], false, sword, 0x4, 0, true},    // WeaponPower3 at quality 3
        {weaponPowerRows[1], false, sword, 0x1, 0, false},   // not at quality 1
        {weaponPowerRows[1], false, bow, 0x4, 0, false},     // bows take no power
        {materialRows[0], false, staff, 0x1, 0, false},      // nor do staffs take a material
        {materialRows[0], true, helm, 0x1, 0, true},         // armour has no exclusions
        {armorQualityRows[0], false, sword, 0x1, 0, false},  // ArmorQuality2 allows no weapon
        {enchantmentRows[0], false, staff, 0x1, 0x1, false}, // Stun1: staffs take no weapon enchantment
        {enchantmentRows[0], false, bow, 0x1, 0x2, true},    // Stun1 in the second slot
        {enchantmentRows[4], false, sword, 0x1, 0x2, false}, // Fire1 is for the first slot only
        {enchantmentRows[28], false, staff, 0x1, 0x1, true}, // FireProtect1 suits staffs
        {enchantmentRows[44], true, helm, 0x1, 0x1, false},  // Speed1 is for the second slot only
        {enchantmentRows[44], true, helm, 0x3, 0x2, true},
        {enchantmentRows[8], false, sword, 0x1, 0x1, false}, // Impact1 is not in the table
    };
    for (const Case& c : cases) {
        const LootRoll roll{&table, c.armour, c.bit, sim.rng};
        EXPECT_EQ(roll.usable(c.row, c.mask, c.position) != nullptr, c.usable) << c.row.name;
    }
    const LootRoll none{nullptr, false, sword, sim.rng};
    EXPECT_EQ(none.pickModifier(weaponPowerRows, 0x1F), -1);
    // The draw takes the r-th usable row: WeaponPower4 and WeaponPower5 at quality 4.
    sim.rng = streamGiving(0, 1, 1);
    const LootRoll roll{&table, false, sword, sim.rng};
    EXPECT_EQ(roll.pickModifier(weaponPowerRows, 0x8), 3);
}

// What a roll gave, to compare runs.
struct Rolled {
    std::string type;
    Slots modifiers{};
    std::uint32_t rewardId = 0, gold = 0;
    std::string guide;
    bool operator==(const Rolled&) const = default;
};

void PrintTo(const Rolled& r, std::ostream* os) {
    *os << (r.type.empty() ? "nothing" : r.type) << " [" << int(r.modifiers[0]) << " " << int(r.modifiers[1]) << " "
        << int(r.modifiers[2]) << " " << int(r.modifiers[3]) << "] reward " << r.rewardId << " gold " << r.gold
        << " guide " << r.guide;
}

Rolled rolled(const ServerObject* o) {
    if (o == nullptr)
        return {};
    return {std::string(atomName(o->typeAtom)), o->modifiers, o->rewardId, o->goldAmount,
            std::string(atomName(o->guideCreature))};
}

TEST_F(QuestLootTest, RolledWeaponsAndArmourCarryOnlyWhatTheTablesAllow) {
    int withThreeOrMore = 0, replenishing = 0, plainStaffs = 0, enchantedBows = 0;
    std::vector<Rolled> firstRun;
    for (int run = 0; run < 2; ++run) {
        std::vector<Rolled> seen;
        for (std::uint32_t seed = 1; seed <= 150; ++seed) {
            sim.rng.seed(spread(seed));
            for (std::uint32_t stage = 0; stage <= 11; ++stage)
                for (bool armour : {false, true}) {
                    Fight f = fight();
                    ServerObject* item = f.rollLootItem(armour, stage, 10, 20);
                    ASSERT_NE(item, nullptr);
                    seen.push_back(rolled(item));
                    const Slots& m = item->modifiers;
                    const std::string_view type = atomName(item->typeAtom);
                    EXPECT_TRUE(isLegalQuestItem(*item, &table) && hasLegalQuestModifiers(*item, table))
                        << type << " " << name(m[0]) << " " << name(m[1]) << " " << name(m[2]) << " " << name(m[3]);
                    EXPECT_EQ(item->hasClass(ARMOR), armour) << type;
                    if (stage == 0) {
                        EXPECT_EQ(m, (Slots{none, none, none, none})) << type;
                    }
                    if (type == "Bow" || type == "CrossBow") {
                        EXPECT_EQ(m[0], none);
                        EXPECT_EQ(m[1], none);
                        enchantedBows += m[2] != none || m[3] != none;
                    }
                    if (item->hasClass(WAND) && (item->subclasses & item_mask::ChargedStaffs)) {
                        if (m[2] == id("Replenishment1")) {
                            EXPECT_EQ(m, (Slots{none, none, id("Replenishment1"), none}));
                            ++replenishing;
                        } else {
                            EXPECT_EQ(m, (Slots{none, none, none, none})) << type;
                            ++plainStaffs;
                        }
                    }
                    if (m[2] != none && m[3] != none) {
                        EXPECT_NE(name(m[2]).substr(0, name(m[2]).size() - 1),
                                  name(m[3]).substr(0, name(m[3]).size() - 1))
                            << "two enchantments of one group";
                    }
                    withThreeOrMore += std::count(m.begin(), m.end(), none) <= 1;
                    discard(item);
                }
        }
        if (run == 0)
            firstRun = seen;
        else
            EXPECT_EQ(seen, firstRun) << "the same seeds roll the same items";
    }
    EXPECT_GT(withThreeOrMore, 0);
    EXPECT_GT(replenishing, 0);
    EXPECT_GT(plainStaffs, 0);
    EXPECT_GT(enchantedBows, 0);
}

class BowLootTest : public QuestLootTest {
protected:
    BowLootTest() : QuestLootTest(Kit::BowOnly) {}
};

class BareBowLootTest : public QuestLootTest {
protected:
    BareBowLootTest() : QuestLootTest(Kit::BowOnly, false) {}
};

// A bow takes neither power nor material; what it cannot take gives way to an
// enchantment, and without one usable it stays plain.
TEST_F(BowLootTest, ABowsModifiersGiveWayToEnchantments) {
    int bows = 0, enchanted = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        sim.rng.seed(spread(seed));
        Fight f = fight();
        // A quality draw of 0 gives quality 1 even at stage 8, and no bow.
        ServerObject* item = f.rollLootItem(false, 8, 0, 0);
        if (item == nullptr || atomName(item->typeAtom) != "Bow")
            continue;
        ++bows;
        EXPECT_EQ(item->modifiers[0], none);
        EXPECT_EQ(item->modifiers[1], none);
        enchanted += item->modifiers[2] != none;
    }
    EXPECT_GT(bows, 50);
    EXPECT_GT(enchanted, bows / 2); // every plan of quality 4 and 5 asks for something
}

// A stream whose draws take a bow at stage 8 to quality 4 with one modifier
// kind and the "material" plan: quality draw 0-100, row draw 4-7 (the bow
// after the quiver), kinds draw 1, plan draw 51-100.
std::minstd_rand materialPlanForABow() {
    for (std::uint32_t n = 1; n < 1'000'000; ++n) {
        std::minstd_rand stream(spread(n));
        std::minstd_rand probe = stream;
        if (qor::uniformInt(probe, 0, 200) <= 100 && qor::uniformInt(probe, 0, 7) >= 4 &&
            qor::uniformInt(probe, 1, 3) == 1 && qor::uniformInt(probe, 1, 100) > 50)
            return stream;
    }
    ADD_FAILURE() << "no such stream";
    return {};
}

TEST_F(BowLootTest, AMaterialPlanForABowBecomesAnEnchantment) {
    sim.rng = materialPlanForABow();
    Fight f = fight();
    ServerObject* bow = f.rollLootItem(false, 8, 0, 0);
    ASSERT_NE(bow, nullptr);
    EXPECT_EQ(atomName(bow->typeAtom), "Bow");
    EXPECT_EQ(bow->modifiers[0], none);
    EXPECT_EQ(bow->modifiers[1], none);
    EXPECT_NE(bow->modifiers[2], none);
    EXPECT_EQ(bow->modifiers[3], none);
}

TEST_F(BareBowLootTest, AMaterialPlanForABowWithoutEnchantmentsGivesNothing) {
    sim.rng = materialPlanForABow();
    Fight f = fight();
    ServerObject* bow = f.rollLootItem(false, 8, 0, 0);
    ASSERT_NE(bow, nullptr);
    EXPECT_EQ(atomName(bow->typeAtom), "Bow");
    EXPECT_EQ(bow->modifiers, (Slots{none, none, none, none}));
}

class StaffLootTest : public QuestLootTest {
protected:
    StaffLootTest() : QuestLootTest(Kit::ForceWandOnly) {}
};

// At quality 5 the weapon rows here are "ForceWand" (weight 4), "Quiver" (4)
// and "#ForceWand" (2): the marked staff replenishes, and neither staff takes
// anything else or draws again.
TEST_F(StaffLootTest, OnlyTheMarkedStaffRowReplenishes) {
    struct Case {
        int draw;
        bool replenishes;
    };
    for (const Case& c : {Case{0, false}, Case{3, false}, Case{8, true}, Case{9, true}}) {
        sim.rng = streamGiving(0, 9, c.draw);
        std::minstd_rand after = sim.rng;
        qor::uniformInt(after, 0, 9);
        Fight f = fight();
        ServerObject* staff = f.rollLootItem(false, 10, 0, 0);
        ASSERT_NE(staff, nullptr);
        EXPECT_EQ(atomName(staff->typeAtom), "ForceWand");
        EXPECT_EQ(staff->modifiers,
                  (c.replenishes ? Slots{none, none, id("Replenishment1"), none} : Slots{none, none, none, none}))
            << c.draw;
        EXPECT_EQ(sim.rng, after);
    }
    // Without the modifier the marked row makes a plain staff.
    const qor::things::ModifierDb bare("ENCHANTMENT\nFire1\nALLOWED_WEAPONS = ALL_WEAPONS;\nEND\nEND\n");
    sim.rng = streamGiving(0, 9, 9);
    Fight f{w(), sim.rng, 0, &things, &bare, nullptr};
    EXPECT_EQ(f.rollLootItem(false, 10, 0, 0)->modifiers, (Slots{none, none, none, none}));
}

TEST_F(BareBowLootTest, ABowStaysPlainWhenNothingSuitsIt) {
    int bows = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        sim.rng.seed(spread(seed));
        Fight f = fight();
        ServerObject* item = f.rollLootItem(false, 10, 0, 0);
        ASSERT_NE(item, nullptr);
        if (!atomIs(item->typeAtom, "Bow"))
            continue;
        ++bows;
        EXPECT_EQ(item->modifiers, (Slots{none, none, none, none}));
    }
    EXPECT_GT(bows, 50);
}

TEST_F(QuestLootTest, TheMarkersChanceGivesOrWithholdsTheReward) {
    struct Case {
        std::uint32_t chance;
        int draw; // randomInt (0, 100)
        bool reward;
    };
    for (const Case& c : {Case{1, 75, true}, Case{1, 76, false}, Case{2, 50, true}, Case{2, 51, false},
                          Case{3, 25, true}, Case{3, 26, false}, Case{4, 5, true}, Case{4, 6, false}}) {
        ServerObject& m = marker(reward_category::Potion, false, c.chance);
        sim.rng = streamGiving(0, 100, c.draw);
        Fight f = fight();
        EXPECT_EQ(f.makeQuestReward(m, 0, 0, 0) != nullptr, c.reward) << c.chance << " " << c.draw;
    }
    // Other indexes always give, without a draw for the chance.
    for (std::uint32_t chance : {0u, 5u, 0xFFFFFFFFu}) {
        sim.rng.seed(spread(7));
        Fight f = fight();
        const Rolled first = rolled(f.makeQuestReward(marker(reward_category::Potion, false, 0), 0, 0, 0));
        sim.rng.seed(spread(7));
        EXPECT_EQ(rolled(f.makeQuestReward(marker(reward_category::Potion, false, chance), 0, 0, 0)), first);
        EXPECT_FALSE(first.type.empty());
    }
}

TEST_F(QuestLootTest, NothingWithoutRewardDataOrCategories) {
    ServerObject* plain = w().createObject(things, "Crate", 0, 0);
    const std::minstd_rand before = sim.rng;
    Fight f = fight();
    EXPECT_EQ(f.makeQuestReward(*plain, 3, 0, 0), nullptr);
    EXPECT_EQ(f.makeQuestReward(marker(0), 3, 0, 0), nullptr);
    EXPECT_EQ(f.makeQuestReward(marker(0x100), 3, 0, 0), nullptr); // no such category
    EXPECT_EQ(sim.rng, before);
}

TEST_F(QuestLootTest, CategoriesAreChosenByWeight) {
    // All eight categories weigh 100: spell book 1-16, ability book 17-18,
    // field guide 19-20, weapon 21-44, armour 45-60, treasure 61-83, potion
    // 84-99, treasure 100.
    struct Case {
        int draw;
        std::uint32_t classes;
        std::uint32_t subclass; // of a book
    };
    const Case cases[] = {
        {1, INFO_BOOK, 0x1},  {16, INFO_BOOK, 0x1}, {17, INFO_BOOK, 0x4},   {18, INFO_BOOK, 0x4},
        {19, INFO_BOOK, 0x2}, {20, INFO_BOOK, 0x2}, {21, WEAPON | WAND, 0}, {44, WEAPON | WAND, 0},
        {45, ARMOR, 0},       {60, ARMOR, 0},       {61, TREASURE, 0},      {83, TREASURE, 0},
        {84, FOOD, 0},        {99, FOOD, 0},        {100, TREASURE, 0},
    };
    for (const Case& c : cases) {
        ServerObject& m = marker(0xFF);
        sim.rng = streamGiving(1, 100, c.draw);
        Fight f = fight();
        ServerObject* reward = f.makeQuestReward(m, 0, 40, 50);
        ASSERT_NE(reward, nullptr) << c.draw;
        EXPECT_TRUE(reward->hasClass(c.classes)) << c.draw << " " << atomName(reward->typeAtom);
        if (c.subclass) {
            EXPECT_EQ(reward->subclasses, c.subclass) << c.draw;
        }
        EXPECT_EQ(reward->x, 40);
        EXPECT_EQ(reward->y, 50);
    }
}

TEST_F(QuestLootTest, SpellBooksFollowTheSpellsClass) {
    struct Case {
        std::uint32_t spell;
        std::string_view book; // empty: nothing made
    };
    for (const Case& c : {Case{71, "CommonSpellBook"}, Case{27, "WizardSpellBook"}, Case{14, "ConjurerSpellBook"},
                          Case{31, ""}, Case{19, ""}, Case{0, ""}}) {
        ServerObject& m = marker(reward_category::SpellBook);
        m.rewardData->listChoice = reward_list::Spells;
        m.rewardData->spells[c.spell] = 1;
        Fight f = fight();
        const Rolled r = rolled(f.makeQuestReward(m, 4, 0, 0));
        EXPECT_EQ(r.type, c.book) << c.spell;
        if (!c.book.empty()) {
            EXPECT_EQ(r.rewardId, c.spell);
        }
    }
    // A list with nothing on it gives nothing.
    ServerObject& empty = marker(reward_category::SpellBook);
    empty.rewardData->listChoice = reward_list::Spells;
    Fight f = fight();
    EXPECT_EQ(f.makeQuestReward(empty, 4, 0, 0), nullptr);
}

TEST_F(QuestLootTest, AbilityBooksAndFieldGuidesFromListsOrTables) {
    ServerObject& ability = marker(reward_category::AbilityBook);
    ability.rewardData->listChoice = reward_list::Abilities;
    ability.rewardData->abilities[3] = 1; // flag i is ability i
    Fight f = fight();
    EXPECT_EQ(rolled(f.makeQuestReward(ability, 0, 0, 0)).rewardId, 3u);
    // A list that names only ability 0 draws it and gives no book.
    ability.rewardData->abilities = {1, 0, 0, 0, 0, 0};
    EXPECT_EQ(f.makeQuestReward(ability, 0, 0, 0), nullptr);

    ServerObject& guide = marker(reward_category::FieldGuide);
    guide.rewardData->listChoice = reward_list::Creatures;
    guide.rewardData->guides[31] = 1; // creature 32
    EXPECT_EQ(rolled(f.makeQuestReward(guide, 0, 0, 0)).guide, "Wolf");
    guide.rewardData->guides[31] = 0;
    EXPECT_EQ(f.makeQuestReward(guide, 0, 0, 0), nullptr);

    // From the tables at stage 0: abilities 1 to 5; the quality-1 creatures.
    std::set<std::string> quality1Creatures;
    for (const RewardRow& row : fieldGuideRewards)
        if (row.qualities & loot_quality::Q1)
            quality1Creatures.emplace(qor::things::fieldGuideCreatures[row.id - 1]);
    std::set<std::uint32_t> abilities;
    std::set<std::string> creatures;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        sim.rng.seed(spread(seed));
        abilities.insert(rolled(f.makeQuestReward(marker(reward_category::AbilityBook), 0, 0, 0)).rewardId);
        creatures.insert(rolled(f.makeQuestReward(marker(reward_category::FieldGuide), 0, 0, 0)).guide);
    }
    EXPECT_EQ(abilities, (std::set<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(creatures, quality1Creatures);
}

TEST_F(QuestLootTest, TreasureIsGoldByQualityOrARareGem) {
    for (const auto& [stage, lo, hi, gemsExpected] :
         {std::tuple{0u, 100u, 250u, false}, std::tuple{10u, 1600u, 4000u, true}}) {
        int gems = 0, chests = 0, piles = 0;
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            sim.rng.seed(spread(seed));
            Fight f = fight();
            ServerObject* r = f.makeQuestReward(marker(reward_category::Treasure), stage, 0, 0);
            ASSERT_NE(r, nullptr);
            const std::string_view type = atomName(r->typeAtom);
            if (type == "QuestGoldChest" || type == "QuestGoldPile") {
                (type == "QuestGoldChest" ? chests : piles)++;
                EXPECT_GE(r->goldAmount, lo);
                EXPECT_LE(r->goldAmount, hi);
            } else {
                ++gems;
                EXPECT_TRUE(type == "RubyGem" || type == "EmeraldGem" || type == "DiamondGem") << type;
                EXPECT_TRUE(isLegalQuestItem(*r, &table)) << type;
            }
        }
        EXPECT_GT(chests, 0);
        EXPECT_GT(piles, 0);
        if (gemsExpected) {
            EXPECT_GT(gems, 10);
            EXPECT_LT(gems, 60); // about one in ten
        } else {
            EXPECT_EQ(gems, 0);
        }
    }
}

TEST_F(QuestLootTest, APlusMarkerRollsTwoStagesHigher) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        sim.rng.seed(spread(seed));
        Fight f = fight();
        const Rolled plus = rolled(f.makeQuestReward(marker(0xFF, true), 3, 0, 0));
        sim.rng.seed(spread(seed));
        EXPECT_EQ(rolled(f.makeQuestReward(marker(0xFF), 5, 0, 0)), plus) << seed;
    }
}

// Everything a marker of every category can roll, a gem included, is what a
// quest character may carry; only the gold is not an item to carry.
TEST_F(QuestLootTest, EverythingRolledIsLegalForAQuestCharacter) {
    std::set<std::string> types;
    for (std::uint32_t seed = 1; seed <= 120; ++seed)
        for (std::uint32_t stage = 0; stage <= 12; stage += 2) {
            sim.rng.seed(spread(seed * 31 + stage));
            Fight f = fight();
            ServerObject* r = f.makeQuestReward(marker(0xFF), stage, 0, 0);
            if (r == nullptr)
                continue;
            const std::string_view type = atomName(r->typeAtom);
            types.emplace(type);
            if (type != "QuestGoldChest" && type != "QuestGoldPile") {
                EXPECT_TRUE(isLegalQuestItem(*r, &table)) << type;
            }
            discard(r);
        }
    EXPECT_GT(types.size(), 15u);
}

// A quest map written by the project's writer: optional, always-used and plus
// markers, red potions, and a chest holding two markers; every marker makes
// treasure.
struct LootMap {
    int optional = 5, potions = 4;
    std::uint32_t kinds = reward_category::Treasure;
    std::uint8_t alwaysFlags = marker_flag::AlwaysUsed;
};

qor::map::MapFile lootMap(const LootMap& spec) {
    qor::testdata::MapBuilder b;
    std::uint32_t extent = 10;
    auto addMarker = [&](std::string type, float x, float y, std::uint8_t flags,
                         qor::testdata::MapBuilder::Object* chest) {
        auto& o = chest ? b.addCarried(*chest, type, extent++) : b.addObject(type, extent++, x, y);
        o.version = 63;
        qor::map::xfer::RewardMarker r;
        r.kinds = spec.kinds;
        r.flags = flags;
        o.data = qor::testdata::MapBuilder::kindData(r, o.version, 0, 0, o);
    };
    for (int i = 0; i < spec.optional; ++i)
        addMarker("RewardMarker", 100.0f + 50.0f * static_cast<float>(i), 100, 0, nullptr);
    addMarker("RewardMarker", 100, 400, spec.alwaysFlags, nullptr);
    addMarker("RewardMarkerPlus", 200, 400, 0, nullptr);
    for (int i = 0; i < spec.potions; ++i)
        b.addObject("RedPotion", extent++, 100.0f + 30.0f * static_cast<float>(i), 600);
    b.addObject("Chest", extent++, 700, 700);
    for (int i = 0; i < 2; ++i)
        addMarker("RewardMarker", 0, 0, 0, &b.objects.back());
    return b.build();
}

bool isGold(const ServerObject& o) {
    return atomIs(o.typeAtom, "QuestGoldChest") || atomIs(o.typeAtom, "QuestGoldPile");
}

class RuleEntrySeams : public SeamOverrides {
public:
    std::vector<std::uint32_t> removed;
    void removeRuleEntry(World&, std::uint32_t id) override { removed.push_back(id); }
};

class QuestLootPlacementTest : public ::testing::Test {
protected:
    explicit QuestLootPlacementTest(Kit kit = Kit::Full) : things(lootThings(kit)) {}
    qor::things::ThingDb things;
    qor::things::ModifierDb table{lootModifierText()};
    RuleEntrySeams seams;
    Simulation sim{things, test::testOptions(1, &seams)};
    World& w() { return *sim.world; }

    void load(const LootMap& spec, std::int32_t questLevel) {
        sim.loadMap(lootMap(spec), "lootmap");
        w().questLevel = questLevel;
    }
    ServerObject& player(std::uint32_t questState) {
        ServerObject* p = w().createObject(things, "Hero", 50, 50);
        p->playerData.make().questState = questState;
        ++w().playerListRevision;
        return *p;
    }
    void place() {
        Fight f{w(), sim.rng, w().frame, &things, &table, nullptr};
        f.placeQuestLoot();
    }
    std::vector<ServerObject*> live(const char* type, bool onGround = true) {
        std::vector<ServerObject*> out;
        for (auto& [oid, o] : w().objects)
            if (!o.deleted && atomIs(o.typeAtom, type) && (!onGround || o.holderId == 0))
                out.push_back(&o);
        return out;
    }
    std::size_t groundGold() {
        std::size_t n = 0;
        for (auto& [oid, o] : w().objects)
            n += !o.deleted && o.holderId == 0 && isGold(o);
        return n;
    }
    ServerObject& chest() { return *live("Chest").at(0); }
};

TEST_F(QuestLootPlacementTest, ShareOfMarkersAndPotionsByLevelAndPlayers) {
    struct Case {
        std::int32_t level;
        int questPlayers;
        std::size_t markersKept, potionsKept; // of 5 and of 4
    };
    const Case cases[] = {
        {1, 0, 3, 2}, // the first level keeps half, rounded half up
        {2, 0, 0, 0}, {2, 1, 2, 2}, {2, 2, 2, 2}, {2, 3, 4, 3},
        {3, 4, 4, 3}, {2, 5, 5, 4}, {2, 6, 5, 4}, {2, 7, 0, 0}, // seven players or more: nothing optional
    };
    for (const Case& c : cases) {
        load({}, c.level);
        for (int i = 0; i < c.questPlayers; ++i)
            player(1);
        player(0);                                 // not in the quest
        player(1).flags |= object_flag::DESTROYED; // gone
        place();
        // The optional markers kept, the always-used one and the plus marker.
        EXPECT_EQ(groundGold(), c.markersKept + 2) << "level " << c.level << ", " << c.questPlayers << " players";
        EXPECT_EQ(live("RedPotion").size(), c.potionsKept) << c.questPlayers << " players";
        EXPECT_TRUE(live("RewardMarker", false).empty());
        EXPECT_TRUE(live("RewardMarkerPlus", false).empty());
        // Chests use every marker they hold.
        EXPECT_EQ(chest().inventory.size(), 2u);
        for (std::uint32_t held : chest().inventory)
            EXPECT_TRUE(isGold(*w().objectById(held)));
    }
}

TEST_F(QuestLootPlacementTest, EveryRemovedMarkerAndPotionLeavesTheRuleListAndTheWorld) {
    load({}, 1);
    std::set<std::uint32_t> markers;
    for (const char* type : {"RewardMarker", "RewardMarkerPlus"})
        for (ServerObject* m : live(type, false))
            markers.insert(m->id);
    std::set<std::uint32_t> potionsBefore;
    for (ServerObject* p : live("RedPotion"))
        potionsBefore.insert(p->id);
    place();
    std::set<std::uint32_t> expected = markers;
    for (std::uint32_t p : potionsBefore)
        if (w().objectById(p)->deleted)
            expected.insert(p);
    EXPECT_EQ(expected.size(), markers.size() + 2);
    EXPECT_EQ(std::set<std::uint32_t>(seams.removed.begin(), seams.removed.end()), expected);
    EXPECT_EQ(seams.removed.size(), expected.size());

    sim.run(1);
    for (std::uint32_t id : expected)
        EXPECT_EQ(w().objectById(id), nullptr) << id;
    EXPECT_EQ(chest().inventory.size(), 2u);
    EXPECT_EQ(groundGold(), 5u);
}

TEST_F(QuestLootPlacementTest, OneRareTreasureMarkerBecomesTheExtraLife) {
    LootMap spec;
    spec.optional = 0;
    spec.kinds = reward_category::Treasure | reward_category::RareTreasure;
    load(spec, 2);
    player(1);
    std::vector<std::pair<float, float>> spots;
    for (const char* type : {"RewardMarker", "RewardMarkerPlus"})
        for (ServerObject* m : live(type))
            spots.emplace_back(m->x, m->y);
    ASSERT_EQ(spots.size(), 2u);
    place();
    const auto ankhs = live("Ankh");
    ASSERT_EQ(ankhs.size(), 1u);
    EXPECT_NE(std::find(spots.begin(), spots.end(), std::pair{ankhs[0]->x, ankhs[0]->y}), spots.end());
    // Its marker gives nothing else: one of the two ground markers is left to give.
    EXPECT_EQ(groundGold() + live("RubyGem").size() + live("EmeraldGem").size() + live("DiamondGem").size(), 1u);
}

class NoAnkhPlacementTest : public QuestLootPlacementTest {
protected:
    NoAnkhPlacementTest() : QuestLootPlacementTest(Kit::NoAnkh) {}
};

TEST_F(NoAnkhPlacementTest, WithoutAnAnkhTypeTheMarkerStaysAndGives) {
    LootMap spec;
    spec.optional = 0;
    spec.kinds = reward_category::RareTreasure; // always gold or a gem
    load(spec, 2);
    place();
    EXPECT_EQ(groundGold() + live("RubyGem").size() + live("EmeraldGem").size() + live("DiamondGem").size(), 2u);
}

class BowPlacementTest : public QuestLootPlacementTest {
protected:
    BowPlacementTest() : QuestLootPlacementTest(Kit::BowOnly) {}
};

TEST_F(BowPlacementTest, ABowComesWithAQuiver) {
    w().questLevel = 10; // quality 5 on the ground and in chests
    int groundBows = 0, chestBows = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        sim.rng.seed(spread(seed));
        // A marker on the ground that is always used, and a chest with one.
        ServerObject& ground = *w().createObject(things, "RewardMarker", 500, 500);
        ground.rewardData->kinds = reward_category::Weapon;
        ground.rewardData->flags = marker_flag::AlwaysUsed;
        ServerObject& box = *w().createObject(things, "Chest", 900, 900);
        ServerObject& held = *w().createObject(things, "RewardMarker", 0, 0);
        held.rewardData->kinds = reward_category::Weapon;
        Items::of(w()).addToInventory(box, held, false);
        w().mapPlacedIds = {ground.id, box.id};
        const std::set<std::uint32_t> before = [&] {
            std::set<std::uint32_t> ids;
            for (auto& [oid, o] : w().objects)
                ids.insert(oid);
            return ids;
        }();

        Fight f{w(), sim.rng, 0, &things, &table, nullptr};
        f.placeQuestLoot();

        std::vector<ServerObject*> onGround;
        for (auto& [oid, o] : w().objects)
            if (!before.count(oid) && o.holderId == 0)
                onGround.push_back(&o);
        const auto bow = std::find_if(onGround.begin(), onGround.end(),
                                      [](const ServerObject* o) { return atomIs(o->typeAtom, "Bow"); });
        if (bow != onGround.end()) {
            // The bow and its quiver near it.
            ++groundBows;
            ASSERT_EQ(onGround.size(), 2u);
            const ServerObject* quiver = onGround[bow == onGround.begin() ? 1 : 0];
            EXPECT_TRUE(atomIs(quiver->typeAtom, "Quiver"));
            EXPECT_LE(std::hypot(quiver->x - (*bow)->x, quiver->y - (*bow)->y), 30.01f);
        } else {
            ASSERT_EQ(onGround.size(), 1u); // a quiver rolled alone
            EXPECT_TRUE(atomIs(onGround[0]->typeAtom, "Quiver"));
        }
        // The chest holds its roll, with a quiver beside a bow.
        int bows = 0, quivers = 0;
        for (std::uint32_t id : box.inventory) {
            const ServerObject* o = w().objectById(id);
            ASSERT_NE(o, nullptr);
            bows += atomIs(o->typeAtom, "Bow");
            quivers += atomIs(o->typeAtom, "Quiver");
        }
        EXPECT_EQ(quivers, 1) << "a quiver rolled alone, or the bow's own";
        EXPECT_EQ(box.inventory.size(), bows ? 2u : 1u);
        chestBows += bows;
        EXPECT_TRUE(ground.deleted);
        EXPECT_TRUE(held.deleted);
        EXPECT_EQ(held.holderId, 0u);
    }
    EXPECT_GT(groundBows, 0);
    EXPECT_GT(chestBows, 0);
}

TEST_F(QuestLootPlacementTest, BossRewardsGoIntoTheHolderAtTheGivenStage) {
    w().modifierTable = &table;
    ServerObject& boss = *w().createObject(things, "Crate", 321, 654);
    ServerObject scratch;
    scratch.typeAtom = handlerAtom("RewardMarker");
    scratch.rewardData.make().kinds = 0xFF;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        boss.inventory.clear();
        sim.rng.seed(spread(seed));
        w().giveBossRewards(boss, 7, 3);
        std::vector<Rolled> got;
        for (auto it = boss.inventory.rbegin(); it != boss.inventory.rend(); ++it) {
            const ServerObject* o = w().objectById(*it);
            EXPECT_EQ(o->holderId, boss.id);
            got.push_back(rolled(o));
        }
        // The same as three plain markers at stage 7 made at the holder.
        sim.rng.seed(spread(seed));
        Fight f{w(), sim.rng, 0, &things, &table, nullptr};
        std::vector<Rolled> expected;
        for (int i = 0; i < 3; ++i)
            if (ServerObject* r = f.makeQuestReward(scratch, 7, boss.x, boss.y)) {
                EXPECT_EQ(r->x, boss.x);
                expected.push_back(rolled(r));
            }
        EXPECT_EQ(got, expected) << seed;
    }
    // Nothing without a thing database.
    boss.inventory.clear();
    w().thingDb = nullptr;
    w().giveBossRewards(boss, 7, 3);
    EXPECT_TRUE(boss.inventory.empty());
}

TEST_F(QuestLootPlacementTest, GroundMapObjectsSkipHeldRemovedAndMissingOnes) {
    load({}, 1);
    const auto ground = w().groundMapObjects();
    // 7 markers, 4 potions and the chest; the chest's markers are held.
    EXPECT_EQ(ground.size(), 12u);
    for (const ServerObject* o : ground)
        EXPECT_EQ(o->holderId, 0u);
    w().deleteObject(*ground[0]);
    w().mapPlacedIds.push_back(0xFFFFF);
    EXPECT_EQ(w().groundMapObjects().size(), 11u);
}

} // namespace
} // namespace qor::server
