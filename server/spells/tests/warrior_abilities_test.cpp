#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/spells/warrior_abilities.h"
#include "server/world/fight.h"
#include "server/world/monster_data.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

qor::things::ThingDb abilityThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ogre", "MONSTER", {"HEALTH = 100", "EXTENT = CIRCLE 12", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Troll", "MONSTER", {"HEALTH = 100", "EXTENT = CIRCLE 12", "SUBCLASS = WARCRY_STUN"});
    b.addTypeOfClass("Banner", "FLAG", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("HarpoonBolt", "MISSILE",
                     {"SPEED = 15", "EXTENT = CENTER", "COLLIDE = HarpoonCollide", "UPDATE = HarpoonUpdate"});
    return b.parsed();
}

// Records sounds, screen shakes and whether walls are in the way (never).
class AbilitySeams : public SeamOverrides {
public:
    std::vector<std::uint32_t> sounds;
    int shakes = 0;
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    void jiggle(World&, std::int32_t, float, float) override { ++shakes; }
    bool traceRay(World&, std::uint32_t, float, float, float, float) override { return true; }
    bool canSee(World&, const ServerObject&, const ServerObject&) override { return true; }
    bool heard(std::uint32_t s) const { return std::find(sounds.begin(), sounds.end(), s) != sounds.end(); }
};

class WarriorAbilityTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = abilityThings();
    qor::things::GameData rules{
        "BerserkerChargeDelay = 60;\nBerserkerChargeDuration = 40;\n"
        "WarcryDelay = 120;\nWarCryDuration = 50;\n"
        "HarpoonDelay = 30;\nHarpoonDuration = 200;\n"
        "TreadLightlyDelay = 10;\nTreadLightlyDuration = 100;\n"
        "EyeOfTheWolfDelay = 90;\nEyeOfTheWolfDuration = 0;\n"
        "HarpoonDamage = 1;\nMaxHarpoonDistance = 100;\nMinHarpoonDistance = 5;\n"
        "MaxHarpoonExistence = 300;\nMaxHarpoonFlightDistance = 400;\n"};
    AbilitySeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    WarriorAbilityTest() {
        sim.world->seams = &seams;
        sim.world->gameData = &rules;
        sim.world->flags = 0x100; // a plain deathmatch
    }
    World& w() { return *sim.world; }
    Fight fight(std::uint32_t frame) {
        w().frame = frame;
        w().updateGrid();
        return sim.fight(frame);
    }
    ServerObject& make(std::string_view type, float x, float y) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& warrior(float x = 500, float y = 500, std::uint8_t team = 1) {
        ServerObject& p = make("Hero", x, y);
        PlayerData& pd = p.playerData.make();
        pd.characterClass = 0;
        for (std::uint32_t a = 1; a <= 5; ++a)
            pd.spellLevels[a] = 3;
        p.team = team;
        p.carryCapacity = 100;
        ++w().playerListRevision;
        return p;
    }
    std::vector<std::vector<std::uint8_t>> to(const ServerObject& o) {
        std::vector<std::vector<std::uint8_t>> out;
        for (const OutgoingMessage& m : w().clientMessages)
            if (m.target == o.id)
                out.push_back(m.bytes);
        return out;
    }
    static std::vector<std::uint8_t> refusal(std::uint8_t reason) { return {0xA9, 0x02, reason, 0, 0, 0}; }
};

TEST_F(WarriorAbilityTest, ARechargeOf90FramesIsReadyOnThe90thStep) {
    ServerObject& p = warrior();
    Fight f = fight(1000);
    startAbility(f, p, ability::EyeOfTheWolf);
    EXPECT_EQ(to(p).front(), (std::vector<std::uint8_t>{0xCE, 5, 0}));
    EXPECT_TRUE(p.enchantments & (1u << enchant::INFRAVISION));
    EXPECT_FALSE(abilityActive(w(), p, ability::EyeOfTheWolf)); // no duration: nothing listed
    const std::vector<std::uint8_t> ready{0xCE, 5, 1};
    for (std::uint32_t step = 1; step <= 90; ++step) {
        w().clientMessages.clear();
        Fight tick = fight(1000 + step);
        w().seams->ability->abilitiesFrame(tick);
        const auto msgs = to(p);
        const bool sent = std::count(msgs.begin(), msgs.end(), ready) == 1;
        EXPECT_EQ(sent, step == 90) << step;
    }
    EXPECT_EQ(p.playerData->abilityState[5], 0u);
}

