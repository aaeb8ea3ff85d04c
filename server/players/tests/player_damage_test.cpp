#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/combat/damage.h"
#include "server/world/mode_hooks.h"

#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_class;
using namespace object_flag;

constexpr std::uint32_t reflectiveShield = 1u << 27;
constexpr std::uint32_t magicMissile = 1u << 1;
constexpr std::uint32_t keepsOwner = 1u << 6;

qor::things::ThingDb playerThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 150"});
    b.addTypeOfClass("Guard", "MONSTER", {"SUBCLASS = NPC", "HEALTH = 100", "DAMAGE = PlayerDamage"});
    b.addTypeOfClass("Skel", "MONSTER", {"HEALTH = 40", "DAMAGE = SkeletonDamage"});
    b.addTypeOfClass("Den", "MONSTERGENERATOR", {"HEALTH = 100", "DAMAGE = MonsterGeneratorDamage"});
    b.addTypeOfClass("Bolt", "MISSILE", {});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD"});
    b.addTypeOfClass("Plate", "ARMOR", {"SUBCLASS = BREASTPLATE"});
    b.addTypeOfClass("Helm", "ARMOR", {"SUBCLASS = HELMET"});
    b.addTypeOfClass("Ogre", "MONSTER", {"HEALTH = 200"});
    b.addTypeOfClass("Buckler", "ARMOR", {"SUBCLASS = SHIELD", "HEALTH = 100", "DAMAGE = ArmorDamage"});
    b.addTypeOfClass("Staff", "WEAPON", {"SUBCLASS = STAFF", "HEALTH = 100", "DAMAGE = WeaponDamage"});
    b.addTypeOfClass("OrbStaff", "WEAPON", {"SUBCLASS = STAFF_OBLIVION_ORB", "HEALTH = 100", "DAMAGE = WeaponDamage"});
    return b.parsed();
}

// Two armour types and the materials, "Material7" last (id 1).
qor::things::ModifierDb armourTable() {
    return qor::things::ModifierDb(
        "ARMOR_DEFINITIONS\n"
        "Plate\nARMOR_VALUE = 0.2;\nEND\n"
        "Helm\nARMOR_VALUE = 0.05;\nEND\n"
        "END\n"
        "MATERIAL\n"
        "Material1\nWORTH = 1;\nEND\n"
        "Material7\nWORTH = 1;\nEND\n"
        "END\n");
}

struct ItemWear {
    std::uint32_t item = 0, source = 0, hitter = 0;
    int type = 0, amount = 0;
    bool asWeapon = false;
    bool operator==(const ItemWear&) const = default;
};

class Recording : public SeamOverrides {
public:
    std::vector<std::uint32_t> sounds;
    std::vector<std::string> log;
    std::vector<ItemWear> wear;
    std::vector<std::uint32_t> reflectedArgs;
    std::vector<std::uint32_t> scriptRuns; // caller, self
    std::vector<std::uint32_t> feed;       // killer, assist, victim, kind, detail
    std::vector<std::uint32_t> scored;     // victim, killer, assist
    std::vector<std::uint32_t> levelEnd;   // kind, id, value, frame
    std::vector<std::uint32_t> reset;      // player, ability
    std::vector<bool> harpoons;
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    void damageItem(Fight&, ServerObject& item, ServerObject* source, ServerObject* hitter, int type, int amount,
                    bool asWeapon) override {
        wear.push_back({item.id, source ? source->id : 0, hitter ? hitter->id : 0, type, amount, asWeapon});
    }
    void reflectMissile(Fight&, ServerObject& missile, ServerObject& reflector, std::uint32_t frame) override {
        reflectedArgs = {missile.id, reflector.id, frame};
    }
    void runScriptHandler(Fight&, ScriptHandlerSlot&, std::uint32_t caller, std::uint32_t self) override {
        scriptRuns.insert(scriptRuns.end(), {caller, self});
    }
    void releaseHarpoon(Fight&, ServerObject&, bool withSound) override { harpoons.push_back(withSound); }
    void requestLevelEnd(World&, std::uint32_t kind, std::uint32_t id, std::uint32_t value,
                         std::uint32_t frame) override {
        levelEnd = {kind, id, value, frame};
        log.emplace_back("levelEnd");
    }
    void killFeedMessage(Fight&, std::uint32_t killer, std::uint32_t assist, std::uint32_t victim, std::uint8_t kind,
                         std::uint16_t detail) override {
        feed = {killer, assist, victim, kind, detail};
        log.emplace_back("feed");
    }
    void scoreKill(Fight&, ServerObject& victim, ServerObject* killer, ServerObject* assist) override {
        scored = {victim.id, killer ? killer->id : 0, assist ? assist->id : 0};
        log.emplace_back("score");
    }
    void resetAbility(World&, ServerObject& player, int ability) override {
        reset = {player.id, static_cast<std::uint32_t>(ability)};
    }
    void removeOwnedObjects(Fight&, ServerObject&) override { log.emplace_back("removeOwned"); }
    void dropAll(Fight&, ServerObject&) override { log.emplace_back("dropAll"); }
    void reportAllEquipped(Fight& ctx, ServerObject&) override {
        // The re-equip reports follow the death message.
        const auto& m = ctx.world.clientMessages;
        log.emplace_back(!m.empty() && m.back().bytes[0] == 0xE8 ? "reportAllEquipped" : "reportAllEquipped early");
    }
    void questDeath(Fight&, ServerObject&) override { log.emplace_back("questDeath"); }
    void stopWatching(Fight&, ServerObject&) override { log.emplace_back("stopWatching"); }
};

class PlayerDamageTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = playerThings();
    qor::things::ModifierDb modifiers = armourTable();
    Recording seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type, float x = 100, float y = 100) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        o->prevX = x;
        o->prevY = y;
        return *o;
    }
    ServerObject& player(std::uint8_t slot, float x = 100, float y = 100) {
        ServerObject& p = make("Hero", x, y);
        p.playerData.make().slot = slot;
        p.team = static_cast<std::uint8_t>(slot + 1);
        ++w().playerListRevision;
        return p;
    }
    Fight fight(std::uint32_t frame) {
        w().frame = frame;
        Fight f = sim.fight(frame);
        f.things = &things;
        f.modifiers = &modifiers;
        return f;
    }
    ServerObject& wear(ServerObject& unit, std::string_view type) {
        ServerObject& item = make(type);
        item.flags |= EQUIPPED;
        item.holderId = unit.id;
        unit.inventory.push_back(item.id);
        return item;
    }
};

// A player facing +x with a reflective shield; the hitter stands in front
// (x 130) or behind (x 70).
TEST_F(PlayerDamageTest, ReflectiveShieldTurnsBackWhatComesFromTheFront) {
    struct Case {
        const char* what;
        bool missile;
        std::uint32_t subclasses;
        float x;
        int type;
        int result;
        bool hurt, ownerIsTarget, magicReflected, sparks;
    };
    const Case cases[] = {
        {"plain missile in front", true, 0, 130, damage_type::IMPALE, 0, false, true, false, false},
        {"magic missile in front", true, magicMissile, 130, damage_type::FLAME, 0, false, true, true, false},
        {"missile keeping its owner", true, magicMissile | keepsOwner, 130, damage_type::FLAME, 0, false, false, true,
         false},
        {"missile from behind", true, 0, 70, damage_type::IMPALE, 1, true, false, false, false},
        {"death ray in front", false, 0, 130, damage_type::ZAP_RAY, 0, false, false, false, true},
        {"airborne lightning in front", false, 0, 130, damage_type::AIRBORNE_ELECTRIC, 0, false, false, false, false},
        {"sword blow in front", false, 0, 130, damage_type::BLADE, 1, true, false, false, false},
        {"death ray from behind", false, 0, 70, damage_type::ZAP_RAY, 1, true, false, false, false},
    };
    std::uint8_t slot = 0;
    for (const Case& c : cases) {
        ServerObject& target = player(slot++);
        target.facing = 0;
        target.enchantments |= reflectiveShield;
        ServerObject& caster = player(slot++, c.x, 100);
        ServerObject* weapon = nullptr;
        if (c.missile) {
            weapon = &make("Bolt", c.x, 100);
            weapon->subclasses = c.subclasses;
            weapon->ownerId = caster.id;
            weapon->vx = -10;
            weapon->facing = 128;
        }
        seams.sounds.clear();
        seams.reflectedArgs.clear();
        w().clientMessages.clear();
        Fight f = fight(12);
        EXPECT_EQ(w().damage(f, target, &caster, weapon ? weapon->id : 0, 10, c.type), c.result) << c.what;
        EXPECT_EQ(target.health < 150, c.hurt) << c.what;
        const bool reflectedSound = !seams.sounds.empty() && seams.sounds.front() == 122;
        EXPECT_EQ(reflectedSound, c.result == 0) << c.what;
        if (weapon) {
            EXPECT_EQ(weapon->ownerId == target.id, c.ownerIsTarget) << c.what;
            EXPECT_EQ(weapon->vx > 0, c.result == 0) << c.what << ": turned back";
            EXPECT_EQ(weapon->facing, c.result == 0 ? 0 : 128) << c.what;
        }
        EXPECT_EQ(seams.reflectedArgs.empty(), !c.magicReflected) << c.what;
        if (c.magicReflected) {
            EXPECT_EQ(seams.reflectedArgs, (std::vector<std::uint32_t>{weapon->id, target.id, 12}));
        }
        const bool sparks = !w().clientMessages.empty() && w().clientMessages.front().bytes[0] == 0x84;
        EXPECT_EQ(sparks, c.sparks) << c.what;
    }
}

