#include "qor/player/spell_sets.h"

#include "qor/things/spells.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::player;

class SpellSetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::ThingDbBuilder builder;
        builder.addSpell(4).flags = 0x400000; // blink: no traps
        builder.addSpell(51).flags = 0x200;   // shield: marked
        builder.addSpell(43).flags = 0x400;   // chain lightning: marked
        builder.addSpell(27).flags = 0;       // fireball
        db = builder.parsed();
    }
    qor::things::ThingDb db;
};

TEST_F(SpellSetsTest, DefaultSetsByClassAndVariant) {
    const SpellSets wizard = defaultSpellSets(1, 1, &db);
    for (const auto& set : wizard.sets) {
        EXPECT_EQ(set[0], (SpellSets::Slot{4, false}));
        EXPECT_EQ(set[1], (SpellSets::Slot{51, true}));
        EXPECT_EQ(set[2], (SpellSets::Slot{43, true}));
        EXPECT_EQ(set[3], (SpellSets::Slot{27, false}));
        EXPECT_EQ(set[4], (SpellSets::Slot{41, false}));
    }
    EXPECT_EQ(wizard.trapSets, SpellSets{}.trapSets);
    EXPECT_EQ(wizard.creatureCommand, 4);
    // Variants wrap at three; any class above 1 takes the conjurer's rows.
    EXPECT_EQ(defaultSpellSets(1, 4, &db), wizard);
    EXPECT_EQ(defaultSpellSets(7, 2, &db).sets[3][2].id, 52);

    const SpellSets warrior = defaultSpellSets(0, 2, &db);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(warrior.sets[0][static_cast<std::size_t>(i)], (SpellSets::Slot{i + 1, false}));
    EXPECT_FALSE(warrior.sets[1][0].id);
    EXPECT_EQ((std::vector<int>{defaultSpellSetVariants(0), defaultSpellSetVariants(1), defaultSpellSetVariants(2),
                                defaultSpellSetVariants(3)}),
              (std::vector<int>{1, 3, 3, 0}));
}

TEST_F(SpellSetsTest, GuiRecordNamesEverySlotAndComesBack) {
    const Gui emptyWizard = makeGui(SpellSets{}, 1);
    EXPECT_EQ(emptyWizard.sets[4][4].name, "SPELL_INVALID");
    EXPECT_EQ(emptyWizard.trapSets[2][2].name, "SPELL_INVALID");
    const Gui emptyWarrior = makeGui(SpellSets{}, 0);
    EXPECT_EQ(emptyWarrior.sets[0][0].name, "ABILITY_INVALID");
    EXPECT_EQ(emptyWarrior.trapSets[0][0].name, "");

    SpellSets sets = defaultSpellSets(1, 0, &db);
    sets.trapSets[1] = {SpellSets::Slot{12, true}, {}, SpellSets::Slot{7, false}};
    sets.currentSet = 2;
    sets.currentTrapSet = 1;
    sets.creatureCommand = 9;
    const Gui gui = makeGui(sets, 1);
    EXPECT_EQ(gui.sets[0][0].name, "SPELL_BLINK");
    EXPECT_EQ(spellSetsFromGui(gui), sets);
    EXPECT_EQ(spellSetsFromGui(makeGui(defaultSpellSets(0, 0, &db), 0)), defaultSpellSets(0, 0, &db));
}

TEST_F(SpellSetsTest, UnknownNamesFlagBitsAndCurrentSetsOutOfRange) {
    Gui gui = makeGui(SpellSets{}, 1);
    gui.sets[0][0] = {"SPELL_NOTHING", 2};
    gui.sets[0][1] = {"SPELL_FIREBALL", 3};
    gui.currentSet = 7;
    gui.currentTrapSet = 3;
    const SpellSets sets = spellSetsFromGui(gui);
    EXPECT_EQ(sets.sets[0][0], (SpellSets::Slot{0, false}));
    EXPECT_EQ(sets.sets[0][1], (SpellSets::Slot{27, true}));
    EXPECT_EQ(sets.currentSet, 0);
    EXPECT_EQ(sets.currentTrapSet, 0);
    EXPECT_EQ(abilityId("ABILITY_INVALID"), 0);
    EXPECT_EQ(abilityId("ABILITY_WARCRY"), 2);
    EXPECT_EQ(abilityName(9), "ABILITY_INVALID");
}

TEST_F(SpellSetsTest, ScreenOperations) {
    SpellSets sets;
    for (auto& set : sets.sets)
        for (auto& slot : set)
            slot = {27, false};
    sets.currentSet = 3;
    sets.sets[0][2].id = 0;
    sets.assign(3, 4, 51, &db);
    EXPECT_EQ(sets.sets[3][4], (SpellSets::Slot{51, true}));
    EXPECT_TRUE(sets.contains(51));
    sets.remove(51);
    EXPECT_EQ(sets.sets[3][4], (SpellSets::Slot{0, true}));
    EXPECT_THROW(sets.assign(5, 0, 1, &db), std::invalid_argument);
}

TEST_F(SpellSetsTest, SpellFlags) {
    EXPECT_EQ(spellFlags(&db, 51), 0x200u);
    EXPECT_EQ(spellFlags(&db, 50), 0u);
}

} // namespace
