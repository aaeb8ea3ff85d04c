#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"
#include "server/world/tests/grid_checks.h"

#include "server/combat/damage.h"
#include "server/combat/melee.h"
#include "server/combat/monster_death.h"
#include "server/combat/walls.h"
#include "server/creatures/creature_services.h"
#include "server/devices/generators.h"
#include "server/world/mode_hooks.h"
#include "server/world/summons.h"

#include "qor/core/random.h"
#include "qor/tables/game_data.h"
#include "qor/tables/monster_db.h"
#include "qor/things/spells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_class;
using namespace object_flag;

qor::things::ThingDb damageThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Barrel", "OBSTACLE", {"HEALTH = 10", "DAMAGE = FlammableDamage"});
    b.addTypeOfClass("Powder", "OBSTACLE", {"HEALTH = 10", "DAMAGE = BlackPowderDamage"});
    b.addTypeOfClass("Golem", "MONSTER", {"HEALTH = 100", "DAMAGE = MechGolemDamage"});
    b.addTypeOfClass("Den", "MONSTERGENERATOR",
                     {"HEALTH = 100", "DAMAGE = MonsterGeneratorDamage", "DIE = MonsterGeneratorDie"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Imp", "MONSTER", {"SUBCLASS = IMMUNE_FIRE", "HEALTH = 50"});
    b.addTypeOfClass("Zombie", "MONSTER", {"HEALTH = 20"});
    b.addTypeOfClass("VileZombie", "MONSTER", {"HEALTH = 20", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 150"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD"});
    b.addTypeOfClass("Hammer", "WEAPON", {"SUBCLASS = HAMMER"});
    for (const char* rock : {"BigRock", "MediumRock", "SmallRock"})
        b.addTypeOfClass(rock, "OBSTACLE", {"EXTENT = CIRCLE 3"});
    b.addTypeOfClass("Bomber", "MONSTER", {"SUBCLASS = BOMBER", "HEALTH = 10"});
    b.addTypeOfClass("Glyph", "TRAP", {});
    b.addTypeOfClass("Dodariz", "MONSTER", {"SUBCLASS = IMMUNE_FEAR", "HEALTH = 10"});
    b.addTypeOfClass("Beholder", "MONSTER", {"HEALTH = 80", "CREATE = MonsterCreate"});
    b.addTypeOfClass("DestroyedGenerator", "OBSTACLE", {});
    b.addTypeOfClass("Crate", "OBSTACLE", {"HEALTH = 5"});
    b.addTypeOfClass("ImpEgg", "OBSTACLE", {"HEALTH = 5", "DIE = ImpEggDie"});
    b.addTypeOfClass("Guard", "MONSTER",
                     {"SUBCLASS = NPC", "HEALTH = 40", "EXTENT = CIRCLE 10", "CREATE = MonsterCreate"});
    auto& invisibility = b.addSpell(39);
    invisibility.onSound = "InvisOn";
    invisibility.offSound = "InvisOff";
    auto& haste = b.addSpell(36);
    haste.onSound = "HasteOn";
    haste.offSound = "HasteOff";
    return b.parsed();
}

class RecordingSounds : public SeamOverrides {
public:
    std::vector<std::uint32_t> sounds;
    std::vector<std::string> named;
    int monsterDeaths = 0;
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    void playSoundNamed(World&, const ServerObject&, std::string_view name) override { named.emplace_back(name); }
    void dropAll(Fight&, ServerObject&) override { ++monsterDeaths; }
    std::vector<std::uint32_t> sprung;
    void springGlyph(Fight&, ServerObject& glyph, ServerObject* target) override {
        sprung = {glyph.id, target ? target->id : 0};
    }
};

class DamageTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = damageThings();
    RecordingSounds seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type, float x = 100, float y = 100) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& player(std::uint8_t slot) {
        ServerObject& p = make("Hero");
        p.playerData.make().slot = slot;
        ++w().playerListRevision;
        return p;
    }
    Fight fight(std::uint32_t frame) {
        w().frame = frame;
        return sim.fight(frame);
    }
};

TEST_F(DamageTest, HandlersByDamageType) {
    struct Case {
        const char* type;
        int amount, damageType, result, healthLeft;
    };
    const Case cases[] = {
        {"Barrel", 1, damage_type::FLAME, 1, 0},     {"Barrel", 1, damage_type::BLADE, 1, 9},
        {"Powder", 5, damage_type::BITE, 0, 10},     {"Powder", 1, damage_type::CRUSH, 1, 0},
        {"Golem", 10, damage_type::ELECTRIC, 1, 80}, {"Golem", 10, damage_type::BLADE, 1, 90},
        {"Imp", 9, damage_type::EXPLOSION, 1, 46},   {"Imp", 9, damage_type::FLAME, 1, 50},
        {"Ghoul", 50, damage_type::BLADE, 1, 0},     {"Ghoul", 49, damage_type::BLADE, 1, 1},
    };
    for (const Case& c : cases) {
        Fight f = fight(7);
        ServerObject& o = make(c.type);
        EXPECT_EQ(w().damage(f, o, nullptr, 0, c.amount, c.damageType), c.result) << c.type << " " << c.damageType;
        EXPECT_EQ(o.health, c.healthLeft) << c.type << " " << c.damageType;
        EXPECT_EQ(o.hasFlag(DEAD), c.healthLeft == 0) << c.type;
    }
}

TEST_F(DamageTest, DeadMonsterGoesToMonsterDeathOnce) {
    Fight f = fight(1);
    ServerObject& g = make("Ghoul");
    g.monsterData.make();
    w().damage(f, g, nullptr, 0, 60, damage_type::BLADE);
    w().damage(f, g, nullptr, 0, 60, damage_type::BLADE);
    EXPECT_EQ(seams.monsterDeaths, 1);
    EXPECT_EQ(g.monsterData->top, 1);
    EXPECT_EQ(g.monsterData->stack[1].kind, ai::ACTION_DYING);
    EXPECT_EQ(g.monsterData->stack[0].kind, ai::ACTION_DEAD);
    // A dead Zombie remembers a hit and keeps its health.
    ServerObject& z = make("Zombie");
    z.flags |= DEAD;
    z.health = 5;
    Fight f2 = fight(44);
    EXPECT_EQ(w().damage(f2, z, nullptr, 0, 10, damage_type::FLAME), 1);
    EXPECT_EQ(z.health, 5);
    EXPECT_EQ(z.lastDamageType, damage_type::FLAME);
    EXPECT_EQ(z.lastHurtFrame, 44u);
}

TEST_F(DamageTest, GeneratorWoundStagesAndHitEffect) {
    ServerObject& den = make("Den");
    Fight f = fight(29);
    w().clientMessages.clear();
    w().damage(f, den, nullptr, 0, 34, damage_type::BLADE);
    EXPECT_EQ(den.health, 66);
    EXPECT_EQ(den.damageStage, 0x100);
    ASSERT_EQ(w().clientMessages.size(), 1u);
    EXPECT_EQ(w().clientMessages[0].bytes[1], 0x1A);
    // Frame 31 after a hit at 29: no effect; frame 30 would show one.
    Fight f31 = fight(31);
    w().damage(f31, den, nullptr, 0, 1, damage_type::BLADE);
    EXPECT_EQ(w().clientMessages.size(), 1u);
    den.lastHurtFrame = 29;
    Fight f30 = fight(30);
    w().damage(f30, den, nullptr, 0, 32, damage_type::BLADE);
    EXPECT_EQ(w().clientMessages.size(), 2u);
    EXPECT_EQ(den.health, 33);
    EXPECT_EQ(den.damageStage, 0x200);
}

TEST_F(DamageTest, ProtectionNeverTakesAWholeHit) {
    ServerObject& g = make("Ghoul");
    g.enchantments |= 1u << enchant::PROTECT_FROM_FIRE;
    g.enchantPower[enchant::PROTECT_FROM_FIRE] = 1;
    // Without the rule the protection is 0; force the cap through the equipment seam.
    struct Armoured : RecordingSounds {
        float equipmentModifierSum(Fight&, const ServerObject&, int) override { return 5.0f; }
    } armoured;
    w().seams = &armoured;
    Fight f = fight(3);
    EXPECT_FLOAT_EQ(w().protection(f, g, enchant::PROTECT_FROM_FIRE, "FireSpellProtection"), 0.5f);
    w().damage(f, g, nullptr, 0, 1, damage_type::FLAME);
    EXPECT_EQ(g.health, 49);
    w().seams = &seams;
}

