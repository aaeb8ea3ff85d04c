#include "qorcontent/checks/command_file_check.h"
#include "qorcontent/checks/rule_set_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace videotools::content;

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

// A quest's start that loads a map the folder has reads clean, though
// thing.bin isn't loaded: it holds no rules to check spells against.
TEST(CommandFileCheck, TheQuestStartLoadsItsMapWithoutComplaint) {
    for (const char* text : {"load QuestA\n", "load questa.map\r\n", "LOAD QuestA"}) {
        const TextCheck check = checkRuleSet(text, gameWithQuestA());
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
    const TextCheck check = checkRuleSet(text, gameWithQuestA());
    EXPECT_EQ(check.problems,
              (Lines{"line 2: load NoSuchMap: it loads no map: maps has no NoSuchMap",
                     "line 3: load ../QuestA: it loads no map: maps has no ../QuestA",
                     "line 4: load: load takes one map name: the console answers with its help hint",
                     "line 7: execrul Arena: it runs nothing: the game folder has no Arena.rul",
                     "line 8: execrul ../outside.rul: it runs nothing: the game folder has no ../outside.rul",
                     "line 9: frobnicate 12: the console has no command frobnicate: it answers with its help hint",
                     "line 11: " + longLine + ": the console runs its first 255 bytes only"}));
    EXPECT_EQ(check.facts[1], (std::pair<std::string, std::string>{"commands", "10"}));
}

} // namespace
