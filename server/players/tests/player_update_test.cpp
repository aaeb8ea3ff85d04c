#include "server/tests/player_unit_fixture.h"

#include "server/world/mode_hooks.h"
#include "server/world/script_host.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using namespace object_flag;
using test::PlayerUnitTest;

TEST_F(PlayerUnitTest, HealthComesBackOnePointAtATimeAwayFromDamage) {
    ServerObject& p = player();
    p.maxHealth = 90; // one point every 9000 / 90 = 100 frames
    p.health = 50;
    p.playerData->lastHealth = 50;
    p.lastHurtFrame = 980;
    update(p, 1000); // a multiple of 100, but within 30 frames of damage
    EXPECT_EQ(p.health, 50);
    update(p, 1050);
    EXPECT_EQ(p.health, 50);
    update(p, 1100);
    EXPECT_EQ(p.health, 51);
    update(p, 1101);
    EXPECT_EQ(p.health, 51);

    p.maxHealth = 9500; // above 9000: every frame
    p.lastHurtFrame = 0;
    update(p, 1201);
    update(p, 1202);
    EXPECT_EQ(p.health, 53);
}

TEST_F(PlayerUnitTest, ManaFollowsTheSameClockWithoutTheWait) {
    ServerObject& p = player();
    PlayerData& pd = *p.playerData;
    pd.maxMana = 150; // every 60 frames
    pd.mana = 10;
    p.lastHurtFrame = 1190;
    update(p, 1200);
    EXPECT_EQ(pd.mana, 11);
    pd.maxMana = 0;
    update(p, 1260);
    EXPECT_EQ(pd.mana, 11);
}

TEST_F(PlayerUnitTest, StaminaGrowsByThreeToTheFirstValueAboveNinetyNine) {
    ServerObject& p = player();
    PlayerData& pd = *p.playerData;
    const std::pair<int, int> cases[] = {{0, 3}, {95, 98}, {97, 100}, {98, 101}, {99, 102}, {100, 100}, {102, 102}};
    for (auto [before, after] : cases) {
        pd.stamina = static_cast<std::uint8_t>(before);
        update(p, 500);
        EXPECT_EQ(pd.stamina, after) << before;
    }
}

TEST_F(PlayerUnitTest, ADeadUnitRegainsNothing) {
    ServerObject& p = player();
    p.flags |= DEAD;
    p.playerData->action = 4;
    p.maxHealth = 9500;
    p.health = 10;
    p.playerData->stamina = 50;
    p.playerData->maxMana = 9500;
    update(p, 3);
    EXPECT_EQ(p.health, 10);
    EXPECT_EQ(p.playerData->stamina, 50);
    EXPECT_EQ(p.playerData->mana, 0);
}

TEST_F(PlayerUnitTest, HurtSoundsFollowTheShareOfHealthLost) {
    struct Case {
        const char* type;
        int lost; // of 100
        int damageType;
        std::uint32_t sound;
    };
    const Case cases[] = {
        {"Hero", 7, 0, 317},         {"Hero", 8, 0, 318},          {"Hero", 45, 0, 318},
        {"Hero", 46, 0, 319},        {"Hero", 1, 5, 320},          {"PlayerFemale", 25, 0, 328},
        {"PlayerFemale", 5, 0, 327}, {"PlayerFemale", 90, 0, 329}, {"PlayerFemale", 60, 5, 330},
    };
    for (const Case& c : cases) {
        ServerObject& p = player(c.type);
        p.maxHealth = 100;
        p.health = 100;
        update(p, 10); // remembers 100
        p.health = static_cast<std::uint16_t>(100 - c.lost);
        p.lastDamageType = static_cast<std::uint8_t>(c.damageType);
        seams.sounds.clear();
        update(p, 11);
        EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{c.sound}) << c.type << " " << c.lost;
        EXPECT_EQ(p.playerData->hurtSoundWait, 7);
    }
}

TEST_F(PlayerUnitTest, AHurtSoundWaitsSevenFrames) {
    ServerObject& p = player();
    p.maxHealth = 100;
    p.health = 100;
    update(p, 10);
    p.health = 80;
    update(p, 11);
    seams.sounds.clear();
    for (std::uint32_t now = 12; now <= 18; ++now) {
        p.health = static_cast<std::uint16_t>(p.health - 5);
        update(p, now);
    }
    EXPECT_TRUE(seams.sounds.empty());
    p.health = static_cast<std::uint16_t>(p.health - 5); // 8 frames after the last sound
    update(p, 19);
    EXPECT_EQ(seams.sounds.size(), 1u);
}