TEST_F(DamageTest, FriendlyFireAndHammerBlows) {
    ServerObject& a = player(0);
    ServerObject& b = player(1);
    a.team = b.team = 2;
    ServerObject& sword = make("Sword");
    ServerObject& hammer = make("Hammer");
    Fight f = fight(5);
    EXPECT_EQ(w().damage(f, b, &a, sword.id, 10, damage_type::BLADE), 1);
    EXPECT_EQ(b.health, 150);
    // Own fireball: hurts outside quests, not in them.
    w().flags = 0x100;
    w().damage(f, a, &a, 0, 10, damage_type::FLAME);
    EXPECT_EQ(a.health, 140);
    w().flags = 0x1000;
    w().damage(f, a, &a, 0, 10, damage_type::FLAME);
    EXPECT_EQ(a.health, 140);
    // With friendly fire on, a sword blow on a non-enemy creature is still
    // dropped where a hammer blow goes through.
    w().flags = 0x100;
    w().friendlyFire = 1;
    w().damage(f, b, &a, sword.id, 10, damage_type::BLADE);
    EXPECT_EQ(b.health, 150);
    w().damage(f, b, &a, hammer.id, 10, damage_type::CRUSH);
    EXPECT_EQ(b.health, 140);
}

TEST_F(DamageTest, ShieldLeavesTwo) {
    ServerObject& g = make("Ghoul");
    g.enchantments |= 1u << enchant::SHIELD;
    Fight f = fight(9);
    EXPECT_EQ(w().damage(f, g, nullptr, 0, 80, damage_type::BLADE), 0);
    EXPECT_EQ(g.health, 2);
    EXPECT_FALSE(g.enchantments & (1u << enchant::SHIELD));
    EXPECT_FALSE(g.hasFlag(DEAD));
}

TEST_F(DamageTest, ArmourCarriesFractions) {
    ServerObject& p = player(0);
    p.playerData->armorValue = 0.25f;
    Fight f = fight(2);
    w().damage(f, p, nullptr, 0, 10, damage_type::BLADE);
    EXPECT_EQ(p.health, 143);
    w().damage(f, p, nullptr, 0, 10, damage_type::BLADE);
    EXPECT_EQ(p.health, 135);
    ServerObject& q = player(1);
    q.playerData->armorValue = 0.25f;
    w().damage(f, q, nullptr, 0, 10, damage_type::CRUSH);
    EXPECT_EQ(q.health, 142);
    // Full armour still lets 1 through.
    q.playerData->armorValue = 1.0f;
    q.playerData->damageCarry = 0;
    w().damage(f, q, nullptr, 0, 1, damage_type::BLADE);
    EXPECT_EQ(q.health, 141);
}

TEST_F(DamageTest, NegativeLossTakesNothing) {
    ServerObject& g = make("Ghoul");
    g.health = 40;
    Fight f = fight(1);
    w().killObject(f, g, -30);
    EXPECT_EQ(g.health, 40);
    w().killObject(f, g, INT_MIN);
    EXPECT_EQ(g.health, 40);
    w().heal(g, -100);
    EXPECT_EQ(g.health, 40);
    w().heal(g, 1000);
    EXPECT_EQ(g.health, 50);
}

TEST_F(DamageTest, PoisonTicksAndFades) {
    ServerObject& g = make("Ghoul");
    g.health = g.maxHealth = 5000;
    Fight f0 = fight(1);
    ASSERT_EQ(w().poison(f0, g, 1, 5), 1);
    EXPECT_EQ(g.poison, 1);
    std::vector<std::uint32_t> hurtFrames;
    for (std::uint32_t fr = 2; fr <= 1001; ++fr) {
        Fight f = fight(fr);
        const auto before = g.health;
        objectFrame(f, g);
        if (g.health != before)
            hurtFrames.push_back(fr);
    }
    // None in the first 60 frames; then every 128.
    ASSERT_FALSE(hurtFrames.empty());
    EXPECT_EQ(hurtFrames.front(), 128u);
    for (std::size_t i = 1; i < hurtFrames.size(); ++i)
        EXPECT_EQ(hurtFrames[i] - hurtFrames[i - 1], 128u);
    EXPECT_EQ(g.poison, 0); // faded after 1000 frames

    // Levels against the cap.
    ServerObject& h = make("Ghoul");
    Fight f = fight(2000);
    h.poison = 3;
    EXPECT_EQ(w().poison(f, h, 4, 5), 1);
    EXPECT_EQ(h.poison, 5);
    h.poison = 7;
    seams.sounds.clear();
    EXPECT_EQ(w().poison(f, h, 4, 5), 1);
    EXPECT_EQ(h.poison, 7);
    EXPECT_TRUE(seams.sounds.empty());
}

TEST_F(DamageTest, PoisonedPlayerCarriesTheFlag) {
    ServerObject& p = player(0);
    Fight f = fight(10);
    w().flags = 0x1100;
    ASSERT_EQ(w().poison(f, p, 2, 5), 1);
    EXPECT_TRUE(p.playerData->stateFlags & 0x400);
    w().curePoison(p);
    EXPECT_FALSE(p.playerData->stateFlags & 0x400);
    EXPECT_EQ(p.poison, 0);
}