// A skeleton with its shield raised past the middle of the animation stops
// blows from in front only.
TEST_F(PlayerDamageTest, SkeletonShieldBlocksFromTheFront) {
    struct Case {
        const char* what;
        int action;
        std::uint8_t animFrame;
        float hitterX;
        bool withSource;
        bool blocked;
    };
    const Case cases[] = {
        {"raised, past half", ai::ACTION_BLOCK_ATTACK, 5, 130, true, true},
        {"raised, at half", ai::ACTION_BLOCK_ATTACK, 4, 130, true, false},
        {"raised, from behind", ai::ACTION_BLOCK_ATTACK, 7, 70, true, false},
        {"raised, no source", ai::ACTION_BLOCK_ATTACK, 7, 130, false, false},
        {"guarding", ai::ACTION_GUARD, 7, 130, true, false},
    };
    std::uint8_t slot = 0;
    for (const Case& c : cases) {
        ServerObject& skel = make("Skel");
        skel.facing = 0;
        MonsterData& md = skel.monsterData.make();
        md.stack[0].kind = c.action;
        md.top = 0;
        md.animations[aiActionKind(skel) & 15u].frames = 8;
        md.animFrame = c.animFrame;
        ServerObject& foe = player(slot++, c.hitterX, 100);
        seams.sounds.clear();
        Fight f = fight(5);
        EXPECT_EQ(w().damage(f, skel, c.withSource ? &foe : nullptr, 0, 10, damage_type::CRUSH), 1) << c.what;
        EXPECT_EQ(skel.health, c.blocked ? 40 : 30) << c.what;
        const bool clang = !seams.sounds.empty() && seams.sounds.front() == 878;
        EXPECT_EQ(clang, c.blocked) << c.what;
    }
}

// An NPC guarding with a great sword turns a magic missile back; fleeing it
// does not.
TEST_F(PlayerDamageTest, GreatSwordParriesOnlyWhileStanding) {
    std::uint8_t slot = 0;
    for (const int action : {static_cast<int>(ai::ACTION_GUARD), static_cast<int>(ai::ACTION_FLEE)}) {
        ServerObject& npc = make("Guard");
        npc.facing = 0;
        MonsterData& md = npc.monsterData.make();
        md.stack[0].kind = action;
        md.top = 0;
        md.weaponClasses = 0x400; // GreatSword
        ServerObject& caster = player(slot++, 200, 100);
        ServerObject& bolt = make("Bolt", 130, 100);
        bolt.subclasses = magicMissile;
        bolt.ownerId = caster.id;
        bolt.vx = -10;
        Fight f = fight(3);
        const bool guarding = action == ai::ACTION_GUARD;
        EXPECT_EQ(w().damage(f, npc, &caster, bolt.id, 10, damage_type::FLAME), guarding ? 0 : 1);
        EXPECT_EQ(npc.health, guarding ? 100 : 90);
        EXPECT_EQ(bolt.vx > 0, guarding);
        EXPECT_EQ(bolt.ownerId, caster.id); // a magic missile keeps its owner
        if (guarding) {
            EXPECT_EQ(md.stack[static_cast<std::size_t>(md.top)].kind, ai::ACTION_WEAPON_BLOCK);
        }
    }
}

