// The widget's mouse and keyboard: clicks, double clicks, right clicks and
// drags; the host's shortcuts and popup keys first, then the editing keys
// and typed text.
#include "qorsdl/src/editor/code/code_editor.h"
#include "qorsdl/src/editor/code/code_editor_frame.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qorsdl::editor {

namespace {

bool isModifierKey(ImGuiKey key) {
    return (key >= ImGuiKey_LeftCtrl && key <= ImGuiKey_RightSuper) ||
           (key >= ImGuiKey_ReservedForModCtrl && key <= ImGuiKey_ReservedForModSuper);
}

bool isMouseKey(ImGuiKey key) {
    return key >= ImGuiKey_MouseLeft && key <= ImGuiKey_MouseWheelY;
}

void appendUtf8(std::string& out, unsigned int c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The keys the host's hooks took this frame.
class Consumed {
public:
    void add(ImGuiKey key) {
        if (count_ < keys_.size())
            keys_[count_++] = key;
    }
    bool has(ImGuiKey key) const {
        return std::find(keys_.begin(), keys_.begin() + count_, key) != keys_.begin() + count_;
    }

private:
    std::array<ImGuiKey, ImGuiKey_NamedKey_COUNT> keys_{};
    std::size_t count_ = 0;
};

} // namespace

TextPos CodeEditor::mousePosition(const Frame& frame) const {
    const double row = std::floor((static_cast<double>(frame.mouse.y) - frame.corner.y) / lineHeight_);
    const int line = static_cast<int>(std::clamp(row, 0.0, static_cast<double>(lines.size() - 1)));
    const double visual = std::round((static_cast<double>(frame.mouse.x) - frame.textLeft) / charWidth_);
    if (!(visual > 0)) // negative, or not a number
        return TextPos{line, 0};
    const double most = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return TextPos{line, columnAtVisual(line, static_cast<std::int64_t>(std::min(visual, most)))};
}

void CodeEditor::handleMouse(Frame& frame) {
    if (frame.hovered) {
        const bool textArea = frame.inTextArea(frame.mouse);
        frame.hoverPossible = textArea;
        if (textArea)
            ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
            const TextPos at = mousePosition(frame);
            if (!textArea)
                frame.hoverPossible = false;
            if (ImGui::GetIO().KeyCtrl && onGoToDefinition) {
                cursor = anchor = at;
                onGoToDefinition(wordAtCursor());
                settle();
            } else if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                const auto [start, end] = wordBounds(at.line, at.column);
                anchor = TextPos{at.line, start};
                cursor = TextPos{at.line, end};
            } else {
                cursor = at;
                if (!ImGui::GetIO().KeyShift)
                    anchor = cursor;
                scrollToCursor = true;
                dragging = true;
            }
            caretMoveTicks = frame.nowTicks;
        }
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && textArea) {
            const TextPos at = mousePosition(frame);
            const auto [s, e] = selectionRange();
            if (!(hasSelection() && at >= s && at <= e))
                cursor = anchor = at;
            if (onRightClickWord) {
                const auto [start, end] = wordBounds(at.line, at.column);
                onRightClickWord(lines[static_cast<std::size_t>(at.line)].substr(
                    static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
                settle();
            }
        }
    }
    if (dragging) {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            cursor = mousePosition(frame);
            if (frame.mouse.y < frame.windowPos.y)
                ImGui::SetScrollY(ImGui::GetScrollY() - lineHeight_);
            else if (frame.mouse.y > frame.windowPos.y + frame.windowSize.y)
                ImGui::SetScrollY(ImGui::GetScrollY() + lineHeight_);
        } else {
            dragging = false;
        }
    }
}

