#include "server/tests/world_fixture.h"

#include "server/world/player_record.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using test::makeThings;
using test::testOptions;
using namespace object_flag;

struct SoundRecording : test::RecordingSeams {
    std::vector<std::uint32_t> sounds;
    std::uint32_t running = 0;     // the ability running, 0 none
    std::int32_t runningValue = 1; // its entry's value
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    bool abilityActive(World&, const ServerObject&, std::uint32_t ability) override { return ability == running; }
    std::int32_t activeAbility(World&, const ServerObject&, std::uint32_t ability) override {
        return ability == running ? runningValue : 0;
    }
};

class PlayerTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeThings();
    SoundRecording seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    ServerObject& player() {
        ServerObject& p = *w().createObject(things, "Hero", 100, 100);
        resetPlayerRecord(w(), p, 1, w().flags, 1);
        return p;
    }
};

TEST_F(PlayerTest, FreshRecord) {
    ServerObject& p = player();
    const PlayerData& d = *p.playerData;
    EXPECT_EQ(d.action, 13);
    EXPECT_EQ(d.stamina, 100);
    EXPECT_EQ(d.creatureCommand, 4);
    EXPECT_EQ(d.viewHalfWidth, 320.0f);
    EXPECT_EQ(d.viewHalfHeight, 240.0f);
    EXPECT_EQ(d.region, 0xDEADFACEu);
    EXPECT_EQ(d.reportedHealth, -1);
    EXPECT_EQ(d.reportedMana, -1);
    EXPECT_EQ(d.statsChanged, 1);
    EXPECT_EQ(d.questStatsDirty, 0x3Fu);
    EXPECT_EQ(p.updating, 1);
    EXPECT_EQ(p.collides, 1);
}

TEST_F(PlayerTest, StartingSpellsByGameKind) {
    ServerObject& p = player();
    resetPlayerRecord(w(), p, 0, world_flag::Arena, 1);
    EXPECT_EQ(p.playerData->spellLevels[1], 3);
    EXPECT_EQ(p.playerData->spellLevels[136], 3);
    EXPECT_EQ(p.playerData->guideEntries[40], 1);
    resetPlayerRecord(w(), p, 1, world_flag::Quest, 1);
    EXPECT_EQ(p.playerData->spellLevels[27], 1);
    EXPECT_EQ(p.playerData->spellLevels[1], 0);
    resetPlayerRecord(w(), p, 2, world_flag::Quest, 1);
    EXPECT_EQ(p.playerData->spellLevels[9], 1);
    EXPECT_EQ(p.playerData->spellLevels[41], 1);
    resetPlayerRecord(w(), p, 1, world_flag::Solo, 1);
    for (auto level : p.playerData->spellLevels)
        EXPECT_EQ(level, 0);
}

TEST_F(PlayerTest, DeadUnitsOnlyDie) {
    ServerObject& p = player();
    p.flags |= DEAD;
    EXPECT_FALSE(w().setPlayerAction(p, 13, 5));
    EXPECT_TRUE(w().setPlayerAction(p, 4, 5));
    EXPECT_TRUE(w().setPlayerAction(p, 4, 9));
    EXPECT_EQ(p.playerData->actionStart, 5u); // unchanged state keeps its start
    EXPECT_TRUE(w().setPlayerAction(p, 3, 9));
}

TEST_F(PlayerTest, AttacksWaitForTheirFrame) {
    ServerObject& p = player();
    EXPECT_TRUE(w().setPlayerAction(p, 1, 10));
    p.playerData->nextAttackFrame = 20;
    EXPECT_FALSE(w().setPlayerAction(p, 1, 19));
    EXPECT_TRUE(w().setPlayerAction(p, 1, 20));
    EXPECT_EQ(p.playerData->nextAttackFrame, 0u);
    EXPECT_EQ(p.playerData->actionStart, 10u);
}

TEST_F(PlayerTest, GesturesAndTheirSounds) {
    ServerObject& p = player();
    EXPECT_TRUE(w().setPlayerAction(p, 26, 3));
    EXPECT_TRUE(w().setPlayerAction(p, 26, 4)); // laughing again: no sound
    EXPECT_EQ(seams.sounds, (std::vector<std::uint32_t>{300}));
    w().setPlayerAction(p, 12, 5); // jump
    EXPECT_FALSE(w().setPlayerAction(p, 26, 6));
}

TEST_F(PlayerTest, RecoilWhileAirborne) {
    ServerObject& p = player();
    p.flags |= AIRBORNE;
    w().flags = world_flag::Arena;
    EXPECT_FALSE(w().setPlayerAction(p, 30, 1));
    w().flags = world_flag::Solo;
    EXPECT_TRUE(w().setPlayerAction(p, 30, 1));
}

