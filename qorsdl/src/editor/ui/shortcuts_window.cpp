// The Keyboard Shortcuts window: every command with its shortcut, rebinding
// through the key handler's capture, the overrides' resets and the
// shortcuts two commands share.

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

namespace qorsdl::editor {

using qor::mapedit::Command;

namespace {

// A button as wide as the column showing the text centred and as typed: key
// names come from the settings file, where "##" must not hide the rest.
bool textButton(const std::string& text) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const bool pressed = ImGui::Button("##key", ImVec2(-1, ImGui::GetFrameHeight()));
    const ImVec2 size = ImGui::GetItemRectSize();
    const ImVec2 textSize = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false);
    const ImVec2 at(pos.x + std::max(0.0f, (size.x - textSize.x) * 0.5f), pos.y + ImGui::GetStyle().FramePadding.y);
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.data(), text.data() + text.size());
    return pressed;
}

} // namespace

void EditorWindow::keyboardShortcuts() {
    MapEditor& e = editor_;
    const float s = scale();
    ImGui::SetNextWindowSize(ImVec2(620 * s, 560 * s), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Keyboard Shortcuts", &e.shortcutsRequested)) {
        ImGui::End();
        return;
    }
    ImGui::SetNextItemWidth(240 * s);
    ImGui::InputTextWithHint("##kf", "Filter", keysFilter_.data(), keysFilter_.size());
    ImGui::SameLine();
    if (ImGui::Button("Reset All")) {
        e.registry.resetAllShortcuts();
        e.saveSettings();
    }
    const auto conflicts = e.registry.conflicts();
    const ImVec4 error = palette()[paletteError];
    if (!conflicts.empty())
        ImGui::TextColored(error, "%zu shortcut conflicts (the first command listed wins)", conflicts.size());
    if (e.shortcutCapture) {
        const Command* captured = e.registry.find(*e.shortcutCapture);
        ImGui::TextColored(palette()[paletteWarning],
                           "Press the new shortcut for \"%s\" (Escape cancels, Backspace clears)",
                           captured ? captured->label.c_str() : e.shortcutCapture->c_str());
    }
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable("##keys", 4, flags)) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("Menu", ImGuiTableColumnFlags_WidthFixed, 70 * s);
        ImGui::TableSetupColumn("Command", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Shortcut", ImGuiTableColumnFlags_WidthFixed, 150 * s);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 60 * s);
        ImGui::TableHeadersRow();
        const std::string filter =
            toLower(std::string(keysFilter_.data(), strnlen(keysFilter_.data(), keysFilter_.size())));
        std::optional<std::string> capture;
        for (const Command& c : e.registry.commands()) {
            if (!filter.empty() && toLower(c.menu + " " + c.label).find(filter) == std::string::npos)
                continue;
            ImGui::PushID(c.id.c_str(), c.id.c_str() + c.id.size());
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextDisabled("%s", c.menu.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(c.label.c_str());
            if (!c.hint.empty())
                hoverTooltip(c.hint.c_str());
            ImGui::TableNextColumn();
            const Command* other = nullptr;
            for (const auto& [first, second] : conflicts) {
                if (first == c.id)
                    other = e.registry.find(second);
                else if (second == c.id)
                    other = e.registry.find(first);
            }
            const bool inConflict = other != nullptr;
            const std::string keys = formatChord(e.registry.shortcut(c.id));
            const std::string text = e.shortcutCapture == c.id ? "..." : keys.empty() ? "(none)" : keys;
            if (inConflict)
                ImGui::PushStyleColor(ImGuiCol_Text, error);
            if (textButton(text))
                capture = c.id;
            if (inConflict)
                ImGui::PopStyleColor();
            if (other) {
                const std::string tip = "Also on " + other->label;
                hoverTooltip(tip.c_str());
            }
            ImGui::TableNextColumn();
            ImGui::BeginDisabled(!e.registry.overrides().contains(c.id));
            if (ImGui::SmallButton("Reset")) {
                e.registry.resetShortcut(c.id);
                e.saveSettings();
            }
            ImGui::EndDisabled();
            ImGui::PopID();
        }
        ImGui::EndTable();
        if (capture)
            e.shortcutCapture = std::move(capture);
    }
    ImGui::End();
}

} // namespace qorsdl::editor