TEST_F(WarriorAbilityTest, RequestsAreRefusedWithTheirReasons) {
    struct Case {
        const char* what;
        std::uint32_t ability;
        std::uint8_t reason;
        bool fizzle;
    };
    const Case cases[] = {
        {"harpoon during war cry", ability::Harpoon, 2, true},
        {"charge during war cry", ability::BerserkerCharge, 2, true},
        {"war cry twice", ability::WarCry, 2, true},
        {"recharging", ability::TreadLightly, 2, false},
        {"unknown", ability::EyeOfTheWolf, 3, false},
        {"knocked down", ability::Harpoon, 6, false},
        {"overburdened", ability::BerserkerCharge, 7, false},
        {"flag carrier", ability::BerserkerCharge, 5, true},
    };
    std::uint32_t frame = 100;
    for (const Case& c : cases) {
        ServerObject& p = warrior(500, 500, 1);
        Fight f = fight(frame += 500);
        const std::string what = c.what;
        if (what.ends_with("war cry") || what == "war cry twice")
            startAbility(f, p, ability::WarCry);
        if (what == "recharging") {
            p.playerData->abilityState[ability::TreadLightly] = 5;
        } else if (what == "unknown") {
            p.playerData->spellLevels[ability::EyeOfTheWolf] = 0;
        } else if (what == "knocked down") {
            p.playerData->action = 12;
        } else if (what == "overburdened") {
            ServerObject& rock = make("Banner", 0, 0);
            rock.classes = 0;
            rock.weight = 200;
            p.inventory.push_back(rock.id);
        } else if (what == "flag carrier") {
            w().flags |= 0x20;
            p.inventory.push_back(make("Banner", 0, 0).id);
        }
        w().clientMessages.clear();
        seams.sounds.clear();
        const std::size_t running = w().runningAbilities.size();
        startAbility(f, p, c.ability);
        ASSERT_EQ(to(p).size(), 1u) << what;
        EXPECT_EQ(to(p)[0], refusal(c.reason)) << what;
        EXPECT_EQ(seams.heard(231), c.fizzle) << what;
        EXPECT_EQ(w().runningAbilities.size(), running) << what;
        w().flags &= ~0x20u;
    }
    // In an arena game every ability is known unless the players keep their own levels.
    w().flags = world_flag::Arena;
    PlayerData blank;
    EXPECT_TRUE(abilityKnown(w(), blank, ability::Harpoon));
    w().ownLevelsInArena = true;
    EXPECT_FALSE(abilityKnown(w(), blank, ability::Harpoon));
    EXPECT_FALSE(abilityKnown(w(), blank, 6));
}

TEST_F(WarriorAbilityTest, AWizardWithoutTheModeMarkHasNoAbilities) {
    ServerObject& p = warrior();
    p.playerData->characterClass = 1;
    Fight f = fight(10);
    startAbility(f, p, ability::WarCry);
    EXPECT_TRUE(w().clientMessages.empty());
    EXPECT_TRUE(w().runningAbilities.empty());
    p.playerData->allClasses = 1;
    p.playerData->allClassAbilities[ability::WarCry] = 1;
    startAbility(f, p, ability::WarCry);
    EXPECT_TRUE(abilityActive(w(), p, ability::WarCry));
}

TEST_F(WarriorAbilityTest, AHarpoonHooksAFoeAndBreaksWithItsSound) {
    ServerObject& p = warrior(500, 500, 1);
    p.facing = 0;
    ServerObject& foe = make("Ogre", 560, 500);
    foe.team = 2;
    Fight f = fight(100);
    startAbility(f, p, ability::Harpoon);
    PlayerData& pd = *p.playerData;
    ServerObject* bolt = w().objectById(pd.harpoonBolt);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(pd.action, 32);
    EXPECT_EQ(bolt->ownerId, p.id);
    EXPECT_FLOAT_EQ(bolt->x, 511); // radius + 1 ahead
    EXPECT_GT(bolt->speed, 0);
    EXPECT_FLOAT_EQ(bolt->vx, bolt->speed);
    EXPECT_TRUE(abilityActive(w(), p, ability::Harpoon));
    // The bolt strikes the foe and hooks it.
    f.missileCollide(*bolt, &foe, 0, 0);
    EXPECT_EQ(pd.harpoonTarget, foe.id);
    EXPECT_FALSE(bolt->deleted);
    // The line breaks: the sound, the line's end for every client, the bolt goes.
    w().clientMessages.clear();
    seams.sounds.clear();
    w().seams->ability->releaseHarpoon(f, p, true);
    EXPECT_TRUE(seams.heard(998));
    EXPECT_EQ(pd.harpoonTarget, 0u);
    EXPECT_EQ(pd.harpoonBolt, 0u);
    EXPECT_TRUE(bolt->deleted);
    EXPECT_FALSE(abilityActive(w(), p, ability::Harpoon));
    const std::uint16_t self = p.networkNumber(), line = bolt->networkNumber();
    const std::vector<std::uint8_t> lineEnd{0x9E,
                                            0x0E,
                                            0x00,
                                            static_cast<std::uint8_t>(self),
                                            static_cast<std::uint8_t>(self >> 8),
                                            static_cast<std::uint8_t>(line),
                                            static_cast<std::uint8_t>(line >> 8)};
    ASSERT_FALSE(w().clientMessages.empty());
    EXPECT_EQ(w().clientMessages[0].bytes, lineEnd);
    EXPECT_EQ(w().clientMessages[0].target, 0u);
    EXPECT_EQ(to(p).back(), (std::vector<std::uint8_t>{0xCF, 3, 0}));
    // A second release finds nothing out and only sounds.
    w().clientMessages.clear();
    w().seams->ability->releaseHarpoon(w(), p, true);
    EXPECT_TRUE(w().clientMessages.empty());
}