void CodeEditor::handleKeyboard(const Frame& frame) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool ctrl = io.KeyCtrl;
    const bool shift = io.KeyShift;
    const bool alt = io.KeyAlt;
    Consumed consumed;

    if (onShortcut) {
        for (int k = ImGuiKey_NamedKey_BEGIN; k < ImGuiKey_NamedKey_END; ++k) {
            const auto key = static_cast<ImGuiKey>(k);
            if (isModifierKey(key) || isMouseKey(key) || !ImGui::IsKeyPressed(key, true))
                continue;
            if (!ctrl && !alt && !(key >= ImGuiKey_F1 && key <= ImGuiKey_F12))
                continue;
            const ImGuiKeyChord chord =
                key | (ctrl ? ImGuiMod_Ctrl : 0) | (shift ? ImGuiMod_Shift : 0) | (alt ? ImGuiMod_Alt : 0);
            const bool taken = onShortcut(chord);
            settle();
            if (taken)
                consumed.add(key);
        }
    }
    if (onPopupKey && !ctrl && !alt) {
        for (ImGuiKey key : {ImGuiKey_UpArrow, ImGuiKey_DownArrow, ImGuiKey_PageUp, ImGuiKey_PageDown, ImGuiKey_Enter,
                             ImGuiKey_KeypadEnter, ImGuiKey_Tab, ImGuiKey_Escape}) {
            if (!ImGui::IsKeyPressed(key, true) || consumed.has(key))
                continue;
            const bool taken = onPopupKey(key);
            settle();
            if (taken)
                consumed.add(key);
        }
    }

    const auto pressed = [&](ImGuiKey key) { return ImGui::IsKeyPressed(key, true) && !consumed.has(key); };
    const int page = std::max(1, static_cast<int>(std::floor(frame.windowSize.y / lineHeight_)) - 1);
    bool vertical = false;
    if (pressed(ImGuiKey_UpArrow)) {
        moveVertical(-1, shift);
        vertical = true;
    } else if (pressed(ImGuiKey_DownArrow)) {
        moveVertical(1, shift);
        vertical = true;
    } else if (pressed(ImGuiKey_PageUp)) {
        moveVertical(-page, shift);
        vertical = true;
    } else if (pressed(ImGuiKey_PageDown)) {
        moveVertical(page, shift);
        vertical = true;
    } else if (pressed(ImGuiKey_LeftArrow)) {
        moveLeft(ctrl, shift);
    } else if (pressed(ImGuiKey_RightArrow)) {
        moveRight(ctrl, shift);
    } else if (pressed(ImGuiKey_Home)) {
        moveHome(ctrl, shift);
    } else if (pressed(ImGuiKey_End)) {
        moveEnd(ctrl, shift);
    } else if (ctrl) {
        if (pressed(ImGuiKey_A)) {
            selectAll();
        } else if (pressed(ImGuiKey_C) || pressed(ImGuiKey_Insert)) {
            copyToClipboard(false);
        } else if (pressed(ImGuiKey_X)) {
            copyToClipboard(true);
        } else if (readOnly) {
        } else if (pressed(ImGuiKey_V)) {
            paste();
        } else if (pressed(ImGuiKey_Slash)) {
            toggleComment();
        } else if (pressed(ImGuiKey_Backspace)) {
            backspace(true);
        } else if (pressed(ImGuiKey_Delete)) {
            if (shift && !hasSelection())
                copyToClipboard(true);
            else
                deleteForward(true);
        } else if (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeypadEnter)) {
            newLine();
        } else if (pressed(ImGuiKey_Tab)) {
            tabKey(shift);
        }
    } else {
        bool handled = true;
        if (readOnly) {
            handled = false;
        } else if (shift && pressed(ImGuiKey_Insert)) {
            paste();
        } else if (pressed(ImGuiKey_Backspace)) {
            backspace(false);
        } else if (pressed(ImGuiKey_Delete)) {
            if (shift && !hasSelection())
                copyToClipboard(true);
            else
                deleteForward(false);
        } else if (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeypadEnter)) {
            newLine();
        } else if (pressed(ImGuiKey_Tab)) {
            tabKey(shift);
        } else {
            handled = false;
        }
        if (!handled && pressed(ImGuiKey_F12) && onGoToDefinition) {
            onGoToDefinition(wordAtCursor());
            settle();
        }
    }

    // Typed text. Control characters arrive only as keys.
    ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
    bool typed = false;
    if (!queue.empty()) {
        preferredColumn = -1;
        if (!ctrl && !readOnly) {
            std::string text;
            for (ImWchar c : queue)
                if (c >= 32 && c != 127)
                    appendUtf8(text, static_cast<unsigned int>(c));
            queue.resize(0);
            if (!text.empty()) {
                typeText(text);
                typed = true;
            }
        }
    }

    if (!vertical) {
        const bool held = ImGui::IsKeyDown(ImGuiKey_UpArrow) || ImGui::IsKeyDown(ImGuiKey_DownArrow) ||
                          ImGui::IsKeyDown(ImGuiKey_PageUp) || ImGui::IsKeyDown(ImGuiKey_PageDown);
        if (typed || ImGui::IsAnyMouseDown() || !held)
            preferredColumn = -1;
    }
}

} // namespace qorsdl::editor
