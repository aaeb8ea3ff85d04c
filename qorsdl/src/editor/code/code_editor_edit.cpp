// The widget's text changes: insertion and deletion, the auto-indent and
// dedent rules, indenting and commenting lines.
#include "qorsdl/src/editor/code/code_editor.h"
#include "qorsdl/src/editor/code/line_text.h"

#include <algorithm>

namespace qorsdl::editor {

using qor::mapedit::isBlockCloserLine;
using qor::mapedit::luauOpensBlock;

namespace {

std::size_t leadingSpaces(const std::string& line) {
    std::size_t n = 0;
    while (n < line.size() && line[n] == ' ')
        ++n;
    return n;
}

std::size_t leadingBlanks(const std::string& line) {
    std::size_t n = 0;
    while (n < line.size() && (line[n] == ' ' || line[n] == '\t'))
        ++n;
    return n;
}

bool isBlank(const std::string& line) {
    return leadingBlanks(line) == line.size();
}

std::size_t previousBoundary(const std::string& line, std::size_t column) {
    if (column == 0)
        return 0;
    --column;
    while (column > 0 && isContinuationByte(static_cast<unsigned char>(line[column])))
        --column;
    return column;
}

std::size_t nextBoundary(const std::string& line, std::size_t column) {
    if (column >= line.size())
        return line.size();
    ++column;
    while (column < line.size() && isContinuationByte(static_cast<unsigned char>(line[column])))
        ++column;
    return column;
}

} // namespace

void CodeEditor::deleteSelection() {
    if (!hasSelection())
        return;
    const auto [s, e] = selectionRange();
    std::string& first = lines[static_cast<std::size_t>(s.line)];
    const std::string tail = lines[static_cast<std::size_t>(e.line)].substr(static_cast<std::size_t>(e.column));
    first.resize(static_cast<std::size_t>(s.column));
    first += tail;
    lines.erase(lines.begin() + s.line + 1, lines.begin() + e.line + 1);
    lineStates.resize(lines.size());
    // A stray continuation byte after the join moves the boundary.
    cursor = anchor = clampPos(s);
}

void CodeEditor::insertRaw(std::string_view s) {
    deleteSelection();
    const auto lineIndex = static_cast<std::size_t>(cursor.line);
    std::string tail = lines[lineIndex].substr(static_cast<std::size_t>(cursor.column));
    lines[lineIndex].resize(static_cast<std::size_t>(cursor.column));
    // Each piece between line breaks loses a "\r" that ends it.
    const auto piece = [](std::string_view p) {
        if (!p.empty() && p.back() == '\r')
            p.remove_suffix(1);
        return p;
    };
    std::size_t breakAt = s.find('\n');
    lines[lineIndex] += piece(s.substr(0, breakAt));
    std::vector<std::string> added;
    while (breakAt != std::string_view::npos) {
        const std::size_t from = breakAt + 1;
        breakAt = s.find('\n', from);
        added.emplace_back(piece(s.substr(from, breakAt == std::string_view::npos ? breakAt : breakAt - from)));
    }
    const std::size_t last = lineIndex + added.size();
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lineIndex) + 1, std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
    lineStates.resize(lines.size());
    cursor = TextPos{static_cast<std::int32_t>(last), static_cast<std::int32_t>(lines[last].size())};
    lines[last] += tail;
    // A tail that starts with a stray continuation byte moves the boundary.
    cursor = clampPos(cursor);
    anchor = cursor;
}

void CodeEditor::typeText(std::string_view s) {
    if (readOnly)
        return;
    std::string& line = lines[static_cast<std::size_t>(cursor.line)];
    if (s == "}" && !hasSelection() && cursor.column >= tabWidth &&
        leadingSpaces(line) >= static_cast<std::size_t>(cursor.column)) {
        line.erase(static_cast<std::size_t>(cursor.column - tabWidth), tabWidth);
        cursor.column -= tabWidth;
        anchor = cursor;
    }
    insertRaw(s);
    if (language == CodeLanguage::Luau)
        blockCloserDedent();
    markEdited();
}

void CodeEditor::blockCloserDedent() {
    std::string& line = lines[static_cast<std::size_t>(cursor.line)];
    if (hasSelection() || cursor.column != static_cast<int>(line.size()) || !isBlockCloserLine(line))
        return;
    const std::size_t n = leadingSpaces(line);
    if (n < tabWidth)
        return;
    for (int above = cursor.line - 1; above >= 0; --above) {
        const std::string& other = lines[static_cast<std::size_t>(above)];
        if (isBlank(other))
            continue;
        if (leadingSpaces(other) > n)
            return;
        break;
    }
    line.erase(0, tabWidth);
    cursor.column -= tabWidth;
    anchor = cursor;
}

