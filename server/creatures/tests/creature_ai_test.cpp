#include "server/tests/ai_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qor::server {
namespace {

using namespace ai;
using test::AiWorld;
using Stack = std::vector<std::int32_t>;

enum : std::int32_t {
    OR = 40,
    TIME = 41,
    ALIVE = 42,
    NO_VISIBLE_ENEMY = 56,
    NO_INTERESTING_SOUND = 59,
    UNINTERRUPTABLE = 61,
    VISIBLE_ENEMY = 53,
    NOT_FRUSTRATED = 70,
};

// --- The dependency walk --------------------------------------------------

class CreatureDependencyTest : public ::testing::Test {
protected:
    AiWorld w;
    ServerObject& c = w.creature(100, 100);
    ServerObject& foe = w.player(150, 100);
};

TEST_F(CreatureDependencyTest, StackPrunedAtAFailingDependencyKeepsWhatLiesBelow) {
    struct Case {
        const char* what;
        Stack stack;
        bool enemy;
        Stack left;
    };
    const Case cases[] = {
        {"no visible enemy fails with an enemy in sight",
         {ACTION_IDLE, NO_INTERESTING_SOUND, NO_VISIBLE_ENEMY, ACTION_WAIT, ACTION_FACE_LOCATION},
         true,
         {ACTION_IDLE}},
        {"the same stack without an enemy stays",
         {ACTION_IDLE, NO_INTERESTING_SOUND, NO_VISIBLE_ENEMY, ACTION_WAIT, ACTION_FACE_LOCATION},
         false,
         {ACTION_IDLE, NO_INTERESTING_SOUND, NO_VISIBLE_ENEMY, ACTION_WAIT, ACTION_FACE_LOCATION}},
        {"an OR group with one holding member keeps its action",
         {ACTION_GUARD, NO_VISIBLE_ENEMY, VISIBLE_ENEMY, OR, ACTION_MOVE_TO},
         true,
         {ACTION_GUARD, NO_VISIBLE_ENEMY, VISIBLE_ENEMY, OR, ACTION_MOVE_TO}},
        {"an OR group whose members all fail removes its action",
         {ACTION_GUARD, NO_VISIBLE_ENEMY, NO_VISIBLE_ENEMY, OR, ACTION_MOVE_TO},
         true,
         {ACTION_GUARD}},
        {"uninterruptable keeps a cast over a failing dependency below",
         {ACTION_GUARD, NO_VISIBLE_ENEMY, ACTION_FIGHT, UNINTERRUPTABLE, ACTION_CAST_SPELL_ON_LOCATION},
         true,
         {ACTION_GUARD, NO_VISIBLE_ENEMY, ACTION_FIGHT, UNINTERRUPTABLE, ACTION_CAST_SPELL_ON_LOCATION}},
        {"without it the fight and the cast go",
         {ACTION_GUARD, NO_VISIBLE_ENEMY, ACTION_FIGHT, ACTION_CAST_SPELL_ON_LOCATION},
         true,
         {ACTION_GUARD}},
        {"a failing OR member at the bottom prunes everything above",
         {NO_VISIBLE_ENEMY, OR, ACTION_MOVE_TO},
         true,
         {ACTION_IDLE}},
    };
    for (const Case& k : cases) {
        Fight f = w.at(200);
        AiWorld::setStack(c, k.stack);
        c.monsterData->enemy = k.enemy ? foe.id : 0;
        aiCheckDependencies(f, c);
        EXPECT_EQ(AiWorld::stackOf(c), k.left) << k.what;
    }
}

TEST_F(CreatureDependencyTest, EachDependencyAsksAfterItsOwnObject) {
    ServerObject& other = w.player(100, 160);
    ServerObject& gone = w.player(160, 160);
    gone.flags |= object_flag::DESTROYED;
    const std::uint32_t F = foe.id, O = other.id, G = gone.id;
    struct Case {
        const char* what;
        Stack stack;
        std::vector<std::uint32_t> objects; // word A of each entry, from the bottom
        Stack left;
    };
    const Case cases[] = {
        {"present ones alternating all hold",
         {ACTION_GUARD, ALIVE, ALIVE, ALIVE, ACTION_WAIT},
         {0, F, O, F, 0},
         {ACTION_GUARD, ALIVE, ALIVE, ALIVE, ACTION_WAIT}},
        {"a gone one between two present ones fails",
         {ACTION_GUARD, ALIVE, ALIVE, ALIVE, ACTION_WAIT},
         {0, F, G, F, 0},
         {ACTION_GUARD}},
        {"a gone one after the same present one twice fails",
         {ACTION_GUARD, ALIVE, ACTION_WAIT, ALIVE, ALIVE, ACTION_FACE_OBJECT},
         {0, G, 0, F, F, F},
         {ACTION_GUARD}},
        {"after a pop the walk goes on below",
         {ACTION_GUARD, ALIVE, ACTION_WAIT, ALIVE, ACTION_FACE_OBJECT},
         {0, F, 0, G, G},
         {ACTION_GUARD, ALIVE, ACTION_WAIT}},
    };
    for (const Case& k : cases) {
        Fight f = w.at(200);
        AiWorld::setStack(c, k.stack);
        for (std::size_t i = 0; i < k.objects.size(); ++i)
            c.monsterData->stack[i].setWordA(k.objects[i]);
        aiCheckDependencies(f, c);
        EXPECT_EQ(AiWorld::stackOf(c), k.left) << k.what;
    }
}

TEST_F(CreatureDependencyTest, TimeFailsAtItsOwnFrame) {
    const std::pair<std::uint32_t, bool> cases[] = {{199, false}, {200, false}, {201, true}};
    for (auto [until, kept] : cases) {
        Fight f = w.at(200);
        AiWorld::setStack(c, {ACTION_GUARD, TIME, ACTION_WAIT});
        c.monsterData->stack[1].setWordA(until);
        aiCheckDependencies(f, c);
        EXPECT_EQ(c.monsterData->top, kept ? 2 : 0) << until;
    }
}

TEST_F(CreatureDependencyTest, NotFrustratedFailsOnceThenHolds) {
    Fight f = w.at(200);
    c.monsterData->status |= monster_status::FRUSTRATED;
    AiWorld::setStack(c, {ACTION_GUARD, NOT_FRUSTRATED, ACTION_WAIT});
    aiCheckDependencies(f, c);
    EXPECT_EQ(c.monsterData->top, 0);
    AiWorld::setStack(c, {ACTION_GUARD, NOT_FRUSTRATED, ACTION_WAIT});
    aiCheckDependencies(f, c);
    EXPECT_EQ(c.monsterData->top, 2);
}

TEST_F(CreatureDependencyTest, AliveFailsForGoneOrDeadObjectsAndForgetsTheSound) {
    Fight f = w.at(200);
    c.monsterData->sound = 7;
    AiWorld::setStack(c, {ACTION_GUARD, ALIVE, ACTION_FIGHT});
    c.monsterData->stack[1].setWordA(foe.id);
    aiCheckDependencies(f, c);
    EXPECT_EQ(c.monsterData->top, 2);
    foe.health = 0;
    aiCheckDependencies(f, c);
    EXPECT_EQ(c.monsterData->top, 0);
    EXPECT_EQ(c.monsterData->sound, 0u);
    EXPECT_EQ(c.monsterData->soundFrame, 230u);
    AiWorld::setStack(c, {ACTION_GUARD, ALIVE, ACTION_FIGHT});
    c.monsterData->stack[1].setWordA(0);
    aiCheckDependencies(f, c);
    EXPECT_EQ(c.monsterData->top, 0);
}

TEST(StaminaCost, FirstMatchingWeaponClassInTheFixedOrder) {
    const std::pair<std::uint32_t, int> cases[] = {
        {0, 10},      {0x200, 70},   {0x4000 | 0x200, 70}, {0x4000, 100},   {0x800, 50}, {0x100, 45},
        {0x1000, 75}, {0x2000, 100}, {0x8000, 45},         {0x4000000, 45}, {0x400, 75}, {0x2, 10},
    };
    for (auto [classes, cost] : cases)
        EXPECT_EQ(staminaCost(classes), cost) << classes;
}

// --- Sight ---------------------------------------------------------------

class CreatureSightTest : public ::testing::Test {
protected:
    AiWorld w;
    ServerObject& c = w.creature(1000, 1000);
};

TEST_F(CreatureSightTest, ASeventeenthNearerObjectReplacesTheFarthest) {
    MonsterData& m = *c.monsterData;
    for (int i = 0; i < 16; ++i) {
        ServerObject& p = w.player(1100 + static_cast<float>(i), 1000);
        m.seen[m.seenCount++] = p.id;
    }
    const std::uint32_t farthest = m.seen[15];
    Fight f = w.at(10);
    ServerObject& beyond = w.player(1200, 1000);
    aiNotice(f, c, beyond);
    EXPECT_EQ(m.seenCount, 16);
    EXPECT_EQ(m.seen[15], farthest);
    ServerObject& near = w.player(1050, 1000);
    aiNotice(f, c, near);
    EXPECT_EQ(m.seenCount, 16);
    EXPECT_EQ(m.seen[15], near.id);
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(m.seen[static_cast<std::size_t>(i)], farthest);
}

TEST_F(CreatureSightTest, FrontAlertAndSchedule) {
    // A player behind a creature facing +x is seen only when it is ALERT.
    ServerObject& p = w.player(900, 1000);
    MonsterData& m = *c.monsterData;
    c.facing = 0;
    Fight f = w.at(100);
    m.nextScanFrame = 100;
    aiLookAround(f, c);
    EXPECT_EQ(m.seenCount, 0);
    EXPECT_EQ(m.enemy, 0u);
    // The nearest enemy is 100 away, inside the search radius: the next
    // search comes 5 to 10 frames later.
    EXPECT_FLOAT_EQ(m.nearestEnemyDistance, 100.0f);
    EXPECT_GE(m.nextScanFrame, 105u);
    EXPECT_LE(m.nextScanFrame, 110u);
    m.status |= monster_status::ALERT;
    Fight g = w.at(m.nextScanFrame);
    aiLookAround(g, c);
    EXPECT_EQ(m.seenCount, 1);
    EXPECT_EQ(m.enemy, p.id);
    EXPECT_EQ(w.seams.voiceCount(17), 1u); // recognised
}

TEST_F(CreatureSightTest, AWorldOfAllRoundSightLetsACalmCreatureSeeBehindIt) {
    // The world's option, not the creature's own ALERT bit, lets it notice
    // the player at its back.
    ServerObject& p = w.player(900, 1000);
    MonsterData& m = *c.monsterData;
    c.facing = 0;
    w.world.allRoundSight = 1;
    m.nextScanFrame = 100;
    Fight f = w.at(100);
    aiLookAround(f, c);
    EXPECT_EQ(m.status & monster_status::ALERT, 0u);
    EXPECT_EQ(m.seenCount, 1);
    EXPECT_EQ(m.enemy, p.id);
}

TEST_F(CreatureSightTest, FarOrNoEnemiesStretchTheSchedule) {
    MonsterData& m = *c.monsterData;
    Fight f = w.at(100);
    aiLookAround(f, c);
    EXPECT_FLOAT_EQ(m.nearestEnemyDistance, -1.0f);
    EXPECT_EQ(m.nextScanFrame, 250u);
    w.player(1000 + 625, 1000);
    Fight g = w.at(250);
    aiLookAround(g, c);
    // 10 + (625 - 250) x 150 / 750 = 85.
    EXPECT_EQ(m.nextScanFrame, 250u + 85u);
}

TEST(CreatureSight, TheNearestEnemyCountsSidesMastersAndPlayersButNotPlainCreatures) {
    // A creature 600 away and nothing else: an enemy sets the next search
    // 10 + (600 - 250) x 150 / 750 = 80 frames on, none 150.
    struct Case {
        const char* name;
        std::uint8_t viewerTeam, neighbourTeam;
        bool neighbourOwnedByPlayer;
        bool enemy;
    };
    const Case cases[] = {
        {"two plain creatures", 0, 0, false, false},    {"the neighbour on a side", 0, 3, false, true},
        {"the viewer on a side", 2, 0, false, true},    {"both on one side", 4, 4, false, false},
        {"the neighbour a player's", 0, 0, true, true},
    };
    for (const Case& k : cases) {
        AiWorld w;
        ServerObject& c = w.creature(1000, 1000);
        ServerObject& other = w.creature(1600, 1000);
        c.team = k.viewerTeam;
        other.team = k.neighbourTeam;
        if (k.neighbourOwnedByPlayer)
            other.ownerId = w.player(5000, 5000).id;
        // Written straight into linked objects: their grid marks are told.
        w.world.objectGrid.refreshPlainMark(c);
        w.world.objectGrid.refreshPlainMark(other);
        MonsterData& m = *c.monsterData;
        Fight f = w.at(100);
        aiLookAround(f, c);
        EXPECT_FLOAT_EQ(m.nearestEnemyDistance, k.enemy ? 600.0f : -1.0f) << k.name;
        EXPECT_EQ(m.nextScanFrame, k.enemy ? 180u : 250u) << k.name;
    }
}

TEST_F(CreatureSightTest, MovingFarInOneFrameEmptiesTheList) {
    MonsterData& m = *c.monsterData;
    ServerObject& p = w.player(1050, 1000);
    m.seen[0] = p.id;
    m.seenCount = 1;
    m.enemy = p.id;
    m.lastScanFrame = m.lastCheckFrame = 100;
    c.prevX = c.x - 31;
    Fight f = w.at(101);
    aiLookAround(f, c);
    EXPECT_EQ(m.seenCount, 1); // 31 squared is below 1000
    c.prevX = c.x - 32;
    aiLookAround(f, c);
    EXPECT_EQ(m.lostEnemy, p.id);
    // The creature searched again at once, in front of it.
    EXPECT_EQ(m.lastScanFrame, 101u);
}

TEST_F(CreatureSightTest, TheChosenFoeWinsWheneverSeen) {
    MonsterData& m = *c.monsterData;
    ServerObject& nearFoe = w.player(1020, 1000);
    ServerObject& friendly = w.creature(1200, 1000);
    m.seen[0] = nearFoe.id;
    m.seen[1] = friendly.id;
    m.seenCount = 2;
    Fight f = w.at(10);
    aiChooseEnemy(f, c);
    EXPECT_EQ(m.enemy, nearFoe.id);
    m.chosenFoe = friendly.id;
    aiChooseEnemy(f, c);
    EXPECT_EQ(m.enemy, friendly.id);
}

TEST_F(CreatureSightTest, MissilesThatThreaten) {
    // The creature faces +x; missiles come from in front, flying back at it.
    c.facing = 0;
    c.collides = 1;
    ServerObject& shooter = w.creature(2000, 1000);
    struct Case {
        const char* what;
        const char* type;
        float x, y, vx, vy;
        bool monsterShooter;
        bool threat;
    };
    const Case cases[] = {
        {"an arrow flying at it", "Arrow", 1050, 1000, -10, 0, false, true},
        {"a friendly monster's arrow", "Arrow", 1050, 1000, -10, 0, true, false},
        {"a friendly monster's magic missile", "MagicBolt", 1050, 1000, -10, 0, true, true},
        {"flying past 25 beside its facing line", "Arrow", 1050, 1025, -10, 0, false, false},
        {"coming from behind", "Arrow", 950, 1000, 10, 0, false, false},
        {"flying away", "Arrow", 1050, 1000, 10, 0, false, false},
    };
    for (const Case& k : cases) {
        ServerObject& m = w.object(k.type, k.x, k.y);
        m.collides = 1;
        m.vx = k.vx;
        m.vy = k.vy;
        m.ownerId = k.monsterShooter ? shooter.id : 0;
        ServerObject* found = w.world.incomingMissile(c);
        EXPECT_EQ(found == &m, k.threat) << k.what;
        w.world.deleteObject(m);
        w.world.unlinkObject(m);
    }
}

TEST(MissileTouch, HeightsOwnersAndForcedHits) {
    AiWorld w;
    ServerObject& a = w.creature(100, 100);
    ServerObject& b = w.creature(200, 100);
    ServerObject& arrow = w.object("Arrow", 150, 100);
    a.collides = b.collides = arrow.collides = 3;
    arrow.ownerId = a.id;
    EXPECT_EQ(missileCanHit(w.world, arrow, b), 0); // two monsters are friends
    arrow.subclasses |= 1u << 1;                    // MAGIC: the shooter's friends are hit
    EXPECT_EQ(missileCanHit(w.world, arrow, b), 3);
    arrow.subclasses &= ~(1u << 1);
    b.flags |= object_flag::MISSILE_HIT;
    EXPECT_EQ(missileCanHit(w.world, arrow, b), 3);
    b.flags &= ~object_flag::MISSILE_HIT;
    arrow.ownerId = 0;
    EXPECT_EQ(missileCanHit(w.world, arrow, b), 3);
    arrow.flags |= object_flag::BELOW;
    b.flags |= object_flag::AIRBORNE;
    EXPECT_EQ(missileCanHit(w.world, arrow, b), 0);
    b.flags |= object_flag::MISSILE_HIT;
    EXPECT_EQ(missileCanHit(w.world, arrow, b), 3);
    b.collides = 0;
    EXPECT_EQ(missileCanHit(w.world, arrow, b), 0);
}

// --- Hearing -------------------------------------------------------------

class CreatureHearingTest : public ::testing::Test {
protected:
    AiWorld w;
    ServerObject& c = w.creature(1000, 1000);
    void SetUp() override { w.useSounds(); }
    void sound(std::uint32_t id, std::uint32_t source, float x, float y, std::uint32_t frame) {
        w.world.creatureNoises.push_back({id, source, x, y, frame});
    }
};

TEST_F(CreatureHearingTest, WallsHalveAndTheFlagsSetTheThreshold) {
    // Range 200: a sound 10 away is heard at 95, 0 away at 100.
    struct Case {
        const char* what;
        std::uint32_t flags;
        float distance;
        bool wall;
        bool heard;
    };
    const Case cases[] = {
        {"95 with 0x20 in the open", 0x20, 10, false, true},
        {"95 with 0x20 behind a wall halves to 47", 0x20, 10, true, false},
        {"100 with 0x20 behind a wall halves to 50", 0x20, 0, true, false},
        {"95 plain behind a wall halves to 47", 0x1, 10, true, false},
        {"100 plain behind a wall halves to 50", 0x1, 0, true, true},
        {"25 with 0x40 behind a wall halves to 12", 0x40, 150, true, false},
        {"25 with 0x40 in the open", 0x40, 150, false, true},
        {"no hearing flags", 0, 0, false, false},
    };
    for (const Case& k : cases) {
        w.setSound(5, 200, static_cast<std::int32_t>(k.flags));
        w.seams.clear = [&](float, float, float, float) { return !k.wall; };
        MonsterData& m = *c.monsterData;
        m.sound = 0;
        m.soundFrame = 0;
        m.soundLoudness = 0;
        w.world.creatureNoises.clear();
        sound(5, 0, 1000 + k.distance, 1000, 50);
        Fight f = w.at(50);
        aiHear(f, c);
        EXPECT_EQ(m.sound == 5, k.heard) << k.what;
    }
}

TEST_F(CreatureHearingTest, OfTwoEqualSoundsTheLaterWinsAndOldSoundsArePruned) {
    w.setSound(5, 200, 1);
    w.setSound(6, 200, 1);
    sound(9, 0, 1000, 1000, 40); // too old by now
    sound(5, 0, 1010, 1000, 50);
    sound(6, 0, 990, 1000, 50);
    Fight f = w.at(50);
    aiHear(f, c);
    EXPECT_EQ(c.monsterData->sound, 6u);
    EXPECT_EQ(c.monsterData->soundLoudness, 95);
    EXPECT_EQ(w.world.creatureNoises.size(), 2u);
    EXPECT_EQ(w.seams.handlerRuns.size(), 1u);
}

TEST_F(CreatureHearingTest, AFriendsSoundNeedsTheFriendFlag) {
    // A monster's own side: another monster's summoned creature.
    ServerObject& master = w.creature(500, 500);
    ServerObject& pet = w.creature(1010, 1000);
    pet.ownerId = master.id;
    for (std::uint32_t flags : {0x1u, 0x11u}) {
        w.setSound(5, 200, static_cast<std::int32_t>(flags));
        c.monsterData->sound = 0;
        c.monsterData->soundFrame = 0;
        c.monsterData->soundLoudness = 0;
        w.world.creatureNoises.clear();
        sound(5, pet.id, pet.x, pet.y, 50);
        Fight f = w.at(50);
        aiHear(f, c);
        EXPECT_EQ(c.monsterData->sound == 5, flags == 0x11u) << flags;
    }
}

// --- The frame of one creature -------------------------------------------

class CreatureUpdateTest : public ::testing::Test {
protected:
    AiWorld w;
    ServerObject& c = w.creature(1000, 1000);
};

TEST_F(CreatureUpdateTest, RegenerationByMaximumHealth) {
    struct Case {
        std::uint16_t max;
        std::vector<std::uint32_t> healedAt;
    };
    const Case cases[] = {
        {100, {108, 162, 216}}, // every 54 frames from 31 frames after the hurt at 70
        {6000, {}},
        {5400, {101, 102, 103}},
    };
    for (const Case& k : cases) {
        c.maxHealth = k.max;
        c.health = static_cast<std::uint16_t>(k.max / 2);
        c.lastHurtFrame = 70;
        std::vector<std::uint32_t> healed;
        for (std::uint32_t frame = 71; frame <= 230; ++frame) {
            const std::uint16_t before = c.health;
            AiWorld::setStack(c, {ACTION_GUARD});
            Fight f = w.at(frame);
            aiUpdate(f, c);
            if (c.health != before && healed.size() < 3)
                healed.push_back(frame);
        }
        EXPECT_EQ(healed, k.healedAt) << k.max;
    }
}

TEST_F(CreatureUpdateTest, AMimicMorphsAfterThirtyIdleFrames) {
    ServerObject& mimic = w.creature(500, 500, "Mimic");
    MonsterData& m = *mimic.monsterData;
    AiWorld::setStack(mimic, {ACTION_IDLE});
    m.actionStartFrame = 100;
    Fight f = w.at(130);
    aiUpdate(f, mimic);
    EXPECT_FALSE(aiHasAction(mimic, ACTION_MORPH_INTO_CHEST));
    Fight g = w.at(131);
    aiUpdate(g, mimic);
    EXPECT_EQ(AiWorld::stackOf(mimic), (Stack{UNINTERRUPTABLE, ACTION_MORPH_INTO_CHEST}));
    EXPECT_EQ(w.seams.sounds, std::vector<std::uint32_t>{460});
    // Without animation data the morph ends on its next frame.
    Fight h = w.at(132);
    aiUpdate(h, mimic);
    EXPECT_TRUE(m.status & monster_status::MORPHED);
    EXPECT_EQ(AiWorld::stackOf(mimic), Stack{ACTION_IDLE});
    // A fight on top makes it turn back first.
    AiWorld::setStack(mimic, {ACTION_IDLE, ACTION_WAIT});
    mimic.monsterData->stack[1].setWordA(1000);
    Fight k = w.at(140);
    aiUpdate(k, mimic);
    EXPECT_TRUE(aiHasAction(mimic, ACTION_MORPH_BACK_TO_SELF));
}

TEST_F(CreatureUpdateTest, AnAttackNotReadyWaitsAndTheWaitRunsThatFrame) {
    MonsterData& m = *c.monsterData;
    ServerObject& p = w.player(1020, 1000);
    m.enemy = p.id;
    m.nextAttackFrame = 150;
    AiWorld::setStack(c, {ACTION_FIGHT});
    Fight start = w.at(100);
    aiPushAction(start, c, ACTION_MELEE_ATTACK);
    Fight f = w.at(100);
    aiUpdate(f, c);
    const Stack s = AiWorld::stackOf(c);
    ASSERT_EQ(s.back(), ACTION_WAIT);
    EXPECT_EQ(m.stack[static_cast<std::size_t>(m.top)].started, 1);
    EXPECT_EQ(m.stack[static_cast<std::size_t>(m.top)].wordA(), 150u);
    EXPECT_EQ(m.stack[static_cast<std::size_t>(m.top) - 1].kind, 50); // object closer than
}

TEST_F(CreatureUpdateTest, DeadBodiesStopBeingCreatures) {
    MonsterData& m = *c.monsterData;
    c.updating = 1;
    w.record.status = monster_status::DESTROY_WHEN_DEAD;
    AiWorld::setStack(c, {ACTION_DEAD});
    m.stack[0].started = 0;
    Fight f = w.at(100);
    aiUpdate(f, c);
    EXPECT_EQ(c.updating, 0);
    EXPECT_EQ(c.deleted, 1);
    EXPECT_TRUE(c.flags & object_flag::SHORT);
}

// The stack's object arguments, refreshed at the start of a creature's frame:
// only the slots the action table types as objects lose an id that is gone,
// present and gone ids alternating and repeating, and a walk keeps its point
// on its object only while it sees it.
TEST(CreatureStackRefresh, GoneObjectArgumentsBecomeZeroAndWalksFollowWhatTheySee) {
    AiWorld w;
    ServerObject& c = w.creature(100, 100);
    ServerObject& foe = w.player(160, 100);
    ServerObject& hidden = w.player(100, 180);
    ServerObject& gone = w.player(200, 200);
    gone.flags |= object_flag::DESTROYED;
    w.seams.sees = [&](const ServerObject&, const ServerObject& b) { return &b != &hidden; };
    // Disabled, so that the frame ends after the refresh and hearing.
    c.flags &= ~object_flag::ENABLED;
    struct Entry {
        std::int32_t kind;
        std::uint32_t a, b;
        std::uint32_t wantA, wantB;
    };
    const std::uint32_t F = foe.id, H = hidden.id, G = gone.id;
    const Entry entries[] = {
        {ACTION_GUARD, G, G, G, G},                          // a point and a number
        {ALIVE, G, G, 0, G},                                 // object, nothing
        {ACTION_FACE_OBJECT, F, G, F, G},                    // object, nothing
        {ACTION_CAST_SPELL_ON_OBJECT, G, G, G, 0},           // number, object
        {ACTION_CAST_SPELL_ON_OBJECT, F, F, F, F},           // number, object
        {DEPENDENCY_OBJECT_CLOSER_THAN, G, F, G, F},         // distance, object
        {TIME, G, F, G, F},                                  // time, nothing
        {DEPENDENCY_NO_NEW_ENEMY, G, 0, 0, 0},               // object
        {DEPENDENCY_CAN_SEE, F, 0, F, 0},                    // object
        {ACTION_MOVE_TO, G, H, G, 0},                        // out of sight: the walk drops it
        {ACTION_MOVE_TO, G, G, G, 0},                        // gone
        {DEPENDENCY_OBJECT_AT_VISIBLE_LOCATION, F, G, F, 0}, // a point, object
        {ACTION_MOVE_TO, G, F, G, F},                        // in sight: the point follows
    };
    std::vector<std::int32_t> kinds;
    for (const Entry& e : entries)
        kinds.push_back(e.kind);
    AiWorld::setStack(c, kinds);
    MonsterData& m = *c.monsterData;
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        m.stack[i].setWordA(entries[i].a);
        m.stack[i].setWordB(entries[i].b);
    }
    const std::int32_t top = m.top;
    Fight f = w.at(200);
    aiUpdate(f, c);
    ASSERT_EQ(m.top, top);
    for (std::size_t i = 0; i + 1 < std::size(entries); ++i) {
        EXPECT_EQ(m.stack[i].wordA(), entries[i].wantA) << i;
        EXPECT_EQ(m.stack[i].wordB(), entries[i].wantB) << i;
    }
    const AiStackEntry& walk = m.stack[std::size(entries) - 1];
    EXPECT_EQ(walk.wordB(), F);
    float x = 0, y = 0;
    std::memcpy(&x, walk.a.data(), 4);
    std::memcpy(&y, walk.a.data() + 4, 4);
    EXPECT_EQ(x, foe.x);
    EXPECT_EQ(y, foe.y);
}

