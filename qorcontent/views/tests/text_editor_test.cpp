// The record panel's text editor in headless frames: edits, the delayed
// check, and "Save as..." with its refusals and question.
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/workspace.h"
#include "qorcontent/views/zero_bytes.h"

#include "qorcontent/views/tests/record_panel_fixture.h"

#include "qor/core/files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace videotools::gui;
namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    const auto bytes = qor::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

struct TextEditor : RecordPanelTest {
    fs::path game = folder.path() / "game";
    fs::path shown;
    std::function<void()> body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(700, 500));
        ImGui::Begin("Record");
        panel.textEditor(shown);
        ImGui::End();
    };

    void SetUp() override {
        put(game / "GAME.EXE", "stand-in");
        w.files.dirs.gameDir = game;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            gui.frame(body);
    }
    std::string drawn() { return loggedText(gui, body); }
    ImGuiID field() const { return ImHashStr("##text", 0, ImGui::FindWindowByName("Record")->ID); }
    void focusField() {
        gui.frame([&] {
            ImGui::ActivateItemByID(field());
            body();
        });
        frames(2);
    }
    void key(ImGuiKey k) { gui.frameWithKey(k, body); }
};

TEST_F(TextEditor, ACharacterTypedAndDeletedLeavesNoChange) {
    shown = folder.path() / "notes.txt";
    put(shown, "hello");
    EXPECT_EQ(drawn().find("Changed (not saved)."), std::string::npos);
    focusField();
    key(ImGuiKey_End);
    ImGui::GetIO().AddInputCharactersUTF8("x");
    frames(2);
    EXPECT_EQ(panel.editor.editText, "hellox");
    EXPECT_NE(drawn().find("Changed (not saved)."), std::string::npos);
    EXPECT_TRUE(panel.unsavedText());
    key(ImGuiKey_Backspace);
    EXPECT_EQ(panel.editor.editText, "hello");
    const std::string text = drawn();
    EXPECT_EQ(text.find("Changed (not saved)."), std::string::npos) << text;
    EXPECT_EQ(text.find("Revert"), std::string::npos);
    // Plain text has no report.
    EXPECT_EQ(text.find("What the game reads"), std::string::npos);
}

TEST_F(TextEditor, TheReportFollowsTypingAfterAPauseAndRevertAtOnce) {
    shown = folder.path() / "motd.txt";
    put(shown, std::string("Welcome\0rest", 12));
    std::string text = drawn();
    EXPECT_NE(text.find("a zero byte at 7: the players' games stop reading there"), std::string::npos) << text;
    EXPECT_NE(text.find("What the game reads"), std::string::npos);
    focusField();
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiMod_Ctrl, true);
    io.AddKeyEvent(ImGuiKey_A, true);
    frames(1);
    io.AddKeyEvent(ImGuiKey_A, false);
    io.AddKeyEvent(ImGuiMod_Ctrl, false);
    io.AddInputCharactersUTF8("Hi");
    frames(1);
    EXPECT_EQ(panel.editor.editText, "Hi");
    EXPECT_TRUE(panel.editor.recheck);
    EXPECT_FALSE(panel.editor.report.problems.empty()); // not yet
    frames(30);                                         // half a second at 60 frames a second
    EXPECT_FALSE(panel.editor.recheck);
    EXPECT_TRUE(panel.editor.report.problems.empty());
    EXPECT_NE(drawn().find("Nothing it would drop or misread."), std::string::npos);
    gui.frame([&] {
        ImGui::ClearActiveID();
        body();
    });
    gui.frame([&] {
        ImGui::ActivateItemByID(ImHashStr("Revert", 0, ImGui::FindWindowByName("Record")->ID));
        body();
    });
    frames(3);
    EXPECT_EQ(panel.editor.editText, panel.editor.fileText);
    EXPECT_FALSE(panel.editor.report.problems.empty());
}

