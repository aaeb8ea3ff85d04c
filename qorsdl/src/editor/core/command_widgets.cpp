// A command drawn as a menu entry or a toolbar button, so that the menus,
// the toolbar, the palette and the shortcut all show and run one thing.

#include "qorsdl/src/editor/core/map_editor.h"

#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>

namespace qorsdl {

void MapEditor::commandMenuItem(const std::string& id) {
    const qor::mapedit::Command* command = registry.find(id);
    if (!command)
        return;
    const std::string keys = qor::mapedit::formatChord(registry.shortcut(id));
    const bool checked = command->checkedTest && command->checkedTest();
    const bool enabled = registry.enabled(id);
    if (ImGui::MenuItem(command->label.c_str(), keys.empty() ? nullptr : keys.c_str(), checked, enabled))
        registry.run(id);
    // A disabled entry counts as not hovered, so it shows no hint.
    if (enabled && !command->hint.empty())
        editor::hoverTooltip(command->hint.c_str());
}

void MapEditor::commandButton(const char* label, const std::string& id, bool active) {
    const qor::mapedit::Command* command = registry.find(id);
    if (active)
        ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_HeaderActive));
    const bool enabled = registry.enabled(id);
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Button(label))
        registry.run(id);
    ImGui::EndDisabled();
    if (active)
        ImGui::PopStyleColor();
    if (command && enabled) {
        std::string tip = command->label;
        if (const std::string keys = qor::mapedit::formatChord(registry.shortcut(id)); !keys.empty())
            tip += "  (" + keys + ")";
        if (!command->hint.empty())
            tip += "\n" + command->hint;
        editor::hoverTooltip(tip.c_str());
    }
    ImGui::SameLine();
}

} // namespace qorsdl