// Armour wears by what it stops, or by the whole hit for fire and lightning,
// shared by each piece's value; metal makes lightning worse.
TEST_F(PlayerDamageTest, ArmourWearsAndMetalConducts) {
    ServerObject& p = player(0);
    ServerObject& foe = player(1, 130, 100);
    p.playerData->armorValue = 0.25f;
    ServerObject& plate = wear(p, "Plate"); // 0.2 of the 0.25
    ServerObject& helm = wear(p, "Helm");   // 0.05 of the 0.25
    ServerObject& loose = make("Plate");    // carried, not worn
    loose.holderId = p.id;
    p.inventory.push_back(loose.id);
    Fight f = fight(4);

    struct Case {
        int type, amount;
        int plateWear, helmWear;
    };
    // BLADE 40: 30 taken, 10 stopped; FLAME 40 and ELECTRIC 40 wear by 40.
    for (const Case c : {Case{damage_type::BLADE, 40, 8, 2}, Case{damage_type::FLAME, 40, 32, 8},
                         Case{damage_type::ELECTRIC, 40, 32, 8}}) {
        seams.wear.clear();
        p.playerData->damageCarry = 0;
        w().damage(f, p, &foe, 0, c.amount, c.type);
        EXPECT_EQ(seams.wear, (std::vector<ItemWear>{{plate.id, foe.id, 0, c.type, c.plateWear},
                                                     {helm.id, foe.id, 0, c.type, c.helmWear}}))
            << c.type;
    }
    // Poison and death magic leave armour alone.
    seams.wear.clear();
    w().damage(f, p, &foe, 0, 10, damage_type::POISON);
    EXPECT_TRUE(seams.wear.empty());

    // Without metal the factor is 1: an ELECTRIC 10 takes 10.
    EXPECT_FLOAT_EQ(w().electricFactor(f, p), 1.0f);
    p.health = 150;
    w().damage(f, p, &foe, 0, 10, damage_type::ELECTRIC);
    EXPECT_EQ(p.health, 140);
    // A metal breastplate adds its type's value, a metal piece of the fixed-share
    // subclass 0.15, one of "Material7" nothing.
    plate.material = 0x10;
    EXPECT_FLOAT_EQ(w().electricFactor(f, p), 1.2f);
    helm.material = 0x10;
    helm.subclasses |= 1u << 25;
    EXPECT_FLOAT_EQ(w().electricFactor(f, p), 1.35f);
    helm.modifiers[1] = modifiers.find("Material7")->id;
    EXPECT_FLOAT_EQ(w().electricFactor(f, p), 1.2f);
    p.health = 150;
    p.playerData->damageCarry = 0;
    w().damage(f, p, &foe, 0, 10, damage_type::ELECTRIC);
    EXPECT_EQ(p.health, 138); // 12 taken
    // Without the modifier table nothing wears, types add nothing and no
    // material is known: only the fixed share is left.
    seams.wear.clear();
    f.modifiers = nullptr;
    w().damage(f, p, &foe, 0, 10, damage_type::BLADE);
    EXPECT_TRUE(seams.wear.empty());
    EXPECT_FLOAT_EQ(w().electricFactor(f, p), 1.15f);
}