TEST_F(TextEditor, SaveAsRefusesTheShownFileAndGameFoldersAndAsksBeforeReplacing) {
    shown = game / "maps" / "OTQuest.rul";
    put(shown, "set x 1\r\n\xe9\r\n");
    drawn();
    panel.editor.editText += "set y 2\r\n";
    struct Case {
        fs::path target;
    };
    const fs::path otherGame = folder.path() / "other";
    put(otherGame / "game.exe", "x");
    for (const fs::path& target : {shown, game / "copy.rul", game / "maps" / "deep" / "copy.rul",
                                   otherGame / "copy.rul", otherGame / "sub" / "copy.rul"}) {
        session.problemText.clear();
        panel.saveTextAs(target);
        EXPECT_EQ(session.problemText.rfind("Not there: ", 0), 0u) << target << ": " << session.problemText;
        EXPECT_FALSE(fs::exists(target) && target != shown) << target;
    }
    EXPECT_EQ(readText(shown), "set x 1\r\n\xe9\r\n");

    const fs::path saved = folder.path() / "out" / "copy.rul";
    fs::create_directories(saved.parent_path());
    panel.saveTextAs(saved);
    EXPECT_EQ(readText(saved), "set x 1\r\n\xe9\r\nset y 2\r\n");
    EXPECT_EQ(settings.saveDir, saved.parent_path().string());
    EXPECT_EQ(session.statusText, "Saved " + saved.string());
    EXPECT_NE(drawn().find("Changed (not saved)."), std::string::npos);

    // Over an existing file: asked first; nothing is written until Yes.
    panel.editor.editText = "new";
    panel.saveTextAs(saved);
    ASSERT_TRUE(session.question);
    EXPECT_EQ(session.question->title, "Replace it?");
    EXPECT_EQ(session.question->text, saved.string() + " is there already. Replace it?");
    EXPECT_EQ(readText(saved), "set x 1\r\n\xe9\r\nset y 2\r\n");
    session.question->action();
    EXPECT_EQ(readText(saved), "new");
}

TEST_F(TextEditor, AFileThatCantBeReadGivesAnEmptyEditorAndTheReason) {
    shown = folder.path() / "gone.txt";
    drawn();
    EXPECT_EQ(session.statusText.rfind("Can't read it: ", 0), 0u) << session.statusText;
    EXPECT_TRUE(panel.editor.editText.empty());
    shown = folder.path() / "huge.txt";
    put(shown, "x");
    fs::resize_file(shown, RecordPanel::kMaxFileText + 1);
    drawn();
    EXPECT_EQ(session.statusText, "Can't read it: too large to edit here (16777217 bytes)");
    EXPECT_TRUE(panel.editor.fileText.empty());
}

} // namespace

namespace {

TEST(ZeroBytes, ShownAsTheirSignAndKeptAsBytes) {
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {std::string("a\0b", 3),
         "a\xE2\x90\x80"
         "b"},
        {std::string("\0\0", 2), "\xE2\x90\x80\xE2\x90\x80"},
        {std::string("x\r\n\0", 4), "x\r\n\xE2\x90\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zerosShown(c.bytes), c.shown);
        EXPECT_EQ(zerosKept(zerosShown(c.bytes)), c.bytes);
        EXPECT_TRUE(zerosShowable(c.bytes));
    }
    // The sign alone is text; with a zero byte beside it the two can't be
    // told apart.
    EXPECT_TRUE(zerosShowable("\xE2\x90\x80"));
    EXPECT_FALSE(zerosShowable(std::string("\xE2\x90\x80\0", 4)));
}

TEST_F(TextEditor, AZeroByteIsShownEditedAroundAndSavedAsItWas) {
    // The fixture's message of the day: a zero after its first line.
    const std::string motd("Welcome to the fixture's arena.\r\n\0Never read.\r\n", 48);
    shown = game / "motd.txt";
    put(shown, motd);
    const std::string text = drawn();
    EXPECT_NE(text.find("Never read."), std::string::npos) << text;
    EXPECT_EQ(panel.editor.fileText, motd);
    EXPECT_FALSE(panel.unsavedText());
    // Typing at the end keeps the zero and what follows it.
    focusField();
    for (int i = 0; i < 3; ++i)
        key(ImGuiKey_DownArrow);
    key(ImGuiKey_End);
    ImGui::GetIO().AddInputCharactersUTF8("!");
    frames(2);
    EXPECT_EQ(panel.editor.editText, motd + "!");
    const fs::path saved = folder.path() / "out/motd.txt";
    fs::create_directories(saved.parent_path());
    panel.saveTextAs(saved);
    EXPECT_EQ(readText(saved), motd + "!");
}

} // namespace
