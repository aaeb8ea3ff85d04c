// The quest's game-over and notice windows: the countdown, the statistics
// lines, the title override, the buttons' queued hooks, the notice's
// opening, a missing file, and the lines' template formatting.
#include "qorsdl/src/screens/quest_windows.h"

#include "qorsdl/src/gui/window.h"

#include "testdata/gui/quest_windows.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

struct Fixture {
    qor::testdata::TempFolder folder;
    std::vector<std::string> ran;
    std::unique_ptr<QuestWindows> windows;

    explicit Fixture(bool gameOverFile = true) {
        if (gameOverFile)
            qor::testdata::writeWindowFileTo(folder.path(), "GGOver.wnd", qor::testdata::questGameOverWindow());
        qor::testdata::writeWindowFileTo(folder.path(), "SKey.wnd", qor::testdata::questNoticeWindow());
        QuestWindows::Hooks hooks;
        hooks.continueGame = [this] { ran.push_back("continue"); };
        hooks.quit = [this] { ran.push_back("quit"); };
        windows = std::make_unique<QuestWindows>(gui::Resources{}, folder.path(), std::move(hooks));
    }
    std::string line(std::uint32_t id) { return windows->gameOver()->find(id)->text; }
};

TEST(QuestWindows, EachGameOverOpensWithItsStatisticsAndAFreshCountdown) {
    Fixture f;
    QuestWindows::Record r;
    f.windows->update(r, 0, false, 0);
    EXPECT_FALSE(f.windows->shown());
    r.overCount = 1;
    r.overFrame = 100;
    r.kills = 7;
    f.windows->update(r, 110, false, 0);
    ASSERT_TRUE(f.windows->gameOverShown());
    EXPECT_EQ(f.line(QuestWindows::kCountdown), "Rules.c:Time - 29");
    EXPECT_EQ(f.line(QuestWindows::kTitle), "GGOver.wnd:GameOver");
    EXPECT_EQ(f.windows->gameOver()->x, 320 - f.windows->gameOver()->width / 2);
    f.windows->update(r, 1000, false, 0);
    EXPECT_EQ(f.line(QuestWindows::kCountdown), "Rules.c:Time - 0");
    // Hosted: no countdown.
    f.windows->update(r, 110, true, 0);
    EXPECT_EQ(f.line(QuestWindows::kCountdown), "");
    // Continue runs its hook at the next update and closes the window.
    f.windows->gameOver()->find(QuestWindows::kContinue)->notify(gui::kClick);
    EXPECT_TRUE(f.ran.empty());
    f.windows->update(r, 1000, false, 0);
    EXPECT_EQ(f.ran, std::vector<std::string>{"continue"});
    EXPECT_FALSE(f.windows->gameOverShown());
    // The next game over reopens it with its own frame.
    r.overCount = 2;
    r.overFrame = 2000;
    f.windows->update(r, 2000, false, 0);
    EXPECT_TRUE(f.windows->gameOverShown());
    EXPECT_EQ(f.line(QuestWindows::kCountdown), "Rules.c:Time - 30");
    f.windows->gameOver()->find(QuestWindows::kQuit)->notify(gui::kClick);
    f.windows->update(r, 2001, false, 0);
    EXPECT_EQ(f.ran.back(), "quit");
}

TEST(QuestWindows, ATitleOverrideWithoutStatisticsKeepsOnlyTheKills) {
    Fixture f;
    f.windows->titleOverride = {true, "Won", "All stages done", false};
    QuestWindows::Record r;
    r.overCount = 1;
    f.windows->update(r, 0, true, 0);
    EXPECT_EQ(f.line(QuestWindows::kTitle), "Won");
    EXPECT_EQ(f.line(QuestWindows::kMessage), "All stages done");
    EXPECT_EQ(f.line(QuestWindows::kGenerators), "");
    EXPECT_EQ(f.line(QuestWindows::kSecrets), "");
    EXPECT_EQ(f.line(QuestWindows::kKills), "GGOver.wnd:Kills");
}

// A mode's words name the buttons under them by the window's own labels,
// whatever the window calls them.
TEST(QuestWindows, AnOverridesWordsNameTheButtonsByTheirLabels) {
    Fixture f;
    f.windows->gameOver()->find(QuestWindows::kContinue)->text = "Carry On";
    f.windows->titleOverride = {true, "Fallen", "{continue}: watch the others. {quit}: leave. ({continue})", false};
    QuestWindows::Record r;
    r.overCount = 1;
    f.windows->update(r, 0, true, 0);
    EXPECT_EQ(f.line(QuestWindows::kMessage), "Carry On: watch the others. GGOver.wnd:Quit: leave. (Carry On)");
    // Words without the fields are shown as written.
    f.windows->titleOverride.message = "OK {quit";
    r.overCount = 2;
    f.windows->update(r, 1, true, 0);
    EXPECT_EQ(f.line(QuestWindows::kMessage), "OK {quit");
}

