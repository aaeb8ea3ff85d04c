// The code editor drawn and driven on a headless Dear ImGui context with the
// built-in font: gutter, clicks, drags, squiggles, markers and tooltips, and
// which keys the host's hooks take.
#include "qorsdl/src/editor/code/code_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qorsdl::editor {
namespace {

constexpr ImU32 errorColour = IM_COL32(240, 80, 70, 255);
constexpr ImU32 warningColour = IM_COL32(230, 190, 60, 255);

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.ConfigInputTrickleEventQueue = false;
        io.ConfigWindowsMoveFromTitleBarOnly = true; // as the editor's host sets it
        frame();                                     // measures the font
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    // One frame with the editor in a 400 x 300 window at the top-left
    // corner; during runs inside it after the editor drew.
    void frame(const std::function<void()>& during = {}) {
        ImGui::GetIO().DeltaTime = step;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(hostWidth, 300));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::PopStyleVar();
        editor.render("code");
        if (during)
            during();
        ImGui::End();
        ImGui::Render();
    }
    float cw() const { return editor.charWidth(); }
    float lh() const { return editor.lineHeight(); }
    // The screen point of a visual column on a line, with the view
    // unscrolled: text left is the caret's x at (0, 0).
    ImVec2 at(int line, float visual) const { return ImVec2(textLeft() + visual * cw(), (line + 0.5f) * lh()); }
    float textLeft() const { return gutter() + cw() / 2; }
    // The gutter of a text under 10 lines.
    float gutter() const { return 4 * cw(); }

    void mouseTo(ImVec2 p) { ImGui::GetIO().AddMousePosEvent(p.x, p.y); }
    void click(ImVec2 p, int button = 0, bool ctrl = false) {
        mouseTo(p);
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, ctrl);
        ImGui::GetIO().AddMouseButtonEvent(button, true);
        frame();
        ImGui::GetIO().AddMouseButtonEvent(button, false);
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, false);
        frame();
    }
    void focus() {
        editor.requestFocus();
        frame();
        ASSERT_TRUE(editor.isFocused());
    }
    void press(ImGuiKey key, bool ctrl = false, const std::function<void()>& during = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(ImGuiMod_Ctrl, ctrl);
        io.AddKeyEvent(key, true);
        frame(during);
        io.AddKeyEvent(key, false);
        io.AddKeyEvent(ImGuiMod_Ctrl, false);
        frame();
    }
    // The x span of the editor's vertices in a colour right of the gutter.
    std::pair<float, float> spanOf(ImU32 colour, float fromX) const {
        float lo = 1e9f, hi = -1e9f;
        for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
            for (const ImDrawVert& v : list->VtxBuffer)
                if (v.col == colour && v.pos.x >= fromX) {
                    lo = std::min(lo, v.pos.x);
                    hi = std::max(hi, v.pos.x);
                }
        return {lo, hi};
    }

    ImGuiContext* context = nullptr;
    CodeEditor editor;
    float step = 1.0f / 60;
    float hostWidth = 400;
};

TEST_F(Headless, MeasuresTheFontAndSizesTheGutter) {
    EXPECT_EQ(cw(), 7.0f);
    EXPECT_EQ(lh(), std::floor(ImGui::GetTextLineHeight() + 2));
    for (const auto& [count, columns] : std::vector<std::pair<int, int>>{{9, 4}, {10, 5}, {100, 6}, {1000, 7}}) {
        editor.setText(std::string(static_cast<std::size_t>(count - 1), '\n'));
        frame();
        EXPECT_EQ(editor.caretScreenPos().x, columns * cw() + cw() / 2) << count << " lines";
        EXPECT_EQ(editor.caretScreenPos().y, lh());
    }
}

// A panel narrower than a line: typing scrolls the view to keep the caret
// in sight, and going back to column 0 (Home, Ctrl+Home, a new line)
// brings the view back to its left edge, whatever the panel's width.
TEST_F(Headless, ANarrowViewComesBackToColumnZero) {
    for (const float width : {60.0f, 90.0f, 140.0f}) {
        SCOPED_TRACE(width);
        hostWidth = width;
        editor.setText("");
        frame();
        focus();
        for (const char c : std::string("void MapInitialize()"))
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
        frame();
        frame();
        // The caret stays inside the view.
        EXPECT_GE(editor.caretScreenPos().x, textLeft() - 0.5f);
        EXPECT_LE(editor.caretScreenPos().x, width);
        press(ImGuiKey_Home, true);
        frame();
        EXPECT_EQ(editor.cursor, (TextPos{0, 0}));
        EXPECT_EQ(editor.caretScreenPos().x, textLeft()) << "the view stays scrolled right";
        press(ImGuiKey_End);
        frame();
        press(ImGuiKey_Enter);
        frame();
        EXPECT_EQ(editor.caretScreenPos().x, textLeft()) << "a new line at column 0";
    }
}

