#include "qorcontent/checks/command_file_check.h"
#include "qorcontent/checks/rule_set_check.h"

#include "qor/core/files.h"
#include "qorcontent/checks/check_text.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace videotools::content;
using qor::testdata::TempFolder;

using Lines = std::vector<std::string>;

namespace {

GameFiles gameWithQuestA() {
    GameFiles files;
    files.dirs.gameDir = "/game/";
    files.maps = {"/game/maps/QuestA/QuestA.map"};
    files.ruleFiles = {"/game/OTQuest.rul", "/game/maps/Arena/Arena.rul"};
    return files;
}

// The fixture's own quest start, and what a rules file looks like instead.
TEST(CommandFileCheck, CommandFilesAreToldFromRulesFiles) {
    const struct {
        const char* text;
        bool command;
    } cases[] = {
        {"load QuestA\n", true},
        {"\r\n  execrul other\r\nset spell SPELL_BLINK off\n", true},
        {"", false},
        {"set spell SPELL_BLINK off\n", false},
        {"[QUEST]\nload QuestA\n", false},
        {"frobnicate\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isCommandFile(c.text), c.command) << c.text;
}

// A quest's start that loads a map the folder has reads clean as the
// console runs it.
TEST(CommandFileCheck, TheQuestStartLoadsItsMapWithoutComplaint) {
    for (const char* text : {"load QuestA\n", "load questa.map\r\n", "LOAD QuestA"}) {
        const TextCheck check = checkCommandFile(text, gameWithQuestA());
        EXPECT_EQ(check.problems, Lines{}) << text;
        ASSERT_EQ(check.facts.size(), 2u);
        EXPECT_EQ(check.facts[0].first, "read as");
        EXPECT_EQ(check.facts[1], (std::pair<std::string, std::string>{"commands", "1"}));
    }
}

// Each line the console would refuse or that points nowhere, by number.
TEST(CommandFileCheck, LinesTheConsoleWouldRefuseAreNamed) {
    const std::string longLine = "broadcast " + std::string(300, 'a');
    const std::string text =
        "load QuestA.MAP\n"
        "load NoSuchMap\n"
        "load ../QuestA\n"
        "load\n"
        "\n"
        "execrul otquest\n"
        "execrul Arena\n"
        "execrul ../outside.rul\n"
        "frobnicate 12\n"
        "broadcast the quest begins\r\n" +
        longLine + "\n";
    const TextCheck check = checkCommandFile(text, gameWithQuestA());
    EXPECT_EQ(
        check.problems,
        (Lines{"line 2: load NoSuchMap: it loads no map: maps has no NoSuchMap",
               "line 3: load ../QuestA: it loads no map: maps has no ../QuestA",
               "line 4: load: load takes one map name: the console answers with its help hint",
               "line 7: execrul Arena: it runs nothing: the game folder has no Arena.rul",
               "line 8: execrul ../outside.rul: it runs nothing: the game folder has no ../outside.rul",
               "line 9: frobnicate 12: the console has no command frobnicate: it answers with its help hint",
               "line 11: " + longLine.substr(0, kQuotedLineBytes) + "...: the console runs its first 255 bytes only"}));
    EXPECT_EQ(check.facts[1], (std::pair<std::string, std::string>{"commands", "10"}));
}

// A map's own rules that load another map and switch a spell off: the game
// reads the set line in every mode, and the console line is checked as the
// console runs it, beside the six rows.
TEST(CommandFileCheck, RulesBesideConsoleLinesKeepTheirModeRows) {
    GameFiles files = gameWithQuestA();
    files.maps.push_back("/game/maps/Estate/Estate.map");
    qor::testdata::ThingDbBuilder builder;
    builder.addSpell(4).flags = 0x1000000; // SPELL_BLINK, which rules switch
    files.things = builder.parsed();
    const TextCheck check = checkRuleSet("load Estate\nset spell SPELL_BLINK off\nload Nowhere\n", files);
    EXPECT_EQ(check.problems, (Lines{"line 3: load Nowhere: it loads no map: maps has no Nowhere"}));
    ASSERT_EQ(check.facts.size(), 8u);
    const char* modes[] = {"ELIMINATION", "DEATHMATCH", "CAPTURE_THE_FLAG", "KING_OF_THE_REALM", "FLAGBALL", "QUEST"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(check.facts[i], (std::pair<std::string, std::string>{
                                      modes[i], "spells off: SPELL_BLINK; weapons off: none; armour off: none"}));
    EXPECT_EQ(check.facts[6], (std::pair<std::string, std::string>{"read as", std::string(kCommandFileReadAs)}));
    EXPECT_EQ(check.facts[7], (std::pair<std::string, std::string>{"commands", "3"}));
}

// A command file that runs itself, directly or through another of the game
// folder's, is named as a loop on the line that closes it; one that runs
// another file that ends is not.
TEST(CommandFileCheck, AFileThatRunsItselfIsALoop) {
    TempFolder game("qor-command-loop");
    const auto write = [&](const char* name, const std::string& text) {
        const std::filesystem::path path = game.path() / name;
        qor::writeFile(path, text.data(), text.size());
        return path;
    };
    GameFiles files;
    files.dirs.gameDir = game.path();
    files.maps = {game.path() / "maps" / "QuestA" / "QuestA.map"};
    files.ruleFiles = {write("OTQuest.rul", "load QuestA\nexecrul OTQuest\n"), write("Ping.rul", "execrul pong\n"),
                       write("Pong.rul", "execrul Ping.rul\n"), write("Ends.rul", "load QuestA\n"),
                       write("Calls.rul", "execrul Ends\n")};
    const std::string loop =
        ", a loop: the console goes round it until it is 8 files deep, running every line "
        "before this one each time";
    const struct {
        const char* file;
        Lines problems;
    } cases[] = {
        {"OTQuest.rul", {"line 2: execrul OTQuest: it runs this file again" + loop}},
        {"Ping.rul", {"line 1: execrul pong: it runs this file again through Pong.rul" + loop}},
        {"Calls.rul", {}},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = qor::readFile(game.path() / c.file);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(checkCommandFile(text, files, game.path() / c.file).problems, c.problems) << c.file;
    }
    // Kept elsewhere (a mod's copy), the text is not the file execrul runs.
    EXPECT_EQ(checkCommandFile("execrul OTQuest\n", files, game.path() / "mods" / "OTQuest.rul").problems, Lines{});
}

// However long a line, a problem quotes only its start.
TEST(CommandFileCheck, AProblemQuotesABoundedStartOfItsLine) {
    const std::string huge = "load QuestA\nfrobnicate " + std::string(10 << 20, 'x') + "\n";
    const TextCheck check = checkCommandFile(huge, gameWithQuestA());
    ASSERT_EQ(check.problems.size(), 2u);
    for (const std::string& problem : check.problems) {
        EXPECT_LT(problem.size(), 400u);
        EXPECT_EQ(problem.rfind("line 2: frobnicate xxx", 0), 0u) << problem.substr(0, 400);
    }
    // A cut never splits a character.
    EXPECT_EQ(quotedLine("  " + std::string(kQuotedLineBytes - 1, 'a') + "\xC3\xA9tail  "),
              std::string(kQuotedLineBytes - 1, 'a') + "...");
    EXPECT_EQ(quotedLine("  short \t"), "short");
}

// The fixture's quest start made to run itself, checked as the tool checks
// the file it shows: the game folder read as the tool reads it, thing.bin
// loaded, the text beside the six rows.
TEST(CommandFileCheck, TheFixturesQuestStartRunningItselfIsALoop) {
    TempFolder game("qor-command-fixture");
    qor::testdata::writeFixtureGame(game.path());
    const std::string text = "load QuestA\nexecrul OTQuest\n";
    qor::writeFile(game.path() / "OTQuest.rul", text.data(), text.size());
    const GameFiles files = GameFiles::load({game.path(), {}, {}});
    ASSERT_TRUE(files.things);
    const TextCheck check = checkText(TextKind::ruleSet, text, files, game.path() / "OTQuest.rul");
    EXPECT_EQ(check.problems,
              Lines{"line 2: execrul OTQuest: it runs this file again, a loop: the console goes round it until it is 8 "
                    "files deep, running every line before this one each time"});
}

} // namespace
