#include "server/tests/world_fixture.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using namespace ai;
using test::makeThings;
using test::testOptions;

class CreatureTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeThings();
    Simulation sim{things, testOptions()};
    Fight fight = sim.fight(10);
    ServerObject& creature(std::string_view type = "Ghoul") {
        ServerObject& c = *sim.world->createObject(things, type, 100, 100);
        c.monsterData.make();
        return c;
    }
};

TEST_F(CreatureTest, PushOntoIdleReplacesIt) {
    ServerObject& c = creature();
    AiStackEntry* e = aiPushAction(fight, c, ACTION_GUARD);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(c.monsterData->top, 0);
    EXPECT_EQ(c.monsterData->stack[0].kind, ACTION_GUARD);
    EXPECT_EQ(c.monsterData->actionStartFrame, 10u);
    EXPECT_EQ(c.monsterData->stackChanged, 1);
}

TEST_F(CreatureTest, TwentyFourEntriesFitTheTwentyFifthIsRefused) {
    ServerObject& c = creature();
    aiPushAction(fight, c, ACTION_GUARD);
    for (int i = 1; i < 24; ++i)
        ASSERT_NE(aiPushAction(fight, c, ACTION_HUNT), nullptr) << i;
    EXPECT_EQ(c.monsterData->top, 23);
    EXPECT_EQ(aiPushAction(fight, c, ACTION_HUNT), nullptr);
}

TEST_F(CreatureTest, RefusedWithoutRecordOrClassOrWhenDead) {
    ServerObject& plain = *sim.world->createObject(things, "Barrel", 0, 0);
    plain.monsterData.make();
    EXPECT_EQ(aiPushAction(fight, plain, ACTION_IDLE), nullptr);
    ServerObject& noRecord = *sim.world->createObject(things, "Ghoul", 0, 0);
    EXPECT_EQ(aiPushAction(fight, noRecord, ACTION_IDLE), nullptr);
    ServerObject& dead = creature();
    aiPushAction(fight, dead, ACTION_DEAD);
    EXPECT_EQ(aiPushAction(fight, dead, ACTION_HUNT), nullptr);
    EXPECT_NE(aiPushAction(fight, dead, ACTION_DYING), nullptr);
}

TEST_F(CreatureTest, SuspendingStartedActions) {
    ServerObject& c = creature();
    aiPushAction(fight, c, ACTION_GUARD)->started = 1;
    aiPushAction(fight, c, ACTION_WAIT)->started = 1;
    aiPushAction(fight, c, ACTION_MELEE_ATTACK);
    // The wait was popped; the guard stays below the attack.
    EXPECT_EQ(c.monsterData->top, 1);
    EXPECT_EQ(c.monsterData->stack[0].kind, ACTION_GUARD);
    EXPECT_EQ(c.monsterData->stack[1].kind, ACTION_MELEE_ATTACK);
}

TEST_F(CreatureTest, ASuspendedWaitLeavesIdleBelowTheNewEntry) {
    ServerObject& c = creature();
    aiPushAction(fight, c, ACTION_WAIT)->started = 1;
    aiPushAction(fight, c, ACTION_HUNT);
    EXPECT_EQ(c.monsterData->top, 1);
    EXPECT_EQ(c.monsterData->stack[0].kind, ACTION_IDLE);
    EXPECT_EQ(c.monsterData->stack[1].kind, ACTION_HUNT);
}

TEST_F(CreatureTest, PopTakesTheDependenciesBelowAndNoMore) {
    ServerObject& c = creature();
    aiPushAction(fight, c, ACTION_GUARD);
    aiPushAction(fight, c, 41); // DEPENDENCY_TIME
    aiPushAction(fight, c, ACTION_ROAM);
    aiPushAction(fight, c, 42); // DEPENDENCY_ALIVE
    aiPushAction(fight, c, 45); // DEPENDENCY_CAN_SEE
    aiPushAction(fight, c, ACTION_FIGHT);
    aiPopAction(fight, c);
    EXPECT_EQ(c.monsterData->top, 2);
    EXPECT_EQ(c.monsterData->stack[2].kind, ACTION_ROAM);
    aiClearActions(fight, c);
    EXPECT_EQ(c.monsterData->top, 0);
    EXPECT_EQ(c.monsterData->stack[0].kind, ACTION_IDLE);
    EXPECT_TRUE(aiHasAction(c, ACTION_IDLE));
    EXPECT_FALSE(aiHasAction(c, ACTION_ROAM));
}

