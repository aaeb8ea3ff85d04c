// The code editor's text model: splitting and joining, positions and
// offsets, the auto-indent and dedent rules, Tab and Shift+Tab, comments,
// the clipboard, find, and the invariants after hostile input.
#include "qorsdl/src/editor/code/code_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <climits>
#include <string>
#include <vector>

namespace qorsdl::editor {
namespace {

using Lines = std::vector<std::string>;

CodeEditor editorWith(std::string_view text, CodeLanguage language = CodeLanguage::MapScript) {
    CodeEditor e;
    e.setLanguage(language);
    e.setText(text);
    return e;
}

void expectInvariants(const CodeEditor& e) {
    ASSERT_FALSE(e.lines.empty());
    EXPECT_EQ(e.lineStates.size(), e.lines.size());
    EXPECT_EQ(e.clampPos(e.cursor), e.cursor);
    EXPECT_EQ(e.clampPos(e.anchor), e.anchor);
}

TEST(CodeText, SplitsAtEveryKindOfLineBreak) {
    CodeEditor e = editorWith("a\r\nb\rc\n");
    EXPECT_EQ(e.lines, (Lines{"a", "b", "c", ""}));
    EXPECT_EQ(e.text(), "a\nb\nc\n");
    EXPECT_FALSE(e.takeChanged()) << "loading is no edit";

    e.setText("z");
    e.insert("x\r\ny\r");
    EXPECT_EQ(e.lines, (Lines{"x", "yz"}));
    EXPECT_EQ(e.cursor, (TextPos{1, 1}));
    EXPECT_TRUE(e.takeChanged());
    EXPECT_FALSE(e.takeChanged());

    e.setText("a\rb\r\r\nc\r");
    EXPECT_EQ(e.lines, (Lines{"a", "b", "", "c", ""}));
    e.setText("");
    EXPECT_EQ(e.lines, (Lines{""}));
    expectInvariants(e);
}

TEST(CodeText, GoToClampsEvenAtTheExtremes) {
    CodeEditor e = editorWith("abc\nde");
    struct Case {
        std::int32_t line, column;
        TextPos expected;
    };
    for (const Case& c : std::vector<Case>{{0, 0, {0, 0}},
                                           {999, 999, {1, 2}},
                                           {2, 2, {1, 1}},
                                           {INT_MIN, INT_MIN, {0, 0}},
                                           {INT_MAX, INT_MAX, {1, 2}}}) {
        e.goTo(c.line, c.column);
        EXPECT_EQ(e.cursor, c.expected) << c.line << ":" << c.column;
        EXPECT_EQ(e.anchor, c.expected);
        EXPECT_TRUE(e.focusRequested && e.scrollToCursor);
    }
}

TEST(CodeText, OffsetsAndPositionsAreInverse) {
    CodeEditor e = editorWith("ab\n\nc\xC3\xA9\nlast");
    const std::string text = e.text();
    for (int line = 0; line < static_cast<int>(e.lines.size()); ++line)
        for (int column = 0; column <= static_cast<int>(e.lines[static_cast<std::size_t>(line)].size()); ++column) {
            const TextPos p = e.clampPos(TextPos{line, column});
            EXPECT_EQ(e.positionOf(e.offsetOf(p)), p) << line << ":" << column;
        }
    EXPECT_EQ(e.offsetOf(TextPos{2, 1}), 5);
    EXPECT_EQ(e.positionOf(static_cast<std::int64_t>(text.size()) + 10), (TextPos{3, 4}));
    EXPECT_EQ(e.positionOf(-5), (TextPos{0, 0}));
    EXPECT_EQ(e.clampPos(TextPos{2, 2}), (TextPos{2, 1})) << "inside a character, back to its start";

    e.replaceRange(8, 4, "X\nY");
    EXPECT_EQ(e.lines, (Lines{"ab", "", "X", "Ylast"}));
}

struct TypeCase {
    const char* what;
    CodeLanguage language;
    std::string text;
    TextPos at;
    std::string typed;
    Lines lines;
    TextPos cursor;
};

TEST(CodeText, TypingClosersDedents) {
    constexpr auto M = CodeLanguage::MapScript;
    constexpr auto L = CodeLanguage::Luau;
    const std::vector<TypeCase> cases = {
        {"} on eight spaces", M, "{\n        ", {1, 8}, "}", {"{", "    }"}, {1, 5}},
        {"} after x only appends", M, "  x   ", {0, 6}, "}", {"  x   }"}, {0, 7}},
        {"} on three spaces", M, "   ", {0, 3}, "}", {"   }"}, {0, 4}},
        {"end under eight", L, "        x()\n        en", {1, 10}, "d", {"        x()", "    end"}, {1, 7}},
        {"end on four under eight stays", L, "        x()\n    en", {1, 6}, "d", {"        x()", "    end"}, {1, 7}},
        {"end on four under four", L, "    x()\n    en", {1, 6}, "d", {"    x()", "end"}, {1, 3}},
        {"end with nothing above", L, "    en", {0, 6}, "d", {"end"}, {0, 3}},
        {"blank lines above are passed over", L, "  x\n\t \n    en", {2, 6}, "d", {"  x", "\t ", "end"}, {2, 3}},
        {"end in the map script stays", M, "    en", {0, 6}, "d", {"    end"}, {0, 7}},
        {"not at the line's end", L, "    en;", {0, 6}, "d", {"    end;"}, {0, 7}},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.what);
        CodeEditor e = editorWith(c.text, c.language);
        e.setCursor(c.at, false);
        e.typeText(c.typed);
        EXPECT_EQ(e.lines, c.lines);
        EXPECT_EQ(e.cursor, c.cursor);
        EXPECT_EQ(e.anchor, c.cursor);
        expectInvariants(e);
    }
}

struct KeyCase {
    const char* what;
    CodeLanguage language;
    std::string text;
    TextPos anchor, cursor;
    Lines lines;
    TextPos afterCursor;
};

TEST(CodeText, EnterCopiesTheIndentAndOpensBlocks) {
    constexpr auto M = CodeLanguage::MapScript;
    constexpr auto L = CodeLanguage::Luau;
    const std::vector<KeyCase> cases = {
        {"after then", L, "  if x then", {0, 11}, {0, 11}, {"  if x then", "      "}, {1, 6}},
        {"after an open parenthesis", L, "\tfoo(", {0, 5}, {0, 5}, {"\tfoo(", "\t    "}, {1, 5}},
        {"after a commented do", L, "  x = 1 -- do", {0, 13}, {0, 13}, {"  x = 1 -- do", "  "}, {1, 2}},
        {"inside a long string", L, "s = [[\n  a do", {1, 6}, {1, 6}, {"s = [[", "  a do", "  "}, {2, 2}},
        {"inside the indentation", M, "    x", {0, 2}, {0, 2}, {"  ", "    x"}, {1, 2}},
        {"after a brace and spaces", M, " f() {  ", {0, 8}, {0, 8}, {" f() {  ", "     "}, {1, 5}},
        {"replacing a selection", M, "ab{cd", {0, 3}, {0, 4}, {"ab{", "    d"}, {1, 4}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        CodeEditor e = editorWith(c.text, c.language);
        e.anchor = c.anchor;
        e.cursor = c.cursor;
        e.newLine();
        EXPECT_EQ(e.lines, c.lines);
        EXPECT_EQ(e.cursor, c.afterCursor);
        expectInvariants(e);
    }
}

TEST(CodeText, TabAndShiftTab) {
    struct Case {
        const char* what;
        std::string text;
        TextPos anchor, cursor;
        bool shift;
        Lines lines;
        TextPos cursorAfter, anchorAfter;
    };
    const std::vector<Case> cases = {
        {"at column 6", "abcdef", {0, 6}, {0, 6}, false, {"abcdef  "}, {0, 8}, {0, 8}},
        {"at column 8", "abcdefgh", {0, 8}, {0, 8}, false, {"abcdefgh    "}, {0, 12}, {0, 12}},
        {"after a tab", "\tx", {0, 2}, {0, 2}, false, {"\tx   "}, {0, 5}, {0, 5}},
        {"a selection in one line is replaced", "abcdef", {0, 1}, {0, 6}, false, {"a  "}, {0, 3}, {0, 3}},
        {"a selection over lines indents them",
         "a\nb\nc",
         {0, 1},
         {2, 0},
         false,
         {"    a", "    b", "c"},
         {2, 0},
         {0, 5}},
        {"shift on a tab", "\tx", {0, 2}, {0, 2}, true, {"x"}, {0, 1}, {0, 1}},
        {"shift on six spaces", "      x", {0, 7}, {0, 7}, true, {"  x"}, {0, 3}, {0, 3}},
        {"shift never goes below column 0", "  x", {0, 1}, {0, 1}, true, {"x"}, {0, 0}, {0, 0}},
        {"shift over lines", "  a\n\tb\n      c", {0, 0}, {2, 7}, true, {"a", "b", "  c"}, {2, 3}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodeEditor e = editorWith(c.text);
        e.anchor = c.anchor;
        e.cursor = c.cursor;
        e.tabKey(c.shift);
        EXPECT_EQ(e.lines, c.lines);
        EXPECT_EQ(e.cursor, c.cursorAfter);
        EXPECT_EQ(e.anchor, c.anchorAfter);
        EXPECT_TRUE(e.takeChanged());
    }
}

TEST(CodeText, ToggleCommentBothWays) {
    CodeEditor e = editorWith("a\n\n  -- b", CodeLanguage::Luau);
    e.anchor = TextPos{0, 0};
    e.cursor = TextPos{2, 6};
    e.toggleComment();
    EXPECT_EQ(e.lines, (Lines{"-- a", "", "  -- -- b"}));
    EXPECT_EQ(e.cursor, (TextPos{2, 6})) << "the byte column stays";
    e.toggleComment();
    EXPECT_EQ(e.lines, (Lines{"a", "", "  -- b"}));

    CodeEditor m = editorWith("//x\n  // y\n", CodeLanguage::MapScript);
    m.anchor = TextPos{0, 0};
    m.cursor = TextPos{2, 0};
    m.toggleComment();
    EXPECT_EQ(m.lines, (Lines{"x", "  y", ""})) << "without a space, the prefix alone goes";
    m.setText("x\ny");
    m.anchor = TextPos{0, 0};
    m.cursor = TextPos{1, 0};
    m.toggleComment();
    EXPECT_EQ(m.lines, (Lines{"// x", "y"})) << "a selection ending at column 0 leaves that line out";
}

TEST(CodeText, BackspaceAndDelete) {
    CodeEditor e = editorWith("ab \xC3\xA9\ncd  ef");
    e.setCursor(TextPos{0, 5}, false);
    e.backspace(false);
    EXPECT_EQ(e.lines[0], "ab ") << "a whole character";
    e.setCursor(TextPos{1, 0}, false);
    e.backspace(false);
    EXPECT_EQ(e.lines, (Lines{"ab cd  ef"}));
    EXPECT_EQ(e.cursor, (TextPos{0, 3}));
    e.backspace(true);
    EXPECT_EQ(e.lines, (Lines{"cd  ef"}));
    e.takeChanged();
    e.backspace(false);
    EXPECT_FALSE(e.takeChanged()) << "nothing at the very start";
    e.deleteForward(true);
    EXPECT_EQ(e.lines, (Lines{"ef"})) << "the word and the spaces after it";
    e.setCursor(TextPos{0, 2}, false);
    e.takeChanged();
    e.deleteForward(false);
    EXPECT_FALSE(e.takeChanged()) << "nothing at the very end";
    e.readOnly = true;
    e.setCursor(TextPos{0, 0}, false);
    e.deleteForward(false);
    e.typeText("x");
    e.newLine();
    EXPECT_EQ(e.lines, (Lines{"ef"}));
    EXPECT_FALSE(e.takeChanged());
}

TEST(CodeText, StrayContinuationBytesMoveTheCaretToABoundary) {
    // Each edit brings a stray continuation byte (0x84, 0x80) right after the caret.
    CodeEditor e = editorWith("\x80z");
    e.insert("ab");
    EXPECT_EQ(e.cursor, (TextPos{0, 1}));
    expectInvariants(e);
    e.setText("// \x84?");
    e.setCursor(TextPos{0, 1}, false);
    e.deleteForward(true);
    EXPECT_EQ(e.lines[0], "/\x84?");
    EXPECT_EQ(e.cursor, (TextPos{0, 0}));
    expectInvariants(e);
    e.setText(
        "a\n\x80"
        "b");
    e.setCursor(TextPos{1, 0}, false);
    e.backspace(false);
    EXPECT_EQ(e.lines[0],
              "a\x80"
              "b");
    EXPECT_EQ(e.cursor, (TextPos{0, 0}));
    expectInvariants(e);
}

TEST(CodeText, WordSteps) {
    CodeEditor e = editorWith("  foo.bar   baz\nx");
    struct Case {
        TextPos from;
        bool right;
        TextPos to;
    };
    for (const Case& c : std::vector<Case>{{{0, 0}, true, {0, 2}},
                                           {{0, 2}, true, {0, 5}},
                                           {{0, 5}, true, {0, 6}},
                                           {{0, 6}, true, {0, 12}},
                                           {{0, 12}, true, {0, 15}},
                                           {{0, 15}, true, {1, 0}},
                                           {{1, 1}, true, {1, 1}},
                                           {{0, 15}, false, {0, 12}},
                                           {{0, 12}, false, {0, 6}},
                                           {{0, 6}, false, {0, 5}},
                                           {{0, 2}, false, {0, 0}},
                                           {{1, 0}, false, {0, 15}},
                                           {{0, 0}, false, {0, 0}}}) {
        EXPECT_EQ(c.right ? e.wordRight(c.from) : e.wordLeft(c.from), c.to)
            << c.from.line << ":" << c.from.column << (c.right ? " right" : " left");
    }
}

TEST(CodeText, VerticalMovesKeepTheVisualColumn) {
    CodeEditor e = editorWith("abcdefgh\nab\n\tcdefgh");
    e.setCursor(TextPos{0, 6}, false);
    e.moveVertical(1, false);
    EXPECT_EQ(e.cursor, (TextPos{1, 2}));
    e.moveVertical(1, false);
    EXPECT_EQ(e.cursor, (TextPos{2, 3})) << "visual 6 is after the tab and two letters";
    e.moveVertical(-99, true);
    EXPECT_EQ(e.cursor, (TextPos{0, 6}));
    EXPECT_EQ(e.anchor, (TextPos{2, 3}));
    EXPECT_EQ(e.columnAtVisual(2, 1), 0) << "the left half of a tab";
    EXPECT_EQ(e.columnAtVisual(2, 2), 1) << "a tie goes to the later boundary";
    EXPECT_EQ(e.columnAtVisual(2, 100), 7);
    e.moveHome(false, false);
    EXPECT_EQ(e.cursor.column, 0);
    e.setCursor(TextPos{2, 5}, false);
    e.moveHome(false, false);
    EXPECT_EQ(e.cursor.column, 1) << "to the first character that is not blank";
    e.moveHome(false, false);
    EXPECT_EQ(e.cursor.column, 0) << "then to column 0";
    e.moveEnd(true, false);
    EXPECT_EQ(e.cursor, (TextPos{2, 7}));
}

class WithImGui : public ::testing::Test {
protected:
    void SetUp() override { context = ImGui::CreateContext(); }
    void TearDown() override { ImGui::DestroyContext(context); }
    ImGuiContext* context = nullptr;
};

TEST_F(WithImGui, CutAndCopy) {
    CodeEditor e = editorWith("a\nb\nc");
    e.setCursor(TextPos{2, 1}, false);
    e.copyToClipboard(true);
    EXPECT_EQ(e.lines, (Lines{"a", "b"}));
    EXPECT_EQ(e.cursor, (TextPos{1, 0}));
    EXPECT_STREQ(ImGui::GetClipboardText(), "c\n");
    e.paste();
    EXPECT_EQ(e.lines, (Lines{"a", "c", "b"}));

    e.setText("only");
    e.copyToClipboard(true);
    EXPECT_EQ(e.lines, (Lines{""})) << "the only line is emptied";

    e.setText("one two");
    e.anchor = TextPos{0, 4};
    e.cursor = TextPos{0, 7};
    e.readOnly = true;
    e.copyToClipboard(true);
    EXPECT_EQ(e.lines, (Lines{"one two"})) << "read-only: a cut is a copy";
    EXPECT_STREQ(ImGui::GetClipboardText(), "two");
    e.paste();
    EXPECT_EQ(e.lines, (Lines{"one two"}));
}

TEST(CodeFind, MatchesAndTheNextOne) {
    CodeEditor e = editorWith("aaaa");
    e.setFind("aa", false);
    EXPECT_EQ(e.countMatches(), 2);
    e.setFind("AA", false);
    EXPECT_EQ(e.findQuery, "aa");
    EXPECT_EQ(e.countMatches(), 2);
    e.setFind("AA", true);
    EXPECT_EQ(e.countMatches(), 0);
    e.setFind("", false);
    EXPECT_EQ(e.countMatches(), 0);

    e.setText("x foo y");
    e.anchor = TextPos{0, 2};
    e.cursor = TextPos{0, 5};
    EXPECT_TRUE(e.findNext("FOO", true, false)) << "the only match, already selected";
    EXPECT_EQ(e.anchor, (TextPos{0, 2}));
    EXPECT_EQ(e.cursor, (TextPos{0, 5}));
    EXPECT_TRUE(e.findNext("foo", false, false));
    EXPECT_EQ(e.anchor, (TextPos{0, 2}));
    EXPECT_FALSE(e.findNext("FOO", true, true));
    EXPECT_FALSE(e.findNext("", true, false));

    e.setText("ab\nxx ab\nab ab");
    e.setCursor(TextPos{1, 0}, false);
    struct Step {
        bool forward;
        TextPos anchor;
    };
    for (const Step& s : std::vector<Step>{{true, {1, 3}},
                                           {true, {2, 0}},
                                           {true, {2, 3}},
                                           {true, {0, 0}},
                                           {false, {2, 3}},
                                           {false, {2, 0}},
                                           {false, {1, 3}}}) {
        ASSERT_TRUE(e.findNext("ab", s.forward, false));
        EXPECT_EQ(e.anchor, s.anchor) << (s.forward ? "forward" : "backward");
    }
    e.setText("a\xC3\xA9");
    EXPECT_TRUE(e.findNext("\xA9", true, true));
    expectInvariants(e); // a match inside a character selects only whole ones
}

TEST(CodeText, LanguageChangesRecolour) {
    CodeEditor e = editorWith("--[[ a\nb ]]\n/* c\nd */");
    EXPECT_EQ(e.lineStates, (std::vector<std::uint8_t>{0, 0, 0, 1}));
    e.setLanguage(CodeLanguage::Luau);
    EXPECT_EQ(e.lineStates, (std::vector<std::uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(e.maxLineColumns, 6);
    e.setText("\tab\xC3\xA9");
    EXPECT_EQ(e.maxLineColumns, 7);
    EXPECT_TRUE(e.cursorMoved()) << "the first call always";
    EXPECT_FALSE(e.cursorMoved());
    e.setCursor(TextPos{0, 1}, false);
    EXPECT_TRUE(e.cursorMoved());
}

} // namespace
} // namespace qorsdl::editor
