// The widget's caret movement: by character, word, line and page, home and
// end, and the word steps they use.
#include "qorsdl/src/editor/code/code_editor.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <limits>

namespace qorsdl::editor {

using qor::mapedit::isContinuationByte;
using qor::mapedit::isWordByte;

namespace {

bool wordAt(const std::string& line, int i) {
    return isWordByte(static_cast<unsigned char>(line[static_cast<std::size_t>(i)]));
}

int previousBoundary(const std::string& line, int column) {
    if (column <= 0)
        return 0;
    --column;
    while (column > 0 && isContinuationByte(static_cast<unsigned char>(line[static_cast<std::size_t>(column)])))
        --column;
    return column;
}

int nextBoundary(const std::string& line, int column) {
    const int size = static_cast<int>(line.size());
    if (column >= size)
        return size;
    ++column;
    while (column < size && isContinuationByte(static_cast<unsigned char>(line[static_cast<std::size_t>(column)])))
        ++column;
    return column;
}

} // namespace

TextPos CodeEditor::wordLeft(TextPos p) const {
    if (p.column <= 0) {
        if (p.line <= 0)
            return p;
        return TextPos{p.line - 1, static_cast<std::int32_t>(lines[static_cast<std::size_t>(p.line - 1)].size())};
    }
    const std::string& line = lines[static_cast<std::size_t>(p.line)];
    int c = std::min(p.column, static_cast<int>(line.size()));
    while (c > 0 && line[static_cast<std::size_t>(c - 1)] == ' ')
        --c;
    if (c == 0)
        return TextPos{p.line, 0};
    if (wordAt(line, c - 1)) {
        while (c > 0 && wordAt(line, c - 1))
            --c;
    } else {
        c = previousBoundary(line, c);
    }
    return TextPos{p.line, c};
}

TextPos CodeEditor::wordRight(TextPos p) const {
    const std::string& line = lines[static_cast<std::size_t>(p.line)];
    const int size = static_cast<int>(line.size());
    if (p.column >= size) {
        if (p.line + 1 >= static_cast<int>(lines.size()))
            return p;
        return TextPos{p.line + 1, 0};
    }
    int c = std::max(p.column, 0);
    if (wordAt(line, c)) {
        while (c < size && wordAt(line, c))
            ++c;
        if (c == size)
            return TextPos{p.line, c};
    } else {
        c = nextBoundary(line, c);
    }
    while (c < size && line[static_cast<std::size_t>(c)] == ' ')
        ++c;
    return TextPos{p.line, c};
}

void CodeEditor::finishMove(bool extend) {
    if (!extend)
        anchor = cursor;
    scrollToCursor = true;
    caretMoveTicks = SDL_GetTicks();
}

void CodeEditor::moveLeft(bool word, bool extend) {
    if (hasSelection() && !extend) {
        cursor = anchor = selectionRange().first;
    } else if (cursor == TextPos{}) {
        return;
    } else if (word) {
        cursor = clampPos(wordLeft(cursor));
    } else if (cursor.column > 0) {
        cursor.column = previousBoundary(lines[static_cast<std::size_t>(cursor.line)], cursor.column);
    } else {
        cursor = TextPos{cursor.line - 1,
                         static_cast<std::int32_t>(lines[static_cast<std::size_t>(cursor.line - 1)].size())};
    }
    finishMove(extend);
}

void CodeEditor::moveRight(bool word, bool extend) {
    const std::string& line = lines[static_cast<std::size_t>(cursor.line)];
    const bool atEnd =
        cursor.line + 1 == static_cast<int>(lines.size()) && cursor.column >= static_cast<int>(line.size());
    if (hasSelection() && !extend) {
        cursor = anchor = selectionRange().second;
    } else if (atEnd) {
        return;
    } else if (word) {
        cursor = clampPos(wordRight(cursor));
    } else if (cursor.column < static_cast<int>(line.size())) {
        cursor.column = nextBoundary(line, cursor.column);
    } else {
        cursor = TextPos{cursor.line + 1, 0};
    }
    finishMove(extend);
}

void CodeEditor::moveVertical(std::int64_t delta, bool extend) {
    if (preferredColumn == -1)
        preferredColumn = visualColumn(cursor.line, cursor.column);
    const auto target = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(cursor.line) + delta, 0, static_cast<std::int64_t>(lines.size()) - 1));
    cursor = TextPos{target, static_cast<std::int32_t>(columnAtVisual(target, preferredColumn))};
    finishMove(extend);
}

void CodeEditor::moveHome(bool wholeText, bool extend) {
    if (wholeText) {
        cursor = TextPos{};
    } else {
        const std::string& line = lines[static_cast<std::size_t>(cursor.line)];
        const std::size_t first = line.find_first_not_of(" \t");
        const int column = first == std::string::npos ? static_cast<int>(line.size()) : static_cast<int>(first);
        cursor.column = cursor.column == column ? 0 : column;
    }
    finishMove(extend);
}

void CodeEditor::moveEnd(bool wholeText, bool extend) {
    const int line = wholeText ? static_cast<int>(lines.size()) - 1 : cursor.line;
    setCursor(TextPos{line, std::numeric_limits<std::int32_t>::max()}, extend);
}

void CodeEditor::setCursor(TextPos pos, bool extend) {
    cursor = clampPos(pos);
    finishMove(extend);
}

} // namespace qorsdl::editor
