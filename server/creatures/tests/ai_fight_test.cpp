#include "server/creatures/ai_dependencies.h"
#include "server/tests/ai_test_world.h"
#include "server/world/directions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor::server {
namespace {

using namespace ai;
using action_test::AiWorld;
using action_test::cellCentre;
using Stack = std::vector<std::int32_t>;

ServerObject* newestMissile(AiWorld& w) {
    ServerObject* found = nullptr;
    for (auto& [id, o] : w.world.objects)
        if (o.hasClass(object_class::MISSILE))
            found = &o;
    return found;
}

qor::things::MonsterRecord& archer(AiWorld& w, std::string missile = "Arrow") {
    auto& r = w.record();
    r.missileName = std::move(missile);
    r.missileAttackRange = 200;
    r.missileAttackFrame = 3;
    return r;
}

TEST(AiFight, AMissileIsLedByItsFlightTimeAndNeverByAnInfiniteOne) {
    struct Case {
        const char* what;
        const char* missile;
        float targetVy;
        bool targetGone;
        // The aim as an offset from the shooter at (500, 500), given the
        // missile's speed s (the target stands 100 ahead).
        float (*aimX)(float s);
        float (*aimY)(float s);
    };
    const Case cases[] = {
        {"standing target", "Arrow", 0, false, [](float) { return 100.0f; }, [](float) { return 0.0f; }},
        // Flight time 100 / s; the target moves 2 a frame.
        {"moving target", "Arrow", 2, false, [](float) { return 100.0f; }, [](float s) { return 2 * 100 / s; }},
        // A missile of speed 0 has no flight time: it aims at the target.
        {"missile that does not fly", "Pebble", 2, false, [](float) { return 100.0f; }, [](float) { return 0.0f; }},
        {"target gone: the point", "Arrow", 2, true, [](float) { return 0.0f; }, [](float) { return -100.0f; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AiWorld w;
        auto& r = archer(w, k.missile);
        ServerObject& c = w.creature(500, 500, &r);
        c.facing = 0;
        ServerObject& hero = w.player(600, 500);
        hero.vy = k.targetVy;
        Fight f = w.fight(400);
        AiStackEntry* e = aiPushAction(f, c, ACTION_MISSILE_ATTACK);
        e->setPointA(500, 400);
        e->setWordB(k.targetGone ? 0xFFFF : hero.id);
        c.monsterData->animFrame = 3;
        aiMissileAttack(f, c);
        ServerObject* m = newestMissile(w);
        ASSERT_NE(m, nullptr);
        const float s = m->speed;
        EXPECT_EQ(s > 0, std::string(k.missile) == "Arrow");
        const float ox = k.aimX(s == 0 ? 1 : s), oy = k.aimY(s == 0 ? 1 : s);
        const float len = std::sqrt(ox * ox + oy * oy) + 0.1f;
        EXPECT_TRUE(std::isfinite(m->vx) && std::isfinite(m->vy));
        EXPECT_NEAR(m->vx, s * ox / len, 1e-5);
        EXPECT_NEAR(m->vy, s * oy / len, 1e-5);
        EXPECT_FLOAT_EQ(m->x, 516); // radius 12 + 4 ahead
        EXPECT_FLOAT_EQ(m->prevX, 516);
        EXPECT_EQ(m->y, 500);
        EXPECT_EQ(m->ownerId, c.id);
        EXPECT_TRUE(m->hasFlag(object_flag::ACTIVE));
        EXPECT_FALSE(m->deleted);
        EXPECT_EQ(w.seams.count(11), 1);
        EXPECT_EQ(AiWorld::top(c).kind, ACTION_MISSILE_ATTACK);
    }
}

TEST(AiFight, AShotIntoAWallIsLostButStillHeardAndAMissingTypeShootsNothing) {
    qor::testdata::MapBuilder b;
    b.addWall(23, 21, 1); // x 529 to 552
    AiWorld w(b);
    auto& r = archer(w);
    ServerObject& c = w.creature(515, cellCentre(21), &r);
    c.facing = 0;
    Fight f = w.fight(400);
    aiPushAction(f, c, ACTION_MISSILE_ATTACK)->setPointA(700, cellCentre(21));
    c.monsterData->animFrame = 3;
    aiMissileAttack(f, c);
    ServerObject* m = newestMissile(w);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->deleted);
    EXPECT_TRUE(m->destroyed());
    EXPECT_EQ(w.seams.count(11), 1);

    AiWorld w2;
    auto& r2 = archer(w2, "NoSuchMissile");
    ServerObject& c2 = w2.creature(500, 500, &r2);
    Fight f2 = w2.fight(400);
    aiPushAction(f2, c2, ACTION_MISSILE_ATTACK)->setPointA(700, 500);
    c2.monsterData->animFrame = 3;
    aiMissileAttack(f2, c2);
    EXPECT_EQ(newestMissile(w2), nullptr);
    EXPECT_EQ(w2.seams.count(11), 1);
    // Off the attack frame nothing is shot; the attack ends with its animation.
    c2.monsterData->animFrame = 2;
    c2.monsterData->animDone = 1;
    aiMissileAttack(f2, c2);
    EXPECT_EQ(w2.seams.count(11), 1);
    EXPECT_EQ(AiWorld::top(c2).kind, ACTION_IDLE);
}

struct PlanCase {
    const char* what;
    float meleeRange;
    const char* missile;
    std::uint32_t status;
    std::uint32_t subclass;
    float enemyX;
    Stack plan;
};

TEST(AiFight, TheAttackPlanDependsOnTheWaysTheCreatureFights) {
    const Stack melee = {
        ACTION_FIGHT,       DEPENDENCY_NO_NEW_ENEMY,        DEPENDENCY_ALIVE, DEPENDENCY_CAN_SEE, ACTION_MELEE_ATTACK,
        ACTION_FACE_OBJECT, DEPENDENCY_OBJECT_FARTHER_THAN, ACTION_MOVE_TO};
    const Stack missile = {ACTION_FIGHT,
                           DEPENDENCY_NO_NEW_ENEMY,
                           DEPENDENCY_CAN_SEE,
                           ACTION_MISSILE_ATTACK,
                           ACTION_FACE_OBJECT,
                           DEPENDENCY_BLOCKED_LINE_OF_FIRE,
                           DEPENDENCY_OBJECT_FARTHER_THAN,
                           DEPENDENCY_OR,
                           ACTION_MOVE_TO};
    const PlanCase cases[] = {
        {"melee monster", 20, "", 0, 0, 600, melee},
        {"archer", 0, "Arrow", 0, 0, 600, missile},
        {"archer holding its ground",
         0,
         "Arrow",
         monster_status::HOLD_YOUR_GROUND,
         0,
         600,
         {ACTION_FIGHT, DEPENDENCY_NO_NEW_ENEMY, DEPENDENCY_CAN_SEE, ACTION_MISSILE_ATTACK, ACTION_FACE_OBJECT}},
        // Both: hand to hand below half the missile range (outline distance), shooting beyond.
        {"both, enemy near",
         20,
         "Arrow",
         0,
         0,
         590,
         {ACTION_FIGHT, DEPENDENCY_NO_NEW_ENEMY, DEPENDENCY_ALIVE, DEPENDENCY_OBJECT_CLOSER_THAN, DEPENDENCY_CAN_SEE,
          ACTION_MELEE_ATTACK, ACTION_FACE_OBJECT, DEPENDENCY_OBJECT_FARTHER_THAN, ACTION_MOVE_TO}},
        {"both, enemy far", 20, "Arrow", 0, 0, 625, missile},
        {"spell caster without missile or melee", 0, "", monster_status::CAN_CAST_SPELLS, 0, 600, {ACTION_FIGHT}},
        {"neither, no spells",
         0,
         "",
         0,
         0,
         600,
         {ACTION_FIGHT, DEPENDENCY_NO_NEW_ENEMY, DEPENDENCY_ALIVE, ACTION_MOVE_TO}},
        {"NPC with a sword",
         0,
         "",
         0,
         monster_subclass::NPC,
         600,
         {ACTION_FIGHT, DEPENDENCY_NO_NEW_ENEMY, DEPENDENCY_ALIVE, DEPENDENCY_CAN_SEE, ACTION_MELEE_ATTACK,
          ACTION_FACE_OBJECT, DEPENDENCY_OBJECT_FARTHER_THAN, DEPENDENCY_WAIT_FOR_STAMINA, DEPENDENCY_OR,
          ACTION_MOVE_TO}},
    };
    for (const PlanCase& k : cases) {
        SCOPED_TRACE(k.what);
        AiWorld w;
        auto& r = w.record();
        r.meleeAttackRange = k.meleeRange;
        r.missileName = k.missile;
        r.missileAttackRange = 200;
        ServerObject& c = w.creature(500, 500, &r);
        c.monsterData->status |= k.status;
        c.subclasses |= k.subclass;
        // Outline distance: centre distance less radii 12 and 10.
        ServerObject& hero = w.player(k.enemyX, 500);
        c.monsterData->enemy = hero.id;
        Fight f = w.fight(400);
        AiStackEntry* fight = aiPushAction(f, c, ACTION_FIGHT);
        fight->setPointA(hero.x, hero.y);
        fight->setWordB(390);
        fight->started = 1;
        aiFight(f, c);
        EXPECT_EQ(AiWorld::stack(c), k.plan);
        EXPECT_EQ(c.monsterData->stack[0].wordB(), 400u);
        // The spell decisions come first and, casting nothing, leave the plan to the weapons.
        EXPECT_EQ(w.seams.decisions, (std::vector<std::string>{"protection", "disabling", "offensive"}));
    }
}

TEST(AiFight, AFightEnds) {
    struct Case {
        const char* what;
        bool enemy;
        bool enemyDead;
        std::uint32_t lastKnown;
        float ax;
        std::uint32_t status;
        bool lostDeadThere;
        Stack after;
    };
    const Case cases[] = {
        {"enemy killed", true, true, 400, 600, 0, false, {ACTION_IDLE}},
        {"enemy gone: walk to where it was",
         false,
         false,
         400,
         600,
         0,
         false,
         {ACTION_FIGHT, DEPENDENCY_NO_VISIBLE_ENEMY, ACTION_MOVE_TO}},
        {"enemy gone, already there", false, false, 400, 507, 0, false, {ACTION_IDLE}},
        {"enemy gone 301 frames ago", false, false, 99, 600, 0, false, {ACTION_IDLE}},
        {"enemy gone 300 frames ago",
         false,
         false,
         100,
         600,
         0,
         false,
         {ACTION_FIGHT, DEPENDENCY_NO_VISIBLE_ENEMY, ACTION_MOVE_TO}},
        {"enemy gone, holding its ground",
         false,
         false,
         400,
         600,
         monster_status::HOLD_YOUR_GROUND,
         false,
         {ACTION_IDLE}},
        {"lost enemy lies dead there", false, false, 400, 600, 0, true, {ACTION_IDLE}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AiWorld w;
        auto& r = w.record();
        r.meleeAttackRange = 20;
        ServerObject& c = w.creature(500, 500, &r);
        c.monsterData->status |= k.status;
        ServerObject& hero = w.player(k.ax, 500);
        if (k.enemy)
            c.monsterData->enemy = hero.id;
        if (k.enemyDead)
            hero.health = 0;
        c.monsterData->lostEnemy = hero.id;
        c.monsterData->sound = 5;
        c.monsterData->soundSource = hero.id;
        if (k.lostDeadThere)
            hero.flags |= object_flag::DEAD;
        Fight f = w.fight(400);
        AiStackEntry* fight = aiPushAction(f, c, ACTION_FIGHT);
        fight->setPointA(k.ax, 500);
        fight->setWordB(k.lastKnown);
        fight->started = 1;
        aiFight(f, c);
        EXPECT_EQ(AiWorld::stack(c), k.after);
        // A creature that finds its lost enemy dead forgets the sound it made.
        EXPECT_EQ(c.monsterData->sound, k.lostDeadThere ? 0u : 5u);
    }
}

TEST(AiFight, ARetreatLastsUntilHealthyUnlessCutOffFromItsSpells) {
    struct Case {
        int health;
        float resume;
        bool caster, antiMagic;
        bool pops;
    };
    const Case cases[] = {
        {100, 0.9f, false, false, true}, {90, 0.9f, false, false, true}, {89, 0.9f, false, false, false},
        {100, 0.9f, true, true, false},  {100, 0.9f, true, false, true}, {100, 0.9f, false, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.health << " " << k.caster << k.antiMagic);
        AiWorld w;
        ServerObject& c = w.creature(500, 500);
        c.health = static_cast<std::uint16_t>(k.health);
        c.monsterData->resumeLevel = k.resume;
        if (k.caster)
            c.monsterData->status |= monster_status::CAN_CAST_SPELLS;
        if (k.antiMagic)
            c.enchantments |= 1u << enchant::ANTI_MAGIC;
        Fight f = w.fight(400);
        aiPushAction(f, c, ACTION_RETREAT)->started = 1;
        aiRetreat(f, c);
        EXPECT_EQ(AiWorld::top(c).kind == ACTION_IDLE, k.pops);
        aiPushAction(f, c, ACTION_RETREAT_TO_MASTER)->started = 1;
        ServerObject& owner = w.player(900, 900);
        c.ownerId = owner.id;
        aiRetreatToMaster(f, c);
        EXPECT_EQ(!aiHasAction(c, ACTION_RETREAT_TO_MASTER), k.pops) << "retreat to master";
    }
}

TEST(AiFight, ARetreatWithoutEnemyLooksForFoodFartherInQuests) {
    for (std::uint32_t flags : {0x1800u, 0x800u, 0x100u}) {
        for (bool food : {false, true}) {
            SCOPED_TRACE(testing::Message() << flags << " " << food);
            AiWorld w({}, flags);
            ServerObject& c = w.creature(500, 500);
            c.health = 20;
            c.monsterData->resumeLevel = 0.8f;
            ServerObject& apple = w.object("Apple", 560, 500);
            if (food)
                w.seams.food = &apple;
            Fight f = w.fight(400);
            aiPushAction(f, c, ACTION_RETREAT)->started = 1;
            aiRetreat(f, c);
            EXPECT_EQ(w.seams.foodRanges, std::vector<float>{(flags & 0x1000) ? 640.0f : 250.0f});
            if (food) {
                EXPECT_EQ(AiWorld::stack(c),
                          (Stack{ACTION_RETREAT, DEPENDENCY_NOT_HEALTHY, DEPENDENCY_NO_VISIBLE_ENEMY,
                                 DEPENDENCY_OBJECT_AT_VISIBLE_LOCATION, ACTION_PICKUP_OBJECT, ACTION_MOVE_TO}));
                EXPECT_EQ(c.monsterData->stack[4].wordA(), apple.id);
                EXPECT_EQ(AiWorld::top(c).wordB(), apple.id);
            } else {
                EXPECT_EQ(AiWorld::stack(c), (Stack{ACTION_RETREAT, DEPENDENCY_NOT_HEALTHY, DEPENDENCY_NO_VISIBLE_ENEMY,
                                                    DEPENDENCY_NO_VISIBLE_FOOD, ACTION_ROAM}));
                EXPECT_EQ(AiWorld::top(c).wordB(), 0x80u);
            }
        }
    }
}

TEST(AiFight, ARetreatFromAnEnemyFleesForTwoToSixSecondsAndTheFlightRunsAway) {
    AiWorld w;
    ServerObject& c = w.creature(500, 500);
    c.health = 20;
    c.monsterData->resumeLevel = 0.8f;
    c.monsterData->fleeRange = 100;
    ServerObject& hero = w.player(450, 500);
    c.monsterData->enemy = hero.id;
    Fight f = w.fight(400);
    aiPushAction(f, c, ACTION_RETREAT)->started = 1;
    aiRetreat(f, c);
    EXPECT_EQ(AiWorld::stack(c), (Stack{ACTION_RETREAT, DEPENDENCY_TIME, ACTION_FLEE}));
    EXPECT_EQ(w.seams.decisions, std::vector<std::string>{"escape"});
    const std::uint32_t limit = c.monsterData->stack[1].wordA();
    EXPECT_GE(limit, 520u);
    EXPECT_LE(limit, 580u);
    EXPECT_EQ(AiWorld::argX(AiWorld::top(c)), 450);
    for (std::uint32_t frame = 400; frame < 500; ++frame)
        w.step(frame, c);
    EXPECT_GT(std::hypot(c.x - hero.x, c.y - hero.y), 150);
}

TEST(AiFight, AFleeingCasterCastsOnlyWithSomeAggression) {
    struct Case {
        float aggression;
        bool retreating;
        std::vector<std::string> decisions;
    };
    const Case cases[] = {
        {0.2f, false, {}},
        {0.08f, false, {"protection", "disabling"}},
        {0.5f, false, {"protection", "disabling"}},
        {0.33f, true, {"escape", "disabling"}},
        {0.07f, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.aggression);
        AiWorld w;
        ServerObject& c = w.creature(500, 500);
        c.monsterData->status |= monster_status::CAN_CAST_SPELLS;
        c.monsterData->aggression = k.aggression;
        ServerObject& hero = w.player(450, 500);
        c.monsterData->enemy = hero.id;
        Fight f = w.fight(400);
        if (k.retreating)
            aiPushAction(f, c, ACTION_RETREAT)->started = 1;
        aiPushAction(f, c, ACTION_FLEE)->started = 1;
        aiFlee(f, c);
        EXPECT_EQ(w.seams.decisions, k.decisions);
    }
}

TEST(AiFight, CreaturesThatCannotMoveOrHaveNoMasterStopAtOnce) {
    AiWorld w;
    ServerObject& c = w.creature(500, 500);
    c.baseSpeed = 0;
    Fight f = w.fight(400);
    aiPushAction(f, c, ACTION_FLEE)->started = 1;
    aiFlee(f, c);
    EXPECT_EQ(AiWorld::stack(c), Stack{ACTION_IDLE});

    ServerObject& pet = w.creature(500, 500);
    pet.health = 10;
    pet.monsterData->resumeLevel = 0.9f;
    aiPushAction(f, pet, ACTION_RETREAT_TO_MASTER)->started = 1;
    aiRetreatToMaster(f, pet);
    EXPECT_EQ(AiWorld::stack(pet), Stack{ACTION_IDLE});

    // With a master far away it walks to it; near, it stays until healthy.
    ServerObject& owner = w.player(700, 500);
    pet.ownerId = owner.id;
    pet.monsterData->escortDistance = 30;
    aiPushAction(f, pet, ACTION_RETREAT_TO_MASTER)->started = 1;
    aiRetreatToMaster(f, pet);
    EXPECT_EQ(AiWorld::stack(pet), (Stack{ACTION_RETREAT_TO_MASTER, DEPENDENCY_OBJECT_FARTHER_THAN, ACTION_MOVE_TO}));
    EXPECT_EQ(AiWorld::top(pet).wordB(), owner.id);
    aiPopAction(f, pet);
    owner.x = 555;
    aiRetreatToMaster(f, pet);
    EXPECT_EQ(AiWorld::stack(pet), Stack{ACTION_RETREAT_TO_MASTER});
    // A master that vanished ends it.
    pet.ownerId = 0xFFFF;
    aiRetreatToMaster(f, pet);
    EXPECT_EQ(AiWorld::stack(pet), Stack{ACTION_IDLE});
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// An archer walks to its enemy while the enemy is out of range or its line
// of fire is blocked, and stops walking once neither holds: a friendly
// creature on the line blocks it, an enemy does not. The line is asked
// only while the enemy is in range, and every case comes out as if both
// were asked.
TEST(AiFight, AnArcherWalksWhileItsEnemyIsFarOrItsLineOfFireBlocked) {
    using namespace ai;
    struct Case {
        const char* what;
        float enemyX;
        const char* between; // a creature halfway, or none
        bool friendly;
        bool walks;
    };
    const Case cases[] = {
        {"far, the line clear", 900, nullptr, true, true},
        {"far, a friend on the line", 900, "Ghoul", true, true},
        {"in range, the line clear", 650, nullptr, true, false},
        {"in range, a friend on the line", 650, "Ghoul", true, true},
        {"in range, an enemy on the line", 650, "Hero", false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        action_test::AiWorld w;
        auto& r = archer(w);
        ServerObject& c = w.creature(500, 500, &r);
        c.facing = 0;
        c.monsterData->sightRange = 1000;
        ServerObject& hero = w.player(k.enemyX, 500);
        c.monsterData->enemy = hero.id;
        if (k.between) {
            ServerObject& o =
                k.friendly ? w.creature((500 + k.enemyX) / 2, 500, &r) : w.player((500 + k.enemyX) / 2, 500);
            o.flags &= ~object_flag::NO_COLLIDE;
        }
        Fight f = w.fight(400);
        aiAttackPlan(f, c, hero);
        ASSERT_EQ(action_test::AiWorld::top(c).kind, ACTION_MOVE_TO);
        aiCheckDependencies(f, c);
        EXPECT_EQ(action_test::AiWorld::top(c).kind == ACTION_MOVE_TO, k.walks);
    }
}

} // namespace
} // namespace qor::server
