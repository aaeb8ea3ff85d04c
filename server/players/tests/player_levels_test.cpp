#include "server/tests/player_rules_fixture.h"

#include "server/players/player_levels.h"
#include "server/world/mode_hooks.h"

#include <cmath>
#include <limits>

namespace qor::server {
namespace {

constexpr const char* gameDataText = R"(
WarriorMaxHealth = 150
WarriorMaxMana = 0
WarriorMaxStrength = 125
WarriorMaxSpeed = 90
WizardMaxHealth = 75
WizardMaxMana = 150
WizardMaxStrength = 45
WizardMaxSpeed = 80
ConjurerMaxHealth = 100
ConjurerMaxMana = 125
ConjurerMaxStrength = 80
ConjurerMaxSpeed = 85
BaseHealth = 50
BaseMana = 20
BaseStrength = 30
BaseSpeed = 60
XPTable = 0 0 100 300 700
)";

class LevelsTest : public test::PlayerRulesTest {
protected:
    qor::things::GameData data{gameDataText};
    void SetUp() override {
        w().gameData = &data;
        w().flags = 0; // neither arena nor solo: levels count, no level-up show
    }
};

TEST_F(LevelsTest, ClassNumbersByLevelAndGameKind) {
    struct Case {
        std::uint8_t cls;
        std::int8_t level;
        std::uint32_t flags;
        std::uint8_t allClasses;
        std::uint16_t health, mana;
        std::uint32_t strength;
        std::int32_t speed;
    };
    const Case cases[] = {
        {1, 1, 0, 0, 50, 20, 30, 60},   // level 1: the base numbers
        {1, 2, 0, 0, 53, 34, 32, 62},   // one ninth of the way
        {1, 10, 0, 0, 75, 150, 45, 80}, // level 10: the class maxima
        {1, 12, 0, 0, 75, 150, 45, 80}, // above 10: as level 10
        {2, 1, world_flag::Arena, 0, 100, 125, 80, 85},
        {0, 10, 0, 1, 150, 125, 125, 90}, // all classes: conjurer's mana, warrior's strength
        {1, 10, 0, 1, 75, 125, 125, 80},
        {7, 1, world_flag::Arena, 0, 150, 0, 125, 90}, // unknown class: the warrior's row
    };
    for (const Case& c : cases) {
        ServerObject& p = player(0, c.cls);
        p.playerData->characterClass = c.cls;
        p.playerData->level = c.level;
        p.playerData->allClasses = c.allClasses;
        setPlayerClassNumbers(p, &data, c.flags, nullptr);
        SCOPED_TRACE(testing::Message() << "class " << int(c.cls) << " level " << int(c.level));
        EXPECT_EQ(p.maxHealth, c.health);
        EXPECT_EQ(p.health, c.health);
        EXPECT_EQ(p.playerData->maxMana, c.mana);
        EXPECT_EQ(p.playerData->mana, c.mana);
        EXPECT_EQ(p.playerData->strength, c.strength);
        EXPECT_EQ(p.playerData->speedStat, c.speed);
    }
    // Mass and carry capacity follow strength against the warrior's maximum.
    ServerObject& wizard = player(0, 1);
    setPlayerClassNumbers(wizard, &data, 0, nullptr);
    EXPECT_FLOAT_EQ(wizard.mass, 20.0f * 30 / 125 + 10);
    EXPECT_EQ(wizard.carryCapacity, 1575); // (1250 * 0.24 + 750) * 1.5
    EXPECT_FLOAT_EQ(wizard.baseSpeed, 60 * 0.0001f);
}

TEST_F(LevelsTest, ScalesManaCapAndMissingData) {
    ServerObject& p = player(0, 2);
    p.playerData->level = 10;
    w().healthPotionScale = {1, 1, 2};
    w().manaPotionScale = {1, 1, 0.5f};
    setPlayerClassNumbers(p, &data, 0, &w());
    EXPECT_EQ(p.maxHealth, 200);
    EXPECT_EQ(p.playerData->maxMana, 63); // 62.5 rounds up
    // A base mana above the class maximum is held at the maximum.
    qor::things::GameData rich{"WizardMaxMana = 150\nBaseMana = 200\n"};
    ServerObject& q = player(0, 1);
    setPlayerClassNumbers(q, &rich, 0, nullptr);
    EXPECT_EQ(q.playerData->maxMana, 150);
    // A negative result gives no mana.
    qor::things::GameData poor{"WizardMaxMana = -30\nBaseMana = 20\n"};
    setPlayerClassNumbers(q, &poor, 0, nullptr);
    EXPECT_EQ(q.playerData->maxMana, 0);
    // Without game data nothing divides by zero.
    setPlayerClassNumbers(q, nullptr, 0, nullptr);
    EXPECT_FALSE(std::isnan(q.mass));
    EXPECT_EQ(q.mass, 10.0f);
    EXPECT_EQ(q.carryCapacity, 1125);
}

TEST_F(LevelsTest, LevelUpFromTheExperienceTable) {
    ServerObject& p = player(0, 1);
    // The reset of the record already set the level-1 numbers.
    EXPECT_EQ(p.maxHealth, 50);
    EXPECT_EQ(p.playerData->maxMana, 20);
    w().refreshPlayerNumbers(p, false);
    ASSERT_EQ(p.maxHealth, 50);
    Fight f = sim.fight(5);
    w().giveExperience(f, p, 99);
    EXPECT_EQ(p.playerData->level, 1);
    w().clientMessages.clear();
    w().giveExperience(f, p, 1); // exactly the step
    EXPECT_EQ(p.playerData->level, 2);
    EXPECT_EQ(p.maxHealth, 53);
    EXPECT_EQ(p.health, 53);
    EXPECT_EQ(p.playerData->maxMana, 34);
    EXPECT_EQ(p.playerData->strength, 32u);
    EXPECT_EQ(p.playerData->speedStat, 62);
    EXPECT_EQ(p.playerData->statsChanged, 1);
    EXPECT_EQ(p.playerData->reportedHealth, -1);
    // "LevelUp" heard by the player alone.
    ASSERT_EQ(w().soundEvents.size(), 1u);
    EXPECT_EQ(w().soundEvents[0].sound, 902u);
    EXPECT_EQ(w().soundEvents[0].mode, 2);
    EXPECT_EQ(w().soundEvents[0].value, p.networkNumber());
    const auto sent = messagesTo(p.id);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], (std::vector<std::uint8_t>{0x6E, 100, 0, 0, 0})); // the experience report
    // A large gain raises one level per award.
    w().giveExperience(f, p, 5000);
    EXPECT_EQ(p.playerData->level, 3);
    w().giveExperience(f, p, 0);
    EXPECT_EQ(p.playerData->level, 4);
}

