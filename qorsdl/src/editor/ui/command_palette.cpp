// The command palette: a popup near the top of the window that ranks the
// commands by the words typed and runs the chosen one.

#include "qorsdl/src/editor/ui/command_palette.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/ui/editor_window.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

namespace qorsdl::editor {

using qor::mapedit::Command;
using qor::mapedit::formatChord;

int paletteRowAfter(int row, int results, PaletteKey key) {
    switch (key) {
        case PaletteKey::Down:
            return std::min(row + 1, results - 1);
        case PaletteKey::Up:
            return std::max(row - 1, 0);
    }
    return row;
}

void EditorWindow::commandPalette() {
    MapEditor& e = editor_;
    if (!e.paletteOpen)
        return;
    const float s = scale();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + viewport->WorkSize.x * 0.5f, viewport->WorkPos.y + 60 * s),
                            ImGuiCond_Always, ImVec2(0.5f, 0));
    ImGui::SetNextWindowSize(ImVec2(520 * s, 0));
    if (e.paletteFocus)
        ImGui::OpenPopup("##palette");
    if (!ImGui::BeginPopup("##palette")) {
        e.paletteOpen = false;
        return;
    }
    // The query is always a terminated text of at most 127 bytes.
    e.paletteQuery.back() = '\0';
    if (e.paletteFocus) {
        ImGui::SetKeyboardFocusHere();
        e.paletteFocus = false;
    }
    ImGui::SetNextItemWidth(-1);
    if (ImGui::InputTextWithHint("##q", "Type a command", e.paletteQuery.data(), e.paletteQuery.size()))
        e.paletteRow = 0;
    const std::vector<const Command*> results = e.registry.search(e.paletteQuery.data());
    const int count = static_cast<int>(results.size());
    const Command* chosen = nullptr;
    if (ImGui::IsKeyPressed(ImGuiKey_DownArrow, true))
        e.paletteRow = paletteRowAfter(e.paletteRow, count, PaletteKey::Down);
    if (ImGui::IsKeyPressed(ImGuiKey_UpArrow, true))
        e.paletteRow = paletteRowAfter(e.paletteRow, count, PaletteKey::Up);
    if ((ImGui::IsKeyPressed(ImGuiKey_Enter, true) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, true)) &&
        e.paletteRow >= 0 && e.paletteRow < count)
        chosen = results[static_cast<std::size_t>(e.paletteRow)];

    const float height = static_cast<float>(std::min(count, 12)) * ImGui::GetTextLineHeightWithSpacing() + 8;
    ImGui::BeginChild("##list", ImVec2(-1, height));
    for (int i = 0; i < count; ++i) {
        const Command& c = *results[static_cast<std::size_t>(i)];
        const bool enabled = e.registry.enabled(c.id);
        if (!enabled)
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::PushID(c.id.c_str(), c.id.c_str() + c.id.size());
        const std::string text = c.menu + ": " + c.label;
        const ImVec2 pos = ImGui::GetCursorScreenPos();
        // Drawn apart from the id, so that a label's own "##" shows as typed.
        if (ImGui::Selectable("##row", i == e.paletteRow))
            chosen = &c;
        ImGui::GetWindowDrawList()->AddText(pos, ImGui::GetColorU32(ImGuiCol_Text), text.data(),
                                            text.data() + text.size());
        ImGui::PopID();
        if (!enabled)
            ImGui::PopStyleColor();
        if (i == e.paletteRow)
            ImGui::SetScrollHereY(0.5f);
        if (const std::string keys = formatChord(e.registry.shortcut(c.id)); !keys.empty()) {
            ImGui::SameLine(ImGui::GetWindowWidth() - ImGui::CalcTextSize(keys.c_str()).x - 16);
            ImGui::TextDisabled("%s", keys.c_str());
        }
    }
    if (count == 0)
        ImGui::TextDisabled("No command matches.");
    ImGui::EndChild();
    const std::string chosenId = chosen ? chosen->id : std::string{};
    if (ImGui::IsKeyPressed(ImGuiKey_Escape) || chosen) {
        ImGui::CloseCurrentPopup();
        e.paletteOpen = false;
    }
    ImGui::EndPopup();
    if (!chosenId.empty())
        e.registry.run(chosenId);
}

} // namespace qorsdl::editor
