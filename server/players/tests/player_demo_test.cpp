// Player units in a map written by the project's writer, stepped by the
// simulation, with their controls encoded and decoded as a client's would be.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/combat/damage.h"
#include "server/combat/melee.h"
#include "server/players/player_input.h"
#include "server/world/player_action.h"
#include "server/world/player_record.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/net/player_input.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using namespace object_flag;
using qor::testdata::MapBuilder;

qor::things::ThingDb demoThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 3", "COLLIDE = PlayerCollide"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 12", "MATERIAL = FLESH",
                      "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Anvil", "OBSTACLE", {"EXTENT = CIRCLE 4"});
    b.addFloor("Wood").material = 0x8;
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

// A room of wood floor; a wall runs down the column of wall cells at x = 40
// (920 world units).
MapBuilder room() {
    MapBuilder b;
    for (std::uint8_t x = 4; x < 30; ++x)
        for (std::uint8_t y = 4; y < 30; ++y)
            b.addFloor(x, y, 0);
    for (std::uint8_t y = 10; y < 40; ++y)
        b.addWall(40, y, 1);
    return b;
}

// The world's own seams, with sounds and blows seen on their way.
struct DemoSeams : SeamOverrides {
    std::vector<std::uint32_t> sounds;
    std::vector<MeleeBlow> blows;
    std::vector<bool> landed;
    int updates = 0;
    void updatePlayer(Fight& ctx, ServerObject& unit, const PlayerAnimationTable& table) override {
        ++updates;
        PlayerRules::updatePlayer(ctx, unit, table);
    }
    void playSound(World& world, const ServerObject& source, std::uint32_t sound) override {
        sounds.push_back(sound);
        SoundRules::playSound(world, source, sound);
    }
    bool meleeHit(Fight& ctx, ServerObject& attacker, const MeleeBlow& blow) override {
        blows.push_back(blow);
        landed.push_back(PlayerRules::meleeHit(ctx, attacker, blow));
        return landed.back();
    }
};

class PlayerDemoTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = demoThings();
    DemoSeams seams;
    Simulation sim{things, test::testOptions(1, &seams)};

    void SetUp() override {
        sim.loadMap(room().build(), "room");
        auto& a = sim.playerAnimations.entries;
        a[3] = {4, 1};  // JUMP
        a[4] = {10, 1}; // WALK
        a[6] = {10, 0}; // RUN
        a[23] = {3, 1}; // PUNCH_LEFT
        a[24] = {3, 1};
        a[25] = {4, 1};
        a[27] = {6, 0}; // SWORD_STRIKE
    }
    World& w() { return *sim.world; }
    ServerObject& player(float x = 500, float y = 500) {
        ServerObject& p = *w().createObject(things, "Hero", x, y);
        resetPlayerRecord(w(), p, 0, w().flags, 1);
        p.maxHealth = p.health = 100;
        p.playerData->lastHealth = 100;
        p.carryCapacity = 100;
        p.baseSpeed = p.speed = 3; // no class table here to give it one
        p.playerData->cursorX = p.x;
        p.playerData->cursorY = p.y;
        return p;
    }
    // The controls go through the wire format of the client's message.
    void send(ServerObject& p, const std::vector<qor::net::ControlEntry>& controls) {
        const std::vector<std::uint8_t> bytes = qor::net::encodePlayerInput(controls);
        queuePlayerInput(p, qor::net::decodePlayerInput(bytes.data(), bytes.size()));
    }
    std::uint32_t now() const { return sim.world->frame; }
};