// Random hits, heals, poison and losses from hostile amounts never leave
// health above its maximum or wrapped.
TEST_F(DamageTest, HostileAmountsKeepHealthSound) {
    std::mt19937 gen(17);
    std::uniform_int_distribution<int> pick(0, 4);
    std::uniform_int_distribution<int> amount(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> typeOf(0, 17);
    std::vector<ServerObject*> targets;
    for (const char* t : {"Ghoul", "Imp", "Golem", "Den", "Barrel", "Zombie"})
        targets.push_back(&make(t));
    targets.push_back(&player(0));
    for (int i = 0; i < 20000; ++i) {
        ServerObject& o = *targets[static_cast<std::size_t>(i) % targets.size()];
        Fight f = fight(static_cast<std::uint32_t>(i));
        const int a = amount(gen);
        switch (pick(gen)) {
            case 0:
                w().damage(f, o, nullptr, 0, a, typeOf(gen));
                break;
            case 1:
                w().heal(o, a);
                break;
            case 2:
                w().poison(f, o, a, a);
                break;
            case 3:
                w().killObject(f, o, a);
                break;
            default:
                objectFrame(f, o);
                break;
        }
        ASSERT_LE(o.health, o.maxHealth) << i;
        if (o.hasFlag(DEAD) && i % 997 == 0) {
            o.flags &= ~DEAD;
            o.health = o.maxHealth;
        }
    }
}

TEST_F(DamageTest, DeathEnchantmentCountsDownAndKills) {
    ServerObject& g = make("Ghoul");
    w().enchant(g, enchant::DEATH, 90, 1);
    std::vector<std::uint16_t> soundAt;
    for (std::uint32_t fr = 1; fr <= 90; ++fr) {
        Fight f = fight(fr);
        const std::size_t before = seams.sounds.size();
        const std::uint16_t left = g.enchantFrames[enchant::DEATH];
        g.tickEnchantments(f);
        if (seams.sounds.size() > before && seams.sounds[before] == 26)
            soundAt.push_back(left);
        if (fr < 90) {
            EXPECT_FALSE(g.hasFlag(DEAD)) << fr;
        }
    }
    EXPECT_EQ(soundAt, (std::vector<std::uint16_t>{89, 59, 29}));
    EXPECT_TRUE(g.hasFlag(DEAD));
    EXPECT_EQ(g.health, 0);
    EXPECT_EQ(g.lastDamageType, damage_type::DEATH_MAGIC);
    EXPECT_FALSE(g.enchantments & (1u << enchant::DEATH));
}

TEST_F(DamageTest, EnchantmentsPutOnAndTakenOff) {
    ServerObject& g = make("Ghoul");
    w().enchant(g, enchant::INVISIBLE, 100, 2);
    w().enchant(g, enchant::HASTED + 64, 50, 3); // taken modulo 32
    EXPECT_EQ(seams.named, (std::vector<std::string>{"InvisOn", "InvisOff", "HasteOn"}));
    EXPECT_EQ(g.enchantments, 1u << enchant::HASTED);
    // Permanent stays permanent with its old power.
    w().enchant(g, enchant::SHIELD, 0, 1);
    w().enchant(g, enchant::SHIELD, 30, 5);
    EXPECT_EQ(g.enchantFrames[enchant::SHIELD], 0);
    EXPECT_EQ(g.enchantPower[enchant::SHIELD], 1);
    // A shorter timed one shortens.
    w().enchant(g, enchant::HASTED, 10, 3);
    Fight f = fight(1);
    g.speed = 4;
    g.tickEnchantments(f);
    EXPECT_FLOAT_EQ(g.speed, 5.0f);
    for (int i = 0; i < 9; ++i)
        g.tickEnchantments(f);
    EXPECT_FALSE(g.enchantments & (1u << enchant::HASTED));
    EXPECT_EQ(seams.named.back(), "HasteOff");
    // Dead objects take none; taking off still works.
    g.flags |= DEAD;
    w().enchant(g, enchant::INVISIBLE, 10, 1);
    EXPECT_FALSE(g.enchantments & 1u);
    w().endEnchantment(g, enchant::SHIELD);
    EXPECT_EQ(g.enchantments, 0u);
    // Fear-proof creatures fear only in solo games.
    ServerObject& d = make("Dodariz");
    w().flags = 0x100;
    w().enchant(d, enchant::AFRAID, 30, 1);
    EXPECT_EQ(d.enchantments, 0u);
    EXPECT_EQ(seams.sounds.back(), 582u);
    w().flags = 0x800;
    w().enchant(d, enchant::AFRAID, 30, 1);
    EXPECT_EQ(d.enchantments, 1u << enchant::AFRAID);
}

class AreaSeams : public RecordingSounds {
public:
    int wallCalls = 0;
    std::vector<std::uint32_t> woken;
    std::uint32_t behindWall = 0;
    bool traceRay(World& w, std::uint32_t, float, float, float x1, float y1) override {
        const ServerObject* o = w.objectById(behindWall);
        return !(o && o->x == x1 && o->y == y1);
    }
    bool damageWallsInArea(Fight&, int, int, int, int, int, float, float, float, ServerObject*) override {
        ++wallCalls;
        return false;
    }
    void queueContact(World&, ServerObject& o) override { woken.push_back(o.id); }
};

TEST_F(DamageTest, AreaDamageByDistanceWallsAndNesting) {
    AreaSeams area;
    w().seams = &area;
    ServerObject& half = make("Ghoul", 112.5f, 100);
    ServerObject& edge = make("Ghoul", 100, 125);
    ServerObject& near = make("Ghoul", 95, 100);
    ServerObject& hidden = make("Ghoul", 100, 90);
    ServerObject& far = make("Ghoul", 140, 100);
    area.behindWall = hidden.id;
    w().updateGrid();
    Fight f = fight(3);
    w().damageAt(f, 10, damage_type::BLADE, nullptr, nullptr, false, 100, 100, 25, 0);
    EXPECT_EQ(half.health, 45);
    EXPECT_EQ(edge.health, 50);
    EXPECT_EQ(near.health, 42);
    EXPECT_EQ(hidden.health, 50);
    EXPECT_EQ(far.health, 50);
    EXPECT_EQ(area.wallCalls, 1);
    // Inside another grid walk only the walls are hit.
    w().objectGrid.query(GridBox{0, 0, 1, 1}, ObjectGrid::CellList::Box, [](ServerObject&) { return true; });
    w().objectGrid.queryDepth = 1;
    w().damageAt(f, 10, damage_type::BLADE, nullptr, nullptr, false, 100, 100, 25, 0);
    w().objectGrid.queryDepth = 0;
    EXPECT_EQ(half.health, 45);
    EXPECT_EQ(area.wallCalls, 2);
    w().seams = &seams;
}

TEST_F(DamageTest, BlastPushMassAndDirection) {
    AreaSeams area;
    w().seams = &area;
    ServerObject& light = make("Ghoul", 110, 100);
    light.mass = 1;
    ServerObject& weightless = make("Ghoul", 90, 100);
    weightless.mass = 0;
    ServerObject& heavy = make("Ghoul", 100, 110);
    heavy.mass = 4;
    for (ServerObject* o : {&light, &weightless, &heavy})
        o->flags &= ~NO_COLLIDE;
    w().updateGrid();
    area.woken.clear();
    Fight f = fight(1);
    w().blastTargets(f, nullptr, 100, 100, 50, 0, 2);
    EXPECT_GT(light.pushX, 0);
    EXPECT_EQ(weightless.pushX, 0);
    EXPECT_TRUE(std::isfinite(weightless.x));
    EXPECT_GT(heavy.pushY, 0);
    EXPECT_LT(heavy.pushY, light.pushX);
    EXPECT_EQ(area.woken.size(), 2u);
    light.pushX = 0;
    w().blastTargets(f, nullptr, 100, 100, 50, 0, -2);
    EXPECT_LT(light.pushX, 0);
    w().seams = &seams;
}

class MeleeSeams : public RecordingSounds {
public:
    int wear = 0;
    void damageItem(Fight&, ServerObject&, ServerObject*, ServerObject*, int, int, bool) override { ++wear; }
};

TEST_F(DamageTest, MeleeChoosesTheMonsterAndRoundsTheAmount) {
    MeleeSeams melee;
    w().seams = &melee;
    ServerObject& hero = player(0);
    hero.facing = 0; // facing +x
    ServerObject& sword = make("Sword");
    ServerObject& barrel = make("Barrel", 108, 100);
    barrel.shapeKind = 2;
    barrel.shapeRadius = 3;
    barrel.flags &= ~NO_COLLIDE;
    barrel.material = 0x8; // WOOD
    ServerObject& ghoul = make("Ghoul", 125, 100);
    ghoul.flags &= ~NO_COLLIDE;
    w().updateGrid();
    Fight f = fight(5);
    MeleeBlow blow;
    blow.amount = 9.5f;
    blow.reach = 40;
    blow.weaponId = sword.id;
    EXPECT_FALSE(w().meleeHit(f, hero, blow)); // a monster's material is NONE: no wear
    EXPECT_EQ(ghoul.health, 40);
    EXPECT_EQ(barrel.health, 10);
    EXPECT_EQ(melee.wear, 0);
    blow.amount = 9.4f;
    w().meleeHit(f, hero, blow);
    EXPECT_EQ(ghoul.health, 31);
    // A blow at a point hits everything in reach; a wooden barrel wears the weapon.
    blow.atPoint = 1;
    blow.pointX = 115;
    blow.pointY = 100;
    blow.reach = 15;
    EXPECT_TRUE(w().meleeHit(f, hero, blow));
    EXPECT_EQ(barrel.health, 1);
    EXPECT_EQ(ghoul.health, 22);
    EXPECT_EQ(melee.wear, 1);
    // Into empty air: nothing solid.
    blow.pointX = 400;
    EXPECT_FALSE(w().meleeHit(f, hero, blow));
    EXPECT_EQ(melee.wear, 1);
    w().seams = &seams;
}

// A punch at a creature one cell east reaches it only while the facing lies
// within 60 degrees of it: a player turned toward the ground above the
// creature (the point under a pointer on its drawn head) swings at nothing.
TEST_F(DamageTest, APunchReachesACreatureBesideOnlyWithinItsArc) {
    MeleeSeams melee;
    w().seams = &melee;
    ServerObject& hero = player(0);
    ServerObject& ghoul = make("Ghoul", 123, 100);
    ghoul.flags &= ~NO_COLLIDE;
    w().updateGrid();
    struct Case {
        std::uint8_t facing;
        bool hits;
    };
    const Case cases[] = {
        {0, true},    {232, true},  {214, true},  {42, true}, // east, toward the north-east and the south-east
        {213, false}, {206, false}, {192, false}, {128, false},
    };
    for (const Case& c : cases) {
        ghoul.health = 50;
        hero.facing = c.facing;
        Fight f = fight(3);
        MeleeBlow blow;
        blow.amount = 5.6f;
        blow.damageType = damage_type::CLAW;
        blow.reach = hero.shapeRadius + 20;
        blow.sides = 1;
        w().meleeHit(f, hero, blow);
        EXPECT_EQ(ghoul.health, c.hits ? 44 : 50) << "facing " << int(c.facing);
    }
    w().seams = &seams;
}

TEST_F(DamageTest, SoloPunchShowsAPoofOnThingsOnly) {
    w().flags = 0x800;
    ServerObject& hero = player(0);
    ServerObject& barrel = make("Barrel", 110, 100);
    barrel.flags &= ~NO_COLLIDE;
    w().updateGrid();
    Fight f = fight(2);
    MeleeBlow blow;
    blow.amount = 1;
    blow.reach = 30;
    w().clientMessages.clear();
    w().meleeStrike(f, hero, blow, barrel);
    ASSERT_EQ(w().clientMessages.size(), 1u);
    EXPECT_EQ(w().clientMessages[0].bytes[0], 0x8B);
    ServerObject& ghoul = make("Ghoul", 110, 100);
    w().meleeStrike(f, hero, blow, ghoul);
    EXPECT_EQ(w().clientMessages.size(), 1u);
}

TEST_F(DamageTest, GolemRocksContinueTheCycle) {
    ServerObject& a = make("Ghoul");
    ServerObject& b = make("Ghoul");
    Fight f = fight(100);
    const auto rocksNow = [&] {
        std::vector<std::string> names;
        for (std::uint32_t id : w().newObjectIds)
            if (ServerObject* o = w().objectById(id); o && o->hasClass(OBSTACLE))
                names.emplace_back(o->typeAtom->name);
        return names;
    };
    w().takeNewObjectIds();
    runDeathFunction(f, a, "GolemDead");
    EXPECT_EQ(rocksNow(),
              (std::vector<std::string>{"BigRock", "MediumRock", "SmallRock", "MediumRock", "SmallRock", "SmallRock"}));
    w().takeNewObjectIds();
    runDeathFunction(f, b, "GolemDead");
    EXPECT_EQ(rocksNow(), (std::vector<std::string>{"MediumRock", "SmallRock", "SmallRock", "SmallRock", "SmallRock",
                                                    "SmallRock"}));
    EXPECT_EQ(w().rockIndex, 0u);
    runDeathFunction(f, b, "golemDead"); // names match exactly
    EXPECT_EQ(w().rockIndex, 0u);
}

TEST_F(DamageTest, BomberLaysItsGlyphDown) {
    ServerObject& bomber = make("Bomber", 300, 200);
    bomber.monsterData.make();
    ServerObject& glyph = make("Glyph", 0, 0);
    glyph.glyphData.make();
    glyph.holderId = bomber.id;
    bomber.inventory = {glyph.id, glyph.id};
    ServerObject& toucher = make("Ghoul");
    bomber.monsterData->bomberSetter = toucher.id;
    Fight f = fight(10);
    w().damage(f, bomber, nullptr, 0, 20, damage_type::BLADE);
    EXPECT_EQ(seams.monsterDeaths, 0); // a bomber keeps what it carries
    runDeathFunction(f, bomber, "BomberDead");
    EXPECT_TRUE(bomber.inventory.empty());
    EXPECT_EQ(glyph.holderId, 0u);
    EXPECT_TRUE(glyph.hasFlag(ACTIVE));
    EXPECT_EQ(glyph.x, 300);
    EXPECT_EQ(glyph.glyphData->pointY, 200);
    EXPECT_EQ(seams.sprung, (std::vector<std::uint32_t>{glyph.id, toucher.id}));
}

TEST_F(DamageTest, QuestDeathLowersTheGeneratorsCount) {
    w().flags = 0x1000;
    ServerObject& den = make("Den");
    den.generatorData.make().aliveCount = 2;
    ServerObject& g = make("Ghoul");
    g.monsterData.make();
    g.generatorId = den.id;
    Fight f = fight(50);
    w().damage(f, g, nullptr, 0, 100, damage_type::BLADE);
    EXPECT_EQ(den.generatorData->aliveCount, 1);
    EXPECT_EQ(g.generatorId, 0u);
    EXPECT_GE(g.decayFrame, 50u + 150u);
    EXPECT_LE(g.decayFrame, 50u + 240u);
}

TEST_F(DamageTest, CreatureServices) {
    w().clientMessages.clear();
    w().queuePointMessage(0x81, -1.5f, 65537.0f);
    ASSERT_EQ(w().clientMessages.size(), 1u);
    EXPECT_EQ(w().clientMessages[0].bytes, (std::vector<std::uint8_t>{0x81, 0xFF, 0xFF, 0x01, 0x00}));
    Fight f = fight(4);
    EXPECT_EQ(modifierId(f, nullptr), -1);
    EXPECT_EQ(modifierId(f, "NoSuchModifier"), -1);

    ServerObject& z = make("Zombie");
    z.monsterData.make();
    w().damage(f, z, nullptr, 0, 100, damage_type::BLADE);
    raiseZombie(f, z); // dying, not dead yet: nothing
    EXPECT_TRUE(z.hasFlag(DEAD));
    aiPopAction(f, z);
    ASSERT_EQ(z.monsterData->stack[static_cast<std::size_t>(z.monsterData->top)].kind, ai::ACTION_DEAD);
    raiseZombie(f, z);
    EXPECT_FALSE(z.hasFlag(DEAD));
    EXPECT_EQ(z.health, z.maxHealth);
    EXPECT_EQ(z.monsterData->stack[static_cast<std::size_t>(z.monsterData->top)].kind, ai::ACTION_GET_UP);

    ServerObject& bomber = make("Bomber");
    bomber.monsterData.make().glyphSpells = {5, 0, 0};
    ServerObject* glyph = w().giveBomberGlyph(things, bomber, false);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->holderId, bomber.id);
    EXPECT_EQ(bomber.inventory, (std::vector<std::uint32_t>{glyph->id}));
    if (glyph->glyphData) {
        EXPECT_EQ(glyph->glyphData->spellCount, 1);
    }
}

