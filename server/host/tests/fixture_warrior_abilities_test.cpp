// A warrior's five abilities on the fixture folder's first solo map, with
// the folder's own rules, thing file and monster table, asked for as a
// client asks (MSG_TRY_ABILITY): each starts, does what it does to the
// warrior or to the wolf before him, sounds, and ends by itself.

#include "server/host/tests/fixture_folder_host.h"

#include "server/world/handler_atom.h"
#include "server/world/world_sounds.h"
#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include "qor/audio/sound_names.h"
#include "qor/tables/game_data.h"
#include "qor/tables/monster_db.h"

#include <cmath>
#include <optional>
#include <string>

namespace qor::server::test {
namespace {

constexpr std::uint8_t kTryAbility = 0x7A, kActiveAbilities = 0xCF, kAbilityState = 0xCE;
constexpr std::uint32_t kSneak = 31, kHeld = 5;

class FixtureWarriorAbilitiesTest : public FixtureFolderHostTest {
protected:
    TestClient* hal = nullptr;

    void SetUp() override {
        hostFolderMap("War01a");
        hal = &join(u"Hal", 0);
        arrive(*hal);
        waitOutTheStartPause();
        if (HasFatalFailure())
            return;
        ServerObject& unit = warrior();
        ASSERT_EQ(unit.playerData->characterClass, 0);
        // A warrior of some levels, who has learnt all five.
        for (std::size_t a = 1; a <= 5; ++a)
            unit.playerData->spellLevels[a] = 1;
        // His shield as a newcomer lasts until he acts.
        host->world().endEnchantment(unit, enchant::INVULNERABLE);
    }
    ServerObject& warrior() {
        ServerObject* unit = host->playerObject(static_cast<std::uint8_t>(hal->connection.channel.peerId));
        EXPECT_NE(unit, nullptr);
        return *unit;
    }
    // The wolf on open floor south-west of the start, the warrior `gap`
    // units west of it, facing it. The wolf comes at him (a held one, which
    // takes no harm, would not do for the blows).
    ServerObject& facingTheWolf(float gap) {
        ServerObject* wolf = find("Wolf");
        EXPECT_NE(wolf, nullptr);
        ServerObject& unit = warrior();
        const float x = unit.x - 150, y = unit.y + 300;
        host->world().placeObject(*wolf, host->world().frame, x, y);
        host->world().placeObject(unit, host->world().frame, x - gap, y);
        unit.facing = 0;
        turn();
        return *wolf;
    }
    // The ask and the host's answer, a frame later.
    void ask(std::uint8_t ability) {
        hal->send({kTryAbility, ability});
        turns(2);
    }
    bool told(std::uint8_t code, std::uint8_t ability, std::uint8_t value) const {
        for (const Bytes& m : hal->messagesWithCode(code))
            if (m.size() >= 3 && m[1] == ability && m[2] == value)
                return true;
        return false;
    }
    // The host's world plays the sound to those who hear it: thing.bin has
    // it, with a sample.
    bool sounds(std::string_view sound) {
        const auto id = qor::audio::soundId(sound);
        EXPECT_TRUE(id) << sound;
        return id && host->world().hasSound(*id);
    }
    bool running(std::uint32_t ability) {
        for (const RunningAbility& r : host->world().runningAbilities)
            if (r.ability == ability && r.playerId == warrior().id)
                return true;
        return false;
    }
};

// Each ability sounds as it starts, runs and ends: the sound its record
// names is one the host's world plays; so are the harpoon's and the charge's.
TEST_F(FixtureWarriorAbilitiesTest, EveryAbilitysSoundIsOneTheHostPlays) {
    for (std::uint32_t a = 1; a <= 5; ++a)
        for (std::uint32_t phase = 0; phase < 3; ++phase) {
            const std::string_view name = abilitySound(things, a, phase);
            EXPECT_FALSE(name.empty()) << a << " " << phase;
            EXPECT_TRUE(sounds(name)) << name;
        }
    for (const char* name : {"HarpoonReel", "HarpoonBroken", "BerserkerCrash"})
        EXPECT_TRUE(sounds(name)) << name;
}

TEST_F(FixtureWarriorAbilitiesTest, BerserkerChargeRushesTheWarriorIntoTheWolf) {
    ServerObject& wolf = facingTheWolf(200);
    const float startX = warrior().x;
    const std::uint16_t wolfHealth = wolf.health;
    ask(1);
    EXPECT_TRUE(running(1)) << "the charge made no running entry";
    EXPECT_TRUE(told(kActiveAbilities, 1, 1));
    EXPECT_TRUE(told(kAbilityState, 1, 0)) << "its recharge did not start";
    float farthest = startX;
    for (int i = 0; i < 30 && wolf.health == wolfHealth && !wolf.hasFlag(object_flag::DEAD); ++i) {
        turn();
        farthest = std::max(farthest, warrior().x);
    }
    EXPECT_GT(farthest - startX, 120.0f) << "the charge did not carry him to the wolf";
    EXPECT_TRUE(wolf.health < wolfHealth || wolf.hasFlag(object_flag::DEAD)) << "the charge's hit did no harm";
    turns(70);
    EXPECT_FALSE(running(1));
    EXPECT_TRUE(told(kActiveAbilities, 1, 0)) << "the charge never ended";
}

TEST_F(FixtureWarriorAbilitiesTest, ABerserkerChargeOnOpenFloorRunsItsTwoSeconds) {
    ServerObject& unit = warrior();
    // Open floor south-west of the start, running south-east along the room.
    host->world().placeObject(unit, host->world().frame, unit.x - 300, unit.y + 100);
    unit.facing = 32;
    turn();
    const float x = unit.x, y = unit.y;
    ask(1);
    turns(9);
    const float run = std::hypot(unit.x - x, unit.y - y);
    EXPECT_GT(run, 100.0f) << "ten frames of a charge carried him " << run << " units";
    turns(60);
    EXPECT_FALSE(running(1));
}

TEST_F(FixtureWarriorAbilitiesTest, WarcryHoldsTheWolfAndEndsWithItsAnimation) {
    ServerObject& wolf = facingTheWolf(80);
    ask(2);
    EXPECT_TRUE(running(2));
    EXPECT_TRUE(told(kActiveAbilities, 2, 1));
    bool held = false;
    for (int i = 0; i < 20 && !held; ++i) {
        turn();
        held = (wolf.enchantments & (1u << kHeld)) != 0;
    }
    EXPECT_TRUE(held) << "the cry did not stun the wolf";
    turns(50);
    EXPECT_FALSE(running(2));
    EXPECT_TRUE(told(kActiveAbilities, 2, 0));
}

TEST_F(FixtureWarriorAbilitiesTest, HarpoonHooksTheWolfAndReelsItIn) {
    ServerObject& wolf = facingTheWolf(150);
    const std::uint16_t wolfHealth = wolf.health;
    ask(3);
    EXPECT_TRUE(running(3));
    ASSERT_NE(find("HarpoonBolt"), nullptr) << "the harpoon fired nothing";
    bool hooked = false;
    for (int i = 0; i < 30 && !hooked; ++i) {
        turn();
        hooked = warrior().playerData->harpoonTarget == wolf.id;
    }
    ASSERT_TRUE(hooked) << "the harpoon never hooked the wolf";
    EXPECT_LT(wolf.health, wolfHealth);
    // Reeled in or broken loose, the harpoon ends and is gone.
    for (int i = 0; i < 200 && running(3); ++i)
        turn();
    EXPECT_FALSE(running(3));
    EXPECT_EQ(warrior().playerData->harpoonTarget, 0u);
    EXPECT_EQ(find("HarpoonBolt"), nullptr);
}

TEST_F(FixtureWarriorAbilitiesTest, TreadLightlyAndEyeOfTheWolfEnchantTheWarriorForTheirTime) {
    const struct {
        std::uint8_t ability;
        std::uint32_t enchantment;
        const char* name;
    } cases[] = {{4, kSneak, "Tread Lightly"}, {5, enchant::INFRAVISION, "Eye of the Wolf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ask(c.ability);
        EXPECT_TRUE(running(c.ability));
        EXPECT_TRUE(told(kActiveAbilities, c.ability, 1));
        EXPECT_TRUE(warrior().enchantments & (1u << c.enchantment));
    }
    // Eye of the Wolf outlasts Tread Lightly, and each ends on its own.
    turns(620);
    EXPECT_FALSE(running(4));
    EXPECT_FALSE(warrior().enchantments & (1u << kSneak));
    EXPECT_TRUE(running(5));
    turns(300);
    EXPECT_FALSE(running(5));
    EXPECT_TRUE(told(kActiveAbilities, 5, 0));
}

// An ability asked for again before it has come back is refused with the
// busy reason and starts nothing: War Cry is over in a second and a half,
// and comes back after fifteen.
TEST_F(FixtureWarriorAbilitiesTest, AnAbilityRechargesBeforeItRunsAgain) {
    ask(2);
    turns(60);
    ASSERT_FALSE(running(2));
    ask(2);
    EXPECT_FALSE(running(2)) << "War Cry ran again within its recharge";
    bool refused = false;
    for (const Bytes& m : hal->messagesWithCode(0xA9))
        refused = refused || (m.size() >= 3 && m[1] == 0x02 && m[2] == 2);
    EXPECT_TRUE(refused) << "the early ask was not refused as busy";
    turns(400);
    EXPECT_TRUE(told(kAbilityState, 2, 1)) << "its recharge never ended";
    ask(2);
    EXPECT_TRUE(running(2));
}

} // namespace
} // namespace qor::server::test
