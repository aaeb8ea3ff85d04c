#include "server/tests/ai_test_world.h"

#include "qor/net/game_messages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qor::server {
namespace {

using namespace ai;
using action_test::AiWorld;
using action_test::cellCentre;

qor::things::MonsterRecord& striker(AiWorld& w, std::string function, float range = 20, float impact = 5) {
    qor::things::MonsterRecord& r = w.record();
    r.meleeStrikeFunction = std::move(function);
    r.meleeAttackRange = range;
    r.meleeAttackDamage = 10;
    r.meleeAttackDamageType = 2; // crush
    r.meleeAttackImpact = impact;
    return r;
}

bool pushed(const AiWorld& w, const ServerObject& o, float force) {
    return std::any_of(w.seams.pushes.begin(), w.seams.pushes.end(),
                       [&](const auto& p) { return p.id == o.id && p.force == force; });
}

// An ogre at (500, 500) facing +x swings in a cone; reach is 20 beyond the
// outlines (ogre radius 16).
TEST(MeleeStrike, OgreSweepHitsEverythingInItsConeAndReach) {
    struct Case {
        const char* what;
        float x, y;
        bool hit;
    };
    const Case cases[] = {
        {"barrel ahead", 540, 500, true},
        {"barrel ahead and to the side", 530, 515, true},
        {"barrel beside (dot 0.4 or less)", 505, 530, false},
        {"barrel behind", 470, 500, false},
        {"barrel beyond reach", 560, 500, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AiWorld w;
        auto& r = striker(w, "OgreStrike");
        ServerObject& ogre = w.creature(500, 500, &r, "Ogre");
        ogre.facing = 0;
        w.watcher(500, 500);
        ServerObject& barrel = w.object("Barrel", k.x, k.y);
        barrel.health = barrel.maxHealth = 100;
        Fight f = w.fight(200);
        EXPECT_EQ(meleeStrike(f, ogre), k.hit);
        EXPECT_EQ(barrel.health < 100, k.hit);
        EXPECT_EQ(pushed(w, barrel, 5), k.hit);
        EXPECT_EQ(w.shakes(), 0);
    }
}

TEST(MeleeStrike, OgreHitsABarrelAndAPlayerAtOnceAndItsImpactMayBeZeroOrNegative) {
    for (float impact : {5.0f, 0.0f, -3.0f}) {
        SCOPED_TRACE(impact);
        AiWorld w;
        auto& r = striker(w, "OgreStrike", 20, impact);
        ServerObject& ogre = w.creature(500, 500, &r, "Ogre");
        ServerObject& barrel = w.object("Barrel", 535, 490);
        barrel.health = barrel.maxHealth = 100;
        ServerObject& hero = w.player(535, 512);
        Fight f = w.fight(200);
        EXPECT_TRUE(meleeStrike(f, ogre));
        EXPECT_LT(barrel.health, 100);
        EXPECT_LT(hero.health, 100);
        // Every one struck is pushed, with a push of 0 too (it wakes what it hits).
        EXPECT_TRUE(pushed(w, barrel, impact));
        EXPECT_TRUE(pushed(w, hero, impact));
    }
}

TEST(MeleeStrike, OgreSwingStopsAtWalls) {
    qor::testdata::MapBuilder b;
    for (int y = 18; y <= 26; ++y)
        b.addWall(23, static_cast<std::uint8_t>(y), 1);
    AiWorld w(b);
    auto& r = striker(w, "OgreStrike", 30);
    // The wall column 23 spans x 529..552: the ogre on one side, the barrel on the other.
    ServerObject& ogre = w.creature(515, cellCentre(22), &r, "Ogre");
    ServerObject& barrel = w.object("Barrel", 560, cellCentre(22));
    barrel.health = barrel.maxHealth = 100;
    Fight f = w.fight(200);
    EXPECT_FALSE(meleeStrike(f, ogre));
    EXPECT_EQ(barrel.health, 100);
}

TEST(MeleeStrike, GolemStampHitsInFrontShakesTheGroundAndCountsOnlyCreatures) {
    struct Case {
        const char* function;
        bool withPlayer;
        float impact;
        bool hit;
        bool pushes;
    };
    const Case cases[] = {
        {"StoneGolemStrike", false, 5, false, true}, // only a barrel: a miss
        {"StoneGolemStrike", true, 5, true, true},
        {"MechGolemStrike", true, 0, true, false}, // impact 0 pushes nothing
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.function);
        AiWorld w;
        auto& r = striker(w, k.function, 20, k.impact);
        ServerObject& golem = w.creature(500, 500, &r, "Ogre");
        golem.facing = 0;
        w.watcher(500, 500);
        ServerObject& barrel = w.object("Barrel", 530, 505);
        barrel.health = barrel.maxHealth = 100;
        ServerObject* hero = k.withPlayer ? &w.player(530, 490) : nullptr;
        Fight f = w.fight(200);
        EXPECT_EQ(meleeStrike(f, golem), k.hit);
        EXPECT_LT(barrel.health, 100);
        if (hero) {
            EXPECT_LT(hero->health, 100);
        }
        EXPECT_EQ(pushed(w, barrel, k.impact), k.pushes);
        EXPECT_EQ(w.shakes(), 1);
    }
}

TEST(MeleeStrike, ASweepDuringAnotherGridWalkMissesAndTheGolemStillShakes) {
    for (const char* function : {"OgreStrike", "StoneGolemStrike"}) {
        SCOPED_TRACE(function);
        AiWorld w;
        auto& r = striker(w, function);
        ServerObject& c = w.creature(500, 500, &r, "Ogre");
        w.player(530, 500);
        w.watcher(500, 500);
        Fight f = w.fight(200);
        w.world.objectGrid.queryDepth = 1;
        EXPECT_FALSE(meleeStrike(f, c));
        w.world.objectGrid.queryDepth = 0;
        EXPECT_EQ(w.shakes(), std::string(function) == "OgreStrike" ? 0 : 1);
        EXPECT_TRUE(w.seams.pushes.empty());
    }
}

TEST(MeleeStrike, AnEmptySwingMissesOnlyForWaspsAndSpiders) {
    const std::pair<const char*, bool> cases[] = {
        {"WaspStrike", false},    {"SpiderStrike", false}, {"SpittingSpiderStrike", false},
        {"ScorpionStrike", true}, {"GhostStrike", true},   {"", true},
        {"SomethingElse", true},  {"BomberStrike", true},  {"spiderstrike", true}, // names compare exactly
    };
    for (const auto& [function, result] : cases) {
        SCOPED_TRACE(function);
        AiWorld w;
        auto& r = striker(w, function);
        ServerObject& c = w.creature(500, 500, &r);
        Fight f = w.fight(200);
        EXPECT_EQ(meleeStrike(f, c), result);
    }
}

TEST(MeleeStrike, SingleTargetBlowDamagesPushesAndStopsAtWalls) {
    qor::testdata::MapBuilder b;
    b.addWall(23, 30, 1);
    AiWorld w(b);
    auto& r = striker(w, "", 30);
    ServerObject& c = w.creature(515, cellCentre(30), &r);
    c.facing = 0;
    ServerObject& behindWall = w.player(560, cellCentre(30));
    Fight f = w.fight(200);
    EXPECT_FALSE(meleeStrike(f, c)); // the wall is in the way
    EXPECT_EQ(behindWall.health, 100);

    ServerObject& near = w.creature(300, 300, &r);
    near.facing = 0;
    ServerObject& hero = w.player(325, 300);
    EXPECT_TRUE(meleeStrike(f, near));
    EXPECT_LT(hero.health, 100);
    EXPECT_TRUE(pushed(w, hero, 5));
}

std::vector<std::string> informKeys(const World& w, std::uint32_t target) {
    std::vector<std::string> keys;
    for (const auto& m : w.clientMessages)
        if (m.bytes.size() > 3 && m.bytes[0] == 0xA9 && m.bytes[1] == 15 && m.target == target)
            keys.emplace_back(reinterpret_cast<const char*>(m.bytes.data() + 3));
    return keys;
}

TEST(MeleeStrike, WaspWithChanceHundredPoisonsAndOnlyAPlayerIsTold) {
    AiWorld w;
    auto& r = striker(w, "WaspStrike", 20, 0);
    r.meleeAttackPoisonChance = 100;
    r.meleeAttackPoisonStrength = 3;
    r.meleeAttackPoisonMax = 6;
    ServerObject& wasp = w.creature(500, 500, &r);
    wasp.facing = 0;
    ServerObject& hero = w.player(525, 500);
    Fight f = w.fight(200);
    EXPECT_TRUE(meleeStrike(f, wasp));
    EXPECT_EQ(hero.poison, 3);
    EXPECT_EQ(informKeys(w.world, hero.id), std::vector<std::string>{"aifunc.c:PoisonedByWasp"});
    EXPECT_TRUE(w.seams.pushes.empty()); // impact 0

    // Another creature (made an enemy by a team) is poisoned without a message.
    AiWorld w2;
    auto& r2 = striker(w2, "WaspStrike", 20, 0);
    r2.meleeAttackPoisonChance = 100;
    r2.meleeAttackPoisonStrength = 3;
    r2.meleeAttackPoisonMax = 6;
    ServerObject& wasp2 = w2.creature(500, 500, &r2);
    ServerObject& ghoul = w2.creature(525, 500);
    wasp2.team = 1;
    ghoul.team = 2;
    Fight f2 = w2.fight(200);
    EXPECT_TRUE(meleeStrike(f2, wasp2));
    EXPECT_EQ(ghoul.poison, 3);
    EXPECT_TRUE(w2.world.clientMessages.empty());
}

TEST(MeleeStrike, PoisonStepKeysAndAChanceOfZeroNeverPoisons) {
    const std::pair<const char*, const char*> cases[] = {
        {"SpiderStrike", "aifunc.c:Poisoned"},
        {"SpittingSpiderStrike", "aifunc.c:Poisoned"},
        {"ScorpionStrike", "aifunc.c:PoisonedByScorpion"},
        {"VileZombieStrike", "aifunc.c:PoisonedByZombie"},
    };
    for (const auto& [function, key] : cases) {
        SCOPED_TRACE(function);
        for (int chance : {0, 100}) {
            AiWorld w;
            auto& r = striker(w, function);
            r.meleeAttackPoisonChance = chance;
            r.meleeAttackPoisonStrength = 2;
            r.meleeAttackPoisonMax = 4;
            ServerObject& c = w.creature(500, 500, &r);
            ServerObject& hero = w.player(525, 500);
            Fight f = w.fight(200);
            EXPECT_TRUE(meleeStrike(f, c));
            if (chance == 0) {
                EXPECT_EQ(hero.poison, 0);
                EXPECT_TRUE(informKeys(w.world, hero.id).empty());
            } else {
                EXPECT_EQ(hero.poison, 2);
                EXPECT_EQ(informKeys(w.world, hero.id), std::vector<std::string>{key});
            }
        }
    }
}

TEST(MeleeStrike, GhostHoldsItsVictimAndRunsFromTheSpot) {
    AiWorld w;
    auto& r = striker(w, "GhostStrike", 20, 0);
    ServerObject& ghost = w.creature(500, 500, &r, "Ghost");
    ghost.facing = 0;
    ServerObject& hero = w.player(522, 500);
    Fight f = w.fight(200);
    aiPushAction(f, ghost, ACTION_MELEE_ATTACK)->started = 1;
    EXPECT_TRUE(meleeStrike(f, ghost));
    EXPECT_TRUE(hero.enchantments & (1u << 5));
    EXPECT_EQ(hero.enchantFrames[5], 60);
    EXPECT_EQ(hero.enchantPower[5], 3);
    // The started attack gave way to the turn; the flight lies on top of a time limit.
    EXPECT_EQ(AiWorld::stack(ghost),
              (std::vector<std::int32_t>{ACTION_IDLE, ACTION_FACE_LOCATION, DEPENDENCY_TIME, ACTION_FLEE}));
    const AiStackEntry& limit = ghost.monsterData->stack[2];
    EXPECT_GE(limit.wordA(), 260u);
    EXPECT_LE(limit.wordA(), 320u);
    EXPECT_EQ(AiWorld::argX(AiWorld::top(ghost)), 522);
    EXPECT_EQ(AiWorld::top(ghost).wordB(), 0u);
}

} // namespace
} // namespace qor::server
