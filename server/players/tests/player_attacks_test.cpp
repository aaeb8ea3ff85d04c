#include "server/tests/player_unit_fixture.h"

#include "server/combat/damage.h"
#include "server/players/player_attacks.h"
#include "server/world/player_action.h"
#include "testdata/fixture_game.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using namespace object_flag;
using test::PlayerUnitTest;

class PlayerAttackTest : public PlayerUnitTest {
protected:
    // Runs the unit's updates from `from` until it leaves the attack state
    // (at most 100 frames); the frame it left in.
    std::uint32_t attackUntilOver(ServerObject& p, std::uint32_t from) {
        for (std::uint32_t now = from; now < from + 100; ++now) {
            update(p, now);
            if (p.playerData->action != 1)
                return now;
        }
        return 0;
    }
    void SetUp() override {
        table.entries[23] = {3, 1}; // PUNCH_LEFT: 6 world frames
        table.entries[24] = {3, 1};
        table.entries[25] = {4, 1}; // PUNCH_RIGHT_HOOK
        table.entries[27] = {6, 0}; // SWORD_STRIKE
        table.entries[39] = {4, 1}; // HAMMER_STRIKE
        table.entries[29] = {4, 0}; // STAFF_STRIKE
        table.entries[31] = {2, 0}; // STAFF_SPELL_BLAST
        table.entries[33] = {5, 0}; // SHOOT_BOW
        table.entries[34] = {4, 0}; // SHOOT_CROSSBOW
        table.entries[44] = {4, 0}; // CHAKRAM_STRIKE
    }
    ServerObject& armed(const char* weaponType, std::uint32_t classes) {
        ServerObject& p = player();
        ServerObject& weapon = *w().createObject(things, weaponType, 0, 0);
        p.playerData->weaponClasses = classes;
        p.playerData->weaponId = weapon.id;
        p.playerData->stamina = 100;
        return p;
    }
};

TEST_F(PlayerAttackTest, ABareHandedWarriorPunches) {
    int hooks = 0, jabs = 0;
    for (int round = 0; round < 40; ++round) {
        ServerObject& p = player();
        p.playerData->strength = 100;
        p.shapeRadius = 10;
        const std::uint32_t start = 1000 + static_cast<std::uint32_t>(round) * 200;
        ASSERT_TRUE(handle(p, {{6, 0}}, start));
        seams.blows.clear();
        seams.sounds.clear();
        const std::uint32_t over = attackUntilOver(p, start);
        ASSERT_EQ(seams.blows.size(), 1u);
        const MeleeBlow& b = seams.blows[0];
        const bool hook = b.amount > 10;
        (hook ? hooks : jabs) += 1;
        EXPECT_FLOAT_EQ(b.amount, hook ? 14.0f : 9.0f); // strength x 0.04 + 5, or + 10 for the hook
        EXPECT_EQ(over - start, hook ? 8u : 6u);        // frames x (delay + 1) of its punch
        EXPECT_EQ(b.damageType, damage_type::CLAW);
        EXPECT_FLOAT_EQ(b.reach, 30.0f);
        EXPECT_EQ(b.weaponId, 0u);
        EXPECT_EQ(b.sides, 1);
        EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{879}); // "PunchMissing": nothing in reach
        EXPECT_EQ(p.playerData->action, 13);
        EXPECT_EQ(p.playerData->punchKind, 0);
    }
    EXPECT_GT(hooks, 0);
    EXPECT_GT(jabs, hooks);
}

TEST_F(PlayerAttackTest, OnlyWarriorsThrowHooksAndAHitIsSilent) {
    seams.hits = true;
    for (int round = 0; round < 30; ++round) {
        ServerObject& p = player("Hero", 1);
        const std::uint32_t start = 10 + static_cast<std::uint32_t>(round) * 20;
        handle(p, {{6, 0}}, start);
        seams.sounds.clear();
        update(p, start);
        EXPECT_NE(p.playerData->punchKind, 25);
        attackUntilOver(p, start + 1);
        EXPECT_TRUE(seams.sounds.empty());
    }
}

