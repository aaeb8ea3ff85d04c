#include "qorcontent/checks/text_check.h"
#include "qorcontent/checks/check_text.h"
#include "qorcontent/checks/motd_check.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace videotools::content;
using namespace std::string_literals;

using Facts = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

TEST(TextKinds, ByExtensionThenByFileName) {
    const std::vector<std::pair<std::string, TextKind>> cases = {
        {"maps/Estate/USER.RUL", TextKind::ruleSet},   {"a.Rul", TextKind::ruleSet},
        {"window/anything.wnd", TextKind::windowFile}, {"MENU.WND", TextKind::windowFile},
        {"MapCycle.TXT", TextKind::mapCycle},          {"game/mapcycle.txt", TextKind::mapCycle},
        {"motd.txt", TextKind::messageOfTheDay},       {"mods/tide/mode.json", TextKind::modeManifest},
        {"MODE.JSON", TextKind::modeManifest},         {"motd.txt.bak", TextKind::plainText},
        {"mapcycle.txt.rulx", TextKind::plainText},    {"readme.txt", TextKind::plainText},
        {"mode.json/", TextKind::plainText},           {"", TextKind::plainText},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(textKindOf(path), kind) << path;
}

TEST(TextKinds, Names) {
    EXPECT_EQ(textKindName(TextKind::ruleSet), "rule set");
    EXPECT_EQ(textKindName(TextKind::mapCycle), "map cycle");
    EXPECT_EQ(textKindName(TextKind::messageOfTheDay), "message of the day");
    EXPECT_EQ(textKindName(TextKind::windowFile), "window file");
    EXPECT_EQ(textKindName(TextKind::modeManifest), "game mode's manifest");
    EXPECT_EQ(textKindName(TextKind::plainText), "text");
    EXPECT_EQ(textKindName(static_cast<TextKind>(200)), "text");
}

TEST(JoinSome, ShowsAtMostSomeAndCountsTheRest) {
    const Lines ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    EXPECT_EQ(joinSome({"a", "b", "c"}, 8), "a, b, c");
    EXPECT_EQ(joinSome(ten, 8), "a, b, c, d, e, f, g, h and 2 more");
    EXPECT_EQ(joinSome(Lines(ten.begin(), ten.begin() + 7), 3), "a, b, c and 4 more");
    EXPECT_EQ(joinSome(Lines(ten.begin(), ten.begin() + 8), 8), "a, b, c, d, e, f, g, h");
    EXPECT_EQ(joinSome({}, 8), "none");
    EXPECT_EQ(joinSome({"a"}, 0), " and 1 more");
}

TEST(MessageOfTheDay, SizeInBytesAndLinesAndTheFirstZeroByte) {
    const std::string sent = "whole, to each player who joins a network game (not a quest), when the host sends it";
    struct Case {
        std::string text;
        std::string size;
        Lines problems;
    };
    const std::vector<Case> cases = {
        {"Welcome\n", "8 bytes, 1 lines", {}},
        {"", "0 bytes, 0 lines", {}},
        {"a\nb", "3 bytes, 2 lines", {}},
        {"\n\n", "2 bytes, 2 lines", {}},
        {"Hello\0there\0"s, "12 bytes, 1 lines", {"a zero byte at 5: the players' games stop reading there"}},
        {"\0"s, "1 bytes, 1 lines", {"a zero byte at 0: the players' games stop reading there"}},
    };
    for (const Case& c : cases) {
        const TextCheck check = checkMessageOfTheDay(c.text);
        EXPECT_EQ(check.facts, (Facts{{"Sent", sent}, {"Size", c.size}})) << c.text;
        EXPECT_EQ(check.problems, c.problems) << c.text;
        const TextCheck dispatched = checkText(TextKind::messageOfTheDay, c.text, GameFiles{}, "motd.txt");
        EXPECT_EQ(dispatched.facts, check.facts);
        EXPECT_EQ(dispatched.problems, check.problems);
    }
}

TEST(CheckText, PlainTextAndUnknownKindsGiveNothing) {
    for (const std::string& text : {""s, "[DEATHMATCH]\nEstate\n"s, "WINDOW 1;\n"s, "\0\xff"s})
        for (const TextKind kind : {TextKind::plainText, static_cast<TextKind>(6), static_cast<TextKind>(255)}) {
            const TextCheck check = checkText(kind, text, GameFiles{}, "mapcycle.txt");
            EXPECT_TRUE(check.facts.empty());
            EXPECT_TRUE(check.problems.empty());
        }
}

TEST(CheckText, EachKindRunsItsCheck) {
    const GameFiles none;
    // Without thing.bin the rules can't be read; without maps no map is there.
    EXPECT_EQ(checkText(TextKind::ruleSet, "[X]", none, "a.rul").problems,
              Lines{"thing.bin isn't loaded: the spells can't be checked"});
    const TextCheck cycle = checkText(TextKind::mapCycle, "[QUEST]\nEstate\n", none, "mapcycle.txt");
    ASSERT_EQ(cycle.facts.size(), 6u);
    EXPECT_EQ(cycle.problems, Lines{"line 2: there's no map Estate (maps\\Estate\\Estate.map): dropped"});
    EXPECT_EQ(checkText(TextKind::windowFile, "", none, "a.wnd").problems,
              Lines{"the game can't read it: window file: no WINDOW"});
}

TEST(CheckText, ManifestWithAnEmptyPathLooksForNoScript) {
    const std::string manifest = R"({"id": "tide", "name": "Tide", "api": 1, "server": "missing/main.luau"})";
    const TextCheck check = checkText(TextKind::modeManifest, manifest, GameFiles{}, "");
    EXPECT_TRUE(check.problems.empty());
    EXPECT_FALSE(check.facts.empty());
}