TEST_F(PlayerUnitTest, TheCursorBeyondAHundredUnitsMakesTheUnitRun) {
    struct Case {
        float cursorDistance;
        bool tread;
        bool runs;
    };
    const Case cases[] = {{100, false, false}, {101, false, true}, {101, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        ServerObject& p = player();
        p.speed = 3;
        p.facing = 0;
        p.playerData->action = 0;
        p.playerData->cursorX = p.x + c.cursorDistance;
        p.playerData->cursorY = p.y;
        seams.abilities = c.tread ? std::set<std::uint32_t>{4} : std::set<std::uint32_t>{};
        queue(p, {{2, 0}});
        update(p, 40);
        EXPECT_EQ(p.playerData->runningNow, c.runs ? 1 : 0) << c.cursorDistance;
        EXPECT_FLOAT_EQ(p.speed, c.runs ? 6.0f : 3.0f);
        EXPECT_NEAR(p.pushX, c.runs ? 6.0f : 3.0f, 1e-5);
        EXPECT_EQ(p.playerData->action, c.runs ? 5 : 0); // the input keeps it going
    }
}

TEST_F(PlayerUnitTest, AWalkingUnitWithOnlyATurnStops) {
    ServerObject& p = player();
    p.speed = 3;
    p.playerData->action = 0;
    queue(p, {{1, 64}});
    update(p, 50);
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_EQ(p.facing, 64);
    update(p, 51);
    EXPECT_EQ(p.pushX, 3.0f); // only the first frame walked
    EXPECT_EQ(p.pushY, 0.0f);
}

TEST_F(PlayerUnitTest, AnOverloadedUnitIsToldAndDoesNotMove) {
    ServerObject& p = player();
    p.speed = 3;
    p.carryCapacity = 10;
    ServerObject& heavy = *w().createObject(things, "Crate", 0, 0);
    heavy.weight = 11;
    p.inventory = {heavy.id, 0xABCDEF}; // an id naming nothing weighs nothing
    p.playerData->action = 0;
    w().clientMessages.clear();
    update(p, 60);
    EXPECT_EQ(p.pushX, 0.0f);
    EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{323});
    ASSERT_EQ(w().clientMessages.size(), 1u);
    EXPECT_EQ(w().clientMessages[0].bytes, (std::vector<std::uint8_t>{0xA9, 0x0D, 0x03, 0x00, 0x00, 0x00}));
    EXPECT_EQ(w().clientMessages[0].target, p.id);

    heavy.weight = 10; // exactly the capacity walks
    p.playerData->action = 0;
    update(p, 61);
    EXPECT_EQ(p.pushX, 3.0f);
}

TEST_F(PlayerUnitTest, AJumpCostsNinetyStaminaAndEndsTheFramesInput) {
    ServerObject& p = player();
    p.speed = 2;
    PlayerData& pd = *p.playerData;
    pd.stamina = 89;
    EXPECT_FALSE(handle(p, {{7, 0}}));
    EXPECT_EQ(pd.action, 13);
    EXPECT_EQ(pd.stamina, 89);

    pd.stamina = 90;
    handle(p, {{7, 0}, {1, 128}});
    EXPECT_EQ(pd.action, 12);
    EXPECT_EQ(pd.stamina, 0);
    EXPECT_TRUE(p.flags & AIRBORNE);
    EXPECT_EQ(p.facing, 0); // the turn after the jump was not handled
}

TEST_F(PlayerUnitTest, AJumpLandsRunningOrWalkingByTheCursor) {
    table.entries[3] = {4, 1}; // JUMP: 8 world frames
    ServerObject& p = player();
    p.speed = 2;
    PlayerData& pd = *p.playerData;
    pd.stamina = 100;
    pd.cursorX = p.x + 150;
    pd.cursorY = p.y;
    queue(p, {{7, 0}});
    update(p, 100); // no upkeep above 99, then the jump
    EXPECT_EQ(pd.stamina, 10);
    for (std::uint32_t now = 101; now < 108; ++now) {
        queue(p, {{1, 64}}); // input is not handled in the air
        update(p, now);
        EXPECT_EQ(pd.action, 12);
        EXPECT_EQ(p.pushX, 4.0f);
    }
    EXPECT_EQ(p.facing, 0);
    update(p, 108);
    EXPECT_EQ(pd.action, 5);
    EXPECT_FALSE(p.flags & AIRBORNE);
}

