// The widget's text model: positions, the host's operations, the refresh of
// the line states and find.
#include "qorsdl/src/editor/code/code_editor.h"

#include "qorsdl/src/editor/code/line_text.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <limits>

namespace qorsdl::editor {

using qor::mapedit::isWordByte;

namespace {

std::int32_t clampTo32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

int length(const std::string& s) {
    return static_cast<int>(s.size());
}

} // namespace

CodeEditor::CodeEditor() {
    recolour();
}

std::string CodeEditor::text() const {
    std::size_t total = 0;
    for (const std::string& line : lines)
        total += line.size() + 1;
    std::string out;
    out.reserve(total);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += lines[i];
    }
    return out;
}

void CodeEditor::setText(std::string_view text, bool keepCursor) {
    lines.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.emplace_back(text.substr(start));
    if (!keepCursor)
        cursor = TextPos{};
    cursor = clampPos(cursor);
    anchor = cursor;
    recolour();
}

void CodeEditor::insert(std::string_view text) {
    if (readOnly)
        return;
    insertRaw(text);
    markEdited();
}

void CodeEditor::replaceRange(std::int64_t offsetA, std::int64_t offsetB, std::string_view text) {
    if (readOnly)
        return;
    anchor = positionOf(std::min(offsetA, offsetB));
    cursor = positionOf(std::max(offsetA, offsetB));
    insertRaw(text);
    markEdited();
}

void CodeEditor::goTo(std::int32_t line, std::int32_t column) {
    // In 64 bits: a reported INT_MIN less 1 would overflow.
    cursor = clampPos(TextPos{clampTo32(std::int64_t{line} - 1), clampTo32(std::int64_t{column} - 1)});
    anchor = cursor;
    focusRequested = true;
    scrollToCursor = true;
}

bool CodeEditor::cursorMoved() {
    const bool moved = cursor != lastReportedCursor;
    lastReportedCursor = cursor;
    return moved;
}

std::int64_t CodeEditor::offsetOf(TextPos pos) const {
    const TextPos p = clampPos(pos);
    std::int64_t offset = 0;
    for (int i = 0; i < p.line; ++i)
        offset += static_cast<std::int64_t>(lines[static_cast<std::size_t>(i)].size()) + 1;
    return offset + p.column;
}

TextPos CodeEditor::positionOf(std::int64_t offset) const {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto len = static_cast<std::int64_t>(lines[i].size());
        if (offset <= len)
            return clampPos(TextPos{static_cast<std::int32_t>(i), clampTo32(offset)});
        offset -= len + 1;
    }
    return TextPos{static_cast<std::int32_t>(lines.size() - 1), length(lines.back())};
}

void CodeEditor::setLanguage(CodeLanguage newLanguage) {
    if (newLanguage == language)
        return;
    language = newLanguage;
    recolour();
}

void CodeEditor::setFind(std::string_view query, bool matchCase) {
    findQuery = matchCase ? std::string(query) : asciiLower(query);
    findMatchCase = matchCase;
}

int CodeEditor::countMatches() const {
    if (findQuery.empty())
        return 0;
    int count = 0;
    std::string lowered;
    for (const std::string& line : lines) {
        std::string_view hay = line;
        if (!findMatchCase) {
            lowered = asciiLower(line);
            hay = lowered;
        }
        for (std::size_t at = hay.find(findQuery); at != std::string_view::npos;
             at = hay.find(findQuery, at + findQuery.size()))
            ++count;
    }
    return count;
}

bool CodeEditor::findNext(std::string_view query, bool forward, bool matchCase) {
    if (query.empty())
        return false;
    const std::string needle = matchCase ? std::string(query) : asciiLower(query);
    const auto [start, end] = selectionRange();
    const int count = static_cast<int>(lines.size());
    const std::size_t m = needle.size();
    std::string lowered;
    const auto hayOf = [&](int line) -> std::string_view {
        const std::string& text = lines[static_cast<std::size_t>(line)];
        if (matchCase)
            return text;
        lowered = asciiLower(text);
        return lowered;
    };
    for (int visit = 0; visit <= count; ++visit) {
        const int step = forward ? visit : -visit;
        const int line = ((start.line + step) % count + count) % count;
        const std::string_view hay = hayOf(line);
        std::size_t at = std::string_view::npos;
        if (forward) {
            const auto from = static_cast<std::size_t>(end.column);
            if (visit == 0) {
                if (from <= hay.size())
                    at = hay.find(needle, from);
            } else {
                at = hay.find(needle);
                if (visit == count && at != std::string_view::npos && at >= from)
                    at = std::string_view::npos;
            }
        } else if (visit == 0) {
            const auto before = static_cast<std::size_t>(start.column);
            if (before >= m)
                at = hay.rfind(needle, before - m);
        } else {
            at = hay.rfind(needle);
        }
        if (at == std::string_view::npos)
            continue;
        // A query of stray continuation bytes may match inside a character.
        anchor = clampPos(TextPos{line, static_cast<std::int32_t>(at)});
        cursor = clampPos(TextPos{line, static_cast<std::int32_t>(at + m)});
        scrollToCursor = true;
        return true;
    }
    return false;
}