TEST_F(CreatureTest, EndingAFightClearsAlertAndRunning) {
    ServerObject& c = creature();
    c.monsterData->status = monster_status::ALERT | monster_status::RUNNING;
    aiPushAction(fight, c, ACTION_FIGHT)->started = 1;
    aiPopAction(fight, c);
    EXPECT_EQ(c.monsterData->status, 0u);
}

TEST(AiNames, LookupsBothWays) {
    EXPECT_EQ(aiActionByName("action_guard"), ACTION_GUARD);
    EXPECT_EQ(aiActionByName("NO_SUCH_ACTION"), ACTION_INVALID);
    EXPECT_EQ(aiActionByName("ACTION_INVALID"), ACTION_INVALID);
    EXPECT_EQ(aiActionByName("DEPENDENCY_OR"), ACTION_INVALID);
    EXPECT_EQ(aiActionName(39), "ACTION_INVALID");
    EXPECT_EQ(aiActionName(72), "ACTION_INVALID");
    EXPECT_EQ(aiActionName(4), "ACTION_GUARD");
    EXPECT_EQ(aiActionName(71), "DEPENDENCY_NOT_MOVED");
}

TEST_F(CreatureTest, AnimationKinds) {
    ServerObject& c = creature();
    EXPECT_EQ(aiActionKind(c), 8);
    aiPushAction(fight, c, ACTION_MOVE_TO);
    EXPECT_EQ(aiActionKind(c), 12);
    c.monsterData->status |= monster_status::RUNNING;
    EXPECT_EQ(aiActionKind(c), 13);
    aiPushAction(fight, c, ACTION_MELEE_ATTACK);
    EXPECT_EQ(aiActionKind(c), 1);
}

TEST_F(CreatureTest, SetUpStartsRoamingHuntersHunting) {
    ServerObject& c = creature();
    c.monsterData->initialAction = ACTION_ROAM;
    c.monsterData->aggression = 0.83f;
    c.health = c.maxHealth = 50;
    c.monsterData->startHealth = 0.5f;
    aiSetUp(fight, c);
    EXPECT_EQ(c.monsterData->stack[0].kind, ACTION_HUNT);
    EXPECT_EQ(c.monsterData->initialAction, ACTION_INVALID);
    EXPECT_EQ(c.health, 25);
    EXPECT_EQ(c.monsterData->healthHistory[0], (25u << 16) | 25u);
    EXPECT_EQ(c.monsterData->setUpDone, 1);
}

TEST_F(CreatureTest, RatsWalkAtRandom) {
    ServerObject& rat = creature("Rat");
    aiSetUp(fight, rat);
    EXPECT_EQ(rat.monsterData->stack[0].kind, ACTION_RANDOM_WALK);
    EXPECT_FLOAT_EQ(rat.monsterData->aggression, 0.16f);
}

TEST_F(CreatureTest, TypeSpellSets) {
    ServerObject c;
    c.typeAtom = handlerAtom("Beholder");
    c.monsterData.make();
    applyTypeSpellSet(c, 0);
    EXPECT_EQ(c.monsterData->spellFlags[4],
              1u << 31); // SPELL_BLINK outside quests
    ServerObject q;
    q.typeAtom = handlerAtom("Beholder");
    q.monsterData.make();
    applyTypeSpellSet(q, world_flag::Quest);
    EXPECT_EQ(q.monsterData->spellFlags[4], 0u);
    ServerObject shaman;
    shaman.typeAtom = handlerAtom("UrchinShaman");
    shaman.monsterData.make();
    applyTypeSpellSet(shaman, 0);
    EXPECT_EQ(shaman.monsterData->spellLevel, 2u);
    EXPECT_EQ(shaman.monsterData->spellDelays[4].min, 30);
}

} // namespace
} // namespace qor::server