// Enter in a small box that gives the keyboard to the script as it closes
// (the New function box) arrives in the frame the editor takes the
// keyboard: it is the box's, not a new line; the next Enter is the editor's.
TEST_F(Headless, AKeyOfTheFrameTheEditorTakesTheKeyboardIsNotItsOwn) {
    editor.setText("void A()\n{\n}");
    frame();
    editor.requestFocus();
    press(ImGuiKey_Enter);
    EXPECT_TRUE(editor.isFocused());
    EXPECT_EQ(editor.text(), "void A()\n{\n}");
    press(ImGuiKey_Enter);
    EXPECT_EQ(editor.text(), "\nvoid A()\n{\n}");
}

TEST_F(Headless, ClicksPlaceTheCursor) {
    editor.setText("abc\n\tx\nlast");
    frame();
    EXPECT_FALSE(editor.isFocused());
    click(ImVec2(3, 1.5f * lh()));
    EXPECT_EQ(editor.cursor, (TextPos{1, 0})) << "in the gutter: column 0";
    EXPECT_TRUE(editor.isFocused()) << "a click gives the keyboard";
    click(at(15, 2));
    EXPECT_EQ(editor.cursor, (TextPos{2, 2})) << "below the last line: the last line";
    click(at(1, 1.4f));
    EXPECT_EQ(editor.cursor, (TextPos{1, 0})) << "the left half of a tab";
    click(at(1, 2.6f));
    EXPECT_EQ(editor.cursor, (TextPos{1, 1})) << "the right half of a tab";
    EXPECT_EQ(editor.anchor, editor.cursor);

    mouseTo(at(0, 1));
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Shift, true);
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    frame();
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Shift, false);
    frame();
    EXPECT_EQ(editor.cursor, (TextPos{0, 1}));
    EXPECT_EQ(editor.anchor, (TextPos{1, 1})) << "Shift extends";
}

TEST_F(Headless, DoubleClicksSelectWords) {
    editor.setText("foo  bar");
    frame();
    struct Case {
        float visual;
        TextPos anchor, cursor;
    };
    for (const Case& c : std::vector<Case>{{1.2f, {0, 0}, {0, 3}},    // on the word
                                           {3.2f, {0, 0}, {0, 3}},    // the left half of the space after it
                                           {4.0f, {0, 4}, {0, 4}}}) { // between two spaces: nothing
        SCOPED_TRACE(c.visual);
        click(at(0, c.visual));
        click(at(0, c.visual));
        EXPECT_EQ(editor.anchor, c.anchor);
        EXPECT_EQ(editor.cursor, c.cursor);
        step = 1.0f; // the next click is no double click
        frame();
        step = 1.0f / 60;
    }
}

TEST_F(Headless, RightClicksKeepTheSelectionAndReportTheWord) {
    std::vector<std::string> words;
    editor.onRightClickWord = [&](const std::string& word) { words.push_back(word); };
    editor.setText("foo bar  x");
    editor.anchor = TextPos{0, 0};
    editor.cursor = TextPos{0, 3};
    frame();
    click(at(0, 3), 1);
    EXPECT_EQ(editor.anchor, (TextPos{0, 0})) << "inside the selection, ends included";
    EXPECT_EQ(editor.cursor, (TextPos{0, 3}));
    click(at(0, 5), 1);
    EXPECT_EQ(editor.anchor, (TextPos{0, 5}));
    EXPECT_EQ(editor.cursor, (TextPos{0, 5}));
    click(at(0, 8), 1);
    EXPECT_EQ(words, (std::vector<std::string>{"foo", "bar", ""}));
    click(ImVec2(3, lh() / 2), 1);
    EXPECT_EQ(words.size(), 3u) << "not in the gutter";
}

TEST_F(Headless, DraggingAboveScrollsALineAFrame) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line " + std::to_string(i) + "\n";
    editor.setText(text);
    editor.goTo(60, 1);
    frame();
    frame();
    const auto scrollY = [&] { return (editor.cursor.line + 1) * lh() - editor.caretScreenPos().y; };
    const float start = scrollY();
    ASSERT_GT(start, 10 * lh());
    mouseTo(ImVec2(100, 100));
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    frame();
    const TextPos anchor = editor.anchor;
    mouseTo(ImVec2(100, -20));
    frame();
    frame();
    frame();
    frame();
    EXPECT_EQ(scrollY(), start - 3 * lh()) << "the scroll of a frame shows the next";
    EXPECT_EQ(editor.anchor, anchor);
    EXPECT_LT(editor.cursor, anchor) << "the selection grows upward";
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    frame();
    EXPECT_FALSE(editor.dragging);
}