// --- Reactions -----------------------------------------------------------

TEST(CreatureReactions, AnIdleCreatureReactsEverySixteenFramesAtItsIdsPhase) {
    AiWorld w;
    auto [slot, made] = w.world.objectSlot(5);
    ASSERT_TRUE(made);
    ServerObject& c = *slot;
    c.classes = object_class::MONSTER;
    c.speed = 1;
    c.monsterData.make().monsterRecord = &w.record;
    c.enchantments = 1u << enchant::AFRAID;
    std::vector<std::uint32_t> reacted;
    for (std::uint32_t frame = 100; frame <= 145; ++frame) {
        AiWorld::setStack(c, {ACTION_IDLE});
        c.monsterData->actionStartFrame = 100;
        Fight f = w.at(frame);
        aiReact(f, c);
        if (aiHasAction(c, ACTION_FLEE))
            reacted.push_back(frame);
    }
    EXPECT_EQ(reacted, (std::vector<std::uint32_t>{111, 127, 143}));
}

TEST(CreatureReactions, RetreatAtTheRetreatLevel) {
    struct Case {
        std::uint16_t health;
        bool antiMagicCaster;
        bool retreats;
    };
    const Case cases[] = {{30, false, true}, {31, false, false}, {90, true, true}};
    for (const Case& k : cases) {
        AiWorld w;
        ServerObject& c = w.creature(100, 100);
        c.speed = 1;
        c.health = k.health;
        c.monsterData->retreatLevel = 0.3f;
        c.monsterData->corneredFrame = 0;
        if (k.antiMagicCaster) {
            c.monsterData->status |= monster_status::CAN_CAST_SPELLS;
            c.enchantments |= 1u << enchant::ANTI_MAGIC;
        }
        AiWorld::setStack(c, {ACTION_WAIT});
        Fight f = w.at(200);
        aiReact(f, c);
        EXPECT_EQ(aiHasAction(c, ACTION_RETREAT), k.retreats) << k.health;
        EXPECT_EQ(w.seams.voiceCount(13), k.retreats ? 1u : 0u);
    }
}