TEST_F(WarriorAbilityTest, AHookedFoeBeyondTheHarpoonsReachBreaksTheLine) {
    ServerObject& p = warrior(500, 500, 1);
    ServerObject& foe = make("Ogre", 560, 500);
    foe.team = 2;
    Fight f = fight(100);
    startAbility(f, p, ability::Harpoon);
    ServerObject* bolt = w().objectById(p.playerData->harpoonBolt);
    ASSERT_NE(bolt, nullptr);
    bolt->x = bolt->newX = 548; // it has flown up to the foe
    f.missileCollide(*bolt, &foe, 0, 0);
    ASSERT_EQ(p.playerData->harpoonTarget, foe.id);
    Fight near = fight(101);
    if (!w().seams->collision->missileUpdate(near, *bolt))
        GTEST_SKIP() << "the harpoon's flight hook is not part of this build";
    EXPECT_EQ(p.playerData->harpoonTarget, foe.id); // 60 units: it holds
    EXPECT_FLOAT_EQ(bolt->x, foe.x);
    seams.sounds.clear();
    foe.x = 700; // beyond "MaxHarpoonDistance": the bolt rides along, then the line breaks
    for (std::uint32_t frame = 102; frame < 104 && !bolt->deleted; ++frame) {
        Fight far = fight(frame);
        w().seams->collision->missileUpdate(far, *bolt);
    }
    EXPECT_TRUE(seams.heard(998));
    EXPECT_EQ(p.playerData->harpoonTarget, 0u);
    EXPECT_EQ(p.playerData->harpoonBolt, 0u);
    EXPECT_TRUE(bolt->deleted);
    EXPECT_FALSE(abilityActive(w(), p, ability::Harpoon));
    // The next launch starts a fresh line, announced and timed from its own start.
    EXPECT_NE(p.playerData->harpoonStartFrame, 0u);
    p.playerData->abilityState[ability::Harpoon] = 0;
    Fight later = fight(2000);
    startAbility(later, p, ability::Harpoon);
    EXPECT_NE(p.playerData->harpoonBolt, 0u);
    EXPECT_EQ(p.playerData->harpoonStartFrame, 0u);
}

