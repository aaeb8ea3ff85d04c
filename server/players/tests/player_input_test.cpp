#include "server/tests/player_unit_fixture.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using namespace object_flag;
using test::PlayerUnitTest;

std::vector<std::uint8_t> freshFlags(const ServerObject& p) {
    std::vector<std::uint8_t> out;
    for (const PlayerInput& in : p.playerData->inputs)
        out.push_back(in.fresh);
    return out;
}

TEST_F(PlayerUnitTest, OnlyTheNewestForwardAndSidewaysMovesStayFresh) {
    ServerObject& p = player();
    queue(p, {{2, 0}, {3, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {2, 0}, {3, 0}, {5, 0}});
    EXPECT_EQ(freshFlags(p), (std::vector<std::uint8_t>{0, 1, 0, 1, 1, 0, 1, 1, 1}));
    queue(p, {{4, 0}}); // a later batch supersedes the earlier one's entry
    EXPECT_EQ(p.playerData->inputs[4].fresh, 0);
    EXPECT_EQ(p.playerData->inputs.back().fresh, 1);
}

TEST_F(PlayerUnitTest, ABatchThatWouldPassTheCapIsDroppedWhole) {
    struct Case {
        std::size_t queued, batch, after;
    };
    const Case cases[] = {{110, 20, 110}, {110, 17, 127}, {0, 127, 127}, {0, 128, 0}, {127, 1, 127}, {0, 0, 0}};
    for (const Case& c : cases) {
        ServerObject& p = player();
        p.playerData->inputs.assign(c.queued, PlayerInput{3, 0, 1});
        std::vector<qor::net::ControlEntry> batch(c.batch, qor::net::ControlEntry{1, 9});
        queuePlayerInput(p, batch);
        EXPECT_EQ(p.playerData->inputs.size(), c.after) << c.queued << "+" << c.batch;
    }
    ServerObject& crate = *w().createObject(things, "Crate", 0, 0);
    std::vector<qor::net::ControlEntry> one{{1, 9}};
    queuePlayerInput(crate, one); // no player record: nothing
    EXPECT_FALSE(crate.playerData);
}

TEST_F(PlayerUnitTest, BackwardStepsAreEachHandled) {
    ServerObject& p = player();
    handle(p, {{3, 0}, {3, 0}, {3, 0}});
    EXPECT_EQ(seams.count("stopChannelling"), 3u);
    seams.calls.clear();
    handle(p, {{2, 0}, {2, 0}, {2, 0}});
    EXPECT_EQ(seams.count("stopChannelling"), 1u);
}

TEST_F(PlayerUnitTest, UnknownCodesAndValuesDoNothing) {
    ServerObject& p = player();
    p.playerData->stamina = 100;
    std::vector<qor::net::ControlEntry> noise;
    for (int code = 0; code <= 54; ++code)
        if (code == 0 || (code >= 8 && code <= 17) || code > 28)
            noise.push_back({static_cast<std::uint8_t>(code), -1});
    queuePlayerInput(p, noise);
    Fight ctx = sim.fight(500);
    w().handlePlayerInput(p, 500, false, ctx);
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_EQ(p.playerData->stamina, 100);
    EXPECT_TRUE(seams.calls.empty());
    EXPECT_TRUE(seams.sounds.empty());

    handle(p, {{1, 0x12345}}); // a facing from the wire is kept to 0..255
    EXPECT_EQ(p.facing, 0x45);
}

TEST_F(PlayerUnitTest, ASwordsmanNeedsFortyFiveStamina) {
    for (int stamina : {44, 45}) {
        ServerObject& p = player();
        ServerObject& sword = *w().createObject(things, "Sword", 0, 0);
        p.playerData->weaponClasses = 0x100;
        p.playerData->weaponId = sword.id;
        p.playerData->stamina = static_cast<std::uint8_t>(stamina);
        handle(p, {{6, 0}});
        EXPECT_EQ(p.playerData->action, stamina == 45 ? 1 : 13) << stamina;
        EXPECT_EQ(p.playerData->stamina, stamina == 45 ? 0 : 44);
    }
}

TEST_F(PlayerUnitTest, StaminaCostByWeapon) {
    const std::pair<std::uint32_t, int> cases[] = {
        {0x200, 70},   {0x4000, 100}, {0x800, 50},   {0x100, 45},    {0x1000, 75},
        {0x2000, 100}, {0x8000, 45},  {0x80000, 45}, {0x800000, 45}, {0x400, 75},
        {0x4, 10},     {0x8, 10},     {0x40, 10},    {0x80, 10},     {0x400 | 0x200, 70}, // the first match wins
    };
    for (auto [classes, cost] : cases)
        EXPECT_EQ(attackStaminaCost(classes), cost) << std::hex << classes;
}

TEST_F(PlayerUnitTest, ARefusedAttackCostsNothing) {
    ServerObject& p = player();
    ServerObject& sword = *w().createObject(things, "Sword", 0, 0);
    PlayerData& pd = *p.playerData;
    pd.weaponClasses = 0x100;
    pd.weaponId = sword.id;
    pd.stamina = 100;
    pd.nextAttackFrame = 2000; // an attack not yet over
    handle(p, {{6, 0}}, 1000);
    EXPECT_EQ(pd.stamina, 100);
    EXPECT_EQ(pd.action, 13);
}

TEST_F(PlayerUnitTest, AnAttackTakesOffInvisibility) {
    ServerObject& p = player();
    p.enchantments |= 1u << enchant::INVISIBLE;
    handle(p, {{6, 0}});
    EXPECT_EQ(p.playerData->action, 1);
    EXPECT_FALSE(p.enchantments & (1u << enchant::INVISIBLE));
}

TEST_F(PlayerUnitTest, AnAllyUnderTheCursorIsNotAttackedOutsideQuests) {
    ServerObject& p = player();
    ServerObject& ally = player();
    p.team = ally.team = 1;
    w().flags = world_flag::Arena | world_flag::Deathmatch;
    const bool enemies = w().isEnemy(p, ally);
    p.playerData->cursorTarget = ally.id;
    handle(p, {{6, 0}});
    EXPECT_EQ(p.playerData->action, enemies ? 1 : 13);
    p.playerData->cursorTarget = 0xFFFFFF; // naming nothing does not stop it
    w().setPlayerAction(p, 13, 1000);
    handle(p, {{6, 0}});
    EXPECT_EQ(p.playerData->action, 1);
}

TEST_F(PlayerUnitTest, TheCombatBanOnlyEndsAHeldSpell) {
    w().flags |= world_flag::ChatMap;
    ServerObject& p = player();
    p.playerData->stamina = 100;
    handle(p, {{6, 0}, {18, 0}, {26, 5}});
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_TRUE(seams.gestures.empty());
    EXPECT_EQ(seams.count("castOldest"), 0u);
    w().setPlayerAction(p, 10, 1000);
    handle(p, {{6, 0}});
    EXPECT_EQ(p.playerData->action, 13);
    handle(p, {{7, 0}}); // jumps still work
    EXPECT_EQ(p.playerData->action, 12);
}

TEST_F(PlayerUnitTest, GesturesStartAChantAtTheFirst) {
    ServerObject& p = player();
    handle(p, {{18, 0}, {18, 0}, {19, 0}}, 700);
    EXPECT_EQ(p.playerData->chantStart, 700u);
    EXPECT_EQ(seams.gestures, (std::vector<std::uint8_t>{1, 1, 7}));
    EXPECT_EQ(seams.sounds, (std::vector<std::uint32_t>{186, 186, 190}));

    seams.gestures.clear();
    handle(p, {{20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 0}, {25, 0}}, 701);
    EXPECT_EQ(seams.gestures, (std::vector<std::uint8_t>{3, 5, 2, 0, 8, 6}));
    EXPECT_EQ(p.playerData->chantStart, 700u); // the running chant goes on

    seams.gestures.clear();
    handle(p, {{18, 0}}, 702, false); // no thing database: skipped
    EXPECT_TRUE(seams.gestures.empty());
}

TEST_F(PlayerUnitTest, TheChantEndAndTheCasts) {
    ServerObject& p = player();
    PlayerData& pd = *p.playerData;
    pd.chantStart = 5;
    pd.cursorX = 321;
    handle(p, {{26, 0}});
    EXPECT_EQ(seams.count("finishChant"), 1u);
    EXPECT_EQ(seams.count("castOldest"), 0u);
    EXPECT_EQ(pd.chantStart, 0u);
    handle(p, {{26, 0}}); // without a chant the oldest queued spell is cast
    EXPECT_EQ(seams.count("castOldest"), 1u);
    handle(p, {{27, 0}, {28, 0}});
    EXPECT_EQ(seams.count("castOldest"), 2u);
    EXPECT_EQ(seams.count("castNewest"), 1u);
    EXPECT_EQ(pd.aimX, 321.0f);
}

TEST_F(PlayerUnitTest, WhileAimingOnlyTurnsAreHandled) {
    struct Aiming : test::UnitSeams {
        bool aimingSpell(World&, const ServerObject&) override { return true; }
    } aiming;
    w().seams = &aiming;
    ServerObject& p = player();
    handle(p, {{7, 0}, {1, 32}, {6, 0}});
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_EQ(p.facing, 32);
    w().seams = &seams;
}

TEST_F(PlayerUnitTest, LockedInputOnlyStopsTheWalk) {
    ServerObject& p = player();
    p.playerData->action = 0;
    p.playerData->inputLock = 1;
    handle(p, {{2, 0}, {1, 9}});
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_EQ(p.facing, 0);
}

TEST_F(PlayerUnitTest, SocialGestures) {
    ServerObject& p = player();
    const std::pair<std::uint32_t, int> cases[] = {{1, 26}, {2, 25}, {4, 27}, {3, -1}, {0, -1}, {99, -1}};
    for (auto [gesture, state] : cases) {
        w().setPlayerAction(p, 13, 1);
        EXPECT_EQ(w().playerGesture(p, gesture, 2), state >= 0) << gesture;
        EXPECT_EQ(p.playerData->action, state >= 0 ? state : 13);
    }
    ServerObject& crate = *w().createObject(things, "Crate", 0, 0);
    EXPECT_FALSE(w().playerGesture(crate, 1, 2));
}

TEST_F(PlayerUnitTest, AWizardsStaffFiresOrIsSwungWhenSpent) {
    ServerObject& p = player("Hero", 1);
    ServerObject& staff = *w().createObject(things, "FireStaff", 0, 0);
    PlayerData& pd = *p.playerData;
    pd.weaponClasses = 0x80000;
    pd.weaponId = staff.id;
    staff.maxCharges = 5;
    staff.charges = 3;
    pd.stamina = 45;
    handle(p, {{6, 0}});
    EXPECT_EQ(seams.count("fireStaff"), 1u);
    EXPECT_EQ(pd.action, 1);
    EXPECT_EQ(pd.staffSwing, 0);
    EXPECT_EQ(pd.stamina, 45);
    handle(p, {{6, 0}}); // every Action entry fires; the staff's cool-down decides
    EXPECT_EQ(seams.count("fireStaff"), 2u);

    w().setPlayerAction(p, 13, 1000);
    staff.charges = 0;
    handle(p, {{6, 0}});
    EXPECT_EQ(pd.stamina, 0);
    EXPECT_EQ(staff.swingReady, 1);
    EXPECT_EQ(pd.staffSwing, 1);
    EXPECT_EQ(pd.action, 1);
    EXPECT_EQ(seams.count("fireStaff"), 2u);
}

} // namespace
} // namespace qor::server
