#include "qorcontent/session/session.h"

#include "qorcontent/session/tests/headless_gui.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using videotools::gui::Session;
using videotools::gui::Settings;

class Messages : public testing::Test {
protected:
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
};

TEST_F(Messages, StatusLogsANewTextOnceAndAnEmptyOneNever) {
    session.setStatus("Opened.", "/games/a");
    session.setStatus("Opened.");
    EXPECT_EQ(session.messages.size(), 1u);
    EXPECT_EQ(session.statusFolder, "");
    session.setStatus("");
    EXPECT_EQ(session.statusText, "");
    EXPECT_EQ(session.messages.size(), 1u);
    session.log("other");
    session.setStatus("Opened."); // differs from the last line now
    EXPECT_EQ(session.messages.size(), 3u);
}

TEST_F(Messages, TheLogKeepsItsLast500Lines) {
    for (int i = 0; i < 501; ++i)
        session.log("line " + std::to_string(i));
    ASSERT_EQ(session.messages.size(), 500u);
    EXPECT_EQ(session.messages.front(), "line 1");
    EXPECT_EQ(session.messages.back(), "line 500");
}

TEST_F(Messages, FailShowsTheProblemUntilOkOrEnter) {
    HeadlessGui gui;
    session.fail("Can't read it: cannot open x");
    EXPECT_EQ(session.messages.back(), "error: Can't read it: cannot open x");
    gui.frame([&] { session.drawPopups(); });
    EXPECT_TRUE(HeadlessGui::popupOpen("Problem"));
    session.fail("second"); // replaces the text, the popup stays
    gui.frame([&] { session.drawPopups(); });
    EXPECT_EQ(session.problemText, "second");
    EXPECT_TRUE(HeadlessGui::popupOpen("Problem"));
    gui.frameWithKey(ImGuiKey_Enter, [&] { session.drawPopups(); });
    EXPECT_FALSE(HeadlessGui::popupOpen("Problem"));
}

TEST_F(Messages, EscapeDropsTheQuestionAndANewerOneReplacesIt) {
    HeadlessGui gui;
    int ran = 0;
    session.confirm("First?", "one", [&] { ran += 1; });
    session.confirm("Drop the edits?", "two", [&] { ran += 10; });
    gui.frame([&] { session.drawPopups(); });
    EXPECT_TRUE(HeadlessGui::popupOpen("Drop the edits?"));
    EXPECT_FALSE(HeadlessGui::popupOpen("First?"));
    gui.frameWithKey(ImGuiKey_Escape, [&] { session.drawPopups(); });
    EXPECT_FALSE(session.question.has_value());
    EXPECT_EQ(ran, 0);
}

TEST_F(Messages, AYesRunsTheActionAfterThePopupSoItMayAskAgain) {
    HeadlessGui gui;
    bool second = false;
    session.confirm("First?", "one", [&] { session.confirm("Second?", "two", [&] { second = true; }); });
    gui.frame([&] { session.drawPopups(); });
    gui.frame([&] { session.drawPopups(); }); // placed once its size is known
    gui.click(HeadlessGui::firstButtonUnderText("First?"), [&] { session.drawPopups(); });
    gui.frame([&] { session.drawPopups(); });
    EXPECT_TRUE(HeadlessGui::popupOpen("Second?"));
    EXPECT_EQ(session.question->title, "Second?");
    EXPECT_FALSE(second);
}

} // namespace