TEST_F(Headless, SquigglesSpanTheirWordStringOrCharacter) {
    editor.setText("x = \"a\\\"b\" + 1\nab");
    frame();
    struct Case {
        const char* what;
        Diagnostic d;
        float from, to; // visual columns
    };
    for (const Case& c : std::vector<Case>{
             {"column 0 starts at the line's start", {1, 0, true, "e"}, 0, 1},
             {"a word", {2, 1, true, "e"}, 0, 2},
             {"beyond the end: one character at the end", {2, 99, true, "e"}, 2, 3},
             {"a string from its opening quote", {1, 5, true, "e"}, 4, 10},
             {"a negative column", {2, INT32_MIN, true, "e"}, 0, 2},
         }) {
        SCOPED_TRACE(c.what);
        editor.setDiagnostics({c.d});
        frame();
        const auto [lo, hi] = spanOf(errorColour, gutter());
        // The lines' smoothed ends reach up to 2 pixels out; a column is 7.
        EXPECT_NEAR(lo, textLeft() + c.from * cw(), 2.1f);
        EXPECT_NEAR(hi, textLeft() + c.to * cw(), 2.1f);
    }
}

TEST_F(Headless, MarkersAndTheTooltipOfTwoFindings) {
    editor.setText("one\ntwo\nthree");
    editor.setDiagnostics({{2, 1, false, "unused"}, {2, 2, true, "no such name"}, {3, 1, false, "odd"}});
    frame();
    // The gutter's markers: red where any finding is an error.
    const auto markerRows = [&](ImU32 colour) {
        std::vector<int> rows;
        for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
            for (const ImDrawVert& v : list->VtxBuffer)
                if (v.col == colour && v.pos.x < gutter()) {
                    const int row = static_cast<int>(v.pos.y / lh());
                    if (rows.empty() || rows.back() != row)
                        rows.push_back(row);
                }
        return rows;
    };
    EXPECT_EQ(markerRows(errorColour), (std::vector<int>{1}));
    EXPECT_EQ(markerRows(warningColour), (std::vector<int>{2}));

    mouseTo(ImVec2(5, 1.5f * lh()));
    frame();
    ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tooltip, nullptr);
    EXPECT_TRUE(tooltip->Active);
    EXPECT_NEAR(tooltip->DC.CursorMaxPos.y - tooltip->DC.CursorStartPos.y, 2 * ImGui::GetTextLineHeight(), 1.0f)
        << "warning and error, one line each";
    mouseTo(ImVec2(300, 2.5f * lh()));
    frame();
    frame();
    EXPECT_FALSE(ImGui::FindWindowByName("##Tooltip_00")->Active) << "away from the third line's word";
}

TEST_F(Headless, HoverHelpAfterTheMouseRests) {
    std::vector<std::string> asked;
    editor.hoverText = [&](const std::string& word) {
        asked.push_back(word);
        return word == "Print" ? std::string("Print(text)") : std::string();
    };
    editor.setText("Print(x)");
    frame();
    mouseTo(at(0, 2));
    frame();
    EXPECT_TRUE(asked.empty()) << "not before the hover delay";
    step = 0.5f;
    frame();
    EXPECT_EQ(asked, (std::vector<std::string>{"Print"}));
    ASSERT_NE(ImGui::FindWindowByName("##Tooltip_00"), nullptr);
    EXPECT_TRUE(ImGui::FindWindowByName("##Tooltip_00")->Active);
}

TEST_F(Headless, TheHostsShortcutTakesCtrlC) {
    editor.setText("word");
    focus();
    editor.anchor = TextPos{0, 0};
    editor.cursor = TextPos{0, 4};
    ImGui::SetClipboardText("before");
    std::vector<int> chords;
    editor.onShortcut = [&](int chord) {
        chords.push_back(chord);
        return chord == (ImGuiKey_C | ImGuiMod_Ctrl);
    };
    press(ImGuiKey_C, true);
    EXPECT_STREQ(ImGui::GetClipboardText(), "before");
    EXPECT_EQ(chords, (std::vector<int>{ImGuiKey_C | ImGuiMod_Ctrl}));
    press(ImGuiKey_A);
    EXPECT_EQ(chords.size(), 1u) << "a plain letter is not offered";
    press(ImGuiKey_F5);
    EXPECT_EQ(chords.back(), ImGuiKey_F5);
    editor.onShortcut = nullptr;
    press(ImGuiKey_C, true);
    EXPECT_STREQ(ImGui::GetClipboardText(), "word");
}