// The item that took a block wears from the blow, told both the attacker and
// what it struck with; only a parrying weapon is marked as one.
TEST_F(PlayerDamageTest, ABlockWearsTheBlockingItemFromSourceAndHitter) {
    qor::things::GameData rules{"ItemDamageFromBlockPercentage = 0.5;\n"};
    w().gameData = &rules;
    struct Case {
        const char* what;
        std::uint8_t action;
        std::uint32_t armourKinds, weaponKinds;
        const char* item;
        bool asWeapon;
    };
    const Case cases[] = {
        {"shield", 16, 0x2000000, 0, "Buckler", false},
        {"staff", 21, 0, 0x8000, "Staff", true},
    };
    std::uint8_t slot = 0;
    for (const Case& c : cases) {
        ServerObject& p = player(slot++);
        p.facing = 0;
        ServerObject& foe = player(slot++, 130, 100);
        ServerObject& sword = make("Sword", 130, 100);
        sword.holderId = foe.id;
        ServerObject& blocker = wear(p, c.item);
        p.playerData->action = c.action;
        p.playerData->armourClasses = c.armourKinds;
        p.playerData->weaponClasses = c.weaponKinds;
        seams.wear.clear();
        Fight f = fight(7);
        EXPECT_EQ(w().damage(f, p, &foe, sword.id, 10, damage_type::BLADE), 0) << c.what;
        EXPECT_EQ(p.health, 150) << c.what;
        EXPECT_EQ(seams.wear,
                  (std::vector<ItemWear>{{blocker.id, foe.id, sword.id, damage_type::BLADE, 5, c.asWeapon}}))
            << c.what;
    }
}

// With the shipped item rules a parry wears a plain staff, never an Oblivion
// staff.
TEST(PlayerBlockWear, OblivionStaffsDoNotWearFromAParry) {
    qor::things::ThingDb things = playerThings();
    Simulation sim{things, testOptions(1)};
    World& w = *sim.world;
    qor::things::GameData rules{"ItemDamageFromBlockPercentage = 0.5;\n"};
    w.gameData = &rules;
    for (const char* type : {"Staff", "OrbStaff"}) {
        ServerObject* p = w.createObject(things, "Hero", 100, 100);
        ServerObject* foe = w.createObject(things, "Hero", 130, 100);
        ServerObject* staff = w.createObject(things, type, 100, 100);
        ASSERT_TRUE(p && foe && staff);
        p->playerData.make().slot = 0;
        foe->playerData.make().slot = 1;
        p->team = 1;
        foe->team = 2;
        ++w.playerListRevision;
        p->facing = 0;
        p->prevX = 100;
        foe->prevX = 130;
        staff->flags |= EQUIPPED;
        staff->holderId = p->id;
        p->inventory.push_back(staff->id);
        p->playerData->action = 21;
        p->playerData->weaponClasses = 0x8000;
        const std::uint16_t before = staff->health;
        ASSERT_GT(before, 0) << type;
        w.frame = 7;
        Fight f = sim.fight(7);
        f.things = &things;
        EXPECT_EQ(w.damage(f, *p, foe, 0, 10, damage_type::BLADE), 0) << type;
        EXPECT_EQ(staff->health, std::string_view(type) == "Staff" ? before - 5 : before) << type;
    }
}

// A wounded generator runs its hurt handler with the attacker as caller.
TEST_F(PlayerDamageTest, GeneratorRunsItsHurtHandler) {
    ServerObject& den = make("Den");
    GeneratorData& d = den.generatorData.make();
    d.handlers[0].atom = handlerAtom("DenHurt");
    ServerObject& foe = player(0, 150, 100);
    Fight f = fight(40);
    w().damage(f, den, &foe, 0, 10, damage_type::BLADE);
    EXPECT_EQ(seams.scriptRuns, (std::vector<std::uint32_t>{foe.id, den.id}));
    w().damage(f, den, nullptr, 0, 10, damage_type::BLADE);
    EXPECT_EQ(seams.scriptRuns, (std::vector<std::uint32_t>{foe.id, den.id, 0, den.id}));
    // A hit that takes nothing runs nothing; nor does a generator without a handler.
    den.enchantments |= 1u << enchant::INVULNERABLE;
    w().damage(f, den, &foe, 0, 10, damage_type::BLADE);
    ServerObject& plain = make("Den");
    plain.generatorData.make();
    w().damage(f, plain, &foe, 0, 10, damage_type::BLADE);
    EXPECT_EQ(seams.scriptRuns.size(), 4u);
}