TEST_F(PlayerDemoTest, APlayerWalksAndRunsWhenTheCursorIsFar) {
    ServerObject& p = player();
    seams.sounds.clear();
    for (int i = 0; i < 3; ++i) {
        send(p, {{1, 0}, {2, 0}});
        sim.step();
    }
    EXPECT_EQ(p.playerData->action, 0);
    EXPECT_EQ(p.playerData->runningNow, 0);

    p.playerData->cursorX = p.x + 400; // the unit walks on towards it
    for (int i = 0; i < 3; ++i) {
        send(p, {{2, 0}});
        sim.step();
    }
    EXPECT_EQ(p.playerData->action, 5);
    EXPECT_EQ(p.playerData->runningNow, 1);
    // Steps on the wood floor sound as wood (walking 271, running 277). The
    // writer's floor pairs fill one half of each diamond: find a wooden spot.
    float fx = 500;
    while (w().floorTypeAt(fx, 500) != 0 && fx < 600)
        fx += 1;
    EXPECT_EQ(w().footstepSound(false, fx, 500), 271);
    EXPECT_EQ(w().footstepSound(true, fx, 500), 277);
    EXPECT_EQ(w().footstepSound(true, 5000, 5000), 0); // no floor there
}

TEST_F(PlayerDemoTest, AWalkingPlayerStopsAtAWall) {
    ServerObject& p = player(820, 500);
    std::vector<float> xs;
    for (int i = 0; i < 80; ++i) {
        send(p, {{1, 0}, {2, 0}}); // facing +x, towards the wall at 920
        sim.step();
        xs.push_back(p.x);
    }
    EXPECT_GT(xs[20], 840.0f);                        // it walked
    EXPECT_LT(xs.back(), 920.0f);                     // not through the wall
    EXPECT_NEAR(xs.back(), xs[xs.size() - 10], 0.5f); // and stands there
    EXPECT_EQ(p.playerData->action, 0);
}

TEST_F(PlayerDemoTest, AJumpCostsNinetyStamina) {
    ServerObject& p = player();
    p.playerData->stamina = 86; // 89 after this frame's upkeep: no jump
    send(p, {{7, 0}});
    sim.step();
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_EQ(p.playerData->stamina, 89);
    send(p, {{7, 0}});
    sim.step(); // 92 after the upkeep, 2 after the jump
    EXPECT_EQ(p.playerData->action, 12);
    EXPECT_EQ(p.playerData->stamina, 2);
    EXPECT_TRUE(p.flags & AIRBORNE);
    for (int i = 0; i < 8; ++i)
        sim.step();
    EXPECT_EQ(p.playerData->action, 0); // landed, the cursor near
    EXPECT_FALSE(p.flags & AIRBORNE);
}

TEST_F(PlayerDemoTest, AnOverloadedPlayerIsRefusedAMove) {
    ServerObject& p = player();
    ServerObject& anvil = *w().createObject(things, "Anvil", p.x, p.y);
    anvil.weight = 150;
    anvil.holderId = p.id;
    p.inventory.push_back(anvil.id);
    p.playerData->action = 0;
    w().clientMessages.clear();
    seams.sounds.clear();
    sim.step();
    EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{323});
    ASSERT_FALSE(w().clientMessages.empty());
    EXPECT_EQ(w().clientMessages[0].bytes, (std::vector<std::uint8_t>{0xA9, 0x0D, 0x03, 0x00, 0x00, 0x00}));
    EXPECT_EQ(w().clientMessages[0].target, p.id);
    send(p, {{7, 0}}); // nor may it jump
    sim.step();
    EXPECT_NE(p.playerData->action, 12);
}

TEST_F(PlayerDemoTest, ABareHandedWarriorPunches) {
    ServerObject& p = player();
    p.playerData->strength = 50;
    p.facing = 0;
    ServerObject& ghoul = *w().createObject(things, "Ghoul", p.x + 25, p.y);
    ghoul.maxHealth = ghoul.health = 50;
    send(p, {{6, 0}});
    for (int i = 0; i < 12 && seams.blows.empty(); ++i)
        sim.step();
    ASSERT_EQ(seams.blows.size(), 1u);
    const MeleeBlow& b = seams.blows[0];
    const bool hook = b.amount > 10;
    EXPECT_FLOAT_EQ(b.amount, hook ? 12.0f : 7.0f); // 50 x 0.04 + 5, or + 10 for the hook
    EXPECT_FLOAT_EQ(b.reach, 30.0f);                // its radius and 20
    EXPECT_EQ(b.damageType, damage_type::CLAW);
    EXPECT_TRUE(seams.landed[0]);
    EXPECT_LT(ghoul.health, 50);
    EXPECT_EQ(std::count(seams.sounds.begin(), seams.sounds.end(), 879u), 0);

    // Away from the ghoul the punch misses.
    for (int i = 0; i < 20; ++i)
        sim.step();
    p.facing = 128;
    seams.sounds.clear();
    send(p, {{6, 0}});
    for (int i = 0; i < 12 && seams.blows.size() < 2; ++i)
        sim.step();
    ASSERT_EQ(seams.blows.size(), 2u);
    EXPECT_FALSE(seams.landed[1]);
    EXPECT_EQ(std::count(seams.sounds.begin(), seams.sounds.end(), 879u), 1); // "PunchMissing"
}