void CodeEditor::newLine() {
    if (readOnly)
        return;
    deleteSelection();
    const std::string& line = lines[static_cast<std::size_t>(cursor.line)];
    const auto column = static_cast<std::size_t>(cursor.column);
    std::string indent = line.substr(0, std::min(leadingBlanks(line), column));
    bool opens = false;
    if (language == CodeLanguage::Luau) {
        opens =
            luauOpensBlock(std::string_view(line).substr(0, column), lineStates[static_cast<std::size_t>(cursor.line)]);
    } else {
        const std::size_t last = std::string_view(line).substr(0, column).find_last_not_of(' ');
        opens = last != std::string_view::npos && line[last] == '{';
    }
    if (opens)
        indent.append(tabWidth, ' ');
    insertRaw("\n" + indent);
    markEdited();
}

void CodeEditor::tabKey(bool shift) {
    if (readOnly)
        return;
    if (shift) {
        shiftLines(false);
        return;
    }
    const auto [s, e] = selectionRange();
    if (s.line != e.line) {
        shiftLines(true);
        return;
    }
    const int spaces = tabWidth - visualColumn(cursor.line, cursor.column) % tabWidth;
    insertRaw(std::string(static_cast<std::size_t>(spaces), ' '));
    markEdited();
}

std::pair<int, int> CodeEditor::affectedLines() const {
    const auto [s, e] = selectionRange();
    int last = e.line;
    if (e.column == 0 && e.line > s.line)
        --last;
    return {s.line, last};
}

void CodeEditor::shiftLines(bool indent) {
    if (readOnly)
        return;
    const auto [first, last] = affectedLines();
    for (int i = first; i <= last; ++i) {
        std::string& line = lines[static_cast<std::size_t>(i)];
        int delta = 0;
        if (indent) {
            line.insert(0, tabWidth, ' ');
            delta = tabWidth;
        } else {
            std::size_t remove = std::min<std::size_t>(leadingSpaces(line), tabWidth);
            if (remove == 0 && !line.empty() && line[0] == '\t')
                remove = 1;
            line.erase(0, remove);
            delta = -static_cast<int>(remove);
        }
        for (TextPos* p : {&cursor, &anchor})
            if (p->line == i)
                p->column = std::max(0, p->column + delta);
    }
    cursor = clampPos(cursor);
    anchor = clampPos(anchor);
    markEdited();
}

void CodeEditor::toggleComment() {
    if (readOnly)
        return;
    const auto [first, last] = affectedLines();
    const std::string_view prefix = lineCommentPrefix(language);
    bool allCommented = true;
    for (int i = first; i <= last; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        if (!isBlank(line) && std::string_view(line).substr(leadingBlanks(line)).substr(0, prefix.size()) != prefix)
            allCommented = false;
    }
    for (int i = first; i <= last; ++i) {
        std::string& line = lines[static_cast<std::size_t>(i)];
        if (isBlank(line))
            continue;
        const std::size_t at = leadingBlanks(line);
        if (allCommented) {
            const bool space = line.size() > at + prefix.size() && line[at + prefix.size()] == ' ';
            line.erase(at, prefix.size() + (space ? 1 : 0));
        } else {
            line.insert(at, std::string(prefix) + " ");
        }
    }
    cursor = clampPos(cursor);
    anchor = clampPos(anchor);
    markEdited();
}

void CodeEditor::backspace(bool word) {
    if (readOnly)
        return;
    if (hasSelection()) {
        deleteSelection();
    } else if (cursor.column > 0) {
        std::string& line = lines[static_cast<std::size_t>(cursor.line)];
        const auto to = word ? static_cast<std::size_t>(wordLeft(cursor).column)
                             : previousBoundary(line, static_cast<std::size_t>(cursor.column));
        line.erase(to, static_cast<std::size_t>(cursor.column) - to);
        cursor.column = static_cast<std::int32_t>(to);
        anchor = cursor;
    } else if (cursor.line > 0) {
        const auto index = static_cast<std::size_t>(cursor.line);
        std::string& above = lines[index - 1];
        const auto join = static_cast<std::int32_t>(above.size());
        above += lines[index];
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
        lineStates.resize(lines.size());
        cursor = anchor = clampPos(TextPos{cursor.line - 1, join});
    } else {
        return; // at the very start nothing changes
    }
    markEdited();
}

void CodeEditor::deleteForward(bool word) {
    if (readOnly)
        return;
    std::string& line = lines[static_cast<std::size_t>(cursor.line)];
    if (hasSelection()) {
        deleteSelection();
    } else if (cursor.column < static_cast<int>(line.size())) {
        const auto from = static_cast<std::size_t>(cursor.column);
        const auto to = word ? static_cast<std::size_t>(wordRight(cursor).column) : nextBoundary(line, from);
        line.erase(from, to - from);
    } else if (cursor.line + 1 < static_cast<int>(lines.size())) {
        const auto index = static_cast<std::size_t>(cursor.line);
        line += lines[index + 1];
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        lineStates.resize(lines.size());
        cursor = anchor = clampPos(cursor);
    } else {
        return; // at the very end nothing changes
    }
    markEdited();
}

void CodeEditor::selectAll() {
    anchor = TextPos{};
    cursor = TextPos{static_cast<std::int32_t>(lines.size()) - 1, static_cast<std::int32_t>(lines.back().size())};
}

} // namespace qorsdl::editor