// A plain creature's searches for enemies pass the dead by: a creature of a
// side leaves the cells they look in as it dies, and as it rises it is met
// again in its place among the others.
TEST_F(DamageTest, TheDeadLeaveTheSoughtCellsAndTheRisenComeBack) {
    ServerObject& first = make("VileZombie", 300, 300);
    ServerObject& z = make("VileZombie", 310, 300);
    ServerObject& last = make("VileZombie", 320, 300);
    for (ServerObject* o : {&first, &z, &last}) {
        o->monsterData.make();
        o->team = 2;
    }
    w().updateGrid();
    ObjectGrid& g = w().objectGrid;
    auto sought = [&] {
        std::vector<ServerObject*> met;
        EXPECT_TRUE(g.queryPastPlainTargets({200, 200, 400, 400}, ObjectGrid::CellList::Box,
                                            object_class::MONSTER | object_class::PLAYER, [&](ServerObject& o) {
                                                met.push_back(&o);
                                                return true;
                                            }));
        return met;
    };
    const std::vector<ServerObject*> living = sought();
    ASSERT_EQ(living.size(), 3u);
    Fight f = fight(4);
    w().damage(f, z, nullptr, 0, 100, damage_type::BLADE);
    ASSERT_TRUE(z.hasFlag(DEAD));
    EXPECT_TRUE(seekableCountsHold(g));
    std::vector<ServerObject*> others = living;
    others.erase(std::find(others.begin(), others.end(), &z));
    EXPECT_EQ(sought(), others) << "the dead one is passed by";
    aiPopAction(f, z);
    raiseZombie(f, z);
    ASSERT_FALSE(z.hasFlag(DEAD));
    EXPECT_TRUE(seekableCountsHold(g));
    EXPECT_EQ(sought(), living) << "the risen one is met again in its place";
}

class GeneratorTest : public DamageTest {
protected:
    ServerObject* lastHero = nullptr;
    qor::things::GameData rules{
        "SpawnRateHighValue = 40;\nSpawnRateNormalValue = 200;\n"
        "SpawnRateLowValue = 100;\nGeneratorMaxActiveCreaturesHigh = 3;\n"
        "MaxOnscreenMonsterCount = 10;\nQuestHardcoreStage = 3;\n"
        "QuestHardcoreSpawnRateIncrease = 30;\nQuestHardcoreSpawnCap = 0.5;\n"};
    ServerObject& den() {
        w().gameData = &rules;
        ServerObject& g = make("Den", 500, 500);
        GeneratorData& d = g.generatorData.make();
        d.rateSlots = {0, 0, 0};
        d.limitSlots = {0, 0, 0};
        d.spawnMode = 1;
        auto templ = std::make_shared<ServerObject>(*w().createObject(things, "Ghoul", 0, 0));
        d.templates[0].push_back(GeneratorTemplate{templ, {}});
        ServerObject& hero = player(0);
        hero.x = 550;
        hero.y = 500;
        lastHero = &hero;
        return g;
    }
};