TEST_F(PlayerAttackTest, ASwordStrikesHalfwayThroughItsAnimation) {
    ServerObject& p = armed("Sword", 0x100);
    p.shapeRadius = 10;
    handle(p, {{6, 0}}, 100);
    EXPECT_EQ(p.playerData->stamina, 55);
    for (std::uint32_t now = 100; now < 103; ++now)
        update(p, now);
    EXPECT_TRUE(seams.blows.empty());
    update(p, 103); // frame 3 of 6
    ASSERT_EQ(seams.blows.size(), 1u);
    const MeleeBlow& b = seams.blows[0];
    EXPECT_EQ(b.damageType, damage_type::BLADE);
    EXPECT_FLOAT_EQ(b.amount, 10.0f); // no modifier table: 10 and reach 30
    EXPECT_FLOAT_EQ(b.reach, 40.0f);
    EXPECT_EQ(b.weaponId, p.playerData->weaponId);
    EXPECT_EQ(b.hitsOverlap, 0);
    EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{881});
    EXPECT_EQ(attackUntilOver(p, 104), 106u);
    EXPECT_EQ(seams.blows.size(), 1u);
}

TEST_F(PlayerAttackTest, TheHammerComesDownAheadAndShakesTheGround) {
    seams.hits = true;
    ServerObject& p = armed("WarHammer", 0x4000);
    p.playerData->strength = 155;
    p.facing = 64; // along +y
    p.shapeRadius = 10;
    handle(p, {{6, 0}}, 100);
    EXPECT_EQ(p.playerData->stamina, 0);
    attackUntilOver(p, 100);
    ASSERT_EQ(seams.blows.size(), 1u);
    const MeleeBlow& b = seams.blows[0];
    EXPECT_EQ(b.damageType, damage_type::CRUSH);
    EXPECT_EQ(b.atPoint, 1);
    EXPECT_NEAR(b.pointX, p.x, 1e-3);
    EXPECT_NEAR(b.pointY, p.y + 35, 1e-3);
    EXPECT_FLOAT_EQ(b.reach, 30.0f); // the reach does not grow at a point
    EXPECT_EQ(seams.jiggles, std::vector<std::int32_t>{15});
    EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{882}); // the hammer always sounds
}

TEST_F(PlayerAttackTest, MeleeRowsByWeaponClass) {
    struct Case {
        std::uint32_t classes;
        std::uint8_t animation, damageType;
        std::uint16_t sound;
    };
    const Case cases[] = {
        {0x100, 27, damage_type::BLADE, 881},  {0x200, 28, damage_type::BLADE, 880},
        {0x400, 37, damage_type::BLADE, 881},  {0x800, 26, damage_type::CRUSH, 884},
        {0x1000, 35, damage_type::BLADE, 883}, {0x2000, 35, damage_type::BLADE, 883},
        {0x4000, 39, damage_type::CRUSH, 882}, {0x4000 | 0x100, 27, damage_type::BLADE, 881},
    };
    for (const Case& c : cases) {
        const auto row = meleeWeaponRow(c.classes);
        ASSERT_TRUE(row) << std::hex << c.classes;
        EXPECT_EQ(row->animation, c.animation);
        EXPECT_EQ(row->damageType, c.damageType);
        EXPECT_EQ(row->blowFlag, 0);
        EXPECT_EQ(row->sound, c.sound);
    }
    EXPECT_FALSE(meleeWeaponRow(0x8000 | 0x4 | 0x10));
    EXPECT_FALSE(weaponAttacks(0x10 | 0x1)); // arrows and flags do not attack
    EXPECT_TRUE(weaponAttacks(0x40));
}

// The fixture folder's player art times every strike, so that a fist and
// each melee weapon land their blow there (with no strike animation a
// weapon's blow, due half-way through it, never comes).
TEST_F(PlayerAttackTest, TheFixtureFolderTimesEveryStrikeToLand) {
    table = playerAnimationTable(qor::testdata::fixtureThingDb());
    for (const std::uint32_t classes : {0u, 0x100u, 0x200u, 0x400u, 0x800u, 0x1000u, 0x2000u, 0x4000u}) {
        SCOPED_TRACE(classes);
        ServerObject& p = classes == 0 ? player() : armed("Sword", classes);
        p.playerData->stamina = 100;
        p.shapeRadius = 10;
        seams.blows.clear();
        ASSERT_TRUE(handle(p, {{6, 0}}, 100));
        const std::uint32_t over = attackUntilOver(p, 100);
        EXPECT_EQ(seams.blows.size(), 1u);
        // It takes a moment, as a strike the player sees does.
        EXPECT_GE(over - 100, 4u);
    }
}