TEST_F(PlayerTest, WarcryCannotBeBrokenOffButByDeath) {
    ServerObject& p = player();
    w().setPlayerAction(p, 1, 1);
    seams.running = 2;
    EXPECT_FALSE(w().setPlayerAction(p, 13, 2));
    EXPECT_FALSE(w().setPlayerAction(p, 26, 2)); // no laugh either
    EXPECT_TRUE(w().setPlayerAction(p, 3, 2));
}

TEST_F(PlayerTest, ASpentWarcryNoLongerHoldsTheAttack) {
    // The cry's own animation is over (its value spent) while its time runs.
    ServerObject& p = player();
    seams.running = 2;
    seams.runningValue = 0;
    std::uint8_t frame = 0;
    ASSERT_TRUE(w().setPlayerAction(p, 1, 1));
    EXPECT_EQ(playerAnimation(p, frame, &w()), 0); // bare hands, no punch yet: not the cry's animation
    EXPECT_TRUE(w().setPlayerAction(p, 13, 2));    // the attack may end
    ASSERT_TRUE(w().setPlayerAction(p, 1, 3));
    EXPECT_TRUE(w().setPlayerAction(p, 26, 4)); // and a gesture follow it
    EXPECT_EQ(p.playerData->action, 26);
}

TEST_F(PlayerTest, AnimationsShown) {
    ServerObject& p = player();
    std::uint8_t frame = 0;
    EXPECT_EQ(playerAnimation(p, frame, &w()), 0);
    EXPECT_EQ(frame, 255);
    p.playerData->weaponClasses = 0x400; // great sword idle
    EXPECT_EQ(playerAnimation(p, frame, &w()), 38);
    w().setPlayerAction(p, 1, 1);
    p.playerData->animFrame = 3;
    EXPECT_EQ(playerAnimation(p, frame, &w()), 37);
    EXPECT_EQ(frame, 3);
    p.playerData->weaponClasses = 0x4; // bow
    EXPECT_EQ(playerAnimation(p, frame, nullptr), 33);
    p.playerData->weaponClasses = 1u << 16; // a magic staff
    EXPECT_EQ(playerAnimation(p, frame, nullptr), 31);
    seams.running = 2;
    EXPECT_EQ(playerAnimation(p, frame, &w()), 46);
    EXPECT_EQ(playerAnimation(p, frame, nullptr), 31);
    p.flags |= DEAD;
    w().setPlayerAction(p, 4, 2);
    p.lastDamageType = 16;
    EXPECT_EQ(playerAnimation(p, frame, &w()), 51);
    EXPECT_EQ(frame, 255);
}

TEST_F(PlayerTest, AnimationTableWithoutNewPlayerIsZero) {
    for (const auto& e : sim.playerAnimations.entries) {
        EXPECT_EQ(e.frames, 0);
        EXPECT_EQ(e.delay, 0);
    }
}

TEST_F(PlayerTest, ReadyingSendsRespawnWhenKitIsKept) {
    ServerObject& p = player();
    p.flags |= DEAD | AIRBORNE;
    p.maxHealth = 80;
    Fight f = sim.fight(0x01020304);
    readyPlayer(f, p, true, true);
    EXPECT_EQ(p.health, 80);
    EXPECT_FALSE(p.flags & (DEAD | AIRBORNE));
    EXPECT_EQ(p.playerData->action, 13);
    ASSERT_EQ(w().clientMessages.size(), 1u);
    const auto& m = w().clientMessages[0];
    EXPECT_EQ(m.bytes, (std::vector<std::uint8_t>{0xE9, static_cast<std::uint8_t>(p.id & 0xFF),
                                                  static_cast<std::uint8_t>(p.id >> 8), 4, 3, 2, 1, 0xFF, 0}));
    EXPECT_EQ(m.reliable, 1);
    EXPECT_EQ(m.target, 0u);
    // Without a kit to keep, the outfit is given and nothing sent.
    readyPlayer(f, p, false, false);
    EXPECT_EQ(seams.count("giveStartingOutfit"), 1u);
    EXPECT_EQ(w().clientMessages.size(), 1u);
}

TEST_F(PlayerTest, CoopPlayersKeepTheirKitAcrossMaps) {
    ServerObject& p = player();
    p.maxHealth = 80;
    p.health = 30;
    w().flags = world_flag::CoopTeams;
    Fight f = sim.fight(7);
    playerEntersMap(f, p, false);
    EXPECT_EQ(p.health, 30);
    EXPECT_EQ(p.playerData->actionStart, 7u);
    w().flags = 0;
    playerEntersMap(f, p, false);
    EXPECT_EQ(p.health, 80);
}

} // namespace
} // namespace qor::server