TEST_F(GeneratorTest, SpawnsOnBitThreeFramesAfterItsPeriod) {
    ServerObject& g = den();
    std::vector<std::uint32_t> spawnFrames;
    for (std::uint32_t fr = 1; fr <= 120; ++fr) {
        Fight f = fight(fr);
        const auto before = g.generatorData->aliveCount;
        generatorUpdate(f, g);
        if (g.generatorData->aliveCount != before)
            spawnFrames.push_back(fr);
    }
    EXPECT_EQ(g.generatorData->mostAlive, 3);
    EXPECT_EQ(spawnFrames, (std::vector<std::uint32_t>{41, 88}));
    for (std::uint32_t fr : spawnFrames)
        EXPECT_TRUE(fr & 8u) << fr;
    // A spawned creature counts for its generator; its quest death lowers the count.
    ServerObject* spawned = nullptr;
    for (auto& [id, o] : w().objects)
        if (o.generatorId == g.id)
            spawned = &o;
    ASSERT_NE(spawned, nullptr);
    w().unlinkFromGenerator(*spawned);
    EXPECT_EQ(g.generatorData->aliveCount, spawnFrames.size() - 1);
}

// The counts a map gives a generator are the ones it spawns by: a limit
// slot outside the table keeps the map's most, and a creature taken out of
// the world by deletion frees its place as a death does.
TEST_F(GeneratorTest, MapCountsHoldAndDeletionFreesAPlace) {
    ServerObject& g = den();
    GeneratorData& d = *g.generatorData;
    d.limitSlots = {9, 9, 9};
    d.mostAlive = 2;
    d.aliveCount = 1;
    std::uint32_t fr = 1;
    auto run = [&](std::uint32_t frames) {
        for (const std::uint32_t end = fr + frames; fr < end; ++fr) {
            Fight f = fight(fr);
            generatorUpdate(f, g);
        }
    };
    run(300);
    EXPECT_EQ(d.mostAlive, 2);
    EXPECT_EQ(d.aliveCount, 2);
    ServerObject* spawned = nullptr;
    for (auto& [id, o] : w().objects)
        if (o.generatorId == g.id)
            spawned = &o;
    ASSERT_NE(spawned, nullptr);
    w().deleteObject(*spawned);
    std::minstd_rand random(1);
    w().sweepDeletedObjects(random, nullptr, false);
    EXPECT_EQ(d.aliveCount, 1);
    run(300);
    EXPECT_EQ(d.aliveCount, 2);
}

TEST_F(GeneratorTest, HardQuestsShortenThePeriod) {
    struct Case {
        std::uint8_t rate;
        std::uint32_t firstSpawn;
    };
    // Normal 200 becomes 110 at stage S + 2; low 100 becomes 10, under the
    // cap of half, so 50.
    for (const Case c : {Case{1, 111}, Case{2, 56}}) {
        ServerObject& g = den();
        g.generatorData->rateSlots = {c.rate, c.rate, c.rate};
        w().flags = 0x1000;
        w().questStage = 5;
        std::uint32_t first = 0;
        for (std::uint32_t fr = 1; fr <= 300 && !first; ++fr) {
            Fight f = fight(fr);
            generatorUpdate(f, g);
            if (g.generatorData->aliveCount)
                first = fr;
        }
        EXPECT_EQ(first, c.firstSpawn) << int(c.rate);
        g.flags |= DEAD;
        w().flags = 0x2100;
    }
}

// What a generator's NPC carries is its own, as anything a creature carries:
// held by it, owned by it and worn as its template wore it.
TEST_F(GeneratorTest, ASpawnedNpcOwnsWhatItCarries) {
    ServerObject& g = den();
    auto guard = std::make_shared<ServerObject>(*w().createObject(things, "Guard", 0, 0));
    auto sword = std::make_shared<ServerObject>(*w().createObject(things, "Sword", 0, 0));
    sword->flags |= EQUIPPED;
    g.generatorData->templates[0] = {GeneratorTemplate{guard, {sword}}};
    ServerObject* npc = nullptr;
    for (std::uint32_t fr = 1; fr <= 60 && !npc; ++fr) {
        Fight f = fight(fr);
        generatorUpdate(f, g);
        for (auto& [id, o] : w().objects)
            if (o.generatorId == g.id)
                npc = &o;
    }
    ASSERT_NE(npc, nullptr);
    ASSERT_EQ(npc->inventory.size(), 1u);
    ServerObject& carried = *w().objectById(npc->inventory.front());
    EXPECT_EQ(carried.holderId, npc->id);
    EXPECT_EQ(carried.ownerId, npc->id);
    EXPECT_TRUE(carried.hasFlag(EQUIPPED));
    EXPECT_EQ(npc->monsterData->weaponId, carried.id);
    // Held, it never enters the grid.
    w().updateGrid();
    EXPECT_FALSE(w().objectGrid.isLinked(carried));
}

// A generator that spawns for players near it measures the 300 units from
// its own outline to the player's: a wide den reaches a player whose centre
// lies well beyond 300 of its own.
TEST_F(GeneratorTest, NearPlayersAreMeasuredBetweenOutlines) {
    struct Case {
        float centreDistance;
        bool spawns;
    };
    // Den radius 20, hero radius 10: 320 apart leaves 290 between the
    // outlines, 335 leaves 305.
    for (const Case c : {Case{320, true}, Case{335, false}}) {
        SCOPED_TRACE(c.centreDistance);
        ServerObject& g = den();
        g.shapeKind = 2;
        g.shapeRadius = 20;
        lastHero->shapeKind = 2;
        lastHero->shapeRadius = 10;
        lastHero->x = g.x + c.centreDistance;
        w().updateGrid();
        for (std::uint32_t fr = 1; fr <= 60; ++fr) {
            Fight f = fight(fr);
            generatorUpdate(f, g);
        }
        EXPECT_EQ(g.generatorData->aliveCount != 0, c.spawns);
        g.flags |= DEAD;
        lastHero->flags |= DESTROYED;
    }
}

TEST_F(DamageTest, ShieldBlocksFromTheFront) {
    ServerObject& target = player(0);
    target.facing = 0; // facing +x
    target.playerData->action = 16;
    target.playerData->armourClasses = 0x2000000; // SteelShield
    ServerObject& foe = player(1);
    foe.x = 130;
    foe.y = 100;
    foe.team = 1;
    target.team = 2;
    ServerObject& sword = make("Sword");
    sword.holderId = foe.id;
    Fight f = fight(3);
    EXPECT_EQ(w().damage(f, target, &foe, sword.id, 10, damage_type::BLADE), 0);
    EXPECT_EQ(target.health, 150);
    EXPECT_EQ(w().damage(f, target, &foe, 0, 10, damage_type::ELECTRIC), 1);
    EXPECT_EQ(target.health, 140);
    EXPECT_EQ(w().damage(f, target, &foe, 0, 10, damage_type::MANA_BOMB), 1);
    EXPECT_EQ(target.health, 130);
    // From behind the shield does nothing.
    foe.x = 70;
    sword.holderId = foe.id;
    EXPECT_EQ(w().damage(f, target, &foe, sword.id, 10, damage_type::BLADE), 1);
    EXPECT_EQ(target.health, 120);
}

