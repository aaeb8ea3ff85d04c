// The widget's drawing: the child window, the visible lines with the
// current-line band, selection, find matches, coloured text, squiggles and
// caret, the gutter with line numbers and markers, the scroll range, the
// scroll to the caret and the tooltips.
#include "qorsdl/src/editor/code/code_editor.h"
#include "qorsdl/src/editor/code/code_editor_frame.h"
#include "qorsdl/src/editor/code/line_text.h"
#include "qorsdl/src/editor/code/token_colour.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <SDL3/SDL.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qorsdl::editor {

using qor::mapedit::isWordByte;

namespace {

constexpr ImU32 errorColour = IM_COL32(240, 80, 70, 255);
constexpr ImU32 warningColour = IM_COL32(230, 190, 60, 255);

// Where a finding's squiggle ends: the word at c, or past the string that
// opens at c, or one character.
int squiggleEnd(const std::string& line, int c) {
    const int size = static_cast<int>(line.size());
    int end = c;
    if (c < size && line[static_cast<std::size_t>(c)] == '"') {
        end = size;
        for (int i = c + 1; i < size; ++i) {
            if (line[static_cast<std::size_t>(i)] == '\\') {
                ++i;
            } else if (line[static_cast<std::size_t>(i)] == '"') {
                end = i + 1;
                break;
            }
        }
    } else {
        while (end < size && isWordByte(static_cast<unsigned char>(line[static_cast<std::size_t>(end)])))
            ++end;
    }
    if (end <= c) {
        end = std::min(c + 1, size);
        while (end < size && isContinuationByte(static_cast<unsigned char>(line[static_cast<std::size_t>(end)])))
            ++end;
    }
    return end;
}

void drawSquiggle(ImDrawList* list, float x1, float x2, float base, float clipLeft, float clipRight, ImU32 colour) {
    float x = x1;
    // Skip the teeth left of the window; stop past its right edge.
    if (x < clipLeft - 4)
        x += std::floor((clipLeft - 4 - x) / 4) * 4;
    for (; x < x2 && x < clipRight + 4; x += 4) {
        const ImVec2 peak(std::min(x2, x + 2), base - 2);
        list->AddLine(ImVec2(x, base), peak, colour);
        list->AddLine(peak, ImVec2(std::min(x2, x + 4), base), colour);
    }
}

} // namespace

int gutterColumns(std::size_t lineCount) {
    if (lineCount < 10)
        return 4;
    int digits = 0;
    for (std::size_t n = lineCount; n > 0; n /= 10)
        ++digits;
    return digits + 3;
}

void CodeEditor::settle() {
    if (lines.empty())
        lines.emplace_back();
    if (lineStates.size() != lines.size())
        recolour();
    cursor = clampPos(cursor);
    anchor = clampPos(anchor);
}

ImVec2 CodeEditor::caretScreenPos() const {
    return ImVec2(caretScreenX_, caretScreenY_);
}

void CodeEditor::render(const char* id, ImFont* font) {
    render(id, font, ImVec2(0, 0));
}

