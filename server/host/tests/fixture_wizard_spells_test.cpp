// A wizard's first spells on the fixture folder's first wizard map, with the
// folder's own rules, thing file and monster table, cast as a client asks
// for them (MSG_TRY_SPELL): Blink moves him after the table's delay, Lesser
// Heal closes the table's amount of his wounds, and a Fireball hits a wolf
// beside him and one a few steps off.

#include "server/host/tests/fixture_folder_host.h"

#include "server/world/handler_atom.h"
#include "server/world/player_data.h"

#include "qor/core/byte_writer.h"
#include "qor/tables/game_data.h"

#include <cmath>
#include <string>

namespace qor::server::test {
namespace {

constexpr std::uint32_t kBlink = 4, kFireball = 27, kLesserHeal = 41, kMagicMissile = 50;

class FixtureWizardSpellsTest : public FixtureFolderHostTest {
protected:
    TestClient* merlin = nullptr;

    void SetUp() override {
        hostFolderMap("Wiz01a");
        merlin = &join(u"Merlin", 1);
        arrive(*merlin);
        waitOutTheStartPause();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(host->world().flags & world_flag::Solo);
        ServerObject& unit = wizard();
        ASSERT_EQ(unit.playerData->characterClass, 1);
        for (const std::uint32_t spell : {kBlink, kFireball, kLesserHeal, kMagicMissile})
            unit.playerData->spellLevels[spell] = 1;
        // His shield as a newcomer lasts until he acts.
        host->world().endEnchantment(unit, enchant::INVULNERABLE);
    }
    ServerObject& wizard() {
        ServerObject* unit = host->playerObject(static_cast<std::uint8_t>(merlin->connection.channel.peerId));
        EXPECT_NE(unit, nullptr);
        return *unit;
    }
    float rule(std::string_view name) const { return host->world().gameNumber(name); }
    // The ask as the client sends it, the pointer at (x, y); `onMe` as a bar
    // slot marked to cast on the caster sends it.
    void cast(std::uint32_t spell, float x, float y, bool onMe = false) {
        ServerObject& unit = wizard();
        unit.playerData->mana = unit.playerData->maxMana;
        unit.playerData->cursorX = x;
        unit.playerData->cursorY = y;
        Bytes ask{0x79};
        qor::appendU32(ask, spell);
        for (int i = 0; i < 4; ++i)
            qor::appendU32(ask, 0);
        ask.push_back(onMe ? 1 : 0);
        merlin->send(ask);
    }
    // The wolf `gap` units east of the wizard, who faces it, at 40 health;
    // both on the open floor west of the start, where nothing stands
    // between them (the short wall and the crate lie east of it).
    ServerObject& wolfAt(float gap) {
        ServerObject* wolf = find("Wolf");
        EXPECT_NE(wolf, nullptr);
        ServerObject& unit = wizard();
        host->world().placeObject(*wolf, host->world().frame, spotX + gap, spotY);
        host->world().placeObject(unit, host->world().frame, spotX, spotY);
        unit.facing = 0;
        wolf->health = 40;
        // It stands where it is (a creature at a walk would step aside
        // while the wizard says the spell, and the ball flies where he
        // faced), but turns and bites.
        wolf->speed = wolf->baseSpeed = 0;
        turn();
        return *wolf;
    }
    float spotX = 0, spotY = 0;
};

// Blink takes the wizard away after the table's delay (a third of a second
// at the first level), spends its mana once, and its record ends.
TEST_F(FixtureWizardSpellsTest, BlinkMovesTheWizardAfterTheTablesDelay) {
    const float delay = rule("TeleportDelay");
    ASSERT_GE(delay, 1.0f) << "the table has no delay";
    ServerObject& unit = wizard();
    const float x = unit.x, y = unit.y;
    cast(kBlink, x, y, true);
    bool moved = false;
    std::uint32_t began = 0;
    for (int i = 0; i < 150 && !moved; ++i) {
        turn();
        if (!began && host->world().lastingSpells.count() > 0)
            began = host->world().frame;
        moved = std::hypot(unit.x - x, unit.y - y) > 1.0f;
    }
    ASSERT_TRUE(moved) << "Blink never moved him";
    // To one of the room's blink points.
    EXPECT_GT(std::hypot(unit.x - x, unit.y - y), 100.0f);
    ASSERT_NE(began, 0u) << "Blink made no record";
    EXPECT_GE(host->world().frame - began, static_cast<std::uint32_t>(delay) - 1);
    turns(3);
    EXPECT_EQ(host->world().lastingSpells.count(), 0u) << "the Blink's record outlived the move";
}

// Lesser Heal raises a hurt wizard's health by the table's amount.
TEST_F(FixtureWizardSpellsTest, LesserHealHealsAHurtWizardByTheTablesAmount) {
    const float amount = rule("LesserHealAmount");
    ASSERT_GE(amount, 1.0f) << "the table has no amount";
    ServerObject& unit = wizard();
    unit.health = static_cast<std::uint16_t>(unit.maxHealth / 2);
    const std::uint16_t hurt = unit.health;
    cast(kLesserHeal, unit.x, unit.y, true);
    for (int i = 0; i < 150 && unit.health < hurt + amount; ++i)
        turn();
    EXPECT_GE(unit.health, hurt + amount);
    // The spell heals its amount, not more; a frame or two of the slow mend
    // of every living thing may come on top.
    EXPECT_LE(unit.health, hurt + amount + 2);
}

// A Fireball cast at a wolf beside the wizard, and at one a few steps off,
// hits it: the ball flies fast enough to reach it before its life ends or
// the wolf steps aside.
TEST_F(FixtureWizardSpellsTest, AFireballHitsAWolfBesideTheCasterAndAFewStepsOff) {
    ServerObject& unit = wizard();
    spotX = unit.x - 130;
    spotY = unit.y - 40;
    for (const float gap : {30.0f, 60.0f, 120.0f}) {
        SCOPED_TRACE(gap);
        ServerObject& wolf = wolfAt(gap);
        cast(kFireball, wolf.x, wolf.y);
        bool hit = false;
        for (int i = 0; i < 150 && !hit; ++i) {
            turn();
            hit = wolf.health < 40 || wolf.hasFlag(object_flag::DEAD);
        }
        EXPECT_TRUE(hit) << "the ball never reached the wolf";
        turns(30);
    }
}

// Lesser Heal on a whole wizard heals nothing and costs nothing, and he is
// told why ("not a target for this spell") and hears it fail; hurt, the
// same ask heals him and tells him nothing of the kind.
TEST_F(FixtureWizardSpellsTest, LesserHealOnAWholeWizardTellsHimWhyItDidNothing) {
    ServerObject& unit = wizard();
    const auto toldBadTarget = [&] {
        int n = 0;
        for (const Bytes& m : merlin->messagesWithCode(0xA9))
            if (m.size() >= 6 && m[1] == 0 && m[2] == 8 && m[3] == 0 && m[4] == 0 && m[5] == 0)
                ++n;
        return n;
    };
    for (const bool hurt : {false, true}) {
        SCOPED_TRACE(hurt ? "hurt" : "whole");
        const int before = toldBadTarget();
        unit.health = hurt ? static_cast<std::uint16_t>(unit.maxHealth / 2) : unit.maxHealth;
        cast(kLesserHeal, unit.x, unit.y, true);
        const std::uint16_t mana = unit.playerData->mana;
        turns(60);
        EXPECT_EQ(toldBadTarget() - before, hurt ? 0 : 1);
        if (!hurt) {
            EXPECT_EQ(unit.health, unit.maxHealth);
            EXPECT_GE(unit.playerData->mana, mana) << "his mana given back";
        } else {
            EXPECT_GT(unit.health, unit.maxHealth / 2);
        }
    }
}

// A Fireball cast at a wolf biting the wizard bursts on it, the wolf
// against him east, north or south-west of him, as he faces it, whether he
// stands or presses on at it, walking or running.
TEST_F(FixtureWizardSpellsTest, AFireballAtACreatureBitingTheWizardBurstsOnIt) {
    ServerObject& unit = wizard();
    spotX = unit.x - 130;
    spotY = unit.y - 40;
    struct Row {
        const char* creature;
        float dx, dy;
        int pressing; // 0 stands, 1 walks, 2 runs at it
    };
    for (const Row& r : {Row{"Wolf", 1, 0, 0}, Row{"Wolf", 0, -1, 0}, Row{"Wolf", -0.7f, 0.7f, 0}, Row{"Wolf", 1, 0, 1},
                         Row{"Wolf", 1, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << r.creature << " at " << r.dx << ", " << r.dy << " pressing " << r.pressing);
        ServerObject* biter = find(r.creature);
        ASSERT_NE(biter, nullptr);
        host->world().placeObject(unit, host->world().frame, spotX, spotY);
        const float gap = biter->shapeRadius + unit.shapeRadius;
        host->world().placeObject(*biter, host->world().frame, spotX + gap * r.dx, spotY + gap * r.dy);
        unit.facing = static_cast<std::uint16_t>(std::lround(std::atan2(r.dy, r.dx) * 128 / 3.14159265f) & 0xFF);
        // Its bites never fell him: he lives through every row.
        const auto bitten = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                unit.health = unit.maxHealth;
                turn();
            }
        };
        bitten(10);
        ASSERT_FALSE(unit.hasFlag(object_flag::DEAD));
        // Against him again, however the bites shoved them about.
        host->world().placeObject(unit, host->world().frame, spotX, spotY);
        host->world().placeObject(*biter, host->world().frame, spotX + gap * r.dx, spotY + gap * r.dy);
        unit.health = unit.maxHealth;
        biter->health = 30;
        // Walking, the pointer is on the wolf; running, it is far beyond.
        const float reach = r.pressing == 2 ? 200.0f : 0.0f;
        cast(kFireball, biter->x + reach * r.dx, biter->y + reach * r.dy);
        bool hit = false;
        for (int i = 0; i < 150 && !hit; ++i) {
            if (r.pressing != 0)
                unit.playerData->inputs = {{1, unit.facing, 1}, {2, 1, 1}};
            unit.health = unit.maxHealth;
            turn();
            hit = biter->health < 30 || biter->hasFlag(object_flag::DEAD);
        }
        EXPECT_TRUE(hit) << "the ball never burst on it";
        unit.playerData->inputs.clear();
        bitten(30);
    }
}

// A fireball flies on across a screen within its life of 40 frames.
TEST_F(FixtureWizardSpellsTest, AFireballCrossesAScreenWithinItsLife) {
    ServerObject& unit = wizard();
    cast(kFireball, unit.x + 300, unit.y);
    ServerObject* ball = nullptr;
    for (int i = 0; i < 150 && !ball; ++i) {
        turn();
        ball = find("Fireball");
    }
    ASSERT_NE(ball, nullptr) << "the cast made no fireball";
    const float speed = std::hypot(ball->vx, ball->vy);
    EXPECT_GE(speed * 40, 640.0f) << "the ball flies " << speed << " units a frame";
}

// Magic Missile's darts fly at a wolf a few steps off and hit it.
TEST_F(FixtureWizardSpellsTest, MagicMissilesHitAWolfAFewStepsOff) {
    ServerObject& unit = wizard();
    spotX = unit.x - 130;
    spotY = unit.y - 40;
    ServerObject& wolf = wolfAt(120);
    cast(kMagicMissile, wolf.x, wolf.y);
    bool hit = false;
    for (int i = 0; i < 200 && !hit; ++i) {
        turn();
        hit = wolf.health < 40 || wolf.hasFlag(object_flag::DEAD);
    }
    EXPECT_TRUE(hit) << "no dart reached the wolf";
}

} // namespace
} // namespace qor::server::test