TEST_F(PlayerAttackTest, AMissingWeaponEndsTheAttack) {
    ServerObject& p = armed("Sword", 0x100);
    handle(p, {{6, 0}}, 100);
    w().objectById(p.playerData->weaponId)->flags |= DESTROYED;
    p.playerData->weaponId = 0xFFFFFF;
    update(p, 101);
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_TRUE(seams.blows.empty());
}

TEST_F(PlayerAttackTest, TheBowShootsAtTheEndOfItsDrawTheCrossbowAtTheStart) {
    ServerObject& bow = armed("Sword", 0x4);
    handle(bow, {{6, 0}}, 100);
    std::uint32_t shotAt = 0;
    for (std::uint32_t now = 100; now < 120 && !shotAt; ++now) {
        update(bow, now);
        if (seams.count("shoot"))
            shotAt = now;
    }
    EXPECT_EQ(shotAt, 104u); // frame 4 of 5
    EXPECT_EQ(bow.playerData->action, 14);

    seams.calls.clear();
    ServerObject& crossbow = armed("Sword", 0x8);
    handle(crossbow, {{6, 0}}, 200);
    update(crossbow, 200);
    EXPECT_EQ(seams.count("shoot"), 0u);
    update(crossbow, 201);
    EXPECT_EQ(seams.count("shoot"), 1u);
    EXPECT_EQ(attackUntilOver(crossbow, 202), 204u);
    EXPECT_EQ(seams.count("shoot"), 1u);
    EXPECT_EQ(crossbow.playerData->action, 13);
}

TEST_F(PlayerAttackTest, AThrownWeaponLeavesHalfwayWithAThingDatabase) {
    ServerObject& p = armed("Sword", 0x40);
    handle(p, {{6, 0}}, 100);
    EXPECT_EQ(attackUntilOver(p, 100), 104u);
    EXPECT_EQ(seams.count("throwWeapon"), 1u);
}

TEST_F(PlayerAttackTest, AStaffSwingLandsItsBlowAndClearsTheSwing) {
    ServerObject& p = armed("FireStaff", 0x80000);
    ServerObject& staff = *w().objectById(p.playerData->weaponId);
    staff.maxCharges = 5;
    staff.charges = 0;
    p.shapeRadius = 10;
    handle(p, {{6, 0}}, 100); // a spent staff is swung
    EXPECT_EQ(staff.swingReady, 1);
    attackUntilOver(p, 100);
    ASSERT_EQ(seams.blows.size(), 1u);
    EXPECT_EQ(seams.blows[0].damageType, damage_type::BLADE);
    EXPECT_FLOAT_EQ(seams.blows[0].reach, 40.0f);
    EXPECT_EQ(seams.blows[0].weaponId, staff.id);
    EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{879});
    EXPECT_EQ(staff.swingReady, 0);
}

TEST_F(PlayerAttackTest, TheWarcryDrivesTheAnimation) {
    struct Warcry : test::UnitSeams {
        int steps = 0;
        bool abilityAnimationStep(Fight&, ServerObject&, std::int32_t, std::int32_t, bool& goesOn) override {
            goesOn = ++steps < 3;
            if (!goesOn)
                abilities.clear(); // the ability is over
            return true;
        }
    } warcry;
    warcry.abilities = {2};
    warcry.warcryValue = 1;
    w().seams = &warcry;
    ServerObject& p = player();
    w().setPlayerAction(p, 1, 100);
    update(p, 100);
    update(p, 101);
    EXPECT_EQ(p.playerData->action, 1);
    update(p, 102);
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_TRUE(warcry.blows.empty());
    w().seams = &seams;
}

} // namespace
} // namespace qor::server
