#include "qorcontent/checks/rule_set_check.h"

#include "qor/things/spells.h"
#include "server/host/rules_files.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace videotools::content;
using qor::testdata::TempFolder;

using Facts = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

namespace {

constexpr std::uint32_t kSwitchable = 0x1000000;
const std::string kAllNone = "spells off: none; weapons off: none; armour off: none";
const std::string kKnown =
    "[COMMON], [ELIMINATION], [DEATHMATCH], [CAPTURE_THE_FLAG], [KING_OF_THE_REALM], [FLAGBALL], [QUEST]";

// Spells 1 to 12 that rules can switch off, and spell 13 that they can't.
GameFiles withSpells(bool wallSpell = false) {
    qor::testdata::ThingDbBuilder builder;
    for (std::uint32_t id = 1; id <= 12; ++id)
        builder.addSpell(id).flags = kSwitchable;
    builder.addSpell(13);
    if (wallSpell)
        builder.addSpell(132).flags = kSwitchable;
    GameFiles files;
    files.things = builder.parsed();
    return files;
}

Facts rows(const std::string& elimination, const std::string& deathmatch, const std::string& flag,
           const std::string& king, const std::string& flagball, const std::string& quest) {
    return {{"ELIMINATION", elimination}, {"DEATHMATCH", deathmatch}, {"CAPTURE_THE_FLAG", flag},
            {"KING_OF_THE_REALM", king},  {"FLAGBALL", flagball},     {"QUEST", quest}};
}
Facts everyRow(const std::string& row) {
    return rows(row, row, row, row, row, row);
}

std::string unknown(int line, std::string_view header) {
    return fmt::format(
        "line {}: {} isn't a section the game knows: the lines after it still count for the "
        "section before it (the sections: {})",
        line, header, kKnown);
}

// Whatever the text holds, console lines among them, nothing of it is
// checked without the spells: no rows, no console facts, one problem.
TEST(RuleSetCheck, WithoutThingBinNothingIsRead) {
    GameFiles files;
    files.maps = {"/game/maps/Estate/Estate.map"};
    for (const char* text : {"[DEATHMATCH]\n[BOGUS]\nset weapon Bow off\n", "load Estate\nset spell SPELL_BLINK off\n",
                             "set spell SPELL_BLINK off\n", "execrul OTQuest\nfrobnicate\n"}) {
        const TextCheck check = checkRuleSet(text, files, "/game/a.rul");
        EXPECT_EQ(check.problems, Lines{"thing.bin isn't loaded: the spells can't be checked"}) << text;
        EXPECT_TRUE(check.facts.empty()) << text;
    }
}

TEST(RuleSetCheck, AnEmptyTextSwitchesNothingOff) {
    const TextCheck check = checkRuleSet("", withSpells());
    EXPECT_EQ(check.facts, everyRow(kAllNone));
    EXPECT_TRUE(check.problems.empty());
}

TEST(RuleSetCheck, HeaderLinesTheHostDoesntKnow) {
    const std::string text =
        "[COMMON]\n"
        "[]\n"
        "  [DEATHMATCH]\t\r\n"
        "[NO_SUCH_MODE]\n"
        "\t[ Spaced ]  \n"
        "[QUEST] and more\n"
        "[deathmatch]\n"
        "set weapon Bow off\n";
    const TextCheck check = checkRuleSet(text, withSpells());
    // The host takes "[QUEST] and more" by its first word; it compares
    // headers letter case included, so the lower-case one starts no section
    // and its Bow line still counts for the quest.
    EXPECT_EQ(check.facts, rows(kAllNone, kAllNone, kAllNone, kAllNone, kAllNone,
                                "spells off: none; weapons off: Bow; armour off: none"));
    EXPECT_EQ(check.problems,
              (Lines{"line 2: []: the game skips it: a rule begins with set", unknown(4, "[NO_SUCH_MODE]"),
                     unknown(5, "[ Spaced ]"), unknown(7, "[deathmatch]")}));
}

TEST(RuleSetCheck, TenSpellsOffEverywhere) {
    std::string text = "[COMMON]\n";
    for (std::uint32_t id = 1; id <= 10; ++id)
        text += fmt::format("set spell \"{}\" off\n", qor::things::spellName(id));
    text += fmt::format("set spell {} off\n", qor::things::spellName(13)); // not one rules switch
    const std::string row =
        "spells off: SPELL_ANCHOR, SPELL_ARACHNAPHOBIA, SPELL_BLIND, SPELL_BLINK, SPELL_BURN, "
        "SPELL_CANCEL, SPELL_CHAIN_LIGHTNING_BOLT, SPELL_CHANNEL_LIFE and 2 more; weapons off: "
        "none; armour off: none";
    const TextCheck check = checkRuleSet(text, withSpells());
    EXPECT_EQ(check.facts, everyRow(row));
    EXPECT_EQ(check.problems, Lines{fmt::format("line 12: set spell {0} off: the game keeps {0} on: rules don't "
                                                "switch that spell",
                                                qor::things::spellName(13))});
}

TEST(RuleSetCheck, ASectionCountsForItsModeOnly) {
    const std::string text =
        "set armor WizardRobe off\n"
        "[DEATHMATCH]\n"
        "set weapon \"LesserFireballWand\" off\n"
        "set weapon Sword off\n"
        "[QUEST]\n"
        "set spell SPELL_BLINK off\n";
    const TextCheck check = checkRuleSet(text, withSpells());
    const std::string robe = "spells off: none; weapons off: none; armour off: WizardRobe";
    // The two wands share one bit: both are off.
    EXPECT_EQ(
        check.facts,
        rows(robe, "spells off: none; weapons off: Sword, LesserFireballWand, DemonsBreathWand; armour off: WizardRobe",
             robe, robe, robe, "spells off: SPELL_BLINK; weapons off: none; armour off: WizardRobe"));
    EXPECT_TRUE(check.problems.empty());
}

TEST(RuleSetCheck, FlagballGamesNeverHaveTheWallSpell) {
    const TextCheck check = checkRuleSet("", withSpells(true));
    EXPECT_EQ(check.facts, rows(kAllNone, kAllNone, kAllNone, kAllNone,
                                "spells off: SPELL_WALL; weapons off: none; armour off: none", kAllNone));
}

// Every line the host's reader passes over is named with its number, in
// whichever section it stands; a good rule, a comment and a blank line are not.
TEST(RuleSetCheck, LinesTheGameCantReadAreNamedWithTheirNumbers) {
    GameFiles files = withSpells();
    files.maps = {"/game/maps/QuestA/QuestA.map"};
    const std::string text =
        "load NoSuchMap\n"
        "load questa\n"
        "\n"
        "[DEATHMATCH]\n"
        "set spell SPELL_NOPE off\n"
        "frobnicate 12 ##\n"
        "set weapon\n"
        "set shield Bow off\n"
        "set weapon Spoon off\n"
        "set armor \"WizardRobe\" off\n"
        "set spell SPELL_BLINK off\n";
    const TextCheck check = checkRuleSet(text, files);
    EXPECT_EQ(check.problems,
              (Lines{"line 1: load NoSuchMap: the game skips it: a rule begins with set; run as a command "
                     "(execrul), it loads no map either: maps has no NoSuchMap",
                     "line 2: load questa: the game skips it: a rule begins with set",
                     "line 5: set spell SPELL_NOPE off: the game skips it: thing.bin has no spell SPELL_NOPE",
                     "line 6: frobnicate 12 ##: the game skips it: a rule begins with set",
                     "line 7: set weapon: the game skips it: a rule is four words, set, spell, weapon or armor, a "
                     "name and on or off",
                     "line 8: set shield Bow off: the game skips it: set takes spell, weapon or armor, not shield",
                     "line 9: set weapon Spoon off: the game skips it: rules switch no weapon Spoon (they switch: "
                     "Bow, CrossBow, Longsword, GreatSword, MorningStar, BattleAxe, OgreAxe, Sword and 18 more)"}));
    // The lines it skips change nothing; the good ones still count.
    EXPECT_EQ(check.facts[1],
              (std::pair<std::string, std::string>{"DEATHMATCH",
                                                   "spells off: SPELL_BLINK; weapons off: none; armour off: "
                                                   "WizardRobe"}));
}

// The reader the check shares with the host reports what it passes over in
// the sections of its own mode only, and reads the same set with or
// without the report.
TEST(RuleSetCheck, TheHostsReaderReportsOnlyTheSectionsItReads) {
    const GameFiles files = withSpells();
    const std::string text = "frobnicate\n[DEATHMATCH]\nset spell SPELL_NOPE off\n[QUEST]\nset weapon\n";
    std::vector<qor::server::SkippedRulesLine> skipped;
    qor::server::RuleSet reported, plain;
    std::istringstream a{text}, b{text};
    qor::server::readRulesText(a, reported, 0x1000, *files.things, true, &skipped);
    qor::server::readRulesText(b, plain, 0x1000, *files.things, true);
    EXPECT_EQ(reported, plain);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].number, 1u);
    EXPECT_EQ(skipped[0].why, qor::server::RulesSkip::notARule);
    EXPECT_EQ(skipped[1].number, 5u);
    EXPECT_EQ(skipped[1].text, "set weapon");
    EXPECT_EQ(skipped[1].why, qor::server::RulesSkip::wordCount);
}