void CodeEditor::render(const char* id, ImFont* font, const ImVec2& size) {
    if (font)
        ImGui::PushFont(font, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::GetStyleColorVec4(ImGuiCol_FrameBg));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    if (focusRequested) {
        ImGui::SetNextWindowFocus();
        focusRequested = false;
    }
    ImGui::BeginChild(id, size, ImGuiChildFlags_Borders, ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar();

    settle();
    Frame frame;
    // A key pressed while another widget had the keyboard is that widget's:
    // Enter that closed a small box handing the keyboard here adds no line.
    const bool hadKeyboard = focused;
    focused = ImGui::IsWindowFocused();
    charWidth_ = ImGui::CalcTextSize("M").x;
    lineHeight_ = std::floor(ImGui::GetTextLineHeight() + 2);
    frame.theme = currentTheme();
    frame.windowPos = ImGui::GetWindowPos();
    frame.windowSize = ImGui::GetWindowSize();
    frame.corner = ImGui::GetCursorScreenPos();
    frame.mouse = ImGui::GetMousePos();
    frame.hovered = ImGui::IsWindowHovered();
    frame.now = ImGui::GetTime();
    frame.nowTicks = SDL_GetTicks();
    frame.gutterWidth = static_cast<float>(gutterColumns(lines.size())) * charWidth_;
    frame.textLeft = frame.corner.x + frame.gutterWidth + charWidth_ / 2;
    frame.glyphOffset = (lineHeight_ - ImGui::GetFontSize()) / 2;

    handleMouse(frame);
    if (focused && hadKeyboard)
        handleKeyboard(frame);
    // The hooks may have replaced the text, and with it the gutter's width.
    frame.gutterWidth = static_cast<float>(gutterColumns(lines.size())) * charWidth_;
    frame.textLeft = frame.corner.x + frame.gutterWidth + charWidth_ / 2;
    frame.scrollX = ImGui::GetScrollX();
    frame.scrollY = ImGui::GetScrollY();

    drawLines(frame);
    drawGutter(frame);

    caretScreenX_ = frame.textLeft + static_cast<float>(visualColumn(cursor.line, cursor.column)) * charWidth_;
    caretScreenY_ = frame.corner.y + static_cast<float>(cursor.line + 1) * lineHeight_;
    if (focused && !readOnly) {
        // SDL delivers typed characters only while some widget asks for them.
        ImGuiPlatformImeData& ime = ImGui::GetCurrentContext()->PlatformImeData;
        ime.WantVisible = true;
        ime.WantTextInput = true;
        ime.InputPos = ImVec2(caretScreenX_, caretScreenY_ - lineHeight_);
        ime.InputLineHeight = lineHeight_;
        ime.ViewportId = ImGui::GetMainViewport()->ID;
    }

    ImGui::SetCursorScreenPos(frame.corner);
    ImGui::Dummy(ImVec2(static_cast<float>(maxLineColumns + 8) * charWidth_ + frame.gutterWidth,
                        static_cast<float>(lines.size()) * lineHeight_ + frame.windowSize.y / 2));
    scrollCursorIntoView(frame);
    if (ImGui::GetIO().MouseDelta.x != 0 || ImGui::GetIO().MouseDelta.y != 0 || !frame.hovered)
        lastMouseMoveTime = frame.now;
    showTooltips(frame);

    ImGui::EndChild();
    ImGui::PopStyleColor();
    if (font)
        ImGui::PopFont();
}

void CodeEditor::drawLines(Frame& frame) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const int count = static_cast<int>(lines.size());
    const int first = std::clamp(static_cast<int>(std::floor(frame.scrollY / lineHeight_)) - 1, 0, count - 1);
    const int last =
        std::clamp(static_cast<int>(std::floor((frame.scrollY + frame.windowSize.y) / lineHeight_)) + 1, 0, count - 1);
    const bool light = frame.theme == themeLight;
    const ImU32 bandColour = light ? IM_COL32(0, 0, 0, 14) : IM_COL32(255, 255, 255, 12);
    const ImU32 matchColour = light ? IM_COL32(255, 210, 0, 90) : IM_COL32(255, 200, 60, 60);
    const ImU32 selectionColour = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
    const ImU32 caretColour = ImGui::GetColorU32(ImGuiCol_Text);
    const float clipLeft = frame.windowPos.x;
    const float clipRight = frame.windowPos.x + frame.windowSize.x;
    std::uint8_t state = lineStates[static_cast<std::size_t>(first)];
    std::vector<Token> tokens;
    std::string text; // the line drawn: a copy, as the classify hook may change the lines
    std::string lowered;
    for (int i = first; i <= last && i < static_cast<int>(lines.size()); ++i) {
        text = lines[static_cast<std::size_t>(i)];
        const float top = frame.corner.y + static_cast<float>(i) * lineHeight_;
        const float bottom = top + lineHeight_;
        const auto xAt = [&](int column) {
            return frame.textLeft +
                   static_cast<float>(visualWidth(std::string_view(text).substr(
                       0, static_cast<std::size_t>(std::clamp(column, 0, static_cast<int>(text.size())))))) *
                       charWidth_;
        };
        const auto [selStart, selEnd] = selectionRange();
        if (focused && i == cursor.line && !hasSelection())
            list->AddRectFilled(ImVec2(frame.windowPos.x, top),
                                ImVec2(frame.windowPos.x + frame.windowSize.x + frame.scrollX + 4000, bottom),
                                bandColour);
        if (hasSelection() && i >= selStart.line && i <= selEnd.line) {
            const float x1 = i == selStart.line ? xAt(selStart.column) : frame.textLeft;
            float x2 = i == selEnd.line ? xAt(selEnd.column) : xAt(static_cast<int>(text.size())) + charWidth_ / 2;
            x2 = std::max(x2, x1 + 2);
            list->AddRectFilled(ImVec2(x1, top), ImVec2(x2, bottom), selectionColour);
        }
        if (!findQuery.empty()) {
            std::string_view hay = text;
            if (!findMatchCase) {
                lowered = asciiLower(text);
                hay = lowered;
            }
            for (std::size_t at = hay.find(findQuery); at != std::string_view::npos;
                 at = hay.find(findQuery, at + findQuery.size()))
                list->AddRectFilled(ImVec2(xAt(static_cast<int>(at)), top),
                                    ImVec2(xAt(static_cast<int>(at + findQuery.size())), bottom), matchColour);
        }

        // Text, token by token, with the visual column carried along the line.
        tokenizeLineInto(language, text, state, classifyWord, tokens);
        settle();
        std::int64_t visual = 0;
        std::size_t walked = 0;
        const float glyphY = top + frame.glyphOffset;
        for (const Token& token : tokens) {
            const ImU32 colour = tokenColour(token.cls, frame.theme);
            std::size_t piece = static_cast<std::size_t>(token.begin);
            const auto end = static_cast<std::size_t>(token.end);
            while (piece < end) {
                std::size_t pieceEnd = text.find('\t', piece);
                if (pieceEnd == std::string::npos || pieceEnd > end)
                    pieceEnd = end;
                for (; walked < piece; ++walked)
                    visual = visualAfter(visual, static_cast<unsigned char>(text[walked]));
                const float x = frame.textLeft + static_cast<float>(visual) * charWidth_;
                if (x > clipRight)
                    break;
                if (pieceEnd > piece)
                    list->AddText(ImVec2(x, glyphY), colour, text.data() + piece, text.data() + pieceEnd);
                piece = pieceEnd < end ? pieceEnd + 1 : end;
            }
        }

        for (const Diagnostic& d : diagnostics) {
            if (static_cast<std::int64_t>(d.line) != static_cast<std::int64_t>(i) + 1)
                continue;
            const int c = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(d.column) - 1, 0,
                                                                    static_cast<std::int64_t>(text.size())));
            const float x1 = xAt(c);
            const float x2 = std::max(x1 + charWidth_, xAt(squiggleEnd(text, c)));
            drawSquiggle(list, x1, x2, top + lineHeight_ - 2, clipLeft, clipRight,
                         d.isError ? errorColour : warningColour);
            const bool overGutter = frame.mouse.x < frame.windowPos.x + frame.gutterWidth;
            if (frame.hovered && frame.mouse.y >= top && frame.mouse.y < bottom &&
                ((frame.mouse.x >= x1 && frame.mouse.x <= x2) || overGutter)) {
                if (!frame.tooltip.empty())
                    frame.tooltip += '\n';
                frame.tooltip += d.isError ? "error: " : "warning: ";
                frame.tooltip += d.message;
            }
        }

        if (focused && i == cursor.line) {
            const std::int64_t since =
                frame.nowTicks >= caretMoveTicks ? static_cast<std::int64_t>(frame.nowTicks - caretMoveTicks) : 0;
            if (((since / 265) & 2) == 0) {
                const float x = xAt(cursor.column);
                list->AddLine(ImVec2(x, top + 1), ImVec2(x, bottom - 1), caretColour, 1.5f);
            }
        }
    }
}