TEST_F(PlayerDemoTest, ASwordsmanAttacksWithFortyFiveStaminaNotFortyFour) {
    for (int stamina : {44, 45}) {
        ServerObject& p = player();
        ServerObject& sword = *w().createObject(things, "Sword", p.x, p.y);
        sword.holderId = p.id;
        p.inventory.push_back(sword.id);
        p.playerData->weaponId = sword.id;
        p.playerData->weaponClasses = 0x100;
        p.playerData->stamina = static_cast<std::uint8_t>(stamina - 3); // the frame's upkeep adds 3
        send(p, {{6, 0}});
        sim.step();
        EXPECT_EQ(p.playerData->action, stamina == 45 ? 1 : 13) << stamina;
        EXPECT_EQ(p.playerData->stamina, stamina == 45 ? 0 : 44) << stamina;
        w().deleteObject(p);
        sim.step();
    }
}

TEST_F(PlayerDemoTest, RegenerationAndStaminaFollowTheClock) {
    ServerObject& p = player();
    p.maxHealth = 90; // a point every 100 frames
    p.health = 80;
    p.playerData->stamina = 10;
    p.lastHurtFrame = 0;
    const std::uint32_t start = now();
    sim.run(301);
    const std::uint32_t end = now();
    int due = 0;
    for (std::uint32_t f = start; f < end; ++f)
        due += f % 100 == 0 && f > 30 ? 1 : 0;
    EXPECT_EQ(p.health, 80 + due);
    EXPECT_EQ(p.playerData->stamina, 100); // 10 + 3 a frame to the first value above 99
}

TEST_F(PlayerDemoTest, HurtSoundsFollowTheDamageTaken) {
    ServerObject& p = player();
    sim.step();
    for (int amount : {5, 30, 60}) {
        for (int i = 0; i < 10; ++i)
            sim.step(); // past the hurt sound's wait
        p.health = p.maxHealth = 100;
        p.playerData->lastHealth = 100;
        Fight ctx = sim.fight(now());
        w().damage(ctx, p, nullptr, 0, amount, damage_type::CRUSH);
        const int lost = (100 - p.health) * 1000 / 100;
        ASSERT_GT(lost, 0);
        seams.sounds.clear();
        sim.step();
        const std::uint32_t expected = lost <= 70 ? 317 : lost <= 450 ? 318 : 319;
        EXPECT_EQ(std::count(seams.sounds.begin(), seams.sounds.end(), expected), 1) << amount;
    }
}

TEST_F(PlayerDemoTest, ADyingPlayerHandlesNoInputForThirtyOneFrames) {
    ServerObject& p = player();
    p.facing = 0;
    Fight ctx = sim.fight(now());
    w().damage(ctx, p, nullptr, 0, 500, damage_type::CRUSH);
    ASSERT_EQ(p.playerData->action, 3);
    // Every frame of dying ignores the turn the client keeps sending.
    int dyingUpdates = 0;
    for (int i = 0; i < 40 && p.playerData->action == 3; ++i) {
        send(p, {{1, 64}});
        seams.updates = 0;
        sim.step();
        ASSERT_EQ(p.facing, 0);
        dyingUpdates += seams.updates;
    }
    EXPECT_EQ(dyingUpdates, 31); // 30 frames of dying, and the one that ends it, also without input
    EXPECT_EQ(p.playerData->action, 4);
}

} // namespace
} // namespace qor::server