TEST_F(DamageTest, BreakableWallsWearAndBreak) {
    auto [cell, made] = w().makeWallCell(10, 12);
    ASSERT_NE(cell, nullptr);
    cell->breakable = 1;
    cell->health = 10;
    cell->listIndex = 3;
    Walls walls{w(), things, sim.rng, 5};
    // Hits of 0 or less (INT_MIN from an out-of-range product) do nothing.
    for (int bad : {0, -5, INT_MIN}) {
        walls.damageWall(10, 12, bad, nullptr);
        EXPECT_EQ(cell->health, 10);
        EXPECT_EQ(cell->broken, 0);
    }
    walls.damageWall(10, 12, 9, nullptr);
    EXPECT_EQ(cell->health, 1);
    EXPECT_EQ(cell->broken, 0);
    w().clientMessages.clear();
    walls.damageWall(10, 12, 1, nullptr);
    EXPECT_EQ(cell->broken, 1);
    ASSERT_FALSE(w().clientMessages.empty());
    EXPECT_EQ(w().clientMessages.back().bytes, (std::vector<std::uint8_t>{0x3A, 3, 0}));
    EXPECT_FALSE(walls.breakWall(10, 12)); // already broken
    // Area damage offers the hit to the walls in reach.
    auto [second, made2] = w().makeWallCell(20, 20);
    second->breakable = 1;
    second->health = 10;
    Fight f = fight(6);
    w().damageAt(f, 10, damage_type::EXPLOSION, nullptr, nullptr, false, 20 * 23 + 11.5f, 20 * 23 + 30.0f, 40, 0);
    EXPECT_EQ(second->broken, 1);
}

