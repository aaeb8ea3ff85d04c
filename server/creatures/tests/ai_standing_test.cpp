#include "server/tests/ai_test_world.h"
#include "server/world/handler_atom.h"

#include "qor/things/spells.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using namespace ai;
using action_test::AiWorld;
using Stack = std::vector<std::int32_t>;

AiStackEntry& guardAt(Fight& f, ServerObject& c, float x, float y, std::uint8_t facing) {
    AiStackEntry* g = aiPushAction(f, c, ACTION_GUARD);
    g->setPointA(x, y);
    g->setWordB(facing);
    g->started = 1;
    return *g;
}

// A frame at which the creature's 16-frame tick falls (or, with offset, does not).
std::uint32_t tickFrame(const ServerObject& c, std::uint32_t offset = 0) {
    return 1600 - (c.id % 16) + offset;
}

TEST(AiStanding, AGuardFightsOrTurnsToAnEnemyByItsAggression) {
    struct Case {
        const char* what;
        const char* type;
        float aggression;
        float enemyX;
        Stack after;
    };
    // Post at (500, 500), sight range 150; the enemy seen and chosen.
    const Case cases[] = {
        {"middle, enemy beyond sight of the post: it turns to it",
         "Ghoul",
         0.5f,
         800,
         {ACTION_GUARD, ACTION_FACE_OBJECT}},
        {"middle, enemy near the post",
         "Ghoul",
         0.5f,
         600,
         {ACTION_GUARD, DEPENDENCY_UNDER_ATTACK, DEPENDENCY_LOCATION_CLOSER_THAN, DEPENDENCY_OR, ACTION_FIGHT,
          ACTION_FACE_OBJECT}},
        {"plant, enemy near",
         "CarnivorousPlant",
         0.5f,
         600,
         {ACTION_GUARD, DEPENDENCY_ENEMY_CLOSER_THAN, ACTION_FIGHT, ACTION_FACE_OBJECT}},
        {"high, anywhere", "Ghoul", 0.9f, 800, {ACTION_GUARD, ACTION_FIGHT}},
        {"exactly 0.66 is neither band", "Ghoul", 0.66f, 600, {ACTION_GUARD, ACTION_FACE_OBJECT}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AiWorld w;
        ServerObject& c = w.creature(500, 500, nullptr, k.type);
        c.facing = 128; // looking away
        MonsterData& m = *c.monsterData;
        m.aggression = k.aggression;
        ServerObject& hero = w.player(k.enemyX, 500);
        m.enemy = hero.id;
        m.seen[0] = hero.id;
        m.seenCount = 1;
        Fight f = w.fight(tickFrame(c));
        guardAt(f, c, 500, 500, 0);
        m.actionStartFrame = f.frame;
        aiGuard(f, c);
        EXPECT_EQ(AiWorld::stack(c), k.after);
        if (k.after.back() == ACTION_FACE_OBJECT) {
            EXPECT_EQ(AiWorld::top(c).wordA(), hero.id);
        }
    }
}

TEST(AiStanding, AGuardOffItsPostWalksBackOnlyOnItsTick) {
    for (float aggression : {0.5f, 0.9f}) {
        SCOPED_TRACE(aggression);
        AiWorld w;
        ServerObject& c = w.creature(510, 500);
        c.monsterData->aggression = aggression;
        Fight f = w.fight(tickFrame(c, 1));
        guardAt(f, c, 500, 500, 0);
        for (std::uint32_t off = 1; off < 16; ++off) {
            Fight g = w.fight(tickFrame(c, off));
            aiGuard(g, c);
        }
        EXPECT_EQ(AiWorld::stack(c), Stack{ACTION_GUARD});
        Fight g = w.fight(tickFrame(c, 16));
        aiGuard(g, c);
        const Stack back = aggression > 0.66f
                               ? Stack{ACTION_GUARD, DEPENDENCY_NO_VISIBLE_ENEMY, DEPENDENCY_NO_INTERESTING_SOUND,
                                       DEPENDENCY_NOT_UNDER_ATTACK, ACTION_MOVE_TO}
                               : Stack{ACTION_GUARD, DEPENDENCY_NOT_UNDER_ATTACK, ACTION_MOVE_TO};
        EXPECT_EQ(AiWorld::stack(c), back);
        EXPECT_EQ(AiWorld::argX(AiWorld::top(c)), 500);
    }
}

TEST(AiStanding, AGuardOnItsPostTurnsToItsFacing) {
    for (const char* type : {"Ghoul", "Mimic"}) {
        SCOPED_TRACE(type);
        AiWorld w;
        ServerObject& c = w.creature(500, 500, nullptr, type);
        c.facing = 0;
        Fight f = w.fight(tickFrame(c));
        guardAt(f, c, 500, 500, 64);
        aiGuard(f, c);
        const Stack turn = std::string(type) == "Mimic"
                               ? Stack{ACTION_GUARD, ACTION_FACE_ANGLE}
                               : Stack{ACTION_GUARD, DEPENDENCY_NO_VISIBLE_ENEMY, ACTION_FACE_ANGLE};
        EXPECT_EQ(AiWorld::stack(c), turn);
        EXPECT_EQ(AiWorld::top(c).wordA(), 64u);
    }
}

TEST(AiStanding, AGuardThatHearsSomethingLooksThereForAWhile) {
    struct Case {
        float aggression;
        std::uint32_t heardAgo;
        Stack after;
        bool forgotten;
    };
    const Case cases[] = {
        {0.5f,
         89,
         {ACTION_GUARD, DEPENDENCY_NO_INTERESTING_SOUND, DEPENDENCY_NO_VISIBLE_ENEMY, ACTION_WAIT,
          ACTION_FACE_LOCATION},
         true},
        {0.9f, 10, {ACTION_GUARD}, true},
        {0.5f, 90, {ACTION_GUARD}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.aggression << " " << k.heardAgo);
        AiWorld w;
        ServerObject& c = w.creature(500, 500);
        MonsterData& m = *c.monsterData;
        m.aggression = k.aggression;
        Fight f = w.fight(tickFrame(c, 3));
        guardAt(f, c, 500, 500, 0);
        m.sound = 7;
        m.soundX = 300;
        m.soundY = 320;
        m.soundFrame = f.frame - k.heardAgo;
        aiGuard(f, c);
        EXPECT_EQ(AiWorld::stack(c), k.after);
        EXPECT_EQ(m.sound == 0, k.forgotten);
        if (k.after.size() == 5) {
            EXPECT_EQ(AiWorld::argX(AiWorld::top(c)), 300);
            const std::uint32_t until = m.stack[3].wordA();
            EXPECT_GE(until, f.frame + 30);
            EXPECT_LE(until, f.frame + 60);
        }
    }
}

TEST(AiStanding, TheCounterAttack) {
    struct Case {
        const char* what;
        const char* attacker; // "" none (a trap)
        float aggression;
        bool blind;
        bool roaming;
        std::uint32_t hurtAgo;
        bool result;
        Stack pushed; // above what was there
    };
    const Case cases[] = {
        {"trap", "", 0.5f, false, false, 5, false, {DEPENDENCY_TIME, DEPENDENCY_NO_VISIBLE_ENEMY, ACTION_ROAM}},
        {"trap, high",
         "",
         0.9f,
         false,
         false,
         5,
         false,
         {DEPENDENCY_TIME, DEPENDENCY_NO_VISIBLE_ENEMY, DEPENDENCY_NO_INTERESTING_SOUND, ACTION_ROAM}},
        {"trap while roaming", "", 0.5f, false, true, 5, false, {}},
        {"player in sight", "Hero", 0.5f, false, false, 5, true, {DEPENDENCY_UNDER_ATTACK, ACTION_FIGHT}},
        {"player out of sight",
         "Hero",
         0.5f,
         true,
         false,
         5,
         true,
         {DEPENDENCY_UNDER_ATTACK, ACTION_FIGHT, DEPENDENCY_NO_VISIBLE_ENEMY, ACTION_MOVE_TO}},
        {"player out of sight, high",
         "Hero",
         0.9f,
         true,
         false,
         5,
         true,
         {DEPENDENCY_UNDER_ATTACK, ACTION_FIGHT, DEPENDENCY_NO_VISIBLE_ENEMY, DEPENDENCY_NO_INTERESTING_SOUND,
          ACTION_MOVE_TO}},
        {"a friend", "Ghoul", 0.5f, false, false, 5, false, {}},
        {"hurt 299 frames ago", "Hero", 0.5f, false, false, 299, true, {DEPENDENCY_UNDER_ATTACK, ACTION_FIGHT}},
        {"hurt 300 frames ago", "Hero", 0.5f, false, false, 300, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AiWorld w;
        ServerObject& c = w.creature(500, 500);
        c.monsterData->aggression = k.aggression;
        w.seams.blind = k.blind;
        Fight f = w.fight(1000);
        AiStackEntry* base = aiPushAction(f, c, k.roaming ? ACTION_ROAM : ACTION_GUARD);
        base->started = 1;
        if (*k.attacker) {
            ServerObject& a = std::string(k.attacker) == "Hero" ? w.player(600, 500) : w.creature(600, 500);
            c.referenceId = a.id;
        }
        c.lastHurtFrame = 1000 - k.hurtAgo;
        EXPECT_EQ(aiFightBack(f, c), k.result);
        Stack expected{k.roaming ? ACTION_ROAM : ACTION_GUARD};
        expected.insert(expected.end(), k.pushed.begin(), k.pushed.end());
        EXPECT_EQ(AiWorld::stack(c), expected);
        // The same hurt is answered once.
        const Stack now = AiWorld::stack(c);
        EXPECT_FALSE(aiFightBack(f, c));
        EXPECT_EQ(AiWorld::stack(c), now);
    }
}

TEST(AiStanding, AHealerHealsItselfOnFramesThatAreMultiplesOf32) {
    const int lesserHeal = static_cast<int>(*qor::things::spellId("SPELL_LESSER_HEAL"));
    AiWorld w;
    ServerObject& c = w.creature(500, 500);
    c.monsterData->status |= monster_status::CAN_CAST_SPELLS | monster_status::CAN_HEAL_SELF;
    c.health = 40;
    for (std::uint32_t frame = 97; frame < 128; ++frame) {
        Fight f = w.fight(frame);
        aiHealerStep(f, c);
    }
    EXPECT_TRUE(w.seams.casts.empty());
    Fight f = w.fight(128);
    aiHealerStep(f, c);
    ASSERT_EQ(w.seams.casts.size(), 1u);
    EXPECT_EQ(w.seams.casts[0].spell, lesserHeal);
    EXPECT_EQ(w.seams.casts[0].target, c.id);
    // At half health or more, or cut off from spells, it does not.
    c.health = 50;
    aiHealerStep(f, c);
    c.health = 40;
    c.enchantments = 1u << enchant::ANTI_MAGIC;
    aiHealerStep(f, c);
    EXPECT_EQ(w.seams.casts.size(), 1u);
}

TEST(AiStanding, AHealerOfOthersHealsTheLastHurtFriendItSees) {
    AiWorld w({}, 0x800); // not a quest: it looks 250 around
    ServerObject& c = w.creature(500, 500);
    c.monsterData->status |= monster_status::CAN_CAST_SPELLS | monster_status::CAN_HEAL_OTHERS;
    ServerObject& hurtFriend = w.creature(600, 500);
    hurtFriend.health = 30;
    ServerObject& wellFriend = w.creature(400, 500);
    (void)wellFriend;
    ServerObject& hurtEnemy = w.player(550, 550);
    hurtEnemy.health = 10;
    ServerObject& farFriend = w.creature(900, 500);
    farFriend.health = 10;
    Fight f = w.fight(64);
    aiHealerStep(f, c);
    ASSERT_EQ(w.seams.casts.size(), 1u);
    EXPECT_EQ(w.seams.casts[0].target, hurtFriend.id);
}

TEST(AiStanding, AnEscortFindsWhomItFollows) {
    struct Case {
        const char* name;
        bool players;
        bool found;
    };
    const Case cases[] = {
        {"**PLAYER**", false, false}, {"**PLAYER**", true, true}, {"**OWNER**", false, true},
        {"Bob", false, true},         {"Nobody", false, false},   {"", false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.name << " " << k.players);
        AiWorld w;
        ServerObject& c = w.creature(500, 500);
        c.monsterData->aggression = 0.5f;
        c.monsterData->escortName = k.name;
        ServerObject& owner = w.creature(520, 500);
        c.ownerId = owner.id;
        ServerObject& bob = w.creature(510, 510);
        bob.name = handlerAtom("Bob");
        ServerObject* hero = k.players ? &w.player(530, 530) : nullptr;
        Fight f = w.fight(100);
        aiPushAction(f, c, ACTION_ESCORT)->started = 1;
        aiEscort(f, c);
        EXPECT_TRUE(c.monsterData->escortName.empty());
        if (!k.found) {
            EXPECT_EQ(AiWorld::stack(c), Stack{ACTION_IDLE});
            continue;
        }
        const std::uint32_t want = hero ? hero->id : std::string(k.name) == "Bob" ? bob.id : owner.id;
        EXPECT_EQ(AiWorld::stack(c), Stack{ACTION_ESCORT});
        EXPECT_EQ(AiWorld::top(c).wordB(), want);
    }
}

TEST(AiStanding, AnEscortWithoutPlayersStillDrawsANumber) {
    AiWorld w;
    ServerObject& c = w.creature(500, 500);
    c.monsterData->escortName = "**PLAYER**";
    Fight f = w.fight(100);
    aiPushAction(f, c, ACTION_ESCORT)->started = 1;
    std::minstd_rand before = w.rng;
    aiEscort(f, c);
    EXPECT_NE(before, w.rng);
}

TEST(AiStanding, AnEscortKeepsUpWithItsCharge) {
    struct Case {
        float aggression;
        float chargeX;
        Stack after;
    };
    // Escort distance 30: it follows beyond 60.
    const Case cases[] = {
        {0.5f, 600, {ACTION_ESCORT, DEPENDENCY_NOT_UNDER_ATTACK, DEPENDENCY_OBJECT_FARTHER_THAN, ACTION_MOVE_TO}},
        {0.9f,
         600,
         {ACTION_ESCORT, DEPENDENCY_NOT_UNDER_ATTACK, DEPENDENCY_NO_VISIBLE_ENEMY, DEPENDENCY_OBJECT_FARTHER_THAN,
          ACTION_MOVE_TO}},
        {0.2f, 600, {ACTION_ESCORT, DEPENDENCY_OBJECT_FARTHER_THAN, ACTION_MOVE_TO}},
        {0.5f, 559, {ACTION_ESCORT}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.aggression << " " << k.chargeX);
        AiWorld w;
        ServerObject& c = w.creature(500, 500);
        c.monsterData->aggression = k.aggression;
        c.monsterData->escortDistance = 30;
        ServerObject& charge = w.player(k.chargeX, 500);
        Fight f = w.fight(100);
        AiStackEntry* e = aiPushAction(f, c, ACTION_ESCORT);
        e->started = 1;
        e->setWordB(charge.id);
        aiEscort(f, c);
        EXPECT_EQ(AiWorld::stack(c), k.after);
        if (k.after.size() > 1) {
            EXPECT_EQ(AiWorld::top(c).wordB(), charge.id);
        }
    }
    // A charge that is gone ends the escort.
    AiWorld w;
    ServerObject& c = w.creature(500, 500);
    Fight f = w.fight(100);
    AiStackEntry* e = aiPushAction(f, c, ACTION_ESCORT);
    e->started = 1;
    e->setWordB(0xFFFF);
    aiEscort(f, c);
    EXPECT_EQ(AiWorld::stack(c), Stack{ACTION_IDLE});
}

TEST(AiStanding, AnIdleCreatureFightsAnEnemyOrTurnsToTrouble) {
    struct Case {
        const char* what;
        float aggression;
        bool enemy, injured, moved;
        std::uint32_t startedAgo;
        Stack after;
    };
    const Case cases[] = {
        {"enemy", 0.5f, true, false, false, 0, {ACTION_FIGHT}},
        {"enemy, timid", 0.2f, true, false, false, 0, {ACTION_IDLE}},
        {"hurt", 0.2f, false, true, false, 0, {ACTION_FACE_LOCATION}},
        {"pushed after 16 frames", 0.2f, false, false, true, 16, {ACTION_FACE_LOCATION}},
        {"pushed after 15 frames", 0.2f, false, false, true, 15, {ACTION_IDLE}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AiWorld w;
        ServerObject& c = w.creature(500, 500);
        MonsterData& m = *c.monsterData;
        m.aggression = k.aggression;
        ServerObject& hero = w.player(700, 500);
        if (k.enemy)
            m.enemy = hero.id;
        if (k.injured) {
            m.status |= monster_status::INJURED;
            c.lastHitX = 400;
            c.lastHitY = 450;
        }
        c.prevX = k.moved ? 490 : 500;
        Fight f = w.fight(1000);
        m.stack[0].setWordA(1000 - k.startedAgo);
        m.stack[0].started = 1;
        m.actionStartFrame = 1000 - k.startedAgo;
        aiIdle(f, c);
        EXPECT_EQ(AiWorld::stack(c), k.after);
    }
}

} // namespace
} // namespace qor::server