// A warrior (or a class the mode gave abilities) with a harpoon out loses it
// at any hurt.
TEST_F(PlayerDamageTest, HurtBreaksTheHarpoon) {
    struct Case {
        std::uint8_t characterClass, allClasses;
        std::uint32_t bolt;
        bool released;
    };
    const Case cases[] = {{0, 0, 77, true}, {1, 0, 77, false}, {2, 1, 77, true}, {0, 0, 0, false}};
    std::uint8_t slot = 0;
    for (const Case& c : cases) {
        ServerObject& p = player(slot++);
        p.playerData->characterClass = c.characterClass;
        p.playerData->allClasses = c.allClasses;
        p.playerData->harpoonBolt = c.bolt;
        seams.harpoons.clear();
        Fight f = fight(2);
        w().killObject(f, p, 5);
        EXPECT_EQ(seams.harpoons, c.released ? std::vector<bool>{true} : std::vector<bool>{}) << int(slot);
    }
}

// A hurt player that was watching another object stops watching.
TEST_F(PlayerDamageTest, HurtEndsASpectatorsView) {
    ServerObject& p = player(0);
    Fight f = fight(2);
    w().damage(f, p, nullptr, 0, 5, damage_type::BLADE);
    EXPECT_TRUE(seams.log.empty());
    p.playerData->stateFlags |= 0x2;
    w().damage(f, p, nullptr, 0, 5, damage_type::BLADE);
    EXPECT_EQ(seams.log, (std::vector<std::string>{"stopWatching"}));
}

// In solo play a player's own spells spare it, but not its own mana bomb.
TEST_F(PlayerDamageTest, SoloPlayersSpareThemselves) {
    struct Case {
        std::uint32_t flags;
        int type;
        int result, left;
    };
    const Case cases[] = {
        {0x800, damage_type::FLAME, 0, 150},    {0x800, damage_type::MANA_BOMB, 1, 140},
        {0x200000, damage_type::FLAME, 0, 150}, {0x100, damage_type::FLAME, 1, 140},
        {0x1000, damage_type::FLAME, 1, 150}, // quests drop self-harm as friendly fire
    };
    std::uint8_t slot = 0;
    for (const Case& c : cases) {
        w().flags = c.flags;
        ServerObject& p = player(slot++);
        ServerObject& fireball = make("Bolt", 120, 100);
        fireball.ownerId = p.id;
        Fight f = fight(6);
        EXPECT_EQ(w().damage(f, p, &p, fireball.id, 10, c.type), c.result) << c.flags << " " << c.type;
        EXPECT_EQ(p.health, c.left) << c.flags << " " << c.type;
    }
}

class PlayerDeathTest : public PlayerDamageTest {
protected:
    // Kills `victim` with a hit recorded from `killer`.
    void kill(Fight& f, ServerObject& victim, ServerObject* killer, std::uint8_t kind = 2,
              std::uint16_t detail = damage_type::BLADE) {
        victim.referenceId = killer ? killer->id : 0;
        victim.playerData->hitKind = kind;
        victim.playerData->hitDetail = detail;
        w().killObject(f, victim, 1000);
        ASSERT_TRUE(victim.hasFlag(DEAD));
    }
};

TEST_F(PlayerDeathTest, KillFeedShowsTheMonsterBehindAMinion) {
    w().flags = 0x2000 | 0x100;
    ServerObject& victim = player(0);
    ServerObject& ogre = make("Ogre", 300, 300);
    ServerObject& stone = make("Bolt", 120, 100);
    stone.ownerId = ogre.id;
    Fight f = fight(100);
    kill(f, victim, &stone);
    EXPECT_EQ(seams.feed, (std::vector<std::uint32_t>{0, 0, victim.id, 1, ogre.typeId}));
    EXPECT_EQ(victim.playerData->hitKind, 0);
    // A monster's own kill shows the monster; a player's weapon shows the player.
    ServerObject& second = player(1);
    kill(f, second, &ogre);
    EXPECT_EQ(seams.feed, (std::vector<std::uint32_t>{0, 0, second.id, 1, ogre.typeId}));
    ServerObject& third = player(2);
    ServerObject& hero = player(3);
    ServerObject& sword = make("Sword");
    sword.ownerId = hero.id;
    kill(f, third, &sword, 2, damage_type::BLADE);
    EXPECT_EQ(seams.feed, (std::vector<std::uint32_t>{hero.id, 0, third.id, 2, damage_type::BLADE}));
    // No kill feed outside arena games.
    w().flags = 0x100;
    seams.feed.clear();
    ServerObject& fourth = player(4);
    kill(f, fourth, &hero);
    EXPECT_TRUE(seams.feed.empty());
}

