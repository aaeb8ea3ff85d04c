#include "qorcontent/checks/window_file_check.h"

#include "testdata/fixture_game.h"
#include "testdata/gui/fixture_windows.h"
#include "testdata/string_table_writer.h"
#include "testdata/temp_folder.h"

#include "qor/core/files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace videotools::content;

using Facts = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

namespace {

// A string table holding the labels "Menu:Ok" and "Menu:Tip".
GameFiles withStrings() {
    qor::testdata::CsfWriter csf(3, 2, 2);
    csf.label("Menu:Ok", 1).text(u"OK");
    csf.label("Menu:Tip", 1).text(u"Press it");
    GameFiles files;
    files.strings.emplace(csf.out.b.data(), csf.out.b.size());
    return files;
}

TEST(WindowFileCheck, ATextTheParserRefusesIsTheOnlyProblem) {
    const GameFiles files = withStrings();
    for (const char* text : {"", "just words ; and more", "WINDOW 1 0 0 10 10 USER;\nCHILD\n"}) {
        const TextCheck check = checkWindowFile(text, files);
        ASSERT_EQ(check.problems.size(), 1u) << text;
        EXPECT_EQ(check.problems[0].rfind("the game can't read it: window file: ", 0), 0u) << check.problems[0];
        EXPECT_TRUE(check.facts.empty());
    }
    EXPECT_EQ(checkWindowFile("", files).problems, Lines{"the game can't read it: window file: no WINDOW"});
}

TEST(WindowFileCheck, OneButton) {
    const TextCheck check = checkWindowFile("WINDOW 5 0 0 100 20 PUSHBUTTON;\nEND\n", withStrings());
    EXPECT_EQ(check.facts, (Facts{{"Windows", "1 (the top one 5, 100 x 20)"}}));
    EXPECT_TRUE(check.problems.empty());
}

TEST(WindowFileCheck, ProblemsInTreeOrderTextBeforeTooltip) {
    const std::string text =
        "WINDOW -2 0 0 640 480 USER;\n"
        "TEXT = Menu:Gone;\n"
        "CHILD\n"
        "WINDOW 10 0 0 1 1 pushbutton;\n"
        "TOOLTIP = menu:tip;\n"
        "CHILD\n"
        "WINDOW 11 0 0 1 1 BUTTON;\n"
        "TEXT = Menu:Lost;\n"
        "TOOLTIP = Menu:Missing;\n"
        "END\n"
        "END\n"
        "END\n"
        "WINDOW 20 0 0 1 1 STATICTEXT;\n"
        "TEXT = MENU:OK;\n"
        "TOOLTIP = Menu:NoTip;\n"
        "END\n"
        "END\n"
        "END\n";
    const TextCheck check = checkWindowFile(text, withStrings());
    EXPECT_EQ(check.facts, (Facts{{"Windows", "4 (the top one -2, 640 x 480)"}}));
    EXPECT_EQ(check.problems, (Lines{"window -2: qor.csf has no Menu:Gone (the game shows the label itself)",
                                     "window 10: type \"pushbutton\" isn't one the game makes",
                                     "window 11: type \"BUTTON\" isn't one the game makes",
                                     "window 11: qor.csf has no Menu:Lost (the game shows the label itself)",
                                     "window 11: qor.csf has no Menu:Missing (the game shows the label itself)",
                                     "window 20: qor.csf has no Menu:NoTip (the game shows the label itself)"}));
    // Without a string table labels aren't checked, and nothing says so.
    const TextCheck unchecked = checkWindowFile(text, GameFiles{});
    EXPECT_EQ(unchecked.facts, check.facts);
    EXPECT_EQ(unchecked.problems, (Lines{"window 10: type \"pushbutton\" isn't one the game makes",
                                         "window 11: type \"BUTTON\" isn't one the game makes"}));
}

TEST(WindowFileCheck, ManyWindowsDeepAndWide) {
    // As deep as the reader takes, each level with a row of siblings.
    std::string text;
    int count = 0;
    for (int depth = 0; depth < 60; ++depth) {
        text += "WINDOW " + std::to_string(depth) + " 0 0 8 8 USER;\nCHILD\n";
        ++count;
        for (int i = 0; i < 100; ++i, ++count)
            text += "WINDOW 1 0 0 1 1 odd;\nEND\n";
    }
    for (int depth = 0; depth < 60; ++depth)
        text += "END\nEND\n";
    const TextCheck check = checkWindowFile(text, GameFiles{});
    EXPECT_EQ(check.facts, (Facts{{"Windows", std::to_string(count) + " (the top one 0, 8 x 8)"}}));
    EXPECT_EQ(check.problems.size(), 6000u);
}

// The fixture game's window files name only types the game makes and labels
// its string table holds.
TEST(WindowFileCheck, TheFixtureWindowFilesCheckClean) {
    qor::testdata::TempFolder game("qor-window-check");
    qor::testdata::writeFixtureGame(game.path());
    qor::testdata::writeFixtureWindows(game / "window");
    const GameFiles files = GameFiles::load({game.path(), {}, {}});
    ASSERT_TRUE(files.strings);
    ASSERT_FALSE(files.windowFiles.empty());
    for (const auto& path : files.windowFiles) {
        const std::vector<std::uint8_t> bytes = qor::readFile(path);
        const TextCheck check =
            checkWindowFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), files);
        EXPECT_TRUE(check.problems.empty()) << path << ": " << check.problems.size() << " problems, first "
                                            << (check.problems.empty() ? "" : check.problems.front());
        ASSERT_EQ(check.facts.size(), 1u);
    }
}

} // namespace
