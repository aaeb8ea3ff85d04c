// The spell, weapon and armour pages over the recording fake: which rows
// they list, how boxes follow the rows and the edited words, what a box's
// click sends, and the two checks: an online game's forbidden spells and a
// Flagball game's Wall spell.
#include "qorsdl/src/server_options/tests/rules_pages_fixture.h"

#include "server/host/rules_files.h"

#include <gtest/gtest.h>

namespace qorsdl::test {
namespace {

using RestrictionPagesTest = RulesPagesTest;

TEST_F(RestrictionPagesTest, SpellsAreListedByTheirFlagsWithTheirClass) {
    addSpells({
        {1, kCommon},
        {2, kWizard},
        {3, kConjurer},
        {4, kWizard | kConjurer}, // both classes: common
        {5, kCommon | kWizard},   // marked common
        {6, 0},                   // no class: not listed
        {7, kWizard | 0x1000},    // kinds never listed
        {8, kConjurer | 0x4000},
        {9, kCommon | 0x10000},
        {10, kConjurer | 0x8000}, // other flags do not matter
    });
    openRules();
    tab(10164);
    EXPECT_TRUE(shown(1100));
    EXPECT_FALSE(shown(10169));
    EXPECT_EQ(rows(1110), (std::vector<std::string>{spellRow(1), spellRow(2), spellRow(3), spellRow(4), spellRow(5),
                                                    spellRow(10)}));
    EXPECT_EQ(rows(1112),
              (std::vector<std::string>{"spelllst.c:Common", "spelllst.c:SpellWizard", "spelllst.c:SpellConjurer",
                                        "spelllst.c:Common", "spelllst.c:Common", "spelllst.c:SpellConjurer"}));
    // One box per row, the rest hidden; a box sits one row pitch below the
    // one before, the first a pitch below the list's top.
    for (std::uint32_t k = 0; k < 14; ++k) {
        EXPECT_EQ(shown(1120 + k), k < 6) << k;
        EXPECT_EQ(at(1120 + k).y, at(1110).y + 2 + static_cast<int>(k + 1) * 11) << k;
    }
    EXPECT_EQ(at(1110).height, 167);
}

TEST_F(RestrictionPagesTest, ScrollingMovesTheClassLabelsAndRereadsEveryBox) {
    addCommonSpells(20);
    host.rules.spells[0] &= ~(1u << 2); // spell 2 forbidden
    ServerOptions& o = openRules();
    tab(10164);
    ASSERT_EQ(o.visibleRows(at(1110)), 14); // below the title line
    EXPECT_TRUE(checked(1120));
    EXPECT_FALSE(checked(1121));
    click(1114);
    EXPECT_EQ(at(1110).topRow, 1);
    EXPECT_EQ(at(1112).topRow, 1);
    EXPECT_FALSE(checked(1120));
    EXPECT_TRUE(checked(1121));
    // 21 rows, 14 shown: the top stops at 7, where the last box shows the last row.
    for (int i = 0; i < 10; ++i)
        click(1114);
    EXPECT_EQ(at(1110).topRow, 7);
    EXPECT_EQ(at(1112).topRow, 7);
    EXPECT_TRUE(shown(1133));
    EXPECT_EQ(rows(1110)[20], spellRow(kWall));
    EXPECT_TRUE(spellChecked(kWall));
    click(1113);
    EXPECT_EQ(at(1112).topRow, 6);
    EXPECT_EQ(host.edits.size(), 0u);
}

TEST_F(RestrictionPagesTest, ABoxSetsItsSpellAndTellsTheHostAtOnce) {
    addCommonSpells(3);
    ServerOptions& o = openRules();
    tab(10164);
    host.forget();
    clickSpell(2);
    EXPECT_FALSE(allowed(o.editedRules, 2));
    EXPECT_TRUE(allowed(o.loadedRules, 2)); // until OK
    ASSERT_EQ(host.edits.size(), 1u);
    EXPECT_TRUE(host.edits[0].markChanged);
    EXPECT_FALSE(host.edits[0].rules.has_value());
    EXPECT_FALSE(host.edits[0].window.has_value());
    // The window state sent with it carries the edited words.
    ASSERT_FALSE(host.changed.empty());
    EXPECT_EQ(host.changed.back().spells, o.editedRules.spells);
    clickSpell(2);
    EXPECT_TRUE(allowed(o.editedRules, 2));
    EXPECT_TRUE(spellChecked(2));
    // All off and all on change the words without sending anything.
    host.forget();
    click(1116);
    for (std::uint32_t id : {1u, 2u, 3u, kWall})
        EXPECT_FALSE(allowed(o.editedRules, id)) << id;
    EXPECT_FALSE(checked(1120));
    EXPECT_TRUE(allowed(o.editedRules, 50)); // a spell without a row is left alone
    click(1115);
    for (std::uint32_t id : {1u, 2u, 3u, kWall})
        EXPECT_TRUE(allowed(o.editedRules, id)) << id;
    EXPECT_EQ(host.count("editSettings"), 0);
}

TEST_F(RestrictionPagesTest, AnOnlineGameCannotAllowWhatItsRulesForbid) {
    addCommonSpells(5);
    ServerOptions::RuleSet online;
    qor::server::setRuleBit(online.spells.data(), 3, false);
    host.online = online;
    host.rules = online; // the map's rules already keep spell 3 off
    ServerOptions& o = openRules();
    tab(10164);
    host.forget();
    clickSpell(3);
    EXPECT_FALSE(spellChecked(3));
    EXPECT_FALSE(allowed(o.editedRules, 3));
    EXPECT_EQ(host.count("editSettings"), 0);
    frame();
    EXPECT_EQ(noticeText(), "spelllst.c:NotInternet");
    EXPECT_EQ(at(4005).text, "spelllst.c:Notice");
    EXPECT_EQ(o.windows.modal, o.notice);
    click(4001);
    frame();
    EXPECT_EQ(o.notice, nullptr);
    EXPECT_EQ(o.windows.modal, o.advancedPage); // the page is modal again
    // All on then leaves the forbidden spell off, and a spell online rules allow toggles.
    click(1116);
    click(1115);
    EXPECT_FALSE(allowed(o.editedRules, 3));
    EXPECT_TRUE(allowed(o.editedRules, 4));
    clickSpell(4);
    EXPECT_FALSE(allowed(o.editedRules, 4));
}

// The Wall spell cannot be allowed in Flagball, whether the game was Flagball
// when the window opened or Flagball is the type chosen since.
class FlagballWallTest : public RulesPagesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FlagballWallTest, TheWallSpellStaysOff) {
    const bool atOpen = GetParam();
    addCommonSpells(15);
    qor::server::setRuleBit(host.rules.spells.data(), kWall, false);
    host.settings.modeFlags = atOpen ? ServerOptions::kFlagball : ServerOptions::kCtf;
    make().callbacks.things = &builder.db;
    ServerOptions& o = open();
    if (!atOpen)
        o.settings.modeFlags = ServerOptions::kFlagball;
    click(10152);
    frame();
    tab(10164);
    host.forget();
    clickSpell(kWall);
    EXPECT_FALSE(spellChecked(kWall));
    EXPECT_FALSE(allowed(o.editedRules, kWall));
    EXPECT_EQ(host.count("editSettings"), 0);
    frame();
    EXPECT_EQ(noticeText(), "plyrspel.c:Illegal");
    key(SDLK_ESCAPE);
    EXPECT_EQ(o.notice, nullptr);
    click(1116);
    click(1115);
    EXPECT_FALSE(allowed(o.editedRules, kWall));
    EXPECT_TRUE(allowed(o.editedRules, 1));
    // All off still clears it when it was on.
    qor::server::setRuleBit(o.editedRules.spells.data(), kWall, true);
    click(1116);
    EXPECT_FALSE(allowed(o.editedRules, kWall));
}

INSTANTIATE_TEST_SUITE_P(AtOpeningOrChosen, FlagballWallTest, ::testing::Bool());

TEST_F(RestrictionPagesTest, OutsideFlagballTheWallSpellTogglesLikeAnyOther) {
    addCommonSpells(2);
    host.settings.modeFlags = ServerOptions::kCtf;
    ServerOptions& o = openRules();
    tab(10164);
    clickSpell(kWall);
    EXPECT_FALSE(allowed(o.editedRules, kWall));
    frame();
    EXPECT_EQ(o.notice, nullptr);
    EXPECT_EQ(host.edits.back().markChanged, true);
}

TEST_F(RestrictionPagesTest, WithoutTheThingDatabaseTheSpellPageIsEmpty) {
    addCommonSpells(2);
    withThings = false;
    ServerOptions& o = openRules();
    tab(10164);
    EXPECT_TRUE(rows(1110).empty());
    EXPECT_FALSE(shown(1120));
    const auto before = o.editedRules;
    click(1116);
    click(1120);
    EXPECT_EQ(o.editedRules, before);
}

TEST_F(RestrictionPagesTest, TheObjectPagesListOneKindPerBit) {
    openRules();
    tab(10165);
    EXPECT_TRUE(shown(1500));
    EXPECT_FALSE(shown(1100));
    std::vector<std::string> weapons;
    for (const auto& kind : qor::server::weaponRulesByBit())
        weapons.push_back(kind.descriptionKey.data());
    EXPECT_EQ(rows(1510), weapons);
    EXPECT_EQ(at(1510).text, "objlst.c:Weapons");
    // Flag and quiver (bits 0 and 1) are not listed; of the two wands that
    // share a bit only the first is.
    for (const char* unlisted : {"Modifier.db:FlagDesc", "Modifier.db:QuiverDesc"})
        EXPECT_EQ(std::count(weapons.begin(), weapons.end(), unlisted), 0) << unlisted;
    EXPECT_EQ(std::count(weapons.begin(), weapons.end(), "modifier.db:LesserFireballWandDesc"), 1);
    EXPECT_EQ(weapons.front(), "Modifier.db:BowDesc");

    tab(10166);
    EXPECT_TRUE(options->armourShown);
    EXPECT_EQ(at(1510).text, "servopts.wnd:Armor");
    EXPECT_EQ(rows(1510).size(), 26u);
    EXPECT_EQ(rows(1510).front(), "modifier.db:StreetSneakersDesc"); // bit 0
    for (std::uint32_t k = 0; k < 14; ++k)
        EXPECT_TRUE(shown(1520 + k)) << k;
}

TEST_F(RestrictionPagesTest, ArmourBoxesFollowTheScrolledRows) {
    host.rules.armor = 0x2; // only the second kind allowed
    openRules();
    tab(10166);
    EXPECT_FALSE(checked(1520));
    EXPECT_TRUE(checked(1521));
    click(1514);
    EXPECT_TRUE(checked(1520));
    EXPECT_FALSE(checked(1521));
    // A box's click sets the bit of its row's kind and tells the host.
    host.forget();
    click(1521); // row 2: bit 0x4
    EXPECT_EQ(options->editedRules.armor, 0x6u);
    ASSERT_EQ(host.edits.size(), 1u);
    EXPECT_TRUE(host.edits[0].markChanged);
    click(1520);
    EXPECT_EQ(options->editedRules.armor, 0x4u);
    EXPECT_EQ(options->editedRules.weapons, 0xFFFFFFFFu);
}

TEST_F(RestrictionPagesTest, AllOffAndAllOnCoverEveryBitOfTheWord) {
    ServerOptions& o = openRules();
    tab(10165);
    host.forget();
    click(1516);
    EXPECT_EQ(o.editedRules.weapons, 0u); // the two unlisted kinds too
    EXPECT_EQ(o.editedRules.armor, 0xFFFFFFFFu);
    for (std::uint32_t k = 0; k < 14; ++k)
        EXPECT_FALSE(checked(1520 + k)) << k;
    click(1515);
    EXPECT_EQ(o.editedRules.weapons, 0xFFFFFFFFu);
    EXPECT_TRUE(checked(1533));
    EXPECT_EQ(host.count("editSettings"), 0);
    // Each showing of a page starts again at its top.
    click(1514);
    tab(10166);
    tab(10165);
    EXPECT_EQ(at(1510).topRow, 0);
}

} // namespace
} // namespace qorsdl::test