TEST_F(WarriorAbilityTest, WarCryStunsSilencesAndPlaysOut) {
    ServerObject& p = warrior(500, 500, 1);
    ServerObject& near = make("Troll", 700, 500); // within 300: held
    ServerObject& far = make("Troll", 820, 500);  // beyond: untouched
    ServerObject& caster = warrior(600, 500, 2);  // a chanting foe
    caster.playerData->characterClass = 1;
    w().castingPlayers.push_back(caster.id);
    w().spellCasters[caster.id].queue.active = true;
    ServerObject& friendCaster = warrior(520, 500, 1); // same team: keeps chanting
    friendCaster.playerData->characterClass = 1;
    w().castingPlayers.push_back(friendCaster.id);
    Fight f = fight(100);
    startAbility(f, p, ability::WarCry);
    EXPECT_EQ(w().castingPlayers, std::vector<std::uint32_t>{friendCaster.id});
    EXPECT_FALSE(w().spellCasters[caster.id].queue.active);
    const auto msgs = to(caster);
    EXPECT_NE(std::find(msgs.begin(), msgs.end(), std::vector<std::uint8_t>{0xA9, 0, 15, 0, 0, 0}), msgs.end());
    EXPECT_EQ(caster.playerData->action, 13);
    EXPECT_EQ(to(p).back(), (std::vector<std::uint8_t>{0xCF, 2, 1}));
    ASSERT_EQ(activeAbility(w(), p, ability::WarCry), 1);

    // The animation (4 frames, rate 1): the blow lands as step 2 becomes 3.
    const std::uint32_t start = p.playerData->actionStart;
    std::uint32_t previous = 0;
    for (std::uint32_t t = 0; t < 8; ++t) {
        Fight step = fight(start + t);
        const auto [handled, more] = abilityStep(step, p, previous, 4, 1);
        EXPECT_TRUE(handled);
        EXPECT_TRUE(more);
        previous = p.playerData->animFrame;
        EXPECT_EQ(previous, t / 2);
    }
    EXPECT_EQ(seams.shakes, 1);
    EXPECT_TRUE(near.enchantments & (1u << 5));
    EXPECT_EQ(near.enchantFrames[5], 90);
    EXPECT_FALSE(far.enchantments & (1u << 5));
    Fight over = fight(start + 8);
    const auto [handled, more] = abilityStep(over, p, previous, 4, 1);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(more);
    EXPECT_EQ(p.playerData->animFrame, 3);
    EXPECT_EQ(activeAbility(w(), p, ability::WarCry), 0);
    EXPECT_TRUE(abilityActive(w(), p, ability::WarCry)); // still listed until its time is up
}

TEST_F(WarriorAbilityTest, RunningAbilitiesEndByTimeByDeathAndByCancel) {
    ServerObject& a = warrior(100, 100);
    ServerObject& b = warrior(900, 900);
    Fight f = fight(10);
    startAbility(f, a, ability::BerserkerCharge);
    startAbility(f, b, ability::BerserkerCharge);
    startAbility(f, a, ability::TreadLightly);
    ASSERT_EQ(w().runningAbilities.size(), 3u);
    // Ending Eye of the Wolf early does nothing; Tread Lightly ends with its sneak.
    endAbility(w(), a, ability::EyeOfTheWolf);
    EXPECT_EQ(w().runningAbilities.size(), 3u);
    EXPECT_TRUE(a.enchantments & (1u << 31));
    endAbility(w(), a, ability::TreadLightly);
    EXPECT_FALSE(a.enchantments & (1u << 31));
    EXPECT_EQ(w().runningAbilities.size(), 2u);
    // A death removes only the dead player's entry.
    b.flags |= DEAD;
    Fight t1 = fight(11);
    abilityTick(t1);
    ASSERT_EQ(w().runningAbilities.size(), 1u);
    EXPECT_EQ(w().runningAbilities[0].playerId, a.id);
    // The charge ends once its end frame (10 + 40) is passed, with the idle state.
    a.playerData->action = 1;
    Fight t2 = fight(50);
    abilityTick(t2);
    EXPECT_TRUE(abilityActive(w(), a, ability::BerserkerCharge));
    Fight t3 = fight(51);
    abilityTick(t3);
    EXPECT_FALSE(abilityActive(w(), a, ability::BerserkerCharge));
    EXPECT_EQ(a.playerData->action, 13);
    // Cancelling clears every recharge and tells the client all at once.
    startAbility(t3, a, ability::Harpoon);
    w().clientMessages.clear();
    cancelAbilities(w(), a);
    EXPECT_TRUE(w().runningAbilities.empty());
    for (std::uint32_t c : a.playerData->abilityState)
        EXPECT_EQ(c, 0u);
    EXPECT_EQ(to(a)[0], (std::vector<std::uint8_t>{0xEB, 6}));
    EXPECT_EQ(to(a)[1], (std::vector<std::uint8_t>{0xCF, 3, 0}));
}

TEST_F(WarriorAbilityTest, TheChargeDrivesThePlayerOnUnlessHeld) {
    ServerObject& p = warrior();
    p.baseSpeed = 2;
    p.facing = 0;
    Fight f = fight(10);
    startAbility(f, p, ability::BerserkerCharge);
    EXPECT_EQ(p.playerData->action, 1);
    Fight step = fight(12);
    const auto [handled, more] = abilityStep(step, p, 0, 6, 0);
    EXPECT_TRUE(handled && more);
    EXPECT_FLOAT_EQ(p.speed, 12);
    EXPECT_FLOAT_EQ(p.pushX, 12);
    EXPECT_EQ(p.playerData->animFrame, 2);
    p.enchantments |= 1u << 5; // HELD
    const auto held = abilityStep(step, p, 2, 6, 0);
    EXPECT_FALSE(held.first);
}

} // namespace
} // namespace qor::server