// A mode that shows its own end: an open game-over closes, one that comes
// meanwhile stays closed, and only a game-over after the mode lets go opens
// the window again.
TEST(QuestWindows, AModeWithItsOwnEndKeepsTheGameOverClosed) {
    Fixture f;
    QuestWindows::Record r;
    r.overCount = 1;
    f.windows->update(r, 0, true, 0);
    ASSERT_TRUE(f.windows->gameOverShown());
    f.windows->titleOverride.hidden = true;
    f.windows->update(r, 1, true, 0);
    EXPECT_FALSE(f.windows->gameOverShown());
    r.overCount = 2;
    f.windows->update(r, 2, true, 0);
    EXPECT_FALSE(f.windows->gameOverShown()) << "the fall that ended the run";
    f.windows->titleOverride = {};
    f.windows->update(r, 3, true, 0);
    EXPECT_FALSE(f.windows->gameOverShown()) << "that game-over was the mode's";
    r.overCount = 3;
    f.windows->update(r, 4, true, 0);
    EXPECT_TRUE(f.windows->gameOverShown());
}

// What a game over took is said in the window's free lines: the names come
// in messages of their own, before or after the window opens; the next game
// over begins a new account; names without a game over before them are no
// penalty of the window's. A mode showing its own end leaves the saying to
// the chat lines, as does a missing window file.
TEST(QuestWindows, AGameOversPenaltyIsSaidInTheWindow) {
    Fixture f;
    QuestWindows::Record r;
    EXPECT_TRUE(f.windows->saysPenalty());
    f.windows->notePenalty({false, {"Blink"}, {}});
    r.overCount = 1;
    f.windows->notePenalty({true, {}, {}});
    f.windows->notePenalty({false, {"Blink"}, {}});
    f.windows->update(r, 0, true, 0);
    ASSERT_TRUE(f.windows->gameOverShown());
    EXPECT_EQ(f.line(QuestWindows::kPenalty),
              "Your extra lives are spent: the quest took half your gold and some of your gear.");
    EXPECT_EQ(f.line(QuestWindows::kPenaltyLost), "You lost Blink.");
    EXPECT_EQ(f.line(QuestWindows::kPenaltyForgotten), "");
    for (const char* name : {"Lightning", "Haste"})
        f.windows->notePenalty({false, {name}, {}});
    f.windows->notePenalty({false, {}, {"Imp"}});
    f.windows->notePenalty({false, {}, {"Wolf"}});
    f.windows->update(r, 1, true, 0);
    EXPECT_EQ(f.line(QuestWindows::kPenaltyLost), "You lost Blink, Lightning and Haste.");
    EXPECT_EQ(f.line(QuestWindows::kPenaltyForgotten), "You forgot how to summon Imp and Wolf.");
    EXPECT_EQ(f.line(QuestWindows::kKills), "GGOver.wnd:Kills") << "the statistics stay";
    // The next game over says only its own.
    r.overCount = 2;
    f.windows->notePenalty({true, {}, {}});
    f.windows->update(r, 2, true, 0);
    EXPECT_NE(f.line(QuestWindows::kPenalty), "");
    EXPECT_EQ(f.line(QuestWindows::kPenaltyLost), "");
    EXPECT_EQ(f.line(QuestWindows::kPenaltyForgotten), "");
    f.windows->titleOverride.hidden = true;
    EXPECT_FALSE(f.windows->saysPenalty());
    Fixture without(false);
    EXPECT_FALSE(without.windows->saysPenalty());
}

TEST(QuestWindows, TheNoticeOpensOnEachNewNoticeAndWorksWithoutTheGameOverFile) {
    Fixture f(false);
    EXPECT_EQ(f.windows->gameOver(), nullptr);
    QuestWindows::Record r;
    r.overCount = 3; // no game-over window: skipped
    r.noticeOn = true;
    r.noticeCount = 1;
    f.windows->update(r, 0, false, 0);
    ASSERT_TRUE(f.windows->noticeShown());
    f.windows->notice()->find(QuestWindows::kNoticeClose)->notify(gui::kClick);
    f.windows->update(r, 0, false, 0);
    f.windows->update(r, 0, false, 0);
    EXPECT_FALSE(f.windows->noticeShown()); // closed until the next notice
    r.noticeCount = 2;
    f.windows->update(r, 0, false, 0);
    EXPECT_TRUE(f.windows->noticeShown());
    r.noticeOn = false;
    f.windows->update(r, 0, false, 0);
    EXPECT_FALSE(f.windows->noticeShown());
}

TEST(QuestWindows, FormatTemplateCases) {
    const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> cases = {
        {"Kills: %5d", {"12"}, "Kills: 12"},
        {"%-3s and %S", {"a", "b"}, "a and b"},
        {"100%% sure", {}, "100% sure"},
        {"%x stays", {"a"}, "%x stays"},
        {"%12x", {}, "%12x"},
        {"ends %", {}, "ends %"},
        {"%s %s", {"one"}, "one "},
        {"%d%d", {"1", "2", "3"}, "12"},
    };
    for (const auto& [pattern, args, want] : cases)
        EXPECT_EQ(formatTemplate(pattern, args), want) << pattern;
}

} // namespace
} // namespace qorsdl