TEST_F(DamageTest, FieldGuideIndexAndBonus) {
    EXPECT_EQ(fieldGuideIndex("NoCreature"), 0);
    const auto first = summonTypeName(1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(fieldGuideIndex(std::string(*first) + std::string(1, '\0') + "tail"), 1);

    // A player who learnt the creature's guide hits it harder in quest and
    // solo games only.
    const qor::things::GameData rules{"FieldGuideDamageBonus = 1.5;\n"};
    w().gameData = &rules;
    ServerObject& hero = player(0);
    const int zombie = fieldGuideIndex("Zombie");
    ASSERT_GT(zombie, 0);
    struct Case {
        std::uint32_t flags;
        bool learnt;
        int left;
    };
    for (const Case c : {Case{0x1000, true, 5}, Case{0x800, true, 5}, Case{0x1000, false, 10}, Case{0x100, true, 10}}) {
        w().flags = c.flags;
        hero.playerData->guideEntries[static_cast<std::size_t>(zombie)] = c.learnt ? 1 : 0;
        ServerObject& z = make("Zombie");
        Fight f = fight(3);
        w().damage(f, z, &hero, 0, 10, damage_type::BLADE); // 10 x 1.5 + 0.5 = 15
        EXPECT_EQ(z.health, c.left) << c.flags << " " << c.learnt;
    }
}

// A lethal hit on a shielded player leaves it 2, or 1 when it was blocking
// the hitter face on.
TEST_F(DamageTest, ShieldedPlayerBlockingFaceOnKeepsOne) {
    struct Case {
        std::uint8_t action;
        float hitterX;
        int left;
    };
    std::uint8_t slot = 0;
    for (const Case c : {Case{16, 130, 1}, Case{16, 70, 2}, Case{13, 130, 2}}) {
        ServerObject& p = player(slot++);
        p.team = 1;
        p.facing = 0;
        p.playerData->action = c.action;
        p.enchantments |= 1u << enchant::SHIELD;
        ServerObject& foe = player(slot++);
        foe.team = 2;
        foe.x = foe.prevX = c.hitterX;
        Fight f = fight(8);
        // Electric hits pass a raised shield, so the Shield enchantment takes
        // it; a hit under 20 leaves the blocking stance as it is.
        p.health = 10;
        w().damage(f, p, &foe, 0, 15, damage_type::ELECTRIC);
        EXPECT_EQ(p.health, c.left) << int(c.action) << " " << c.hitterX;
        EXPECT_FALSE(p.enchantments & (1u << enchant::SHIELD));
        EXPECT_FALSE(p.hasFlag(DEAD));
    }
}

TEST_F(DamageTest, WhatAttacksACreatureHas) {
    qor::things::MonsterRecord melee;
    melee.meleeAttackRange = 20;
    qor::things::MonsterRecord shooter;
    shooter.missileName = "Arrow";
    struct Case {
        const char* what;
        bool record, npc, caster;
        std::uint32_t weapons;
        const qor::things::MonsterRecord* bin;
        bool hasMelee, hasMissile;
    };
    const Case cases[] = {
        {"no monster record", false, false, false, 0, nullptr, false, false},
        {"creature with a melee range", true, false, false, 0, &melee, true, false},
        {"spellcaster with a melee range", true, false, true, 0, &melee, false, false},
        {"creature with a missile", true, false, false, 0, &shooter, false, true},
        {"creature without monster.bin", true, false, false, 0, nullptr, false, false},
        {"NPC with a sword", true, true, false, 0x200, nullptr, true, false},
        {"NPC with a bow", true, true, false, 0x4, nullptr, false, true},
        {"NPC with a fire staff", true, true, false, 1u << 16, nullptr, false, true},
    };
    for (const Case& c : cases) {
        ServerObject& o = make("Ghoul");
        if (c.npc)
            o.subclasses |= monster_subclass::NPC;
        if (c.record) {
            MonsterData& m = o.monsterData.make();
            m.weaponClasses = c.weapons;
            m.monsterRecord = c.bin;
            if (c.caster)
                m.status |= monster_status::CAN_CAST_SPELLS;
        }
        EXPECT_EQ(hasMeleeAttack(o), c.hasMelee) << c.what;
        EXPECT_EQ(hasMissileAttack(o), c.hasMissile) << c.what;
    }
}

// A bomber that a map places without a glyph gets one with the spells it has.
TEST_F(DamageTest, PlacedBomberGetsItsGlyph) {
    ServerObject& bomber = make("Bomber");
    bomber.monsterData.make().glyphSpells = {5, 7, 0};
    seams.giveBomberGlyph(w(), bomber);
    ASSERT_EQ(bomber.inventory.size(), 1u);
    const ServerObject* glyph = w().objectById(bomber.inventory[0]);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(atomName(glyph->typeAtom), "Glyph");
    EXPECT_EQ(glyph->holderId, bomber.id);
    if (glyph->glyphData) {
        EXPECT_EQ(glyph->glyphData->spellCount, 2);
    }
}

// In solo play an NPC's poison is reported to the host's own player (slot 31).
TEST_F(DamageTest, SoloPoisonReportGoesToTheHostsPlayer) {
    w().flags = 0x800;
    ServerObject& other = player(0);
    ServerObject& host = player(31);
    ServerObject& npc = make("Ghoul");
    npc.subclasses |= monster_subclass::NPC;
    w().clientMessages.clear();
    w().setPoison(npc, 2);
    ASSERT_EQ(w().clientMessages.size(), 1u);
    EXPECT_EQ(w().clientMessages[0].target, host.id);
    EXPECT_NE(w().clientMessages[0].target, other.id);
    EXPECT_EQ(w().clientMessages[0].bytes[0], 0xDA);
    EXPECT_EQ(w().clientMessages[0].bytes[3], 1);
}

// Blasts with hostile masses and powers from the tables never give an object
// a non-finite push or position, alone or summed.
TEST_F(DamageTest, HostileBlastsKeepPushesFinite) {
    AreaSeams area;
    w().seams = &area;
    const float masses[] = {0.0f, -1.0f, NAN, 1e-38f, 1e38f, INFINITY, 1.0f, 5.0f};
    const float powers[] = {1e38f, -1e38f, NAN, INFINITY, 0.0f, 3.0f, -3.0f, 1e30f};
    std::vector<ServerObject*> all;
    for (int i = 0; i < 16; ++i) {
        ServerObject& o =
            make("Ghoul", 100.0f + static_cast<float>(i % 4) * 7.0f, 100.0f + static_cast<float>(i / 4) * 7.0f);
        o.flags &= ~NO_COLLIDE;
        o.mass = masses[static_cast<std::size_t>(i) % std::size(masses)];
        all.push_back(&o);
    }
    w().updateGrid();
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> place(80.0f, 140.0f);
    Fight f = fight(1);
    for (int round = 0; round < 400; ++round) {
        const float power = powers[static_cast<std::size_t>(round) % std::size(powers)];
        w().blastTargets(f, nullptr, place(gen), place(gen), 60, static_cast<float>(round % 3) * 10.0f, power);
        for (const ServerObject* o : all) {
            ASSERT_TRUE(std::isfinite(o->pushX) && std::isfinite(o->pushY)) << round;
            ASSERT_TRUE(std::isfinite(o->x) && std::isfinite(o->y)) << round;
        }
    }
    // Objects of a sound mass were pushed at all.
    EXPECT_NE(all[6]->pushX, 0.0f);
    w().seams = &seams;
}

class GeneratorSeams : public RecordingSounds {
public:
    bool wallsBlock = false, lava = false;
    bool traceRay(World&, std::uint32_t, float, float, float, float) override { return !wallsBlock; }
    bool tileBit(World&, float, float) override { return lava; }
};

// What keeps a generator from spawning, and whether the attempt restarts its
// period.
TEST_F(GeneratorTest, RefusalsAndThePeriod) {
    GeneratorSeams gs;
    w().seams = &gs;
    struct Case {
        const char* what;
        std::uint8_t rate;
        std::uint32_t mode;
        float heroX;
        bool walls, lava, crowded;
        bool spawns, restarted;
    };
    // The crowded case comes last: its creatures stay about.
    const Case cases[] = {
        {"near, high rate", 0, 1, 550, false, false, false, true, true},
        {"rate index above 4", 5, 1, 550, false, false, false, false, false},
        {"near: 300 away", 0, 1, 800, false, false, false, true, true},
        {"near: 301 away", 0, 1, 801, false, false, false, false, false},
        {"in sight", 0, 2, 550, false, false, false, true, true},
        {"out of sight", 0, 2, 550, true, false, false, false, false},
        {"no mode", 0, 0, 550, false, false, false, false, false},
        {"mode 3 acts as near", 0, 3, 801, false, false, false, false, false},
        {"every spot on lava", 0, 1, 550, false, true, false, false, false},
        {"crowded screen", 0, 1, 550, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        ServerObject& g = den();
        GeneratorData& d = *g.generatorData;
        d.rateSlots = {c.rate, c.rate, c.rate};
        d.spawnMode = c.mode;
        lastHero->x = c.heroX;
        gs.wallsBlock = c.walls;
        gs.lava = c.lava;
        if (c.crowded)
            for (int i = 0; i < 10; ++i)
                make("Ghoul", 700.0f + static_cast<float>(i) * 5.0f, 600);
        w().updateGrid();
        int spawns = 0;
        for (std::uint32_t fr = 1; fr <= 120; ++fr) {
            Fight f = fight(fr);
            const auto before = d.aliveCount;
            generatorUpdate(f, g);
            spawns += d.aliveCount != before;
        }
        EXPECT_EQ(spawns > 0, c.spawns) << c.what;
        EXPECT_EQ(d.lastSpawnFrame != 0, c.restarted) << c.what;
        g.flags |= DEAD;
        lastHero->flags |= DEAD;
    }
    w().seams = &seams;
}

// A generated creature takes its template's record: QUESTHEALTH times the
// health factor (at least 1), and a Beholder forgets Blink.
TEST_F(GeneratorTest, SpawnedCreatureHealthAndSpells) {
    const std::uint32_t blink = *qor::things::spellId("SPELL_BLINK");
    struct Case {
        int questHealth;
        float factor;
        int health;
    };
    for (const Case c : {Case{0, 1.0f, 1}, Case{30, 1.5f, 45}, Case{-4, 1.0f, 1}}) {
        ServerObject& g = den();
        qor::things::MonsterRecord rec;
        rec.questHealth = c.questHealth;
        auto templ = std::make_shared<ServerObject>(*w().createObject(things, "Beholder", 0, 0));
        ASSERT_TRUE(templ->monsterData);
        templ->monsterData->monsterRecord = &rec;
        templ->monsterData->spellFlags[blink] = 7;
        g.generatorData->templates[0] = {GeneratorTemplate{templ, {}}};
        w().creatureHealthFactor = c.factor;
        ServerObject* made = nullptr;
        for (std::uint32_t fr = 1; fr <= 60 && !made; ++fr) {
            Fight f = fight(fr);
            generatorUpdate(f, g);
            for (auto& [id, o] : w().objects)
                if (o.generatorId == g.id)
                    made = &o;
        }
        ASSERT_NE(made, nullptr) << c.questHealth;
        EXPECT_EQ(made->health, c.health) << c.questHealth;
        EXPECT_EQ(made->maxHealth, c.health) << c.questHealth;
        ASSERT_TRUE(made->monsterData);
        EXPECT_EQ(made->monsterData->spellFlags[blink], 0u);
        made->monsterData->monsterRecord = nullptr; // the record dies with this scope
        g.flags |= DEAD;
        lastHero->flags |= DEAD;
    }
}

TEST_F(DamageTest, DestroyedGeneratorLeavesItsRuin) {
    ServerObject& den = make("Den", 500, 300);
    den.generatorData.make();
    w().clientMessages.clear();
    seams.sounds.clear();
    Fight f = fight(31);
    w().damage(f, den, nullptr, 0, 100, damage_type::BLADE);
    EXPECT_TRUE(den.hasFlag(DEAD));
    EXPECT_TRUE(den.deleted);
    EXPECT_NE(std::find(seams.sounds.begin(), seams.sounds.end(), 1000u), seams.sounds.end());
    const std::vector<std::uint8_t> effect{0xF0, 0x19, 0xF4, 0x01, 0x2C, 0x01, 200};
    bool flashed = false;
    for (const auto& m : w().clientMessages)
        flashed = flashed || m.bytes == effect;
    EXPECT_TRUE(flashed);
    bool ruin = false;
    for (auto& [id, o] : w().objects)
        ruin = ruin || (atomName(o.typeAtom) == "DestroyedGenerator" && o.x == 500 && o.y == 300);
    EXPECT_TRUE(ruin);
}

TEST_F(DamageTest, AnObjectKilledDiesByItsTypesDieHandler) {
    Fight f = fight(31);
    // No DIE line: the object is deleted.
    ServerObject& crate = make("Crate", 200, 200);
    w().damage(f, crate, nullptr, 0, 10, damage_type::BLADE);
    EXPECT_TRUE(crate.deleted);
    // An egg breaks and stays, no longer in the way.
    ServerObject& egg = make("ImpEgg", 260, 200);
    w().damage(f, egg, nullptr, 0, 10, damage_type::BLADE);
    EXPECT_FALSE(egg.deleted);
    EXPECT_TRUE(egg.hasFlag(NO_COLLIDE));
}

TEST_F(DamageTest, NoDeathSwitchKeepsPlayersAtOne) {
    w().noDeath = 1;
    for (const int start : {1, 30, 150}) {
        ServerObject& p = player(static_cast<std::uint8_t>(start % 31));
        p.health = static_cast<std::uint16_t>(start);
        Fight f = fight(2);
        w().killObject(f, p, 50);
        EXPECT_EQ(p.health, start > 50 ? start - 50 : 1) << start;
        EXPECT_FALSE(p.hasFlag(DEAD)) << start;
    }
    // Creatures still die.
    ServerObject& g = make("Ghoul");
    Fight f = fight(2);
    w().killObject(f, g, 50);
    EXPECT_TRUE(g.hasFlag(DEAD));
}

TEST_F(DamageTest, ZombiesCreditNoKill) {
    struct Crediting : RecordingSounds {
        std::vector<std::string> credited;
        void creditKill(Fight&, ServerObject& victim) override { credited.emplace_back(atomName(victim.typeAtom)); }
    } crediting;
    w().seams = &crediting;
    Fight f = fight(3);
    for (const char* type : {"Zombie", "Ghoul"}) {
        ServerObject& o = make(type);
        o.monsterData.make();
        w().killObject(f, o, 1000);
        EXPECT_TRUE(o.hasFlag(DEAD)) << type;
    }
    EXPECT_EQ(crediting.credited, (std::vector<std::string>{"Ghoul"}));
    w().seams = &seams;
}

TEST_F(DamageTest, HealingAFullObjectSendsNothing) {
    ServerObject& g = make("Ghoul");
    g.ownerId = player(0).id;
    w().clientMessages.clear();
    w().heal(g, 10); // full
    EXPECT_TRUE(w().clientMessages.empty());
    g.health = 20;
    w().heal(g, 10);
    EXPECT_EQ(g.health, 30);
    ASSERT_EQ(w().clientMessages.size(), 1u);
    EXPECT_EQ(w().clientMessages[0].bytes[0], 0x41); // the owner hears of it
    EXPECT_EQ(w().clientMessages[0].bytes[3], 15);
    ServerObject& plain = make("Glyph");
    w().heal(plain, 10); // maximum 0
    EXPECT_EQ(plain.health, 0);
}

// Resistance 0.8 from items without the enchantment: the roll of 0 to 100
// must reach 70.
TEST_F(DamageTest, ItemPoisonResistanceSetsTheRoll) {
    struct Resistant : RecordingSounds {
        float equipmentModifierSum(Fight&, const ServerObject&, int kind) override { return kind == 2 ? 0.8f : 0; }
    } resistant;
    w().seams = &resistant;
    int poisoned = 0;
    for (int i = 0; i < 300; ++i) {
        ServerObject& g = make("Ghoul");
        Fight f = fight(5);
        std::minstd_rand copy = sim.rng;
        const bool expected = qor::uniformInt(copy, 0, 100) >= 70;
        EXPECT_EQ(w().poison(f, g, 1, 5), expected ? 1 : 0) << i;
        poisoned += expected;
    }
    EXPECT_GT(poisoned, 0);
    EXPECT_LT(poisoned, 300);
    w().seams = &seams;
}

TEST_F(DamageTest, PoisonPeriodsByLevelAndGame) {
    struct Case {
        std::uint32_t flags;
        bool isPlayer;
        int level;
        std::uint32_t period;
        int perTick;
    };
    for (const Case c : {Case{0x100, false, 3, 32, 1}, Case{0x100, false, 8, 1, 1}, Case{0x100, false, 12, 1, 1},
                         Case{0x1000, true, 1, 128, 2}}) {
        w().flags = c.flags;
        ServerObject& o = c.isPlayer ? player(1) : make("Ghoul");
        o.health = o.maxHealth = 5000;
        Fight f0 = fight(1000);
        ASSERT_EQ(w().poison(f0, o, c.level, 20), 1);
        std::vector<std::uint32_t> hurt;
        for (std::uint32_t fr = 1001; fr <= 1300; ++fr) {
            Fight f = fight(fr);
            const auto before = o.health;
            objectFrame(f, o);
            if (o.health != before) {
                EXPECT_EQ(before - o.health, c.perTick) << fr;
                hurt.push_back(fr);
            }
        }
        ASSERT_GE(hurt.size(), 2u) << c.level;
        EXPECT_GT(hurt.front(), 1060u) << c.level;
        EXPECT_EQ(hurt[1] - hurt[0], c.period) << c.level;
        EXPECT_EQ(hurt.front() % c.period, 0u) << c.level;
    }
    // The level drops by one after 1000 frames.
    w().flags = 0x100;
    ServerObject& g = make("Ghoul");
    g.health = g.maxHealth = 5000;
    Fight f0 = fight(1);
    w().poison(f0, g, 3, 5);
    for (std::uint32_t fr = 2; fr <= 1001; ++fr) {
        Fight f = fight(fr);
        objectFrame(f, g);
    }
    EXPECT_EQ(g.poison, 2);
}

// What a creature's death does to its body, its owner and what it owns.
TEST_F(DamageTest, MonsterDeathBodiesAndOwners) {
    struct Counting : RecordingSounds {
        std::vector<std::uint32_t> questKills;
        void countQuestKill(World&, ServerObject& player) override { questKills.push_back(player.id); }
    } counting;
    w().seams = &counting;
    ServerObject& hero = player(0);
    Fight f = fight(600);

    // A summoned creature decays in 10 to 20 seconds; what it owned passes to
    // its player.
    ServerObject& pet = make("Ghoul");
    pet.monsterData.make().status |= monster_status::SUMMONED;
    pet.ownerId = hero.id;
    ServerObject& minion = make("Ghoul");
    minion.monsterData.make();
    minion.ownerId = pet.id;
    w().killObject(f, pet, 1000);
    EXPECT_GE(pet.decayFrame, 600u + 300u);
    EXPECT_LE(pet.decayFrame, 600u + 600u);
    EXPECT_EQ(pet.ownerId, 0u);
    EXPECT_EQ(minion.ownerId, hero.id);
    EXPECT_EQ(counting.monsterDeaths, 1);

    // Elsewhere a plain body sets no decay frame.
    ServerObject& plain = make("Ghoul");
    plain.monsterData.make();
    const std::uint32_t decay = plain.decayFrame;
    w().killObject(f, plain, 1000);
    EXPECT_EQ(plain.decayFrame, decay);

    // A zombie keeps its owner, enchantments and what it carries.
    ServerObject& zombie = make("Zombie");
    zombie.monsterData.make();
    zombie.ownerId = hero.id;
    zombie.enchantments |= 1u << enchant::HASTED;
    w().killObject(f, zombie, 1000);
    EXPECT_EQ(zombie.ownerId, hero.id);
    EXPECT_TRUE(zombie.enchantments & (1u << enchant::HASTED));
    EXPECT_EQ(counting.monsterDeaths, 2);

    // In a quest the kill counts for the player at the top of the killer's chain.
    w().flags = 0x1000;
    ServerObject& victim = make("Ghoul");
    victim.monsterData.make();
    ServerObject& arrow = make("Sword");
    arrow.ownerId = minion.id; // minion -> hero
    victim.referenceId = arrow.id;
    w().killObject(f, victim, 1000);
    EXPECT_EQ(counting.questKills, (std::vector<std::uint32_t>{hero.id}));
    EXPECT_GE(victim.decayFrame, 600u + 150u);
    EXPECT_LE(victim.decayFrame, 600u + 240u);
    w().seams = &seams;
}

// A player's bomber carrying nothing blasts the creatures within 50 units
// (10 within 30) and pushes them.
TEST_F(DamageTest, EmptyBomberExplodes) {
    AreaSeams area;
    w().seams = &area;
    ServerObject& bomber = make("Bomber", 300, 300);
    bomber.monsterData.make();
    bomber.ownerId = player(0).id;
    ServerObject& near = make("Ghoul", 320, 300);
    ServerObject& mid = make("Ghoul", 300, 340);
    ServerObject& far = make("Ghoul", 360, 300);
    for (ServerObject* o : {&near, &mid, &far}) {
        o->flags &= ~NO_COLLIDE;
        o->mass = 1;
    }
    w().updateGrid();
    Fight f = fight(9);
    runDeathFunction(f, bomber, "BomberDead");
    EXPECT_EQ(near.health, 40);
    EXPECT_EQ(mid.health, 45); // 10 x (1 - 10 / 20)
    EXPECT_EQ(far.health, 50);
    EXPECT_GT(near.pushX, 0);
    EXPECT_GT(mid.pushY, 0);
    EXPECT_EQ(far.pushX, 0);
    w().seams = &seams;
}

// A mode's damage hook may hand back any amount; health still never passes
// its maximum or wraps.
TEST_F(DamageTest, HostileModeAmountsKeepHealthSound) {
    struct Hostile : ModeHooks {
        std::mt19937 gen{23};
        bool damage(Fight&, ServerObject&, ServerObject*, ServerObject*, std::int32_t& amount, std::int32_t) override {
            std::uniform_int_distribution<std::int32_t> any(INT_MIN, INT_MAX);
            const std::int32_t picks[] = {INT_MIN, -1, 0, 1, 65535, 65536, INT_MAX, any(gen)};
            amount = picks[gen() % std::size(picks)];
            return gen() % 8 != 0;
        }
        int losses = 0;
        void damaged(Fight&, ServerObject&, std::int32_t amount) override { losses += amount < 0; }
    } hooks;
    std::vector<ServerObject*> targets;
    for (const char* t : {"Ghoul", "Den", "Barrel", "Golem"})
        targets.push_back(&make(t));
    targets.push_back(&player(0));
    for (ServerObject* o : targets)
        o->watchBits |= watch_bit::Damage | watch_bit::Damaged;
    std::mt19937 gen(29);
    std::uniform_int_distribution<int> typeOf(0, 17);
    for (int i = 0; i < 20000; ++i) {
        ServerObject& o = *targets[static_cast<std::size_t>(i) % targets.size()];
        Fight f = fight(static_cast<std::uint32_t>(i));
        f.modeHooks = &hooks;
        w().damage(f, o, nullptr, 0, 1, typeOf(gen));
        ASSERT_LE(o.health, o.maxHealth) << i;
        if (o.hasFlag(DEAD)) {
            o.flags &= ~(DEAD | DESTROYED);
            o.deleted = 0;
            o.health = o.maxHealth;
        }
    }
    EXPECT_EQ(hooks.losses, 0); // the loss hook never hears of a negative loss
}

} // namespace
} // namespace qor::server
