#include "server/tests/item_fixture.h"

#include "server/world/creature_control.h"
#include "server/world/handler_atom.h"
#include "server/world/mode_hooks.h"
#include "server/world/script_host.h"
#include "server/world/text_messages.h"

#include "qor/tables/game_data.h"
#include "qor/tables/monster_db.h"

#include "qor/strings/string_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qor::server {
namespace {

using namespace test;

class PickupTest : public ItemsTest {
protected:
    ServerObject& ground(std::string_view type, std::string_view handler) {
        ServerObject& o = make(type, 120, 130);
        o.pickupAtom = handler.empty() ? nullptr : handlerAtom(handler);
        return o;
    }
    bool pick(ServerObject& unit, ServerObject& item) { return items().playerPickUp(unit, item, true); }
    bool carried(const ServerObject& unit, const ServerObject& item) const {
        return item.holderId == unit.id &&
               std::find(unit.inventory.begin(), unit.inventory.end(), item.id) != unit.inventory.end();
    }
    // Whether a sound was played for that player alone.
    bool heardAlone(std::string_view name, const ServerObject& unit) const {
        const auto id = qor::audio::soundId(name);
        for (const auto& e : sim.world->soundEvents)
            if (id && e.sound == *id && e.mode == 2 && e.value == unit.id)
                return true;
        return false;
    }
    void networkGame(std::uint32_t ruleFlags) {
        w().flags = 0x2100;
        w().ruleFlags = ruleFlags;
    }
};

struct RefusingHooks : ModeHooks {
    bool allow = true;
    std::vector<std::pair<float, float>> pickedAt;
    bool mayPickUp(World&, ServerObject&, ServerObject&) override { return allow; }
    void pickedUp(World&, ServerObject&, ServerObject&, float x, float y) override { pickedAt.emplace_back(x, y); }
};

TEST_F(PickupTest, EveryPreconditionRefusesWithNothingChanged) {
    RefusingHooks hooks;
    struct Case {
        const char* what;
        std::function<void(ServerObject& unit, ServerObject& item)> set;
    };
    const Case cases[] = {
        {"a unit that is neither creature nor player", [](ServerObject& u, ServerObject&) { u.classes = FOOD; }},
        {"no carry capacity", [](ServerObject& u, ServerObject&) { u.carryCapacity = 0; }},
        {"a destroyed item", [](ServerObject&, ServerObject& i) { i.flags |= DESTROYED; }},
        {"a dead unit", [](ServerObject& u, ServerObject&) { u.flags |= DEAD; }},
        {"an item somebody holds", [](ServerObject&, ServerObject& i) { i.holderId = 77; }},
        {"a type the rules respawn",
         [this](ServerObject&, ServerObject&) { w().respawnTypes.emplace("GreatSword", 1); }},
        {"the mode refuses", [&](ServerObject&, ServerObject&) { hooks.allow = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w().modeHooks = &hooks;
        hooks.allow = true;
        w().respawnTypes.clear();
        ServerObject& p = player();
        ServerObject& sword = ground("GreatSword", "WeaponPickup");
        c.set(p, sword);
        w().clientMessages.clear();
        EXPECT_FALSE(pick(p, sword));
        EXPECT_TRUE(p.inventory.empty());
        EXPECT_EQ(sword.deleted, 0);
        EXPECT_TRUE(w().clientMessages.empty());
        EXPECT_TRUE(hooks.pickedAt.empty());
    }
    // All conditions met: taken, and the mode hears where it lay.
    w().respawnTypes.clear();
    hooks.allow = true;
    ServerObject& p = player();
    ServerObject& sword = ground("GreatSword", "WeaponPickup");
    EXPECT_TRUE(pick(p, sword));
    EXPECT_TRUE(carried(p, sword));
    EXPECT_EQ(hooks.pickedAt, (std::vector<std::pair<float, float>>{{120.0f, 130.0f}}));
    w().modeHooks = nullptr;
}

TEST_F(PickupTest, FoodIsEatenByTheHurtAndCarriedByTheWell) {
    ServerObject& p = player();
    p.health = 100;
    ServerObject& apple = ground("Apple", "FoodPickup");
    EXPECT_TRUE(pick(p, apple));
    EXPECT_EQ(p.health, 110);
    EXPECT_EQ(apple.deleted, 1);
    EXPECT_TRUE(p.inventory.empty());
    EXPECT_TRUE(heard("HumanMaleEatApple"));
    EXPECT_FALSE(heard("ApplePickup"));

    p.health = p.maxHealth;
    ServerObject& second = ground("Apple", "FoodPickup");
    EXPECT_TRUE(pick(p, second));
    EXPECT_TRUE(carried(p, second));
    EXPECT_TRUE(heard("ApplePickup"));

    // A jug and a mushroom are carried even by the hurt.
    p.health = 20;
    for (const char* type : {"Cider", "Mushroom"}) {
        SCOPED_TRACE(type);
        ServerObject& food = ground(type, "FoodPickup");
        EXPECT_TRUE(pick(p, food));
        EXPECT_TRUE(carried(p, food));
        EXPECT_EQ(p.health, 20);
        EXPECT_EQ(p.enchantments, 0u);
    }
    // The fourth apple of a network game is one too many.
    ServerObject& a3 = ground("Apple", "FoodPickup");
    ServerObject& a4 = ground("Apple", "FoodPickup");
    p.health = p.maxHealth;
    hold(p, "Apple");
    EXPECT_TRUE(pick(p, a3));
    w().clientMessages.clear();
    EXPECT_FALSE(pick(p, a4));
    EXPECT_EQ(a4.holderId, 0u);
    EXPECT_EQ(sent(p.id), std::vector<Bytes>{inform("pickup.c:MaxSameItem")});
}

TEST_F(PickupTest, PotionsAreDrunkOnlyWhenTheyFitBelowTheMaximum) {
    struct Case {
        const char* what;
        const char* type;
        int health, poison;
        std::uint16_t mana;
        bool drunk;
    };
    // 150 is the hero's maximum health; the red potion heals 20, the blue
    // one restores 30 of 100 mana.
    const Case cases[] = {
        {"health potion that would overfill", "RedPotion", 140, 0, 0, false},
        {"health potion that fits", "RedPotion", 120, 0, 0, true},
        {"health potion to exactly full is kept", "RedPotion", 130, 0, 0, false},
        {"mana potion that fits", "BluePotion", 150, 0, 60, true},
        {"mana potion that would overfill", "BluePotion", 150, 0, 80, false},
        {"cure for the poisoned", "CurePotion", 150, 3, 0, true},
        {"cure for the healthy", "CurePotion", 150, 0, 0, false},
        {"haste and health at full health", "HastePotion", 150, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerObject& p = player(1);
        p.health = static_cast<std::uint16_t>(c.health);
        p.poison = static_cast<std::uint8_t>(c.poison);
        p.playerData->mana = c.mana;
        p.playerData->maxMana = 100;
        ServerObject& potion = ground(c.type, "PotionPickup");
        potion.decayFrame = 900;
        w().soundEvents.clear();
        EXPECT_TRUE(pick(p, potion));
        EXPECT_EQ(potion.deleted != 0, c.drunk);
        EXPECT_EQ(potion.destroyed(), c.drunk);
        EXPECT_EQ(carried(p, potion), !c.drunk);
        EXPECT_EQ(heard("PotionPickup"), !c.drunk);
        EXPECT_EQ(p.enchantments, 0u); // no haste on pickup
        if (!c.drunk) {
            EXPECT_EQ(potion.decayFrame, 0u);
            EXPECT_EQ(potion.timer, 900u);
        }
    }
    ServerObject& p = player(1);
    p.health = 70;
    ServerObject& red = ground("RedPotion", "PotionPickup");
    EXPECT_TRUE(pick(p, red));
    EXPECT_EQ(p.health, 90);
    EXPECT_TRUE(heard("RestoreHealth"));
}

TEST_F(PickupTest, AWarriorMayNotTakeAManaPotionInANetworkGame) {
    networkGame(0);
    ServerObject& warrior = player(0);
    ServerObject& blue = ground("BluePotion", "PotionPickup");
    EXPECT_FALSE(pick(warrior, blue));
    EXPECT_EQ(blue.holderId, 0u);
    EXPECT_EQ(sent(warrior.id), std::vector<Bytes>{inform("pickup.c:ObjectEquipClassFail")});
    EXPECT_TRUE(heardAlone("NoCanDo", warrior));
    w().anyClassPickup = 1;
    EXPECT_TRUE(pick(warrior, blue));
    // Solo and quest games have no class rule for potions.
    w().anyClassPickup = 0;
    for (std::uint32_t flags : {0x800u, 0x1000u | 0x2000u}) {
        w().flags = flags;
        ServerObject& other = ground("BluePotion", "PotionPickup");
        EXPECT_TRUE(pick(warrior, other)) << flags;
    }
}

TEST_F(PickupTest, ArrowsJoinAMatchingQuiverUpToTwoHundredFiftyCharges) {
    ServerObject& p = player();
    ServerObject& quiver = hold(p, "Quiver");
    quiver.charges = 40;
    quiver.maxCharges = 50;
    ServerObject& arrows = ground("Quiver", "AmmoPickup");
    arrows.charges = arrows.maxCharges = 20;
    w().clientMessages.clear();
    EXPECT_TRUE(pick(p, arrows));
    EXPECT_EQ(quiver.charges, 60);
    EXPECT_EQ(quiver.maxCharges, 70);
    EXPECT_TRUE(arrows.destroyed());
    EXPECT_EQ(arrows.deleted, 1);
    EXPECT_EQ(p.inventory, std::vector<std::uint32_t>{quiver.id});
    EXPECT_EQ(sent(p.id), (std::vector<Bytes>{{0x64, std::uint8_t(quiver.id), std::uint8_t(quiver.id >> 8), 60, 70}}));

    struct Case {
        const char* what;
        std::function<void(ServerObject&)> set;
    };
    const Case apart[] = {
        {"more than 250 together", [](ServerObject& a) { a.maxCharges = 181; }},
        {"other modifiers", [](ServerObject& a) { a.modifiers[2] = 4; }},
        {"an endless stack", [&](ServerObject&) { quiver.endlessCharges = 1; }},
    };
    for (const Case& c : apart) {
        SCOPED_TRACE(c.what);
        quiver.endlessCharges = 0;
        ServerObject& more = ground("Quiver", "AmmoPickup");
        more.charges = more.maxCharges = 20;
        c.set(more);
        EXPECT_TRUE(pick(p, more));
        EXPECT_TRUE(carried(p, more));
        EXPECT_EQ(quiver.maxCharges, 70);
        items().takeOutOfInventory(p, more);
    }
}

TEST_F(PickupTest, GoldGoesIntoAPlayersPurseAndIsCarriedByCreatures) {
    qor::strings::StringTable texts;
    texts.labels.push_back({"pickup.c:GoldPickup", {{u"You found %d gold", {}}}});
    w().strings = &texts;
    ServerObject& p = player();
    p.playerData->gold = 5;
    ServerObject& gold = ground("Apple", "GoldPickup");
    gold.classes = 0;
    gold.goldAmount = 250;
    EXPECT_TRUE(pick(p, gold));
    EXPECT_EQ(p.playerData->gold, 255u);
    EXPECT_EQ(gold.deleted, 1);
    EXPECT_TRUE(p.inventory.empty());
    EXPECT_EQ(sent(p.id), std::vector<Bytes>{packText16(u"You found 250 gold", 0)});
    EXPECT_TRUE(heard("TreasurePickup"));

    ServerObject& ogre = make("Ogre");
    ServerObject& more = ground("Apple", "GoldPickup");
    more.classes = 0;
    more.goldAmount = 10;
    EXPECT_TRUE(pick(ogre, more));
    EXPECT_TRUE(carried(ogre, more));
    w().strings = nullptr;
}

TEST_F(PickupTest, DuplicateAndClassRulesOfNetworkGames) {
    struct Case {
        const char* what;
        std::uint32_t flags, ruleFlags;
        std::uint8_t allowDuplicates, anyClass;
        std::uint8_t cls;
        const char* held;
        const char* type;
        const char* handler;
        const char* refusal; // nullptr: taken
    };
    const Case cases[] = {
        {"second long sword, weapons respawn", 0x2100, 2, 0, 0, 0, "Longsword", "Longsword", "WeaponPickup",
         "weapon.c:CannotPickupDuplicateWeapon"},
        {"second long sword, duplicates allowed", 0x2100, 2, 1, 0, 0, "Longsword", "Longsword", "WeaponPickup",
         nullptr},
        {"second long sword, weapons stay", 0x2100, 0, 0, 0, 0, "Longsword", "Longsword", "WeaponPickup", nullptr},
        {"second quiver", 0x2100, 2, 0, 0, 0, "Quiver", "Quiver", "WeaponPickup", nullptr},
        {"second long sword in a solo game", 0x800, 2, 0, 0, 0, "Longsword", "Longsword", "WeaponPickup", nullptr},
        {"second long sword in a quest", 0x3000, 2, 0, 0, 0, "Longsword", "Longsword", "WeaponPickup", nullptr},
        {"a wizard's long sword", 0x2100, 0, 0, 0, 1, nullptr, "Longsword", "WeaponPickup",
         "weapon.c:WeaponEquipClassFail"},
        {"a wizard's long sword, any class", 0x2100, 0, 0, 1, 1, nullptr, "Longsword", "WeaponPickup", nullptr},
        {"a wizard's long sword in a quest", 0x3000, 0, 0, 0, 1, nullptr, "Longsword", "WeaponPickup", nullptr},
        {"second helm, weapons respawn", 0x2100, 2, 0, 0, 0, "SteelHelm", "SteelHelm", "ArmorPickup",
         "armor.c:CannotPickupDuplicateArmor"},
        {"a wizard's breastplate", 0x2100, 0, 0, 0, 1, nullptr, "Breastplate", "ArmorPickup",
         "armor.c:ArmorEquipClassFail"},
        {"a wizard's breastplate in a solo game", 0x800, 0, 0, 0, 1, nullptr, "Breastplate", "ArmorPickup", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w().flags = c.flags;
        w().ruleFlags = c.ruleFlags;
        w().allowDuplicates = c.allowDuplicates;
        w().anyClassPickup = c.anyClass;
        ServerObject& p = player(c.cls, 100);
        if (c.held)
            hold(p, c.held);
        ServerObject& item = ground(c.type, c.handler);
        w().clientMessages.clear();
        w().soundEvents.clear();
        EXPECT_EQ(pick(p, item), c.refusal == nullptr);
        EXPECT_EQ(carried(p, item), c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_EQ(sent(p.id), std::vector<Bytes>{inform(c.refusal)});
            EXPECT_TRUE(heardAlone("NoCanDo", p));
        }
    }
    w().anyClassPickup = 0;
    w().allowDuplicates = 0;
}

TEST_F(PickupTest, AChakramIsRefusedWhileTheUnitOwnsOneAnywhere) {
    networkGame(2);
    ServerObject& p = player();
    ServerObject& flying = make("GreatSword", 500, 500);
    flying.subclasses = 0x40;
    flying.ownerId = p.id;
    ServerObject& chakram = ground("GreatSword", "WeaponPickup");
    chakram.subclasses = 0x40;
    EXPECT_FALSE(pick(p, chakram));
    EXPECT_EQ(sent(p.id), std::vector<Bytes>{inform("weapon.c:CannotPickupDuplicateWeapon")});
    // Once the other one no longer belongs to the unit, it may be taken.
    flying.ownerId = 0;
    EXPECT_TRUE(pick(p, chakram));
}

TEST_F(PickupTest, ForceOfNatureStaffsAreLimitedInQuests) {
    qor::things::GameData data{"ForceOfNatureStaffLimit = 2;\n"};
    w().gameData = &data;
    w().flags = 0x3000;
    ServerObject& p = player(1);
    auto staff = [&]() -> ServerObject& {
        ServerObject& s = ground("SulphorousFlareWand", "WeaponPickup");
        s.subclasses = 0x200000;
        return s;
    };
    EXPECT_TRUE(pick(p, staff()));
    EXPECT_TRUE(pick(p, staff()));
    ServerObject& third = staff();
    w().clientMessages.clear();
    EXPECT_FALSE(pick(p, third));
    EXPECT_EQ(sent(p.id), std::vector<Bytes>{inform("pickup.c:MaxSameItem")});
    EXPECT_TRUE(heard("NoCanDo"));
    // A destroyed one does not count; outside quests there is no limit.
    ServerObject* first = w().objectById(p.inventory.back());
    first->flags |= DESTROYED;
    EXPECT_TRUE(pick(p, third));
    w().flags = 0x800;
    EXPECT_TRUE(pick(p, staff()));
    w().gameData = nullptr;
}

TEST_F(PickupTest, OnlyTheTrapsOwnerChainTakesItBack) {
    ServerObject& wizard = player(1);
    ServerObject& imp = make("Ogre");
    ServerObject& stranger = player(2);
    imp.ownerId = wizard.id;
    auto trap = [&](std::uint32_t owner) -> ServerObject& {
        ServerObject& t = ground("Apple", "TrapPickup");
        t.classes = 0;
        t.ownerId = owner;
        return t;
    };
    ServerObject& mine = trap(imp.id);
    EXPECT_FALSE(pick(stranger, mine));
    EXPECT_TRUE(heardAlone("NoCanDo", stranger));
    EXPECT_TRUE(pick(wizard, mine)); // the owner of the setter
    EXPECT_TRUE(pick(imp, trap(imp.id)));
    EXPECT_TRUE(heard("TrapPickup"));
    EXPECT_FALSE(pick(wizard, trap(0)));
    // Owners that point at each other end the walk instead of looping.
    ServerObject& a = make("Ogre");
    ServerObject& b = make("Ogre");
    a.ownerId = b.id;
    b.ownerId = a.id;
    EXPECT_FALSE(pick(stranger, trap(a.id)));
}

TEST_F(PickupTest, LivesSoundsAndOtherHandlers) {
    ServerObject& p = player();
    ServerObject& ankh = ground("Apple", "AnkhTradablePickup");
    EXPECT_TRUE(pick(p, ankh));
    EXPECT_EQ(p.playerData->extraLives, 1);
    EXPECT_EQ(ankh.deleted, 1);
    EXPECT_TRUE(heard("AwardLife"));
    ServerObject& ogre = make("Ogre");
    EXPECT_FALSE(pick(ogre, ground("Apple", "AnkhTradablePickup")));

    w().soundEvents.clear();
    ServerObject& bell = ground("SilverKey", "AudEventPickup ShroomPickup");
    EXPECT_TRUE(pick(p, bell));
    EXPECT_TRUE(carried(p, bell));
    EXPECT_TRUE(heard("ShroomPickup"));
    ServerObject& plain = ground("SilverKey", "");
    EXPECT_TRUE(pick(p, plain));
    EXPECT_TRUE(carried(p, plain));
    // Books and crowns are their rules' own: a book is carried away from
    // solo and quest games; without the crown's rules nothing is taken.
    ServerObject& book = ground("Apple", "SpellBookPickup");
    EXPECT_TRUE(pick(p, book));
    EXPECT_TRUE(carried(p, book));
    EXPECT_FALSE(pick(p, ground("Apple", "CrownPickup")));
}

struct QuietScript : ScriptHost {
    void setFrame(std::uint32_t) override {}
    void resetBudget() override {}
    void runTimers(std::uint32_t) override {}
    void forgetObject(std::uint32_t) override {}
};

struct ScriptRecording : TeamRecording {
    std::vector<std::string> known{"OnPickup"};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    bool scriptHasFunction(World&, std::string_view name) override {
        return std::find(known.begin(), known.end(), name) != known.end();
    }
    void runScriptHandler(Fight&, ScriptHandlerSlot& slot, std::uint32_t caller, std::uint32_t self) override {
        EXPECT_EQ(slot.atom, handlerAtom("OnPickup"));
        runs.emplace_back(caller, self);
    }
};

TEST_F(PickupTest, APickupScriptRunsOnTheFirstPickupOnly) {
    ScriptRecording script;
    QuietScript host;
    w().seams = &script;
    w().mapScript = &host;
    ServerObject& p = player();
    ServerObject& sword = ground("GreatSword", "WeaponPickup");
    sword.pickupHandler.atom = handlerAtom("OnPickup");
    EXPECT_TRUE(pick(p, sword));
    EXPECT_EQ(script.runs, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{p.id, sword.id}}));
    EXPECT_EQ(sword.pickupHandler.atom, nullptr);
    ASSERT_TRUE(items().drop(p, sword, 150, 150));
    EXPECT_TRUE(pick(p, sword));
    EXPECT_EQ(script.runs.size(), 1u);
    // A handler the script does not know is kept and not run; a refused
    // pickup runs nothing.
    ServerObject& helm = ground("SteelHelm", "ArmorPickup");
    helm.pickupHandler.atom = handlerAtom("Unknown");
    EXPECT_TRUE(pick(p, helm));
    EXPECT_EQ(helm.pickupHandler.atom, handlerAtom("Unknown"));
    ServerObject& heavy = ground("Boulder", "");
    heavy.pickupHandler.atom = handlerAtom("OnPickup");
    EXPECT_FALSE(pick(p, heavy));
    EXPECT_EQ(script.runs.size(), 1u);
    w().mapScript = nullptr;
    w().seams = &seams;
}

TEST_F(PickupTest, TheHostsPickupAndTheCreaturesPickupAreTheSameRule) {
    ServerObject& p = player();
    ServerObject& sword = ground("GreatSword", "WeaponPickup");
    EXPECT_TRUE(sim.pickUp(p, sword));
    EXPECT_TRUE(carried(p, sword));
    ServerObject& ogre = make("Ogre");
    ogre.health = 50;
    ServerObject& potion = ground("RedPotion", "PotionPickup");
    std::minstd_rand stream(3);
    Fight ctx = items().fight(stream);
    // The creature keeps a potion that would overfill, and drinks it when asked.
    ogre.health = 195;
    EXPECT_TRUE(w().seams->item->pickUp(ctx, ogre, potion));
    EXPECT_TRUE(carried(ogre, potion));
    ogre.health = 150;
    w().seams->item->useItem(ctx, ogre, potion);
    EXPECT_EQ(ogre.health, 170);
    EXPECT_EQ(potion.deleted, 1);
    EXPECT_TRUE(ogre.inventory.empty());
}

struct SpellStops : TeamRecording {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stops; // caster, spell
    void stopLastingSpells(Fight&, ServerObject& caster, std::uint32_t spell) override {
        stops.emplace_back(caster.id, spell);
    }
};

TEST_F(PickupTest, DeletingACarriedItemTakesItOutAndStopsItsSpellsOnce) {
    SpellStops spells;
    w().seams = &spells;
    ServerObject& p = player(0, 100);
    ServerObject& sword = ground("Longsword", "WeaponPickup");
    ASSERT_TRUE(pick(p, sword));
    ASSERT_TRUE(sword.hasFlag(EQUIPPED));
    const std::uint32_t before = w().deletionCount;
    w().clientMessages.clear();
    w().deleteObject(sword);
    EXPECT_EQ(sword.deleted, 1);
    EXPECT_EQ(w().deletionCount, before + 1);
    EXPECT_EQ(sword.holderId, 0u);
    EXPECT_TRUE(p.inventory.empty());
    EXPECT_FALSE(sword.hasFlag(EQUIPPED));
    EXPECT_EQ(p.playerData->weaponId, 0u);
    const std::vector<Bytes> toHolder = sent(p.id);
    ASSERT_FALSE(toHolder.empty());
    EXPECT_EQ(toHolder.back(), dropReport(sword.id, sword.typeId));
    EXPECT_EQ(spells.stops, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{sword.id, 0}}));

    // A second deletion does nothing at all.
    w().clientMessages.clear();
    w().deleteObject(sword);
    EXPECT_EQ(w().deletionCount, before + 1);
    EXPECT_TRUE(w().clientMessages.empty());
    EXPECT_EQ(spells.stops.size(), 1u);

    // A holder that is gone: the item is still deleted.
    ServerObject& orphan = make("Apple");
    orphan.holderId = 0xBEEF;
    w().deleteObject(orphan);
    EXPECT_EQ(orphan.deleted, 1);
    // A dying caster's spells stop too.
    w().deleteObject(p);
    EXPECT_EQ(spells.stops.back(), (std::pair<std::uint32_t, std::uint32_t>{p.id, 0}));
    w().seams = &seams;
}

TEST_F(PickupTest, ABanishedCreatureTakesEveryGlyphItCarriesAlong) {
    ServerObject& p = player();
    ServerObject& imp = make("Ogre");
    qor::things::MonsterRecord record;
    imp.monsterData.make().monsterRecord = &record;
    imp.ownerId = p.id;
    std::vector<ServerObject*> glyphs;
    for (int i = 0; i < 3; ++i) {
        ServerObject& g = hold(imp, "Apple");
        g.typeAtom = handlerAtom("Glyph");
        glyphs.push_back(&g);
    }
    ServerObject& apple = hold(imp, "Apple");
    std::minstd_rand stream(2);
    Fight ctx = items().fight(stream);
    orderCreatures(ctx, p, &imp, creature_order::Banish);
    EXPECT_EQ(imp.deleted, 1);
    for (const ServerObject* g : glyphs) {
        EXPECT_EQ(g->deleted, 1);
        EXPECT_EQ(g->holderId, 0u);
    }
    EXPECT_EQ(imp.inventory, std::vector<std::uint32_t>{apple.id});
}

} // namespace
} // namespace qor::server
