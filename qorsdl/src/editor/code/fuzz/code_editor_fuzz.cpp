// Random lines through both tokenizers from random start states: the tokens
// are ascending, disjoint and not empty, every byte outside them is a space
// or a tab, and the end state is in range. Then random editing operations
// over random texts: after each, the lines are never empty, there is one
// state per line (the one a fresh pass gives), and cursor and anchor are
// valid positions.

#include "mapedit/code_text/code_tokenizer.h"
#include "qorsdl/src/editor/code/code_editor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qor::mapedit::CodeLanguage;
using qor::mapedit::Token;
using qorsdl::editor::CodeEditor;
using qorsdl::editor::TextPos;

void check(bool condition) {
    if (!condition)
        std::abort();
}

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool empty() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string_view text() {
        const std::size_t length = byte() % 48;
        const std::size_t n = std::min(length, size - std::min(at, size));
        const std::string_view out(reinterpret_cast<const char*>(data) + at, n);
        at += n;
        return out;
    }
};

bool stateInRange(CodeLanguage language, std::uint8_t state) {
    return language == CodeLanguage::Luau ? state <= 126 : state <= 1;
}

void checkTokens(std::string_view line, const std::vector<Token>& tokens) {
    std::size_t covered = 0;
    for (const Token& t : tokens) {
        check(t.begin >= 0 && t.begin < t.end && static_cast<std::size_t>(t.end) <= line.size());
        check(static_cast<std::size_t>(t.begin) >= covered);
        for (std::size_t i = covered; i < static_cast<std::size_t>(t.begin); ++i)
            check(line[i] == ' ' || line[i] == '\t');
        covered = static_cast<std::size_t>(t.end);
    }
    for (std::size_t i = covered; i < line.size(); ++i)
        check(line[i] == ' ' || line[i] == '\t');
}

void checkEditor(const CodeEditor& e) {
    check(!e.lines.empty());
    check(e.lineStates.size() == e.lines.size());
    check(e.clampPos(e.cursor) == e.cursor);
    check(e.clampPos(e.anchor) == e.anchor);
    std::uint8_t state = 0;
    for (std::size_t i = 0; i < e.lines.size(); ++i) {
        check(e.lineStates[i] == state);
        qor::mapedit::tokenizeLine(e.language, e.lines[i], state);
        check(stateInRange(e.language, state));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const std::uint8_t mode = in.byte();
    if (mode % 2 == 0) {
        // The tokenizers over the rest as one line, twice from each state
        // byte the input starts with.
        const auto language = static_cast<CodeLanguage>(in.byte() % 2);
        std::uint8_t state = in.byte();
        const std::string_view line(reinterpret_cast<const char*>(data) + in.at, size - std::min(in.at, size));
        const std::uint8_t start = state;
        const std::vector<Token> tokens = qor::mapedit::tokenizeLine(language, line, state);
        checkTokens(line, tokens);
        check(stateInRange(language, state));
        std::uint8_t again = start;
        check(qor::mapedit::tokenizeLine(language, line, again, [](std::string_view) {
                  return std::uint8_t{200};
              }).size() == tokens.size());
        check(again == state);
        qor::mapedit::luauOpensBlock(line, start);
        qor::mapedit::isBlockCloserLine(line);
        return 0;
    }

    CodeEditor editor;
    editor.setLanguage(static_cast<CodeLanguage>(in.byte() % 2));
    editor.setText(in.text());
    checkEditor(editor);
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        const std::uint8_t arg = in.byte();
        switch (op % 16) {
            case 0:
                editor.insert(in.text());
                break;
            case 1:
                editor.typeText(in.text());
                break;
            case 2:
                editor.newLine();
                break;
            case 3:
                editor.tabKey(arg & 1);
                break;
            case 4:
                editor.shiftLines(arg & 1);
                break;
            case 5:
                editor.toggleComment();
                break;
            case 6:
                editor.backspace(arg & 1);
                break;
            case 7:
                editor.deleteForward(arg & 1);
                break;
            case 8:
                editor.findNext(in.text(), arg & 1, arg & 2);
                break;
            case 9:
                editor.setText(in.text(), arg & 1);
                break;
            case 10:
                editor.setCursor(TextPos{static_cast<std::int8_t>(arg), static_cast<std::int8_t>(in.byte())}, arg & 1);
                break;
            case 11:
                editor.moveVertical(static_cast<std::int8_t>(arg), arg & 1);
                break;
            case 12:
                (arg & 1) ? editor.moveLeft(arg & 2, arg & 4) : editor.moveRight(arg & 2, arg & 4);
                break;
            case 13:
                editor.replaceRange(static_cast<std::int8_t>(arg) * 3, in.byte(), in.text());
                break;
            case 14:
                editor.goTo(static_cast<std::int32_t>(arg) << 24, static_cast<std::int32_t>(in.byte()) << 24);
                break;
            default:
                editor.readOnly = arg & 1;
                break;
        }
        checkEditor(editor);
        editor.setFind(in.text(), arg & 8);
        editor.countMatches();
    }
    return 0;
}
