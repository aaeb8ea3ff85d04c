// A bare-handed warrior's warcry asked for as the host asks it (a client's
// MSG_TRY_ABILITY), played out frame by frame with the shipped rules: the
// cry's own animation, then the rest of its time, during which he is free
// to act.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/combat/melee.h"
#include "server/players/player_input.h"
#include "server/spells/warrior_abilities.h"
#include "server/world/player_record.h"

#include "testdata/thing_db_builder.h"

#include "qor/net/player_input.h"
#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <optional>

namespace qor::server {
namespace {

qor::things::ThingDb cryThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 3", "COLLIDE = PlayerCollide"});
    return b.parsed();
}

// The shipped rules, with the blows counted on their way.
struct BlowCount : SeamOverrides {
    int blows = 0;
    bool meleeHit(Fight& ctx, ServerObject& attacker, const MeleeBlow& blow) override {
        ++blows;
        return PlayerRules::meleeHit(ctx, attacker, blow);
    }
};

class WarcryFramesTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = cryThings();
    qor::things::GameData rules{"WarcryDelay = 120;\nWarCryDuration = 60;\n"};
    BlowCount seams;
    std::optional<Simulation> sim;

    void SetUp() override {
        Simulation::Options o = test::testOptions(1, &seams);
        o.gameData = &rules;
        sim.emplace(things, o);
        auto& a = sim->playerAnimations.entries;
        a[23] = {3, 1}; // PUNCH_LEFT
        a[24] = {3, 1}; // PUNCH_RIGHT
        a[25] = {4, 1}; // PUNCH_RIGHT_HOOK
        a[46] = {4, 1}; // WARCRY: 8 frames
    }
    World& w() { return *sim->world; }
    ServerObject& warrior() {
        ServerObject& p = *w().createObject(things, "Hero", 500, 500);
        resetPlayerRecord(w(), p, 0, w().flags, 1);
        p.maxHealth = p.health = 100;
        p.playerData->lastHealth = 100;
        p.playerData->stamina = 100;
        p.playerData->spellLevels[ability::WarCry] = 1;
        p.playerData->cursorX = p.x;
        p.playerData->cursorY = p.y;
        return p;
    }
    void action(ServerObject& p) {
        const std::vector<std::uint8_t> bytes = qor::net::encodePlayerInput({{6, 0}});
        queuePlayerInput(p, qor::net::decodePlayerInput(bytes.data(), bytes.size()));
    }
};

TEST_F(WarcryFramesTest, ABareHandedWarcryPlaysOutWithoutAPunch) {
    ServerObject& p = warrior();
    sim->step();
    sim->startAbility(p, ability::WarCry);
    ASSERT_TRUE(abilityActive(w(), p, ability::WarCry));
    ASSERT_EQ(p.playerData->action, 1);
    std::uint8_t frame = 0;
    EXPECT_EQ(playerAnimation(p, frame, &w()), 46);
    int cryFrames = 0;
    while (p.playerData->action == 1 && cryFrames < 30) {
        sim->step();
        ++cryFrames;
    }
    EXPECT_LE(cryFrames, 10); // the cry's own 8 frames, give or take the frame it ends in
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_TRUE(abilityActive(w(), p, ability::WarCry)); // its time runs on
    EXPECT_EQ(activeAbility(w(), p, ability::WarCry), 0);
    // To the end of the cry's time: no blow struck, the unit idle.
    for (int i = 0; i < 70; ++i)
        sim->step();
    EXPECT_FALSE(abilityActive(w(), p, ability::WarCry));
    EXPECT_EQ(seams.blows, 0);
    EXPECT_EQ(p.playerData->action, 13);
}

TEST_F(WarcryFramesTest, AfterTheCryHisPunchIsOnePunch) {
    ServerObject& p = warrior();
    sim->step();
    sim->startAbility(p, ability::WarCry);
    for (int i = 0; i < 15; ++i)
        sim->step();
    ASSERT_TRUE(abilityActive(w(), p, ability::WarCry));
    ASSERT_EQ(p.playerData->action, 13);
    action(p);
    sim->step();
    EXPECT_EQ(p.playerData->action, 1);
    std::uint8_t frame = 0;
    EXPECT_NE(playerAnimation(p, frame, &w()), 46); // his own punch, not the cry
    for (int i = 0; i < 20; ++i)
        sim->step();
    EXPECT_EQ(seams.blows, 1);
    EXPECT_EQ(p.playerData->action, 13);
    // And he may gesture while the cry's time still runs.
    ASSERT_TRUE(abilityActive(w(), p, ability::WarCry));
    EXPECT_TRUE(w().playerGesture(p, 1, w().frame));
}

} // namespace
} // namespace qor::server