std::string CodeEditor::selectedText() const {
    const auto [s, e] = selectionRange();
    if (s == e)
        return {};
    if (s.line == e.line)
        return lines[static_cast<std::size_t>(s.line)].substr(static_cast<std::size_t>(s.column),
                                                              static_cast<std::size_t>(e.column - s.column));
    std::string out = lines[static_cast<std::size_t>(s.line)].substr(static_cast<std::size_t>(s.column));
    for (int i = s.line + 1; i < e.line; ++i) {
        out += '\n';
        out += lines[static_cast<std::size_t>(i)];
    }
    out += '\n';
    out += lines[static_cast<std::size_t>(e.line)].substr(0, static_cast<std::size_t>(e.column));
    return out;
}

TextPos CodeEditor::clampPos(TextPos p) const {
    p.line = std::clamp(p.line, 0, static_cast<std::int32_t>(lines.size()) - 1);
    const std::string& line = lines[static_cast<std::size_t>(p.line)];
    p.column = std::clamp(p.column, 0, length(line));
    while (p.column > 0 && p.column < length(line) &&
           isContinuationByte(static_cast<unsigned char>(line[static_cast<std::size_t>(p.column)])))
        --p.column;
    return p;
}

std::pair<TextPos, TextPos> CodeEditor::selectionRange() const {
    return anchor < cursor ? std::pair{anchor, cursor} : std::pair{cursor, anchor};
}

int CodeEditor::visualColumn(int line, int column) const {
    if (line < 0 || line >= static_cast<int>(lines.size()))
        return 0;
    const std::string& text = lines[static_cast<std::size_t>(line)];
    return visualWidth(std::string_view(text).substr(0, static_cast<std::size_t>(std::clamp(column, 0, length(text)))));
}

int CodeEditor::columnAtVisual(int line, std::int64_t visual) const {
    const std::string& text = lines[static_cast<std::size_t>(std::clamp(line, 0, static_cast<int>(lines.size()) - 1))];
    std::int64_t a = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t next = i + 1;
        while (next < text.size() && isContinuationByte(static_cast<unsigned char>(text[next])))
            ++next;
        const std::int64_t b = visualAfter(a, static_cast<unsigned char>(text[i]));
        if (b > visual)
            return static_cast<int>(visual - a < b - visual ? i : next);
        a = b;
        i = next;
    }
    return length(text);
}

std::pair<int, int> CodeEditor::wordBounds(int line, int column) const {
    const std::string& text = lines[static_cast<std::size_t>(std::clamp(line, 0, static_cast<int>(lines.size()) - 1))];
    int start = std::clamp(column, 0, length(text));
    int end = start;
    while (start > 0 && isWordByte(static_cast<unsigned char>(text[static_cast<std::size_t>(start - 1)])))
        --start;
    while (end < length(text) && isWordByte(static_cast<unsigned char>(text[static_cast<std::size_t>(end)])))
        ++end;
    return {start, end};
}

std::string CodeEditor::wordAtCursor() const {
    const auto [start, end] = wordBounds(cursor.line, cursor.column);
    return lines[static_cast<std::size_t>(cursor.line)].substr(static_cast<std::size_t>(start),
                                                               static_cast<std::size_t>(end - start));
}

void CodeEditor::recolour() {
    if (lines.empty())
        lines.emplace_back();
    lineStates.resize(lines.size());
    std::uint8_t state = 0;
    std::vector<Token> scratch;
    int widest = 0;
    // The classify hook is left out: it never changes a line's end state.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lineStates[i] = state;
        tokenizeLineInto(language, lines[i], state, {}, scratch);
        widest = std::max(widest, visualWidth(lines[i]));
    }
    maxLineColumns = widest;
}

void CodeEditor::markEdited() {
    // Stray continuation bytes brought together by an edit move boundaries.
    cursor = clampPos(cursor);
    anchor = clampPos(anchor);
    changed = true;
    scrollToCursor = true;
    caretMoveTicks = SDL_GetTicks();
    recolour();
}

} // namespace qorsdl::editor