void CodeEditor::drawGutter(const Frame& frame) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 p = frame.windowPos;
    const float right = p.x + frame.gutterWidth;
    list->AddRectFilled(p, ImVec2(right, p.y + frame.windowSize.y), ImGui::GetColorU32(ImGuiCol_FrameBg));
    list->AddLine(ImVec2(right - 1, p.y), ImVec2(right - 1, p.y + frame.windowSize.y),
                  ImGui::GetColorU32(ImGuiCol_Border));
    const int count = static_cast<int>(lines.size());
    const int first = std::clamp(static_cast<int>(std::floor(frame.scrollY / lineHeight_)) - 1, 0, count - 1);
    const int last =
        std::clamp(static_cast<int>(std::floor((frame.scrollY + frame.windowSize.y) / lineHeight_)) + 1, 0, count - 1);
    char number[16];
    for (int i = first; i <= last; ++i) {
        const float top = frame.corner.y + static_cast<float>(i) * lineHeight_;
        std::snprintf(number, sizeof number, "%d", i + 1);
        const float width = ImGui::CalcTextSize(number).x;
        const ImU32 colour = ImGui::GetColorU32(i == cursor.line ? ImGuiCol_Text : ImGuiCol_TextDisabled);
        list->AddText(ImVec2(right - 1.5f * charWidth_ - width, top + frame.glyphOffset), colour, number);
        bool any = false;
        bool error = false;
        for (const Diagnostic& d : diagnostics) {
            if (static_cast<std::int64_t>(d.line) == static_cast<std::int64_t>(i) + 1) {
                any = true;
                error = error || d.isError;
            }
        }
        if (any)
            list->AddCircleFilled(ImVec2(p.x + 0.7f * charWidth_, top + lineHeight_ / 2), 0.35f * charWidth_,
                                  error ? errorColour : warningColour);
    }
}