TEST_F(LevelsTest, SoloLevelUpShowsTheShowOnly) {
    w().flags = world_flag::Solo;
    ServerObject& p = player(0, 1);
    Fight f = sim.fight(5);
    p.experience = 100;
    w().clientMessages.clear();
    levelUp(f, p);
    EXPECT_EQ(p.playerData->level, 2);
    // The show's own fanfare, for the player alone; not a second one from here.
    std::size_t fanfares = 0;
    for (const SoundEvent& e : w().soundEvents)
        fanfares += e.sound == 902 && e.mode == 2 && e.value == p.networkNumber();
    EXPECT_EQ(fanfares, 1u);
    EXPECT_EQ(seams.soundCount(902), 0u);
    EXPECT_EQ(w().levelUpPlayerId, p.id);
}

TEST_F(LevelsTest, WarriorLevelAbilities) {
    ServerObject& p = player(0, 0);
    p.playerData->level = 5;
    w().clientMessages.clear();
    w().refreshPlayerNumbers(p, true);
    // Levels 2 to 5 bring abilities 1, 2, 4 and 5, announced.
    for (std::uint8_t a : {1, 2, 4, 5})
        EXPECT_EQ(p.playerData->spellLevels[a], 5) << int(a);
    EXPECT_EQ(p.playerData->spellLevels[3], 0);
    EXPECT_EQ(messagesWithCode(0xCD).size(), 4u);
    EXPECT_EQ(messagesWithCode(0xCD)[0], (std::vector<std::uint8_t>{0xCD, 1, 0x85}));
    // The next level's refresh brings ability 3 alone: the known four are
    // passed over without a notice each.
    w().clientMessages.clear();
    p.playerData->level = 6;
    w().refreshPlayerNumbers(p, true);
    EXPECT_EQ(p.playerData->spellLevels[3], 5);
    EXPECT_EQ(messagesWithCode(0xCD).size(), 1u);
    EXPECT_TRUE(messagesWithCode(0xA9).empty()) << "no \"you already know that\" notices";
    // An arena game gives all five, unannounced.
    ServerObject& q = player(0, 0);
    w().flags = world_flag::Arena;
    w().refreshPlayerNumbers(q, true);
    for (std::uint8_t a = 1; a <= 5; ++a)
        EXPECT_EQ(q.playerData->spellLevels[a], 5) << int(a);
}

