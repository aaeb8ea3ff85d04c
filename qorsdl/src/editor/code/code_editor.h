#pragma once

// The editor's source-code widget, drawn with Dear ImGui inside whatever
// panel hosts it: the map-script panel edits the map's script with it, the
// mod panel a mod's files. It holds the text as lines with each line's
// starting lexer state, the caret and selection, the find query and the
// findings shown on lines; it keeps no undo (the host's shortcuts reach the
// host through onShortcut). Main thread only; hooks run on that thread.
//
// Every operation keeps: lines never empty, one state per line, cursor and
// anchor at valid positions (clampPos).

#include "mapedit/code_text/code_tokenizer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Dear ImGui's types appear here only by name, so that the text model builds
// where Dear ImGui does not (the fuzz build).
struct ImFont;
struct ImVec2;

namespace qorsdl::editor {

using qor::mapedit::ClassifyHook;
using qor::mapedit::CodeLanguage;
using qor::mapedit::Token;

// A place in the text: 0-based line, 0-based byte column at a character
// boundary of the line's UTF-8 bytes.
struct TextPos {
    std::int32_t line = 0;
    std::int32_t column = 0;

    auto operator<=>(const TextPos&) const = default;
};

// A finding shown on a line: 1-based line and byte column, as compilers and
// checkers report them.
struct Diagnostic {
    std::int32_t line = 0;
    std::int32_t column = 0;
    bool isError = false; // else a warning
    std::string message;
};

class CodeEditor {
public:
    // Host hooks; each may be empty.
    ClassifyHook classifyWord;
    // A key chord (an ImGuiKey | ImGuiMod_Ctrl / Shift / Alt, an
    // ImGuiKeyChord); true when taken.
    std::function<bool(int)> onShortcut;
    std::function<void(const std::string&)> onGoToDefinition;
    // An empty answer shows nothing.
    std::function<std::string(const std::string&)> hoverText;
    std::function<void(const std::string&)> onRightClickWord;
    // An ImGuiKey; true when taken.
    std::function<bool(int)> onPopupKey;

    std::vector<std::string> lines{std::string()};
    std::vector<std::uint8_t> lineStates{0}; // the lexer state at each line's start
    CodeLanguage language = CodeLanguage::MapScript;
    TextPos cursor;
    TextPos anchor;                    // the selection runs between anchor and cursor
    std::int32_t preferredColumn = -1; // visual column kept over vertical moves
    bool changed = false;              // set by every edit; see takeChanged
    bool readOnly = false;
    bool focused = false; // keyboard focus at the last draw
    bool focusRequested = false;
    bool scrollToCursor = false;
    bool dragging = false;
    double lastMouseMoveTime = 0; // ImGui time
    std::vector<Diagnostic> diagnostics;
    std::string findQuery; // lower-cased unless findMatchCase
    bool findMatchCase = false;
    std::uint64_t caretMoveTicks = 0; // SDL milliseconds; the caret blinks from it
    TextPos lastReportedCursor{-1, -1};
    std::int32_t maxLineColumns = 0; // the widest line's visual width

    CodeEditor();

    // Host operations.
    std::string text() const;
    // Splits at "\n", "\r\n" and a lone "\r". Leaves changed, diagnostics and
    // the find query alone; works in read-only mode.
    void setText(std::string_view text, bool keepCursor = false);
    void insert(std::string_view text);
    // Replaces the bytes between two offsets into text().
    void replaceRange(std::int64_t offsetA, std::int64_t offsetB, std::string_view text);
    // 1-based, as reported by compilers; clamped.
    void goTo(std::int32_t line, std::int32_t column);
    void setDiagnostics(std::vector<Diagnostic> list) { diagnostics = std::move(list); }
    bool takeChanged() { return std::exchange(changed, false); }
    // Whether the cursor moved since the last call (the first call: true).
    bool cursorMoved();
    std::int64_t offsetOf(TextPos pos) const;
    TextPos positionOf(std::int64_t offset) const;
    void setLanguage(CodeLanguage newLanguage);
    void setFind(std::string_view query, bool matchCase);
    int countMatches() const;
    bool findNext(std::string_view query, bool forward, bool matchCase);
    std::string selectedText() const;
    void setReadOnly(bool on) { readOnly = on; }
    bool isFocused() const { return focused; }
    void requestFocus() { focusRequested = true; }
    TextPos cursorPos() const { return cursor; }
    float lineHeight() const { return lineHeight_; }
    float charWidth() const { return charWidth_; }
    // The bottom-left corner of the caret's line cell at the last draw.
    ImVec2 caretScreenPos() const;

    // Draws the widget in the current window and takes its input for this
    // frame. font, when given, is pushed at the current size; size as Dear
    // ImGui's child windows take it (zero fills the space; the default).
    void render(const char* id, ImFont* font, const ImVec2& size);
    void render(const char* id, ImFont* font = nullptr);

    // Positions.
    TextPos clampPos(TextPos p) const;
    std::pair<TextPos, TextPos> selectionRange() const;
    bool hasSelection() const { return cursor != anchor; }
    int visualColumn(int line, int column) const;
    int columnAtVisual(int line, std::int64_t visual) const;
    std::pair<int, int> wordBounds(int line, int column) const;
    std::string wordAtCursor() const;
    TextPos wordLeft(TextPos p) const;
    TextPos wordRight(TextPos p) const;

    // Refresh.
    void recolour();
    void markEdited();

    // Text changes.
    void deleteSelection();
    void insertRaw(std::string_view s);
    void typeText(std::string_view s);
    void newLine();
    void tabKey(bool shift);
    void shiftLines(bool indent);
    void toggleComment();
    void backspace(bool word);
    void deleteForward(bool word);
    void copyToClipboard(bool cut);
    void paste();
    void selectAll();

    // Cursor movement; extend keeps the anchor.
    void moveLeft(bool word, bool extend);
    void moveRight(bool word, bool extend);
    void moveVertical(std::int64_t delta, bool extend);
    void moveHome(bool wholeText, bool extend);
    void moveEnd(bool wholeText, bool extend);
    void setCursor(TextPos pos, bool extend);

private:
    struct Frame;
    void finishMove(bool extend);
    void blockCloserDedent();
    std::pair<int, int> affectedLines() const;
    void settle();
    TextPos mousePosition(const Frame& frame) const;
    void handleMouse(Frame& frame);
    void handleKeyboard(const Frame& frame);
    void drawLines(Frame& frame);
    void drawGutter(const Frame& frame);
    void showTooltips(const Frame& frame);
    void scrollCursorIntoView(const Frame& frame);

    float charWidth_ = 7;
    float lineHeight_ = 15;
    float caretScreenX_ = 0;
    float caretScreenY_ = 0;
};

} // namespace qorsdl::editor
