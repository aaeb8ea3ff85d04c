// Creatures wearing what they carry, the reports of NPC looks and worn items,
// and an NPC's attack with what it wields.

#include "server/rules/seam_overrides.h"
#include "server/tests/map_change_fixture.h"
#include "server/tests/world_fixture.h"

#include "server/combat/melee.h"
#include "server/creatures/ai_update.h"
#include "server/items/creature_equipment.h"
#include "server/items/inventory.h"
#include "server/world/player_action.h"

#include "qor/map/xfer_creatures.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/monster_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::server::test {
namespace {

using namespace object_class;
using namespace object_flag;
using Bytes = std::vector<std::uint8_t>;

qor::things::ThingDb equipmentThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Npc", "MONSTER", {"SUBCLASS = NPC", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Maiden", "MONSTER", {"SUBCLASS = FEMALE_NPC", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ogre", "MONSTER", {"SUBCLASS = LARGE_MONSTER", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Flag", "FLAG", {});
    b.addTypeOfClass("Apple", "FOOD", {"SUBCLASS = APPLE"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD"});
    b.addTypeOfClass("Longsword", "WEAPON", {"SUBCLASS = LONG_SWORD"});
    b.addTypeOfClass("GreatSword", "WEAPON", {"SUBCLASS = GREAT_SWORD"});
    b.addTypeOfClass("WarHammer", "WEAPON", {"SUBCLASS = HAMMER"});
    b.addTypeOfClass("BattleAxe", "WEAPON", {"SUBCLASS = AXE"});
    b.addTypeOfClass("Bow", "WEAPON", {"SUBCLASS = BOW"});
    b.addTypeOfClass("CrossBow", "WEAPON", {"SUBCLASS = CROSSBOW"});
    b.addTypeOfClass("Quiver", "WEAPON", {"SUBCLASS = QUIVER"});
    b.addTypeOfClass("RoundChakram", "WEAPON", {"SUBCLASS = CHAKRAM"});
    b.addTypeOfClass("OblivionHalberd", "WEAPON", {"SUBCLASS = STAFF_OBLIVION_HALBERD"});
    b.addTypeOfClass("StaffWooden", "WAND", {"SUBCLASS = STAFF"});
    b.addTypeOfClass("ForceWand", "WAND", {"SUBCLASS = STAFF_LIGHTNING"});
    b.addTypeOfClass("SulphorousFlareWand", "WAND", {"SUBCLASS = STAFF_SULPHOROUS_FLARE"});
    b.addTypeOfClass("SteelShield", "ARMOR", {"SUBCLASS = SHIELD"});
    b.addTypeOfClass("WoodenShield", "ARMOR", {"SUBCLASS = SHIELD"});
    b.addTypeOfClass("SteelHelm", "ARMOR", {"SUBCLASS = HELMET"});
    b.addTypeOfClass("LeatherHelm", "ARMOR", {"SUBCLASS = HELMET"});
    b.addTypeOfClass("Breastplate", "ARMOR", {"SUBCLASS = BREASTPLATE"});
    b.addTypeOfClass("PlateLeggings", "ARMOR", {"SUBCLASS = LEG_ARMOR"});
    b.addTypeOfClass("StreetPants", "ARMOR", {"SUBCLASS = PANTS"});
    b.addTypeOfClass("StreetShirt", "ARMOR", {"SUBCLASS = SHIRT"});
    return b.parsed();
}

qor::things::ModifierDb equipmentTable() {
    return qor::things::ModifierDb(
        "WEAPON_DEFINITIONS\n"
        "Sword\nDAMAGE_MIN = 10;\nDAMAGE_COEFFICIENT = 0.5;\n"
        "REQUIRED_STRENGTH = 20;\nRANGE = 40;\nEND\n"
        "Longsword\nEND\n"
        "GreatSword\nEND\n"
        "WarHammer\nDAMAGE_MIN = 30;\nRANGE = 25;\nEND\n"
        "BattleAxe\nEND\n"
        "Bow\nEND\n"
        "CrossBow\nEND\n"
        "Quiver\nEND\n"
        "RoundChakram\nEND\n"
        "OblivionHalberd\nEND\n"
        "StaffWooden\nEND\n"
        "ForceWand\nEND\n"
        "SulphorousFlareWand\nEND\n"
        "END\n"
        "ARMOR_DEFINITIONS\n"
        "SteelShield\nARMOR_VALUE = 0.2;\nEND\n"
        "WoodenShield\nARMOR_VALUE = 0.1;\nEND\n"
        "SteelHelm\nARMOR_VALUE = 0.3;\nEND\n"
        "LeatherHelm\nARMOR_VALUE = 0.05;\nEND\n"
        "Breastplate\nARMOR_VALUE = 0.5;\nEND\n"
        "PlateLeggings\nARMOR_VALUE = 0.4;\nEND\n"
        "END\n");
}

// Records what an NPC's attack hands to the rest of the host.
class AttackSeams : public SeamOverrides {
public:
    std::vector<MeleeBlow> blows;
    bool hits = false;
    std::vector<std::uint32_t> sounds;
    std::vector<std::int32_t> jiggles;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> endedSpells;
    std::int32_t quickening = 0;

    bool meleeHit(Fight&, ServerObject&, const MeleeBlow& blow) override {
        blows.push_back(blow);
        return hits;
    }
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    void jiggle(World&, std::int32_t strength, float, float) override { jiggles.push_back(strength); }
    void shoot(Fight&, ServerObject&, ServerObject&) override { calls.emplace_back("shoot"); }
    void useStaff(Fight&, ServerObject&, ServerObject&) override { calls.emplace_back("useStaff"); }
    void fireStaff(Fight&, ServerObject&, ServerObject& staff) override {
        calls.emplace_back("fireStaff");
        if (staff.charges > 0)
            --staff.charges;
    }
    void endLastingOf(Fight&, ServerObject&, std::uint32_t spell) override { endedSpells.push_back(spell); }
    std::int32_t itemEffectValue(World&, const ServerObject&, int kind) override { return kind == 16 ? quickening : 0; }
};

class CreatureEquipmentTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = equipmentThings();
    qor::things::ModifierDb table = equipmentTable();
    AttackSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    PlayerAnimationTable animations;
    std::minstd_rand rng{7};

    void SetUp() override {
        w().modifierTable = &table;
        w().thingDb = &things;
        // Frames and frames per step of the attacks used here.
        for (std::uint32_t a : {23u, 24u, 25u})
            animations.entries[a] = {4, 1};
        for (std::uint32_t a : {26u, 27u, 28u, 29u, 32u, 33u, 35u, 37u, 39u})
            animations.entries[a] = {6, 0};
        animations.entries[31] = {4, 0};
        animations.entries[34] = {5, 0};
        w().playerAnimations = &animations;
    }

    World& w() { return *sim.world; }
    Items items() {
        Items i = Items::of(w());
        i.things = &things;
        i.modifiers = &table;
        return i;
    }
    ServerObject& make(std::string_view type, float x = 100, float y = 100) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& creature(std::string_view type = "Npc", std::uint8_t strength = 40) {
        ServerObject& c = make(type);
        if (!c.monsterData)
            c.monsterData.make();
        c.monsterData->reserved30 = strength;
        return c;
    }
    // Carried, and marked worn when asked, without wearing it.
    ServerObject& hold(ServerObject& unit, std::string_view type, bool marked = false) {
        ServerObject& item = make(type);
        items().addToInventory(unit, item, false);
        if (marked)
            item.flags |= EQUIPPED;
        return item;
    }
    Fight fight(std::uint32_t frame) { return Fight{w(), rng, frame, &things, &table, nullptr}; }
    // Runs the attack from `start` until it reports its end (at most 64
    // frames); the number of frames it ran.
    int attackUntilOver(ServerObject& npc, std::uint32_t start) {
        npc.timer = start;
        for (int i = 0; i < 64; ++i) {
            Fight f = fight(start + static_cast<std::uint32_t>(i));
            if (!npcAttack(f, npc))
                return i + 1;
        }
        return -1;
    }
};

TEST_F(CreatureEquipmentTest, TwoHandedWeaponAndShieldFirstInTheInventoryWins) {
    struct Case {
        const char* first;
        const char* second;
        const char* kept;
        std::uint32_t weaponBits, armourBits;
    };
    // The inventory lists the later addition first.
    const Case cases[] = {
        {"SteelShield", "GreatSword", "GreatSword", 0x400, 0},
        {"GreatSword", "SteelShield", "SteelShield", 0, 0x2000000},
        {"WoodenShield", "Bow", "Bow", 0x4, 0},
        {"Bow", "WoodenShield", "WoodenShield", 0, 0x1000000},
    };
    for (const Case& c : cases) {
        ServerObject& npc = creature();
        ServerObject& a = hold(npc, c.first, true);
        ServerObject& b = hold(npc, c.second, true);
        w().equipAll(&table, npc);
        ServerObject& kept = atomName(a.typeAtom) == c.kept ? a : b;
        ServerObject& lost = &kept == &a ? b : a;
        SCOPED_TRACE(c.kept);
        EXPECT_TRUE(kept.hasFlag(EQUIPPED));
        EXPECT_FALSE(lost.hasFlag(EQUIPPED));
        EXPECT_EQ(npc.monsterData->weaponClasses, c.weaponBits);
        EXPECT_EQ(npc.monsterData->armourClasses, c.armourBits);
        EXPECT_EQ(npc.monsterData->weaponId, c.weaponBits ? kept.id : 0u);
    }
}

TEST_F(CreatureEquipmentTest, SpawnedAndLoadedCreaturesWearWhatIsMarked) {
    // The seam the world calls after making a creature wears every marked item.
    ServerObject& npc = creature();
    ServerObject& sword = hold(npc, "Sword", true);
    ServerObject& helm = hold(npc, "SteelHelm", true);
    ServerObject& apple = hold(npc, "Apple", true);
    ServerObject& spare = hold(npc, "Longsword");
    w().seams->item->equipAll(w(), npc);
    EXPECT_TRUE(sword.hasFlag(EQUIPPED));
    EXPECT_TRUE(helm.hasFlag(EQUIPPED));
    EXPECT_FALSE(apple.hasFlag(EQUIPPED)); // neither weapon nor armour
    EXPECT_FALSE(spare.hasFlag(EQUIPPED));
    EXPECT_EQ(npc.monsterData->weaponId, sword.id);
    EXPECT_EQ(npc.monsterData->weaponClasses, 0x100u);
    EXPECT_EQ(npc.monsterData->armourClasses, 0x400000u);
    EXPECT_FLOAT_EQ(npc.monsterData->armorValue, 0.3f);
}

TEST_F(CreatureEquipmentTest, AGeneratorsNpcWearsItsItemsInTheOrderTheyWereAdded) {
    // The generator puts the template's last item in front first. The first
    // marked weapon worn takes off the others still marked.
    ServerObject& npc = creature();
    ServerObject& longsword = hold(npc, "Longsword", true);
    ServerObject& sword = hold(npc, "Sword", true);
    ASSERT_EQ(npc.inventory.front(), sword.id);
    Fight f = fight(1);
    w().seams->item->wearEquipped(f, npc);
    EXPECT_EQ(npc.monsterData->weaponId, longsword.id);
    EXPECT_TRUE(longsword.hasFlag(EQUIPPED));
    EXPECT_FALSE(sword.hasFlag(EQUIPPED));
    EXPECT_EQ(npc.monsterData->weaponClasses, 0x200u);
    // Worn in inventory order instead, the other one wins.
    sword.flags |= EQUIPPED;
    w().equipAll(&table, npc);
    EXPECT_EQ(npc.monsterData->weaponId, sword.id);
    EXPECT_FALSE(longsword.hasFlag(EQUIPPED));
    EXPECT_EQ(npc.monsterData->weaponClasses, 0x100u);
}

TEST_F(CreatureEquipmentTest, ABowKeepsTheQuiverAndASwordTakesItOff) {
    ServerObject& npc = creature();
    ServerObject& quiver = hold(npc, "Quiver");
    ServerObject& bow = hold(npc, "Bow");
    ServerObject& sword = hold(npc, "Sword");
    MonsterData& m = *npc.monsterData;
    ASSERT_TRUE(w().equipWeapon(&table, npc, quiver));
    EXPECT_EQ(m.weaponId, 0u); // a quiver is never wielded
    ASSERT_TRUE(w().equipWeapon(&table, npc, bow));
    EXPECT_TRUE(quiver.hasFlag(EQUIPPED));
    EXPECT_EQ(m.weaponClasses, 0x6u);
    EXPECT_EQ(m.weaponId, bow.id);
    EXPECT_FALSE(w().equipWeapon(&table, npc, bow)); // already worn

    m.unarmedAction = 24;
    ASSERT_TRUE(w().equipWeapon(&table, npc, sword));
    EXPECT_FALSE(quiver.hasFlag(EQUIPPED));
    EXPECT_FALSE(bow.hasFlag(EQUIPPED));
    EXPECT_EQ(m.weaponClasses, 0x100u);
    EXPECT_EQ(m.weaponId, sword.id);
    EXPECT_EQ(m.unarmedAction, 0);
}

TEST_F(CreatureEquipmentTest, OnlyCarriedItemsOfTheRightKindAreWorn) {
    ServerObject& npc = creature();
    ServerObject& loose = make("Sword");
    ServerObject& apple = hold(npc, "Apple");
    ServerObject& helm = hold(npc, "SteelHelm");
    EXPECT_FALSE(w().equipWeapon(&table, npc, loose));
    EXPECT_FALSE(w().equipArmor(&table, npc, loose));
    EXPECT_FALSE(w().equipWeapon(&table, npc, apple));
    EXPECT_FALSE(w().equipWeapon(&table, npc, helm));
    EXPECT_FALSE(w().unequipArmor(&table, npc, helm)); // not worn
    EXPECT_EQ(npc.monsterData->weaponClasses, 0u);
    // Without a creature record a weapon is refused, armour is not.
    ServerObject& bare = make("Npc");
    bare.monsterData.reset();
    ServerObject& sword = hold(bare, "Sword");
    ServerObject& shirt = hold(bare, "StreetShirt");
    EXPECT_FALSE(w().equipWeapon(&table, bare, sword));
    EXPECT_TRUE(w().equipArmor(&table, bare, shirt));
}

TEST_F(CreatureEquipmentTest, ArmourReplacesItsSlotAndSumsToAtMostOne) {
    ServerObject& npc = creature();
    ServerObject& steel = hold(npc, "SteelHelm");
    ServerObject& leather = hold(npc, "LeatherHelm");
    ServerObject& plate = hold(npc, "Breastplate");
    ServerObject& legs = hold(npc, "PlateLeggings");
    MonsterData& m = *npc.monsterData;
    ASSERT_TRUE(w().equipArmor(&table, npc, steel));
    ASSERT_TRUE(w().equipArmor(&table, npc, leather));
    EXPECT_FALSE(steel.hasFlag(EQUIPPED));
    EXPECT_EQ(m.armourClasses, 0x200000u);
    EXPECT_FLOAT_EQ(m.armorValue, 0.05f);
    ASSERT_TRUE(w().equipArmor(&table, npc, plate));
    ASSERT_TRUE(w().equipArmor(&table, npc, legs));
    EXPECT_FLOAT_EQ(m.armorValue, 0.95f);
    ASSERT_TRUE(w().equipArmor(&table, npc, steel));
    EXPECT_FLOAT_EQ(m.armorValue, 1.0f); // 1.2, held at 1
    ASSERT_TRUE(w().unequipArmor(&table, npc, plate));
    EXPECT_FLOAT_EQ(m.armorValue, 0.7f);
}

TEST_F(CreatureEquipmentTest, ADeadCreatureKeepsItsUnderClothes) {
    ServerObject& npc = creature();
    ServerObject& pants = hold(npc, "StreetPants", true);
    ServerObject& shirt = hold(npc, "StreetShirt", true);
    ServerObject& sword = hold(npc, "Sword", true);
    ServerObject& helm = hold(npc, "SteelHelm", true);
    w().equipAll(&table, npc);
    EXPECT_TRUE(pants.hasFlag(NO_AUTO_DROP));
    EXPECT_TRUE(shirt.hasFlag(NO_AUTO_DROP));
    EXPECT_FALSE(helm.hasFlag(NO_AUTO_DROP));
    npc.flags |= DEAD;
    items().dropAll(npc, false);
    EXPECT_EQ(pants.holderId, npc.id);
    EXPECT_EQ(shirt.holderId, npc.id);
    EXPECT_EQ(sword.holderId, 0u);
    EXPECT_EQ(helm.holderId, 0u);
    // What left was taken off on its way out.
    EXPECT_FALSE(sword.hasFlag(EQUIPPED));
    EXPECT_FALSE(helm.hasFlag(EQUIPPED));
    EXPECT_EQ(npc.monsterData->weaponId, 0u);
    EXPECT_EQ(npc.monsterData->weaponClasses, 0u);
    EXPECT_EQ(npc.monsterData->armourClasses, 0x404u); // the shirt and pants
    // Taken off, under-clothes may be dropped again.
    ASSERT_TRUE(w().unequipArmor(&table, npc, pants));
    EXPECT_FALSE(pants.hasFlag(NO_AUTO_DROP));
}

TEST_F(CreatureEquipmentTest, AnNpcLettingGoOfTheFlagInAFlagGameLosesItsBit) {
    w().flags |= world_flag::CaptureTheFlag;
    ServerObject& npc = creature();
    ServerObject& flag = hold(npc, "Flag");
    w().setWornBit(npc, flag, true);
    EXPECT_EQ(npc.monsterData->weaponClasses, 0x1u);
    items().takeOutOfInventory(npc, flag);
    EXPECT_EQ(npc.monsterData->weaponClasses, 0u);
    EXPECT_EQ(flag.holderId, 0u);
}

TEST_F(CreatureEquipmentTest, TakingOffALightningStaffEndsTheChainLightning) {
    ServerObject& npc = creature();
    ServerObject& wand = hold(npc, "ForceWand");
    ServerObject& staff = hold(npc, "StaffWooden");
    ASSERT_TRUE(w().equipWeapon(&table, npc, wand));
    ASSERT_TRUE(w().equipWeapon(&table, npc, staff)); // takes the wand off
    EXPECT_EQ(seams.endedSpells, std::vector<std::uint32_t>{43});
    EXPECT_FALSE(wand.hasFlag(EQUIPPED));
    ASSERT_TRUE(w().unequipWeapon(&table, npc, staff));
    EXPECT_EQ(seams.endedSpells.size(), 1u);
    EXPECT_EQ(npc.monsterData->weaponId, 0u);
}

TEST_F(CreatureEquipmentTest, WornBitsAndColoursMarkTheLookForClients) {
    ServerObject& npc = creature();
    npc.knownTo = 0x5;
    npc.lookDirty = 0x2;
    npc.resendMask = 0;
    ServerObject& sword = hold(npc, "Sword");
    w().setWornBit(npc, sword, true);
    EXPECT_EQ(npc.resendMask, -1);
    EXPECT_EQ(npc.lookChanged, 1);
    EXPECT_EQ(npc.lookDirty, 0x7u);

    ServerObject& hero = make("Hero");
    hero.knownTo = 0x1;
    w().setWornBit(hero, sword, true);
    EXPECT_EQ(hero.lookDirty, 0xFFFFFFFFu);

    // The seam resends an NPC's first colour as it is.
    npc.monsterData->colours[0] = {10, 20, 30};
    npc.lookChanged = 0;
    npc.lookDirty = 0;
    w().seams->item->setNpcColour(w(), npc, 0);
    EXPECT_EQ(npc.monsterData->colours[0], (std::array<std::uint8_t, 3>{10, 20, 30}));
    EXPECT_EQ(npc.lookChanged, 1);
    EXPECT_EQ(npc.lookDirty, 0x5u);
    w().seams->item->setNpcColour(w(), npc, 9); // no such slot: only the marks
    EXPECT_EQ(npc.monsterData->colours[0], (std::array<std::uint8_t, 3>{10, 20, 30}));
}

TEST_F(CreatureEquipmentTest, NpcReportNamesTheObjectAndItsColours) {
    ServerObject npc;
    npc.classes = MONSTER;
    npc.subclasses = monster_subclass::NPC;
    npc.monsterData.make();
    npc.monsterData->colours[0] = {1, 2, 3};
    npc.monsterData->colours[5] = {4, 5, 6};
    struct Case {
        std::uint32_t id;
        std::uint8_t poison;
        std::uint16_t word;
    };
    const Case cases[] = {{0x1234, 0, 0x1234}, {0x1234, 3, 0x9234}, {0x8000, 0, 0}, {0x9000, 1, 0x8000}};
    for (const Case& c : cases) {
        npc.id = c.id;
        npc.poison = c.poison;
        const Bytes b = reportNpc(npc);
        ASSERT_EQ(b.size(), 21u);
        EXPECT_EQ(b[0], 0x69);
        EXPECT_EQ(b[1] | (b[2] << 8), c.word) << c.id;
        EXPECT_EQ((Bytes{b.begin() + 3, b.begin() + 6}), (Bytes{1, 2, 3}));
        EXPECT_EQ((Bytes{b.begin() + 18, b.end()}), (Bytes{4, 5, 6}));
    }
    npc.monsterData.reset();
    npc.id = 5;
    npc.poison = 0;
    EXPECT_EQ(reportNpc(npc), (Bytes{0x69, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CreatureEquipmentTest, EquipReportsTakeTheMundaneOrModifiableForm) {
    ServerObject npc = creature();
    npc.id = 0x21;
    ServerObject hero = make("Hero");
    hero.id = 0x22;
    ServerObject& sword = make("Sword");
    ServerObject& helm = make("SteelHelm");
    ServerObject& flag = make("Flag");
    ServerObject& apple = make("Apple");
    EXPECT_EQ(reportEquipped(npc, sword), (Bytes{0x50, 0x21, 0x00, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(reportEquipped(hero, helm), (Bytes{0x4F, 0x22, 0x80, 0x00, 0x00, 0x40, 0x00}));
    EXPECT_EQ(reportEquipped(npc, flag), (Bytes{0x50, 0x21, 0x00, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(reportEquipped(npc, apple).empty());
    sword.modifiers = {255, 255, 7, 255};
    EXPECT_EQ(reportEquipped(npc, sword), (Bytes{0x51, 0x21, 0x00, 0x00, 0x01, 0x00, 0x00, 255, 255, 7, 255}));
    helm.modifiers = {1, 255, 255, 255};
    EXPECT_EQ(reportEquipped(npc, helm).front(), 0x52);
    EXPECT_EQ(reportEquipped(npc, helm).size(), 11u);
}

TEST_F(CreatureEquipmentTest, ASwordStrikesOnceHalfwayThroughItsSwing) {
    ServerObject& npc = creature("Npc", 40);
    npc.shapeRadius = 10;
    ServerObject& sword = hold(npc, "Sword", true);
    w().equipAll(&table, npc);
    sword.x = sword.prevX = 0;
    EXPECT_EQ(attackUntilOver(npc, 100), 7); // steps 0 to 5 run, step 6 ends it
    ASSERT_EQ(seams.blows.size(), 1u);
    const MeleeBlow& b = seams.blows[0];
    EXPECT_FLOAT_EQ(b.amount, 20.0f); // 10 + (40 - 20) x 0.5
    EXPECT_FLOAT_EQ(b.reach, 50.0f);  // the definition's 40 and the NPC's radius
    EXPECT_EQ(b.damageType, 0);
    EXPECT_EQ(b.weaponId, sword.id);
    EXPECT_EQ(b.hitsOverlap, 0);
    EXPECT_EQ(b.sides, 1);
    EXPECT_EQ(b.atPoint, 0);
    EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{881}); // it missed
    EXPECT_EQ(npc.monsterData->attackFrame, 5);
    EXPECT_FLOAT_EQ(sword.x, npc.x); // carried along
    EXPECT_FLOAT_EQ(sword.prevX, npc.x);
    EXPECT_TRUE(seams.jiggles.empty());

    // A hit makes no sound.
    seams.hits = true;
    seams.sounds.clear();
    attackUntilOver(npc, 200);
    EXPECT_EQ(seams.blows.size(), 2u);
    EXPECT_TRUE(seams.sounds.empty());
}

TEST_F(CreatureEquipmentTest, MeleeRowsPickActionDamageTypeAndSound) {
    struct Case {
        const char* weapon;
        std::uint8_t type, flag;
        std::uint32_t sound;
    };
    const Case cases[] = {{"Longsword", 0, 0, 880}, {"GreatSword", 0, 0, 881}, {"BattleAxe", 0, 1, 883}};
    for (const Case& c : cases) {
        seams.blows.clear();
        seams.sounds.clear();
        ServerObject& npc = creature();
        hold(npc, c.weapon, true);
        w().equipAll(&table, npc);
        SCOPED_TRACE(c.weapon);
        attackUntilOver(npc, 100);
        ASSERT_EQ(seams.blows.size(), 1u);
        EXPECT_EQ(seams.blows[0].damageType, c.type);
        EXPECT_EQ(seams.blows[0].hitsOverlap, c.flag);
        EXPECT_FLOAT_EQ(seams.blows[0].amount, 0.0f); // an empty definition
        EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{c.sound});
    }
}

TEST_F(CreatureEquipmentTest, AHammerShakesTheScreensEvenWhenItMisses) {
    ServerObject& npc = creature("Npc", 57);
    npc.facing = 0; // along +x
    npc.shapeRadius = 10;
    hold(npc, "WarHammer", true);
    w().equipAll(&table, npc);
    attackUntilOver(npc, 100);
    ASSERT_EQ(seams.blows.size(), 1u);
    const MeleeBlow& b = seams.blows[0];
    EXPECT_EQ(b.atPoint, 1);
    EXPECT_NEAR(b.pointX, npc.x + 35, 1e-3);
    EXPECT_NEAR(b.pointY, npc.y, 1e-3);
    EXPECT_FLOAT_EQ(b.reach, 25.0f); // no radius added
    EXPECT_EQ(b.damageType, 2);
    EXPECT_EQ(b.hitsOverlap, 1);
    EXPECT_EQ(seams.jiggles, std::vector<std::int32_t>{5});
    EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{882});
    seams.hits = true;
    attackUntilOver(npc, 200);
    EXPECT_EQ(seams.jiggles.size(), 2u);
    EXPECT_EQ(seams.sounds.size(), 2u); // a hammer always sounds
}

TEST_F(CreatureEquipmentTest, AnUnarmedNpcPunchesOnceAtTheEndOfItsPunch) {
    ServerObject& npc = creature("Npc", 50);
    npc.shapeRadius = 8;
    // Four frames of two world frames each: eight frames of animation.
    npc.timer = 100;
    for (std::uint32_t f = 100; f < 108; ++f) {
        Fight ctx = fight(f);
        EXPECT_TRUE(npcAttack(ctx, npc)) << f;
        EXPECT_TRUE(seams.blows.empty());
    }
    const std::uint8_t action = npc.monsterData->unarmedAction;
    EXPECT_TRUE(action == 23 || action == 24);
    Fight last = fight(108);
    EXPECT_FALSE(npcAttack(last, npc));
    ASSERT_EQ(seams.blows.size(), 1u);
    EXPECT_FLOAT_EQ(seams.blows[0].amount, 7.0f); // 50 x 0.04 + 5
    EXPECT_FLOAT_EQ(seams.blows[0].reach, 28.0f);
    EXPECT_EQ(seams.blows[0].damageType, 10);
    EXPECT_EQ(seams.blows[0].weaponId, 0u);
    EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{879});
    EXPECT_EQ(npc.monsterData->attackFrame, 3);
    // The hook hits harder.
    npc.monsterData->unarmedAction = 25;
    attackUntilOver(npc, 200);
    EXPECT_FLOAT_EQ(seams.blows.back().amount, 12.0f);
}

TEST_F(CreatureEquipmentTest, AStaffWithoutChargesIsTakenOffRightAfterItsLastCast) {
    ServerObject& npc = creature();
    ServerObject& wand = hold(npc, "SulphorousFlareWand", true);
    wand.charges = 1;
    wand.maxCharges = 5;
    w().equipAll(&table, npc);
    ASSERT_EQ(npc.monsterData->weaponId, wand.id);
    npc.timer = 100;
    Fight f0 = fight(100);
    EXPECT_TRUE(npcAttack(f0, npc));
    EXPECT_TRUE(seams.calls.empty());
    Fight f1 = fight(101);
    EXPECT_TRUE(npcAttack(f1, npc));
    EXPECT_EQ(seams.calls, std::vector<std::string>{"fireStaff"});
    EXPECT_FALSE(wand.hasFlag(EQUIPPED));
    EXPECT_EQ(npc.monsterData->weaponId, 0u);
    EXPECT_EQ(npc.monsterData->attackFrame, 1);
    // A staff with charges left stays in hand; one naming a spell is used.
    ServerObject& other = creature();
    ServerObject& staff = hold(other, "SulphorousFlareWand", true);
    staff.charges = 3;
    staff.maxCharges = 5;
    staff.spellId = 12;
    w().equipAll(&table, other);
    seams.calls.clear();
    EXPECT_EQ(attackUntilOver(other, 300), 5);
    EXPECT_EQ(seams.calls, std::vector<std::string>{"useStaff"});
    EXPECT_TRUE(staff.hasFlag(EQUIPPED));
}

TEST_F(CreatureEquipmentTest, APlainStaffAndAnOblivionWeaponStrikeAsClubs) {
    for (const char* type : {"StaffWooden", "OblivionHalberd"}) {
        seams.blows.clear();
        ServerObject& npc = creature();
        npc.shapeRadius = 5;
        ServerObject& weapon = hold(npc, type, true);
        w().equipAll(&table, npc);
        SCOPED_TRACE(type);
        EXPECT_EQ(attackUntilOver(npc, 100), 7);
        ASSERT_EQ(seams.blows.size(), 1u);
        EXPECT_EQ(seams.blows[0].weaponId, weapon.id);
        EXPECT_FLOAT_EQ(seams.blows[0].reach, 5.0f); // the empty definition's range and the radius
        EXPECT_TRUE(seams.calls.empty());
    }
}

TEST_F(CreatureEquipmentTest, ABowShootsAtTheEndOfItsDrawAndACrossbowAtItsStart) {
    ServerObject& archer = creature();
    hold(archer, "Bow", true);
    w().equipAll(&table, archer);
    archer.timer = 100;
    int shotAt = -1;
    for (int i = 0; i < 10 && shotAt < 0; ++i) {
        Fight f = fight(100 + static_cast<std::uint32_t>(i));
        const bool on = npcAttack(f, archer);
        if (!seams.calls.empty()) {
            shotAt = i;
            EXPECT_FALSE(on);
        }
    }
    EXPECT_EQ(shotAt, 5); // the last of six steps
    EXPECT_EQ(archer.monsterData->attackFrame, 5);
    // A readiness bonus shortens the draw.
    seams.calls.clear();
    seams.quickening = 2;
    archer.timer = 200;
    archer.monsterData->attackFrame = 0;
    Fight early = fight(203);
    EXPECT_FALSE(npcAttack(early, archer));
    EXPECT_EQ(seams.calls.size(), 1u);

    seams.calls.clear();
    seams.quickening = 0;
    ServerObject& gunner = creature();
    hold(gunner, "CrossBow", true);
    w().equipAll(&table, gunner);
    EXPECT_EQ(attackUntilOver(gunner, 300), 6);
    EXPECT_EQ(seams.calls, std::vector<std::string>{"shoot"});
}

TEST_F(CreatureEquipmentTest, AttacksThatCannotRunEndAtOnce) {
    // A chakram is thrown by other rules.
    ServerObject& thrower = creature();
    hold(thrower, "RoundChakram", true);
    w().equipAll(&table, thrower);
    Fight f = fight(10);
    EXPECT_FALSE(npcAttack(f, thrower));
    // A weapon the modifier table does not define.
    ServerObject& npc = creature();
    ServerObject& sword = hold(npc, "Sword", true);
    w().equipAll(&table, npc);
    qor::things::ModifierDb empty("WEAPON_DEFINITIONS\nEND\nARMOR_DEFINITIONS\nEND\n");
    Fight strict{w(), rng, 10, &things, &empty, nullptr};
    EXPECT_FALSE(npcAttack(strict, npc));
    // Without the animation table a melee weapon gives up.
    w().playerAnimations = nullptr;
    EXPECT_FALSE(npcAttack(f, npc));
    EXPECT_EQ(npc.monsterData->attackFrame, 255);
    // Neither a female NPC nor a monster attacks this way.
    ServerObject& maiden = creature("Maiden");
    ServerObject& ogre = creature("Ogre");
    EXPECT_FALSE(npcAttack(f, maiden));
    EXPECT_FALSE(npcAttack(f, ogre));
    EXPECT_TRUE(seams.blows.empty());
    EXPECT_EQ(sword.holderId, npc.id);
}

TEST_F(CreatureEquipmentTest, AWeaponTheNpcNoLongerCarriesIsNotSwung) {
    ServerObject& npc = creature();
    ServerObject& sword = hold(npc, "Sword", true);
    w().equipAll(&table, npc);
    // A record copied from another NPC names that NPC's sword.
    ServerObject& other = creature();
    other.monsterData->weaponId = sword.id;
    other.monsterData->weaponClasses = 0x100;
    const float x = sword.x;
    other.x = 500;
    attackUntilOver(other, 100);
    ASSERT_EQ(seams.blows.size(), 1u);
    EXPECT_EQ(seams.blows[0].weaponId, 0u); // bare hands
    EXPECT_FLOAT_EQ(sword.x, x);
}

TEST_F(CreatureEquipmentTest, TheAiTimesAnNpcsSwingFromTheStartOfItsAttack) {
    // Made long before the fight: the swing counts from the attack's start.
    ServerObject& npc = creature();
    hold(npc, "Sword", true);
    w().equipAll(&table, npc);
    qor::things::MonsterRecord record;
    record.name = "Npc";
    record.meleeAttackRange = 30;
    record.meleeAttackMinDelay = record.meleeAttackMaxDelay = 20;
    npc.monsterData->monsterRecord = &record;
    npc.monsterData->setUpDone = 1;
    npc.timer = 0;
    ServerObject& hero = make("Hero", 120, 100);
    hero.playerData.make();
    npc.monsterData->enemy = hero.id;
    Fight start = fight(100);
    w().frame = 100;
    aiPushAction(start, npc, ai::ACTION_MELEE_ATTACK);
    int poppedAt = -1;
    for (std::uint32_t f = 100; f < 110 && poppedAt < 0; ++f) {
        w().frame = f;
        Fight ctx = fight(f);
        aiUpdate(ctx, npc);
        if (f == 102) {
            EXPECT_TRUE(seams.blows.empty());
        }
        if (!aiHasAction(npc, ai::ACTION_MELEE_ATTACK))
            poppedAt = static_cast<int>(f);
    }
    EXPECT_EQ(npc.timer, 100u);
    EXPECT_EQ(seams.blows.size(), 1u);
    EXPECT_EQ(poppedAt, 106);
}

TEST(CreatureEquipmentMapChangeTest, AFollowersWeaponStaysBehindAndItsIdWithIt) {
    qor::things::ThingDb things = makeEntryThings();
    EntrySeams seams;
    Simulation sim{things, entryOptions(&seams)};
    qor::testdata::MapBuilder first;
    first.addWaypoint(1, 300, 300).name = "Gate";
    sim.loadMap(first.build(), "town");
    ServerObject& player = addPlayer(sim, 100, 100);
    const std::uint32_t playerId = player.id;
    ServerObject& wolf = *sim.world->createObject(things, "Wolf", 150, 150);
    const std::uint32_t wolfId = wolf.id;
    if (!wolf.monsterData)
        wolf.monsterData.make();
    sim.world->changeOwner(&sim.world->objects.at(playerId), wolf);
    wolf.monsterData->weaponId = give(sim, wolf, "Sword").id;
    sim.world->creaturesFollow = 1;
    sim.world->updateGrid();
    qor::testdata::MapBuilder next;
    next.addWaypoint(1, 500, 600).name = "Entry";
    sim.changeMap(next.build(), "keep", "Entry");
    const ServerObject* follower = sim.world->objectById(wolfId);
    ASSERT_NE(follower, nullptr);
    EXPECT_TRUE(follower->inventory.empty());
    EXPECT_EQ(follower->monsterData->weaponId, 0u);
}

TEST(CreatureEquipmentMapTest, AnNpcOfAMapWearsWhatItsRecordMarksWorn) {
    qor::testdata::ThingDbBuilder tb;
    tb.addTypeOfClass(
        "Villager", "MONSTER",
        {"SUBCLASS = NPC", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate", "XFER = NPCXfer"});
    tb.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD"});
    tb.addTypeOfClass("GreatSword", "WEAPON", {"SUBCLASS = GREAT_SWORD"});
    tb.addTypeOfClass("WoodenShield", "ARMOR", {"SUBCLASS = SHIELD"});
    tb.addTypeOfClass("StreetPants", "ARMOR", {"SUBCLASS = PANTS"});
    const qor::things::ThingDb things = tb.parsed();
    const qor::things::ModifierDb table = equipmentTable();
    Simulation::Options options = testOptions(1);
    options.modifiers = &table;
    Simulation sim{things, options};

    qor::testdata::MapBuilder b;
    auto& villager = b.addObject("Villager", 10, 300, 300);
    villager.data = qor::testdata::MapBuilder::kindData(qor::map::xfer::Npc{}, villager.version, 0x2, 0x10, villager);
    const auto worn = [&](std::string type, std::uint32_t extent) {
        auto& item = b.addCarried(b.objects.front(), std::move(type), extent);
        item.details.emplace().flags = EQUIPPED;
    };
    worn("GreatSword", 11);
    worn("WoodenShield", 12);
    worn("StreetPants", 13);
    b.addCarried(b.objects.front(), "Sword", 14);
    sim.loadMap(b.build(), "village");

    const ServerObject* npc = nullptr;
    for (const auto& [id, o] : sim.world->objects)
        if (atomName(o.typeAtom) == "Villager")
            npc = &o;
    ASSERT_NE(npc, nullptr);
    ASSERT_TRUE(npc->monsterData);
    ASSERT_EQ(npc->inventory.size(), 4u);
    // The later record comes first in the inventory: the shield wins over the
    // great sword, the pants stay on at death, the plain sword stays packed.
    const MonsterData& m = *npc->monsterData;
    EXPECT_EQ(m.armourClasses, 0x1000004u);
    EXPECT_EQ(m.weaponClasses, 0u);
    EXPECT_EQ(m.weaponId, 0u);
    EXPECT_FLOAT_EQ(m.armorValue, 0.1f);
    for (std::uint32_t id : npc->inventory) {
        const ServerObject& item = sim.world->objects.at(id);
        const std::string_view type = atomName(item.typeAtom);
        SCOPED_TRACE(type);
        EXPECT_EQ(item.hasFlag(EQUIPPED), type == "WoodenShield" || type == "StreetPants");
        EXPECT_EQ(item.hasFlag(NO_AUTO_DROP), type == "StreetPants");
    }
}

} // namespace
} // namespace qor::server::test
