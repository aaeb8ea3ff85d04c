#include "server/tests/item_fixture.h"

#include "server/items/inventory.h"
#include "server/world/mode_hooks.h"

#include "qor/audio/sound_names.h"
#include "qor/tables/modifier_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::server {
namespace {

using namespace test;
using namespace object_class;
using namespace object_flag;
using Bytes = std::vector<std::uint8_t>;

TEST_F(ItemsTest, CarryLimitsOfWeightFoodAndTeams) {
    struct Case {
        const char* what;
        std::uint32_t worldFlags;
        std::uint16_t capacity;
        int applesHeld;
        const char* item;
        std::uint8_t itemTeam, unitTeam, activeTeam;
        bool carried;
        Bytes refusal;
    };
    const Bytes none;
    const Bytes team3{0xA9, 0x10, 7, 0, 0, 0};
    const Case cases[] = {
        {"weight 0 with no capacity", 0, 0, 0, "SilverKey", 0, 0, 0, true, none},
        {"weight 1 with no capacity", 0, 0, 0, "Apple", 0, 0, 0, false, inform("pickup.c:CarryingTooMuch")},
        {"exactly the room left", 0, 2, 0, "Sword", 0, 0, 0, true, none},
        {"third apple in a network game", 0, 100, 2, "Apple", 0, 0, 0, true, none},
        {"fourth apple in a network game", 0, 100, 3, "Apple", 0, 0, 0, false, inform("pickup.c:MaxSameItem")},
        {"ninth apple in a solo game", world_flag::Solo, 100, 8, "Apple", 0, 0, 0, true, none},
        {"tenth apple in a quest", world_flag::Quest, 100, 9, "Apple", 0, 0, 0, false, inform("pickup.c:MaxSameItem")},
        {"own team's item", 0, 100, 0, "Sword", 3, 3, 3, true, none},
        {"active foreign team", 0, 100, 0, "Sword", 3, 5, 3, false, team3},
        {"teamless unit", 0, 100, 0, "Sword", 3, 0, 3, false, team3},
        {"inactive team", 0, 100, 0, "Sword", 3, 5, 0, true, none},
        {"quest ignores teams", world_flag::Quest, 100, 0, "Sword", 3, 5, 3, true, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w().clientMessages.clear();
        w().flags = c.worldFlags | 0x100;
        seams.activeTeam = c.activeTeam;
        seams.slot = 7;
        ServerObject& p = player();
        p.carryCapacity = c.capacity;
        p.team = c.unitTeam;
        for (int i = 0; i < c.applesHeld; ++i)
            hold(p, "Apple");
        ServerObject& item = make(c.item);
        item.team = c.itemTeam;
        const std::size_t before = p.inventory.size();
        w().clientMessages.clear();
        EXPECT_EQ(items().carry(p, item, true), c.carried);
        if (c.carried) {
            EXPECT_EQ(p.inventory.front(), item.id);
            EXPECT_EQ(item.holderId, p.id);
            EXPECT_EQ(item.ownerId, p.id);
        } else {
            EXPECT_EQ(p.inventory.size(), before);
            EXPECT_EQ(item.holderId, 0u);
            ASSERT_EQ(sent(p.id).size(), 1u);
            EXPECT_EQ(sent(p.id)[0], c.refusal);
        }
    }
}

TEST_F(ItemsTest, CarryingStopsDecayReportsAndSoundsKeys) {
    ServerObject& p = player();
    p.carryCapacity = 100;
    ServerObject& apple = make("Apple");
    apple.decayFrame = 500;
    apple.flags |= ACTIVE | NO_COLLIDE;
    ASSERT_TRUE(items().carry(p, apple, true));
    EXPECT_EQ(apple.decayFrame, 0u);
    EXPECT_EQ(apple.timer, 500u);
    EXPECT_FALSE(apple.hasFlag(ACTIVE) || apple.hasFlag(NO_COLLIDE));
    EXPECT_EQ(w().takenIds, std::vector<std::uint32_t>{apple.id});
    const std::uint32_t id = apple.id, type = apple.typeId;
    EXPECT_EQ(sent(p.id), (std::vector<Bytes>{{0x4B, std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(type),
                                               std::uint8_t(type >> 8)}}));
    // Already held: refused without a word.
    w().clientMessages.clear();
    EXPECT_FALSE(items().carry(p, apple, true));
    EXPECT_TRUE(w().clientMessages.empty());
    // A key sounds even unreported.
    ServerObject& key = make("SilverKey");
    items().addToInventory(p, key, false);
    EXPECT_TRUE(heard("KeyPickup"));
    EXPECT_TRUE(w().clientMessages.empty());
}

TEST_F(ItemsTest, PickupOfAModifiableItemReportsModifiersAndHealth) {
    ServerObject& p = player();
    p.carryCapacity = 100;
    p.playerData->quiet = 1; // nothing is worn
    ServerObject& sword = make("Longsword");
    sword.modifiers = {1, 2, 255, 255};
    sword.health = 60;
    ASSERT_EQ(sword.maxHealth, 100);
    ASSERT_TRUE(items().carry(p, sword, true));
    const std::uint8_t lo = std::uint8_t(sword.id), hi = std::uint8_t(sword.id >> 8);
    const std::uint8_t tlo = std::uint8_t(sword.typeId), thi = std::uint8_t(sword.typeId >> 8);
    EXPECT_EQ(sent(p.id),
              (std::vector<Bytes>{{0x4C, lo, hi, tlo, thi, 1, 2, 255, 255}, {0x44, lo, hi, 60, 0, 100, 0}}));
    EXPECT_FALSE(sword.hasFlag(EQUIPPED));
}

TEST_F(ItemsTest, MessagesForCreaturesAreDropped) {
    ServerObject& ogre = make("Ogre");
    ServerObject& apple = make("Apple");
    ASSERT_TRUE(items().carry(ogre, apple, true));
    EXPECT_TRUE(w().clientMessages.empty());
    ServerObject& sword = make("Sword");
    ASSERT_TRUE(items().carry(ogre, sword, true));
    EXPECT_FALSE(sword.hasFlag(EQUIPPED)); // creatures never wear on their own
}

TEST_F(ItemsTest, InventoryRunsFromNewestAndEraseKeepsOrder) {
    ServerObject& p = player();
    ServerObject& a = hold(p, "Apple");
    ServerObject& b = hold(p, "Sword");
    ServerObject& c = hold(p, "Apple");
    EXPECT_EQ(p.inventory, (std::vector<std::uint32_t>{c.id, b.id, a.id}));
    std::vector<std::uint32_t> ids{1, 2, 1, 3, 1};
    eraseId(ids, 1);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_TRUE(items().hasSameItem(p, a));
    EXPECT_FALSE(items().hasSameItem(p, b));
}

TEST_F(ItemsTest, AutomaticWieldingOnPickup) {
    ServerObject& p = player();
    p.carryCapacity = 100;
    ServerObject& sword = make("GreatSword");
    ASSERT_TRUE(items().carry(p, sword, true));
    EXPECT_TRUE(sword.hasFlag(EQUIPPED));
    EXPECT_EQ(p.playerData->weaponId, sword.id);
    ServerObject& second = make("GreatSword");
    ASSERT_TRUE(items().carry(p, second, true));
    EXPECT_FALSE(second.hasFlag(EQUIPPED));
    EXPECT_EQ(p.playerData->weaponId, sword.id);
}

TEST_F(ItemsTest, QuiverIsWornBesideABowOnlyAndReportsChargesOtherwise) {
    ServerObject& archer = player();
    archer.carryCapacity = 100;
    ServerObject& bow = make("Bow");
    ASSERT_TRUE(items().carry(archer, bow, true));
    ASSERT_EQ(archer.playerData->weaponId, bow.id);
    ServerObject& quiver = make("Quiver");
    quiver.charges = 20;
    quiver.maxCharges = 30;
    ASSERT_TRUE(items().carry(archer, quiver, true));
    EXPECT_TRUE(quiver.hasFlag(EQUIPPED));
    EXPECT_EQ(archer.playerData->weaponClasses, 0x4u | 0x2u);
    EXPECT_EQ(archer.playerData->weaponId, bow.id);

    ServerObject& fighter = player();
    fighter.carryCapacity = 100;
    ServerObject& sword = make("GreatSword");
    ASSERT_TRUE(items().carry(fighter, sword, true));
    ServerObject& q2 = make("Quiver");
    q2.charges = 20;
    q2.maxCharges = 30;
    w().clientMessages.clear();
    ASSERT_TRUE(items().carry(fighter, q2, true));
    EXPECT_FALSE(q2.hasFlag(EQUIPPED));
    const auto msgs = sent(fighter.id);
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back(), (Bytes{0x64, std::uint8_t(q2.id), std::uint8_t(q2.id >> 8), 20, 30}));
}

TEST_F(ItemsTest, ShieldReplacementRules) {
    struct Case {
        const char* what;
        const char* worn;
        std::array<std::uint8_t, 4> wornMods;
        const char* picked;
        std::array<std::uint8_t, 4> pickedMods;
        bool replaced;
    };
    const std::array<std::uint8_t, 4> plain{255, 255, 255, 255}, magic{3, 255, 255, 255};
    const Case cases[] = {
        {"plain steel kept over a plain wooden", "SteelShield", plain, "WoodenShield", plain, false},
        {"plain steel replaced by a modified wooden", "SteelShield", plain, "WoodenShield", magic, true},
        {"plain steel replaced by steel", "SteelShield", plain, "SteelShield", plain, true},
        {"modified steel kept", "SteelShield", magic, "SteelShield", plain, false},
        {"plain wooden replaced", "WoodenShield", plain, "WoodenShield", plain, true},
        {"modified wooden kept", "WoodenShield", magic, "SteelShield", plain, false},
        {"sneakers replaced by boots", "StreetSneakers", plain, "LeatherBoots", plain, true},
        {"a helmet is kept", "LeatherHelm", plain, "SteelHelm", plain, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerObject& p = player(0, 100);
        p.carryCapacity = 100;
        ServerObject& worn = make(c.worn);
        worn.modifiers = c.wornMods;
        ASSERT_TRUE(items().carry(p, worn, false));
        ASSERT_TRUE(worn.hasFlag(EQUIPPED));
        ServerObject& picked = make(c.picked);
        picked.modifiers = c.pickedMods;
        ASSERT_TRUE(items().carry(p, picked, false));
        EXPECT_EQ(picked.hasFlag(EQUIPPED), c.replaced);
        EXPECT_EQ(worn.hasFlag(EQUIPPED), !c.replaced);
    }
}

TEST_F(ItemsTest, QuietAndTwoHandedPickups) {
    ServerObject& p = player();
    p.carryCapacity = 100;
    ServerObject& staff = make("StaffWooden");
    ASSERT_TRUE(items().carry(p, staff, false));
    ASSERT_TRUE(staff.hasFlag(EQUIPPED));
    ServerObject& shield = make("WoodenShield");
    ASSERT_TRUE(items().carry(p, shield, false));
    EXPECT_FALSE(shield.hasFlag(EQUIPPED));

    ServerObject& restored = player();
    restored.carryCapacity = 100;
    restored.playerData->quiet = 1;
    ServerObject& helm = make("LeatherHelm");
    ASSERT_TRUE(items().carry(restored, helm, false));
    EXPECT_FALSE(helm.hasFlag(EQUIPPED));
    restored.playerData->quiet = 2;
    ServerObject& sword = make("GreatSword");
    ServerObject& helm2 = make("LeatherHelm");
    ASSERT_TRUE(items().carry(restored, sword, false));
    ASSERT_TRUE(items().carry(restored, helm2, false));
    EXPECT_FALSE(sword.hasFlag(EQUIPPED));
    EXPECT_TRUE(helm2.hasFlag(EQUIPPED));
}

TEST_F(ItemsTest, GiveNewItem) {
    ServerObject& wizard = player(1);
    EXPECT_EQ(items().giveNewItem(wizard, "NoSuchThing", 0xFFFFFFFF, true), nullptr);
    EXPECT_EQ(items().giveNewItem(make("Ogre"), "Apple", 0xFFFFFFFF, true), nullptr);
    const std::size_t count = w().objects.size();
    EXPECT_EQ(items().giveNewItem(wizard, "GreatSword", 0xFFFFFFFF, true), nullptr); // a warrior's
    EXPECT_EQ(w().objects.size(), count + 1);
    EXPECT_EQ(items().giveNewItem(wizard, "Apple", 0xFFFFFFFF, true, [](ServerObject&) { return false; }), nullptr);
    w().clientMessages.clear();
    ServerObject* robe = items().giveNewItem(wizard, "WizardRobe", 0xFF02FF01, true);
    ASSERT_NE(robe, nullptr);
    EXPECT_EQ(robe->modifiers, (std::array<std::uint8_t, 4>{1, 255, 2, 255}));
    EXPECT_EQ(robe->itemFlags & 1, 1u);
    EXPECT_TRUE(robe->hasFlag(EQUIPPED));
    EXPECT_EQ(wizard.inventory.front(), robe->id);
    ServerObject* apple = items().giveNewItem(wizard, "Apple", 0x01020304, true);
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->modifiers, (std::array<std::uint8_t, 4>{255, 255, 255, 255})); // not modifiable
    EXPECT_EQ(apple->itemFlags, 0u);
}

// Equipping.

TEST_F(ItemsTest, ClassAndStrengthChecks) {
    struct Case {
        const char* what;
        std::uint8_t cls;
        std::uint32_t strength;
        std::uint8_t allClasses;
        const char* item;
        bool worn;
        const char* key;
    };
    const Case cases[] = {
        {"warrior strong enough", 0, 30, 0, "Longsword", true, nullptr},
        {"warrior too weak", 0, 29, 0, "Longsword", false, "weapon.c:WeaponEquipStrengthFail"},
        {"wizard with a sword", 1, 99, 0, "Longsword", false, "weapon.c:WeaponEquipClassFail"},
        {"no class line", 0, 99, 0, "Sword", false, "weapon.c:WeaponEquipClassFail"},
        {"every class allowed", 1, 99, 1, "Sword", true, nullptr},
        {"armour too heavy", 0, 50, 0, "SteelHelm", false, "armor.c:ArmorEquipStrengthFail"},
        {"conjurer in a robe", 2, 50, 0, "WizardRobe", false, "armor.c:ArmorEquipClassFail"},
        {"wizard in a robe", 1, 0, 0, "WizardRobe", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerObject& p = player(c.cls, c.strength);
        p.playerData->allClasses = c.allClasses;
        ServerObject& item = hold(p, c.item);
        w().clientMessages.clear();
        w().soundEvents.clear();
        EXPECT_EQ(items().equip(p, item), c.worn);
        EXPECT_EQ(item.hasFlag(EQUIPPED), c.worn);
        if (c.key) {
            EXPECT_EQ(sent(p.id), std::vector<Bytes>{inform(c.key)});
            EXPECT_TRUE(heard("NoCanDo"));
        } else {
            ASSERT_FALSE(sent(p.id).empty());
            EXPECT_EQ(sent(p.id)[0], (Bytes{0x60, std::uint8_t(item.id), std::uint8_t(item.id >> 8)}));
        }
    }
}

TEST_F(ItemsTest, ManaPotionsAndCreatures) {
    ServerObject& potion = make("BluePotion");
    EXPECT_FALSE(items().classCanUse(player(0), potion));
    EXPECT_TRUE(items().classCanUse(player(1), potion));
    EXPECT_TRUE(items().classCanUse(player(2), potion));
    EXPECT_TRUE(items().classCanUse(make("Ogre"), make("WizardRobe")));
    EXPECT_FALSE(items().strongEnough(make("Ogre"), make("Sword")));
    Items open = items();
    open.modifiers = nullptr;
    EXPECT_TRUE(open.classCanUse(player(1), make("Sword")));
    EXPECT_TRUE(open.strongEnough(player(0, 0), make("SteelHelm")));
}

TEST_F(ItemsTest, EquipReportsToEveryClient) {
    ServerObject& p = player(0, 99);
    ServerObject& sword = hold(p, "Longsword");
    ServerObject& helm = hold(p, "LeatherHelm");
    helm.modifiers = {4, 255, 255, 255};
    w().clientMessages.clear();
    ASSERT_TRUE(items().equip(p, sword));
    ASSERT_TRUE(items().equip(p, helm));
    const std::uint16_t word = static_cast<std::uint16_t>(p.id | 0x8000);
    const std::uint8_t wl = std::uint8_t(word), wh = std::uint8_t(word >> 8);
    EXPECT_EQ(sent(0), (std::vector<Bytes>{{0x50, wl, wh, 0x00, 0x02, 0, 0},
                                           {0x52, wl, wh, 0x00, 0x00, 0x20, 0x00, 4, 255, 255, 255}}));
    w().clientMessages.clear();
    ASSERT_TRUE(items().unequipIfWorn(p, helm));
    const std::uint8_t il = std::uint8_t(p.id), ih = std::uint8_t(p.id >> 8);
    EXPECT_EQ(sent(0), (std::vector<Bytes>{{0x53, il, ih, 0x00, 0x00, 0x20, 0x00}}));
    EXPECT_EQ(sent(p.id), (std::vector<Bytes>{{0x61, std::uint8_t(helm.id), std::uint8_t(helm.id >> 8)}}));
    EXPECT_EQ(p.playerData->armourClasses, 0u);
    EXPECT_FALSE(items().unequipIfWorn(p, helm));
    // A creature's equip report carries its plain id.
    ServerObject& ogre = make("Ogre");
    ServerObject& club = hold(ogre, "Sword");
    w().clientMessages.clear();
    items().reportEquip(ogre, club);
    EXPECT_EQ(sent(0),
              (std::vector<Bytes>{{0x50, std::uint8_t(ogre.id), std::uint8_t(ogre.id >> 8), 0x00, 0x01, 0, 0}}));
}

TEST_F(ItemsTest, BowsQuiversAndTwoHandedRules) {
    ServerObject& p = player(0, 99);
    ServerObject& quiver = hold(p, "Quiver");
    w().clientMessages.clear();
    EXPECT_FALSE(items().equip(p, quiver));
    EXPECT_EQ(sent(p.id), std::vector<Bytes>{inform("weapon.c:BowNotFound")});
    EXPECT_FALSE(quiver.hasFlag(EQUIPPED));

    ServerObject& crossbow = hold(p, "CrossBow");
    ServerObject& bow = hold(p, "Bow");
    ASSERT_TRUE(items().equip(p, quiver));
    EXPECT_TRUE(bow.hasFlag(EQUIPPED)); // the newest bow
    EXPECT_FALSE(crossbow.hasFlag(EQUIPPED));
    EXPECT_EQ(p.playerData->weaponId, bow.id);
    EXPECT_EQ(p.playerData->weaponClasses, 0x6u);

    // Taking the bow off takes the quiver too.
    items().unequip(p, bow, true, true);
    EXPECT_FALSE(quiver.hasFlag(EQUIPPED));
    EXPECT_EQ(p.playerData->weaponClasses, 0u);
    EXPECT_EQ(p.playerData->weaponId, 0u);

    // A great sword takes the shield off; a shield takes the staff off.
    ServerObject& shield = hold(p, "WoodenShield");
    ServerObject& great = hold(p, "GreatSword");
    ASSERT_TRUE(items().equip(p, shield));
    w().clientMessages.clear();
    ASSERT_TRUE(items().equip(p, great));
    EXPECT_FALSE(shield.hasFlag(EQUIPPED));
    const std::uint8_t il = std::uint8_t(p.id), ih = std::uint8_t(p.id >> 8);
    EXPECT_EQ(sent(0).back(), (Bytes{0x53, il, ih, 0x00, 0x00, 0x00, 0x01}));
    ServerObject& staff = hold(p, "StaffWooden");
    ASSERT_TRUE(items().equip(p, staff));
    EXPECT_FALSE(great.hasFlag(EQUIPPED));
    ASSERT_TRUE(items().equip(p, shield));
    EXPECT_FALSE(staff.hasFlag(EQUIPPED));
    EXPECT_EQ(p.playerData->weaponId, 0u);

    // A crossbow is kept on during an attack.
    ASSERT_TRUE(items().equip(p, crossbow));
    p.playerData->action = 1;
    EXPECT_FALSE(items().unequipIfWorn(p, crossbow));
    EXPECT_TRUE(crossbow.hasFlag(EQUIPPED));
}

TEST_F(ItemsTest, ArmourSlotsValuesAndBaseClothes) {
    ServerObject& p = player(0, 99);
    ServerObject& sneakers = hold(p, "StreetSneakers");
    ASSERT_TRUE(items().equip(p, sneakers));
    EXPECT_TRUE(sneakers.hasFlag(NO_AUTO_DROP));
    ServerObject& boots = hold(p, "LeatherBoots");
    ASSERT_TRUE(items().equip(p, boots));
    EXPECT_FALSE(sneakers.hasFlag(EQUIPPED));
    EXPECT_FALSE(sneakers.hasFlag(NO_AUTO_DROP));
    EXPECT_EQ(p.playerData->armourClasses, 0x40u);

    for (const char* type : {"Breastplate", "PlateArms", "PlateLeggings", "PlateBoots", "SteelShield"})
        ASSERT_TRUE(items().equip(p, hold(p, type))) << type;
    EXPECT_FLOAT_EQ(p.playerData->armorValue, 1.0f); // 0.4 + 3 x 0.3 + 0.2 capped
    ServerObject& tunic = hold(p, "ChainTunic");
    ASSERT_TRUE(items().equip(p, tunic));
    EXPECT_FLOAT_EQ(p.playerData->armorValue, 1.0f);

    // Lowering a raised shield ends the raise.
    w().frame = 77;
    p.playerData->action = 16;
    for (std::uint32_t id : p.inventory) {
        ServerObject* o = w().objectById(id);
        if (o && o->typeAtom && o->typeAtom->name == "SteelShield")
            items().unequip(p, *o, true, true);
    }
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_EQ(p.playerData->previousAction, 16);
    EXPECT_EQ(p.playerData->actionStart, 77u);
}

TEST_F(ItemsTest, RefusedEquipsChangeNothing) {
    ServerObject& p = player(0, 99);
    ServerObject& held = hold(p, "GreatSword");
    ASSERT_TRUE(items().equip(p, held));
    ServerObject& other = player(0, 99);
    ServerObject& foreign = hold(other, "Sword");
    EXPECT_FALSE(items().equip(p, foreign)); // not held
    EXPECT_FALSE(items().equip(p, held));    // already worn
    EXPECT_FALSE(items().equip(p, hold(p, "Apple")));
    EXPECT_EQ(p.playerData->weaponId, held.id);
    EXPECT_TRUE(held.hasFlag(EQUIPPED));
}

class WatchHooks : public ModeHooks {
public:
    std::vector<std::pair<std::uint32_t, bool>> changes;
    void equipChanged(World&, ServerObject&, ServerObject& item, bool worn) override {
        changes.emplace_back(item.id, worn);
    }
};

TEST_F(ItemsTest, ModeHookSeesWatchedItemsOnly) {
    WatchHooks hooks;
    w().modeHooks = &hooks;
    ServerObject& p = player(0, 99);
    ServerObject& watched = hold(p, "GreatSword");
    watched.watchBits = 0x40;
    ServerObject& plain = hold(p, "LeatherHelm");
    ASSERT_TRUE(items().equip(p, watched));
    ASSERT_TRUE(items().equip(p, plain));
    items().unequip(p, watched, false, false);
    w().modeHooks = nullptr;
    EXPECT_EQ(hooks.changes, (std::vector<std::pair<std::uint32_t, bool>>{{watched.id, true}, {watched.id, false}}));
}

// A warrior takes up no weapon while his war cry's animation plays or his
// charge runs; once the cry's animation is over he may, though the cry's
// time runs on.
TEST_F(ItemsTest, AWarriorTakesUpAWeaponOnceHisWarCryHasBeenCried) {
    struct Case {
        std::uint32_t ability;
        std::int32_t value;
        bool equipped;
    };
    for (const Case c : {Case{2, 1, false}, Case{2, 0, true}, Case{1, 1, false}}) {
        SCOPED_TRACE(c.ability * 10 + static_cast<std::uint32_t>(c.value));
        ServerObject& p = player();
        ServerObject& sword = hold(p, "GreatSword");
        w().runningAbilities.push_back({c.ability, p.id, w().frame + 300, c.value});
        EXPECT_EQ(items().equip(p, sword), c.equipped);
        EXPECT_EQ(sword.hasFlag(EQUIPPED), c.equipped);
        w().runningAbilities.clear();
    }
}

} // namespace
} // namespace qor::server