void CodeEditor::scrollCursorIntoView(const Frame& frame) {
    if (!scrollToCursor)
        return;
    scrollToCursor = false;
    const float y = static_cast<float>(cursor.line) * lineHeight_;
    const float scrollY = ImGui::GetScrollY();
    if (y < scrollY)
        ImGui::SetScrollY(y);
    else if (y + 2 * lineHeight_ > scrollY + frame.windowSize.y)
        ImGui::SetScrollY(y + 2 * lineHeight_ - frame.windowSize.y);
    const float x = static_cast<float>(visualColumn(cursor.line, cursor.column)) * charWidth_;
    const float room = std::max(frame.windowSize.x - frame.gutterWidth - 2 * charWidth_, charWidth_);
    const float scrollX = ImGui::GetScrollX();
    // A few columns beyond the caret come into view with it, but never more
    // than half the room: in a narrow panel a wider step would pass the
    // caret itself out of view.
    const float margin = std::min(4 * charWidth_, room / 2);
    if (x < scrollX)
        // A caret that fits in view with the line's start shows the start
        // too (Home on an indented line shows its indent).
        ImGui::SetScrollX(x + margin <= room ? 0.0f : std::max(0.0f, x - margin));
    else if (x > scrollX + room)
        ImGui::SetScrollX(x - room + margin);
}

void CodeEditor::showTooltips(const Frame& frame) {
    if (!frame.tooltip.empty()) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(frame.tooltip.c_str(), frame.tooltip.c_str() + frame.tooltip.size());
        ImGui::EndTooltip();
        return;
    }
    if (!frame.hoverPossible || !hoverText || dragging || !frame.hovered ||
        frame.now - lastMouseMoveTime < ImGui::GetStyle().HoverDelayNormal)
        return;
    const TextPos at = mousePosition(frame);
    if (at.column >= static_cast<int>(lines[static_cast<std::size_t>(at.line)].size()))
        return;
    const auto [start, end] = wordBounds(at.line, at.column);
    if (end <= start)
        return;
    // A copy: the hook may replace the text.
    const std::string word = lines[static_cast<std::size_t>(at.line)].substr(static_cast<std::size_t>(start),
                                                                             static_cast<std::size_t>(end - start));
    const std::string help = hoverText(word);
    settle();
    if (help.empty())
        return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 42);
    ImGui::TextUnformatted(help.c_str(), help.c_str() + help.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

} // namespace qorsdl::editor