// The text is read as the host reads the same text from a rules file in a
// map's folder, mode by mode.
TEST(RuleSetCheck, TheTextReadsAsTheHostReadsItsFile) {
    const GameFiles files = withSpells(true);
    const std::vector<std::string> texts = {
        "",
        "set spell SPELL_BLINK off\n[FLAGBALL]\nset spell SPELL_WALL on\nset weapon Bow off\nset weapon Bow on\n",
        "[CAPTURE_THE_FLAG]\r\nset Armor \"Plate Arms\" off\r\nset armor platearms off\r\n# note\r\n[COMMON]\n"
        "set weapon flag off\n[KING_OF_THE_REALM]\nset spell SPELL_BURN off extra\n[ELIMINATION] x\nset weapon "
        "Quiver off",
        std::string("[QUEST]\nset spell SPELL_CANCEL off\0\n\xff[DEATHMATCH]\n", 50) + std::string(300, 'x') + "\n",
    };
    TempFolder maps("qor-rules-file");
    for (const std::string& text : texts) {
        maps.write("CHECK/check.rul", text);
        for (const std::uint32_t mode : {0x400u, 0x100u, 0x20u, 0x10u, 0x40u, 0x1000u}) {
            const qor::server::RuleSet fromFile = qor::server::loadRules(
                maps.path(), "CHECK", "check.rul", qor::server::kUserRules, mode, *files.things, true, false);
            EXPECT_EQ(rulesForMode(text, mode, *files.things), fromFile) << mode << ": " << text;
        }
    }
}

} // namespace