TEST_F(PlayerUnitTest, ADyingUnitHandlesNoInputForThirtyOneFrames) {
    ServerObject& p = player();
    PlayerData& pd = *p.playerData;
    p.flags |= DEAD;
    w().setPlayerAction(p, 3, 200);
    for (std::uint32_t now = 200; now <= 230; ++now) {
        queue(p, {{1, static_cast<std::int32_t>(now)}});
        update(p, now);
        EXPECT_EQ(pd.action, 3);
        EXPECT_EQ(p.facing, 0);
        EXPECT_TRUE(pd.inputs.empty());
    }
    p.vx = 5;
    queue(p, {{1, 77}});
    update(p, 231);
    EXPECT_EQ(pd.action, 4);
    EXPECT_EQ(p.facing, 0); // the frame of the change handles none either
    EXPECT_EQ(p.vx, 0.0f);
    EXPECT_EQ(p.flags & (ALLOW_OVERLAP | SHORT), ALLOW_OVERLAP | SHORT);
}

struct EventLog : ScriptHost {
    std::vector<std::string> events;
    void setFrame(std::uint32_t) override {}
    void resetBudget() override {}
    void runTimers(std::uint32_t) override {}
    void forgetObject(std::uint32_t) override {}
    void callEvent(std::string_view prefix) override { events.emplace_back(prefix); }
};

TEST_F(PlayerUnitTest, TheEndOfDyingRunsThePlayerDeathEventUnlessTheModeSaysNo) {
    struct NoDeathEvent : ModeHooks {
        bool playerDied(Fight&, ServerObject&, bool fromUpdate) override { return !fromUpdate; }
    } noEvent;
    for (bool modeRefuses : {false, true}) {
        EventLog script;
        w().mapScript = &script;
        sim.modeHooks = modeRefuses ? &noEvent : nullptr;
        ServerObject& p = player();
        p.flags |= DEAD;
        w().setPlayerAction(p, 3, 0);
        update(p, 30);
        EXPECT_TRUE(script.events.empty());
        update(p, 31);
        EXPECT_EQ(script.events, modeRefuses ? std::vector<std::string>{} : std::vector<std::string>{"PlayerDeath"});
        w().mapScript = nullptr;
    }
    sim.modeHooks = nullptr;
}

TEST_F(PlayerUnitTest, TheDeadRespawnByActionByThemselvesOrNever) {
    struct Case {
        std::uint32_t worldFlags;
        std::uint8_t autoRespawn, inputLock, stayDead;
        bool action;
        bool upFirst; // a frame of his controls without Action came after his death
        std::uint32_t at;
        int respawns;
    };
    const Case cases[] = {
        {0x2000, 0, 0, 0, true, true, 316, 1},              // Action respawns at once
        {0x2000, 0, 0, 0, true, false, 316, 0},             // the button held since his death
        {0x2000, 0, 0, 0, true, true, 315, 0},              // still within 15 frames
        {0x2000, 0, 1, 0, true, true, 316, 0},              // input locked
        {0x2000, 0, 0, 1, true, true, 316, 0},              // stays dead
        {0x2000, 0, 0, 0, false, true, 316, 0},             // no Action, no auto-respawn
        {0x2100, 1, 0, 0, false, false, 316, 1},            // auto-respawn
        {world_flag::Quest, 1, 0, 0, false, false, 316, 0}, // not in a quest
    };
    for (const Case& c : cases) {
        test::UnitSeams fresh;
        w().seams = &fresh;
        w().flags = c.worldFlags;
        w().autoRespawn = c.autoRespawn;
        ServerObject& p = player();
        p.flags |= DEAD;
        w().setPlayerAction(p, 3, 270);
        w().setPlayerAction(p, 4, 300);
        p.playerData->inputLock = c.inputLock;
        p.playerData->stayDead = c.stayDead;
        if (c.upFirst)
            queue(p, {{1, 0}});
        else
            queue(p, {{6, 0}});
        update(p, 301);
        if (c.action)
            queue(p, {{6, 0}});
        update(p, c.at);
        EXPECT_EQ(fresh.count("respawnPlayer"), static_cast<std::size_t>(c.respawns)) << c.worldFlags << c.at;
        w().seams = &seams;
    }
}

TEST_F(PlayerUnitTest, TheRunEnchantmentKeepsTheUnitRunningExceptInAnAttack) {
    ServerObject& p = player();
    p.enchantments |= 1u << 8;
    update(p, 70);
    EXPECT_EQ(p.playerData->action, 5);
    w().setPlayerAction(p, 1, 71);
    p.playerData->nextAttackFrame = 1000;
    table.entries[23] = table.entries[24] = table.entries[25] = {9, 9};
    update(p, 72);
    EXPECT_EQ(p.playerData->action, 1);
}