TEST_F(Headless, AShortcutThatReplacesTheTextLeavesAValidState) {
    editor.setText("a long first line\nsecond\nthird");
    focus();
    editor.setCursor(TextPos{2, 5}, false);
    editor.onShortcut = [&](int) {
        editor.setText("z", true); // the host's undo
        return false;
    };
    press(ImGuiKey_Z, true, [&] {});
    press(ImGuiKey_Backspace, true);
    EXPECT_EQ(editor.lines, (std::vector<std::string>{""})) << "Ctrl+Backspace still acts on the new text";
}

TEST_F(Headless, HooksThatReplaceTheTextWhileDrawing) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "word" + std::to_string(i) + " other\n";
    editor.setText(text);
    editor.goTo(40, 3);
    int calls = 0;
    editor.classifyWord = [&](std::string_view) {
        if (++calls == 3)
            editor.setText("x"); // mid-draw, from a hook
        return std::uint8_t{0};
    };
    editor.hoverText = [&](const std::string&) {
        editor.setText("");
        return std::string("help");
    };
    frame();
    frame();
    EXPECT_EQ(editor.lines, (std::vector<std::string>{"x"}));
    EXPECT_EQ(editor.cursor, (TextPos{0, 0}));
    editor.classifyWord = nullptr;
    editor.setText(text);
    mouseTo(at(2, 2));
    frame();
    step = 0.5f;
    frame();
    EXPECT_EQ(editor.lines, (std::vector<std::string>{""}));
    EXPECT_EQ(editor.lineStates.size(), 1u);
}

TEST_F(Headless, APopupTakesEnter) {
    editor.setText("ab");
    focus();
    editor.setCursor(TextPos{0, 2}, false);
    std::vector<int> keys;
    editor.onPopupKey = [&](int key) {
        keys.push_back(key);
        return key == ImGuiKey_Enter;
    };
    press(ImGuiKey_Enter);
    EXPECT_EQ(editor.lines.size(), 1u);
    EXPECT_EQ(keys, (std::vector<int>{ImGuiKey_Enter}));
    press(ImGuiKey_Tab);
    EXPECT_EQ(editor.lines[0], "ab  ") << "a key the popup refuses acts";
}

TEST_F(Headless, ReadOnlyKeepsTheQueueAndF12Works) {
    std::vector<std::string> definitions;
    editor.onGoToDefinition = [&](const std::string& word) { definitions.push_back(word); };
    editor.setText("foo bar");
    focus();
    editor.setCursor(TextPos{0, 5}, false);
    editor.setReadOnly(true);
    ImGui::GetIO().AddInputCharacter('x');
    int queued = -1;
    frame([&] { queued = ImGui::GetIO().InputQueueCharacters.Size; });
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(editor.lines[0], "foo bar");
    press(ImGuiKey_F12);
    EXPECT_EQ(definitions, (std::vector<std::string>{"bar"}));
    press(ImGuiKey_Backspace);
    EXPECT_EQ(editor.lines[0], "foo bar");

    editor.setReadOnly(false);
    ImGui::GetIO().AddInputCharacter('x');
    ImGui::GetIO().AddInputCharacter(0x20AC);
    frame([&] { queued = ImGui::GetIO().InputQueueCharacters.Size; });
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(editor.lines[0],
              "foo bx\xE2\x82\xAC"
              "ar");
    click(at(0, 1), 0, true);
    EXPECT_EQ(definitions.back(), "foo") << "Ctrl+click";
}

TEST_F(Headless, HoldingDownKeepsTheColumn) {
    editor.setText("abcdef\nab\nabcdef\nabcdef");
    focus();
    editor.setCursor(TextPos{0, 5}, false);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_DownArrow, true);
    step = 0.1f;
    std::vector<TextPos> seen;
    for (int i = 0; i < 6 && editor.cursor.line < 2; ++i) {
        frame();
        seen.push_back(editor.cursor);
    }
    ImGui::GetIO().AddKeyEvent(ImGuiKey_DownArrow, false);
    frame();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (TextPos{1, 2}));
    EXPECT_EQ(editor.cursor, (TextPos{2, 5}));
    EXPECT_EQ(editor.preferredColumn, -1) << "forgotten once no vertical key is held";
}

} // namespace
} // namespace qorsdl::editor