TEST_F(PlayerDeathTest, AssistsAndTheBerserkerReset) {
    w().flags = 0x2000 | 0x100;
    ServerObject& killer = player(0);
    ServerObject& helper = player(1);
    struct Case {
        std::uint32_t sinceAssist;
        bool helperIsKiller;
        bool counted;
    };
    std::uint8_t slot = 2;
    for (const Case c : {Case{299, false, true}, Case{300, false, false}, Case{10, true, false}}) {
        ServerObject& victim = player(slot++);
        Fight f = fight(1000);
        victim.playerData->assistId = c.helperIsKiller ? killer.id : helper.id;
        victim.playerData->assistFrame = 1000 - c.sinceAssist;
        kill(f, victim, &killer);
        const std::uint32_t assist = c.counted ? helper.id : 0;
        EXPECT_EQ(seams.scored, (std::vector<std::uint32_t>{victim.id, killer.id, assist})) << c.sinceAssist;
        EXPECT_EQ(seams.feed[1], assist);
        EXPECT_EQ(victim.playerData->assistId, 0u);
    }
    // A crushing blow makes the killer's Berserker Charge ready again.
    EXPECT_TRUE(seams.reset.empty());
    ServerObject& victim = player(slot++);
    Fight f = fight(1000);
    kill(f, victim, &killer, 2, damage_type::CRUSH);
    EXPECT_EQ(seams.reset, (std::vector<std::uint32_t>{killer.id, 1}));
}

// What a death sets off, by game kind.
TEST_F(PlayerDeathTest, GameKindsDecideWhatFollows) {
    struct Hooks : ModeHooks {
        bool answer = true;
        bool playerDied(Fight&, ServerObject&, bool) override { return answer; }
    } hooks;
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::uint8_t keepEquipment;
        std::uint32_t lifeLimit, deaths;
        bool hookKeeps;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"deathmatch", 0x100, 0, 0, 0, false, {"score", "dropAll"}},
        {"kept equipment", 0x100, 1, 0, 0, false, {"score", "dropAll", "reportAllEquipped"}},
        {"solo", 0x800, 0, 0, 0, false, {"levelEnd", "score", "dropAll"}},
        {"solo, the mode keeps the kit", 0x800, 1, 0, 0, true, {"score"}},
        {"quest", 0x1000, 1, 0, 0, false, {"score", "questDeath"}},
        {"eliminated", 0x400, 0, 3, 3, false, {"score", "removeOwned", "dropAll"}},
        {"lives left", 0x400, 0, 3, 2, false, {"score", "dropAll"}},
        {"no life limit", 0x400, 0, 0, 9, false, {"score", "dropAll"}},
    };
    std::uint8_t slot = 0;
    for (const Case& c : cases) {
        w().flags = c.flags;
        w().keepEquipment = c.keepEquipment;
        w().scoreLimits[1] = static_cast<std::uint16_t>(c.lifeLimit);
        hooks.answer = !c.hookKeeps;
        ServerObject& victim = player(slot++);
        victim.playerData->deaths = c.deaths;
        seams.log.clear();
        w().clientMessages.clear();
        Fight f = fight(77);
        f.modeHooks = &hooks;
        kill(f, victim, nullptr);
        EXPECT_EQ(seams.log, c.log) << c.what;
        const auto& m = w().clientMessages;
        EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](const OutgoingMessage& o) { return o.bytes[0] == 0xE8; }))
            << c.what;
        EXPECT_TRUE(victim.hasFlag(SHORT)) << c.what;
        EXPECT_EQ(victim.playerData->action, 3) << c.what;
        if (c.flags == 0x800 && !c.hookKeeps) {
            EXPECT_EQ(seams.levelEnd, (std::vector<std::uint32_t>{0, 0, 0, 77}));
        }
    }
}

} // namespace
} // namespace qor::server