TEST_F(PlayerUnitTest, AConfusedUnitsFacingWobbles) {
    ServerObject& p = player();
    p.enchantments |= 1u << enchant::CONFUSED;
    p.enchantPower[enchant::CONFUSED] = 2;
    p.facing = 10;
    p.playerData->action = 0;
    // a = (now + id) mod 40 = 0: turn (0 - 10) * 5 = -50.
    update(p, 40 - p.id % 40);
    EXPECT_EQ(p.facing, (10 - 50) & 0xFF);
}

TEST_F(PlayerUnitTest, TheShieldGoesUpAfterSevenIdleFrames) {
    ServerObject& p = player();
    p.playerData->armourClasses = 0x1000000;
    p.playerData->actionStart = 100;
    update(p, 107);
    EXPECT_EQ(p.playerData->action, 13);
    update(p, 108);
    EXPECT_EQ(p.playerData->action, 15);
    w().flags |= world_flag::ChatMap;
    w().setPlayerAction(p, 13, 200);
    p.playerData->actionStart = 200;
    update(p, 300);
    EXPECT_EQ(p.playerData->action, 13);
}

TEST_F(PlayerUnitTest, FootstepsByTheFloorUnderTheUnit) {
    const std::pair<std::int64_t, std::uint16_t> walk[] = {{-1, 0},    {0x80, 272}, {0x800, 273}, {0x400, 268},
                                                           {0x8, 271}, {0x40, 270}, {0x2, 0},     {0x4000, 0},
                                                           {0x1, 269}, {0xC0, 269}};
    for (auto [material, sound] : walk) {
        seams.material = material;
        EXPECT_EQ(w().footstepSound(false, 10, 10), sound) << material;
        EXPECT_EQ(w().footstepSound(true, 10, 10), sound ? sound + 6 : 0) << material;
    }
}

TEST_F(PlayerUnitTest, ADestroyedHarpoonTargetBreaksTheHarpoon) {
    ServerObject& p = player();
    ServerObject& q = player();
    p.playerData->harpoonTarget = q.id;
    update(p, 10);
    EXPECT_EQ(q.playerData->harpoonedBy, p.id);
    EXPECT_EQ(q.playerData->harpoonedAt, 10u);
    EXPECT_EQ(seams.count("releaseHarpoon"), 0u);
    q.flags |= DESTROYED;
    update(p, 11);
    EXPECT_EQ(seams.count("releaseHarpoon"), 1u);
}

TEST_F(PlayerUnitTest, AQuestPlayerIdleTooLongGoesToTheHostsHook) {
    w().flags = world_flag::Quest;
    w().idlePlayerHook = [&](Fight&, ServerObject&) { seams.note("idlePlayer"); };
    ServerObject& p = player();
    p.playerData->idleSince = 100;
    p.playerData->stamina = 10;
    update(p, 1000);
    EXPECT_EQ(seams.count("idlePlayer"), 0u);
    update(p, 1001);
    EXPECT_EQ(seams.count("idlePlayer"), 1u);
    EXPECT_EQ(p.playerData->stamina, 13); // the second update stopped before the upkeep
}

TEST_F(PlayerUnitTest, MotionPredictionMirrorsTheWalk) {
    ServerObject& p = player();
    p.speed = 2;
    p.damping = 0.5f;
    PlayerMotion m = w().predictPlayerMotion(p);
    EXPECT_TRUE(m.known);
    EXPECT_EQ(m.dx, 0.0f);
    p.playerData->action = 0;
    m = w().predictPlayerMotion(p);
    ASSERT_TRUE(m.known);
    float v = 0, d = 0;
    for (int i = 0; i < 5; ++i) {
        v = v + (2.0f - v * 0.5f) * 0.2f;
        d = d + v * 0.2f;
    }
    EXPECT_FLOAT_EQ(m.dx, d);
    float dx = 0, dy = 0; // the sub-steps' call sees the same
    EXPECT_TRUE(seams.PlayerRules::predictPlayerMotion(w(), p, dx, dy));
    EXPECT_FLOAT_EQ(dx, d);
    p.playerData->inputLock = 2;
    EXPECT_FALSE(w().predictPlayerMotion(p).known);
    EXPECT_FALSE(seams.PlayerRules::predictPlayerMotion(w(), p, dx, dy));
}

TEST_F(PlayerUnitTest, ABadDelayInTheAnimationTableDoesNotDivideByZero) {
    table.entries[40] = {5, -1};
    ServerObject& p = player();
    w().setPlayerAction(p, 15, 10);
    update(p, 12);
    EXPECT_EQ(p.playerData->animFrame, 2);
}

} // namespace
} // namespace qor::server