TEST(CreatureReactions, FleeFromAnEnemyInsideTheFleeRangeUnlessItIsZero) {
    for (float range : {60.0f, 0.0f}) {
        AiWorld w;
        ServerObject& c = w.creature(100, 100);
        ServerObject& p = w.player(140, 100);
        c.speed = 1;
        c.monsterData->fleeRange = range;
        c.monsterData->enemy = p.id;
        AiWorld::setStack(c, {ACTION_WAIT});
        Fight f = w.at(200);
        aiReact(f, c);
        EXPECT_EQ(aiHasAction(c, ACTION_FLEE), range > 0) << range;
    }
}

TEST(CreatureReactions, TheGreetingGoesAheadWithoutARefusal) {
    struct Hooks : ModeHooks {
        bool refuse = false;
        bool suppressGreeting() override { return refuse; }
    };
    for (bool refuse : {false, true}) {
        AiWorld w;
        Hooks hooks;
        hooks.refuse = refuse;
        w.world.modeHooks = &hooks;
        w.world.flags |= world_flag::Solo;
        ServerObject& c = w.creature(100, 100);
        c.stateBits |= 0x10;
        ServerObject& p = w.player(140, 100);
        p.playerData->slot = 31;
        p.playerData->cursorX = 103;
        p.playerData->cursorY = 100;
        AiWorld::setStack(c, {ACTION_WAIT});
        Fight f = w.at(200);
        aiReact(f, c);
        EXPECT_EQ(aiHasAction(c, ACTION_FACE_OBJECT), !refuse);
        EXPECT_EQ(w.seams.voiceCount(1), refuse ? 0u : 1u);
    }
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

TEST(CreatureVoices, TheIdleVoiceOnlyWithNoEnemyNear) {
    const std::pair<float, bool> cases[] = {{500.0f, false}, {-1.0f, true}, {300.0f, true}};
    for (auto [nearest, plays] : cases) {
        test::AiWorld w;
        ServerObject& c = w.creature(100, 100);
        test::AiWorld::setStack(c, {ai::ACTION_IDLE});
        c.monsterData->nearestEnemyDistance = nearest;
        c.monsterData->nextScanFrame = 1000; // no search this frame
        Fight f = w.at(200);
        aiUpdate(f, c);
        EXPECT_EQ(w.seams.voiceCount(4), plays ? 1u : 0u) << nearest;
    }
}

TEST(CreatureReactions, TheAlertSearchByAggression) {
    // A guard drawn off its post notices an enemy within 100 on every 16th
    // frame, as if hit; at exactly 0.66 it never looks.
    const std::pair<float, bool> cases[] = {{0.6f, true}, {0.7f, true}, {0.66f, false}, {0.3f, false}};
    for (auto [aggression, alerted] : cases) {
        test::AiWorld w;
        ServerObject& c = w.creature(100, 100);
        w.player(150, 100);
        c.monsterData->aggression = aggression;
        test::AiWorld::setStack(c, {ai::ACTION_GUARD, ai::ACTION_MOVE_TO});
        Fight f = w.at(320);
        aiReact(f, c);
        EXPECT_EQ((c.monsterData->status & monster_status::INJURED) != 0, alerted) << aggression;
        if (alerted) {
            EXPECT_EQ(c.lastDamageType, 11);
            EXPECT_EQ(c.lastHurtFrame, 320u);
        }
    }
}

TEST(CreatureReactions, SummonedCreaturesRetreatToTheirMasterOnlyInSoloGames) {
    for (bool solo : {true, false}) {
        test::AiWorld w;
        if (solo)
            w.world.flags |= world_flag::Solo;
        ServerObject& c = w.creature(100, 100);
        c.speed = 1;
        c.health = 10;
        c.monsterData->retreatLevel = 0.3f;
        c.monsterData->status |= monster_status::SUMMONED;
        test::AiWorld::setStack(c, {ai::ACTION_WAIT});
        Fight f = w.at(200);
        aiReact(f, c);
        EXPECT_EQ(aiHasAction(c, ai::ACTION_RETREAT_TO_MASTER), solo);
        EXPECT_EQ(aiHasAction(c, ai::ACTION_RETREAT), !solo);
    }
}

TEST(CreatureReactions, ACorneredFlightKeepsItFromFleeingAgainForNinetyFrames) {
    test::AiWorld w;
    ServerObject& c = w.creature(100, 100);
    ServerObject& p = w.player(140, 100);
    c.speed = 1;
    MonsterData& m = *c.monsterData;
    m.fleeRange = 80;
    m.enemy = p.id;
    // Fleeing without getting anywhere for 16 frames: cornered.
    test::AiWorld::setStack(c, {ai::ACTION_WAIT, ai::ACTION_FLEE});
    m.checkpointX = c.x;
    m.checkpointY = c.y;
    m.checkpointFrame = 184;
    Fight f = w.at(200);
    aiReact(f, c);
    EXPECT_EQ(m.corneredFrame, 200u);
    EXPECT_TRUE(m.status & monster_status::FRUSTRATED);
    for (std::uint32_t frame : {250u, 290u, 291u}) {
        test::AiWorld::setStack(c, {ai::ACTION_WAIT});
        Fight g = w.at(frame);
        aiReact(g, c);
        EXPECT_EQ(aiHasAction(c, ai::ACTION_FLEE), frame > 289u) << frame;
    }
}

TEST(UpdateZombies, FireBurnsAZombieAwayAndStayDeadKeepsItDown) {
    struct Case {
        std::uint32_t status;
        bool burns, rises;
    };
    const Case cases[] = {
        {monster_status::ON_FIRE, true, false}, {monster_status::STAY_DEAD, false, false}, {0, false, true}};
    for (const Case& k : cases) {
        struct Seams : test::AiSeams {
            int burnt = 0;
            void burnAway(Fight&, ServerObject&) override { ++burnt; }
        };
        Seams seams;
        qor::things::ThingDb things = [] {
            qor::testdata::ThingDbBuilder b;
            b.addTypeOfClass("Zombie", "MONSTER", {"EXTENT = CIRCLE 12", "HEALTH = 60"});
            b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
            return b.parsed();
        }();
        qor::things::MonsterRecord record = test::ghoulRecord();
        Simulation sim{things, test::testOptions(1, &seams)};
        World& w = *sim.world;
        ServerObject& z = *w.createObject(things, "Zombie", 100, 100);
        ServerObject& p = *w.createObject(things, "Hero", 150, 100);
        MonsterData& m = z.monsterData.make();
        m.monsterRecord = &record;
        m.setUpDone = 1;
        m.status = k.status;
        m.enemy = p.id;
        m.stayDeadFrames = 10;
        z.flags |= object_flag::DEAD;
        z.lastHurtFrame = 95;
        test::AiWorld::setStack(z, {ai::ACTION_DEAD});
        m.actionStartFrame = 100;
        Fight f = sim.fight(111);
        aiRunAction(f, z, ai::ACTION_DEAD);
        EXPECT_EQ(seams.burnt, k.burns ? 1 : 0);
        EXPECT_EQ(!w.clientMessages.empty(), k.burns); // the spark explosion
        EXPECT_EQ(aiHasAction(z, ai::ACTION_GET_UP), k.rises);
    }
}

} // namespace
} // namespace qor::server
