// Completion of the argument at the caret: the names a builtin's argument
// takes, offered while typing in its string literal or on Ctrl+Space, and
// the popup that lists them under the caret.

#include "qorsdl/src/editor/script_panel/script_panel.h"

#include "qorsdl/src/editor/core/map_editor.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {

void ScriptPanel::closeCompletion() {
    completion.active = false;
    completion.explicitly = false;
    completion.rows.clear();
}

void ScriptPanel::refreshCompletion(const qor::script::ArgReference& at, bool force) {
    Completion& c = completion;
    const bool changed = force || c.prefix != at.typed || c.kind != at.kind;
    c.kind = at.kind;
    c.inString = at.inLiteral;
    c.start = at.start;
    c.end = at.end;
    c.closingQuote = at.closed;
    c.prefix = at.typed;
    if (!changed)
        return;
    c.rows.clear();
    if (const auto list = qor::script::listOf(valueSets(), c.kind))
        c.rows = qor::script::completionMatches(*list, c.prefix, kCompletionRows);
    c.selected = 0;
    c.scrollToSelection = true;
}

void ScriptPanel::updateCompletion(bool typed) {
    Completion& c = completion;
    const std::string text = source.text();
    const auto at = qor::script::referenceAt(text, static_cast<std::uint64_t>(source.offsetOf(source.cursorPos())),
                                             c.active && c.explicitly);
    if (!at) {
        closeCompletion();
        c.dismissed = false;
        return;
    }
    if (!at->inLiteral) {
        c.dismissed = false;
        if (c.active && c.explicitly)
            refreshCompletion(*at, false);
        return;
    }
    const std::uint64_t literalStart = at->start;
    if (c.dismissed && c.dismissedStart == literalStart) {
        closeCompletion();
        return;
    }
    c.dismissed = false;
    if (c.active) {
        refreshCompletion(*at, false);
    } else if (typed) {
        c.active = true;
        c.explicitly = false;
        refreshCompletion(*at, true);
    }
}

void ScriptPanel::openCompletion(bool explicitly) {
    decompileOnOpen();
    const std::string text = source.text();
    const auto at =
        qor::script::referenceAt(text, static_cast<std::uint64_t>(source.offsetOf(source.cursorPos())), true);
    if (!at) {
        closeCompletion();
        editor.setStatus(
            "No value list here: the caret isn't in an argument that takes names from a known set (an "
            "effect, a sound, a thing type...)");
        return;
    }
    completion.active = true;
    completion.explicitly = explicitly;
    completion.dismissed = false;
    refreshCompletion(*at, true);
    updateCompletion(false);
}

bool ScriptPanel::completionKey(int key) {
    Completion& c = completion;
    if (!c.active)
        return false;
    const auto last = static_cast<std::int32_t>(c.rows.size()) - 1;
    const auto move = [&](std::int32_t by) {
        if (c.rows.empty())
            return;
        c.selected = std::clamp(c.selected + by, 0, last);
        c.scrollToSelection = true;
    };
    switch (key) {
        case ImGuiKey_Tab:
        case ImGuiKey_Enter:
        case ImGuiKey_KeypadEnter:
            if (c.rows.empty()) {
                closeCompletion();
                return false;
            }
            acceptCompletion(static_cast<std::size_t>(std::clamp(c.selected, 0, last)));
            return true;
        case ImGuiKey_UpArrow:
            move(-1);
            return true;
        case ImGuiKey_DownArrow:
            move(1);
            return true;
        case ImGuiKey_PageUp:
            move(-10);
            return true;
        case ImGuiKey_PageDown:
            move(10);
            return true;
        case ImGuiKey_Escape:
            if (c.inString) {
                c.dismissed = true;
                c.dismissedStart = c.start;
            }
            closeCompletion();
            return true;
        default:
            return false;
    }
}

void ScriptPanel::acceptCompletion(std::size_t row) {
    Completion& c = completion;
    const auto list = qor::script::listOf(valueSets(), c.kind);
    if (row >= c.rows.size() || !list || c.rows[row] >= list->entries.size()) {
        closeCompletion();
        return;
    }
    if (const auto reason = readOnlyReason()) {
        editor.setStatus(*reason);
        closeCompletion();
        return;
    }
    qor::script::ArgReference at;
    at.kind = c.kind;
    at.inLiteral = c.inString;
    at.start = c.start;
    at.end = c.end;
    at.closed = c.closingQuote;
    const std::string value = list->entries[c.rows[row]].name;
    closeCompletion();
    putValue(at, value);
}

void ScriptPanel::drawCompletion() {
    Completion& c = completion;
    const auto list = qor::script::listOf(valueSets(), c.kind);
    const float font = ImGui::GetFontSize();
    const bool thumbs = c.kind == 2 || c.kind == 12;
    const float rowHeight = thumbs ? std::floor(font * 1.7f) : font;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float visible = static_cast<float>(std::clamp<std::size_t>(c.rows.size(), 1, 12));
    const ImVec2 size(38 * font, visible * (rowHeight + style.ItemSpacing.y) + ImGui::GetTextLineHeightWithSpacing() +
                                     style.WindowPadding.y * 2 + 2);
    const ImGuiViewport* main = ImGui::GetMainViewport();
    ImVec2 pos = source.caretScreenPos();
    if (pos.y + size.y > main->Pos.y + main->Size.y)
        pos.y = std::max(main->Pos.y, pos.y - source.lineHeight() - size.y);
    if (pos.x + size.x > main->Pos.x + main->Size.x)
        pos.x = std::max(main->Pos.x, main->Pos.x + main->Size.x - size.x);
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (!ImGui::Begin("##argComplete", nullptr, flags)) {
        ImGui::End();
        return;
    }
    // In front of every other window, without taking the keyboard.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    c.hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
    const std::string_view title = qor::script::refListTitle(c.kind);
    ImGui::Text("%.*s  %d%s  (Enter/Tab insert, Esc close)", static_cast<int>(title.size()), title.data(),
                static_cast<int>(c.rows.size()), c.rows.size() >= kCompletionRows ? "+" : "");
    if (ImGui::BeginChild("##rows")) {
        if (!list || list->entries.empty()) {
            ImGui::TextUnformatted(qor::script::isMapElementKind(c.kind)
                                       ? "None on this map."
                                       : "Not available: the game's data isn't loaded.");
        } else if (c.rows.empty()) {
            const std::string_view kind = qor::script::refKindName(c.kind);
            ImGui::Text("No %.*s starts with or contains \"%s\".", static_cast<int>(kind.size()), kind.data(),
                        c.prefix.c_str());
        } else {
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(c.rows.size()), rowHeight + style.ItemSpacing.y);
            if (c.scrollToSelection)
                clipper.IncludeItemByIndex(c.selected);
            std::optional<std::size_t> clicked;
            while (clipper.Step())
                for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
                    const std::size_t index = c.rows[static_cast<std::size_t>(r)];
                    if (index >= list->entries.size())
                        continue;
                    const auto& entry = list->entries[index];
                    ImGui::PushID(r);
                    if (valueRow(entry, r == c.selected, thumbs, rowHeight, 0))
                        clicked = static_cast<std::size_t>(r);
                    if (r == c.selected && c.scrollToSelection) {
                        ImGui::SetScrollHereY(0.5f);
                        c.scrollToSelection = false;
                    }
                    ImGui::PopID();
                }
            if (clicked) {
                c.selected = static_cast<std::int32_t>(*clicked);
                acceptCompletion(*clicked);
            }
        }
    }
    ImGui::EndChild();
    if (c.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        source.requestFocus();
    ImGui::End();
}

} // namespace qorsdl