TEST_F(LevelsTest, GoldPurse) {
    ServerObject& p = player();
    constexpr std::uint32_t full = std::numeric_limits<std::uint32_t>::max();
    w().giveGold(p, 100);
    EXPECT_EQ(p.playerData->gold, 100u);
    spendGold(p, 40);
    EXPECT_EQ(p.playerData->gold, 60u);
    spendGold(p, 61); // more than the purse holds empties it
    EXPECT_EQ(p.playerData->gold, 0u);
    w().giveGold(p, full - 5);
    w().giveGold(p, 10); // a full purse stays full
    EXPECT_EQ(p.playerData->gold, full);
    w().giveGold(p, full);
    EXPECT_EQ(p.playerData->gold, full);
    ServerObject& rock = *w().createObject(things, "Crate", 0, 0);
    w().giveGold(rock, 5); // no record: nothing
    spendGold(rock, 5);
    EXPECT_FALSE(rock.playerData);
}

struct RewardHooks : ModeHooks {
    int rewarded = 0;
    void killRewarded(Fight&, ServerObject&, ServerObject&) override { ++rewarded; }
};

TEST_F(LevelsTest, KillExperience) {
    w().flags = world_flag::Solo;
    RewardHooks hooks;
    ServerObject& p = player(0, 1);
    ServerObject& victim = *w().createObject(things, "Ghoul", 0, 0);
    victim.experience = 500;
    victim.referenceId = p.id;
    Fight f = sim.fight(3);
    f.modeHooks = &hooks;
    killExperience(f, victim);
    EXPECT_FLOAT_EQ(p.experience, 500 * 0.01f + 1);
    EXPECT_EQ(hooks.rewarded, 1);
    // At or above the victim's experience: no gain, the hook still runs.
    victim.experience = 1;
    const float before = p.experience;
    killExperience(f, victim);
    EXPECT_EQ(p.experience, before);
    EXPECT_EQ(hooks.rewarded, 2);
    // A creature that is not the player's own credits nobody.
    ServerObject& stray = *w().createObject(things, "Ghoul", 0, 0);
    stray.ownerId = p.id;
    victim.experience = 900;
    victim.referenceId = stray.id;
    killExperience(f, victim);
    EXPECT_EQ(p.experience, before);
    EXPECT_EQ(hooks.rewarded, 2);
    // Outside solo worlds nothing happens.
    w().flags = 0;
    victim.referenceId = p.id;
    killExperience(f, victim);
    EXPECT_EQ(p.experience, before);
    EXPECT_EQ(hooks.rewarded, 2);
}

TEST_F(LevelsTest, LevelStopsAtItsTop) {
    ServerObject& p = player(0, 1);
    p.playerData->level = 127;
    p.experience = 1e9f;
    Fight f = sim.fight(1);
    levelUp(f, p); // no step beyond the table reads 0, but the level cannot wrap
    EXPECT_EQ(p.playerData->level, 127);
}

} // namespace
} // namespace qor::server
