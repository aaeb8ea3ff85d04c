#include "qorsdl/src/editor/imgui_host/panel_helpers.h"

#include <cctype>

namespace qorsdl::editor {

void hoverTooltip(const char* text, ImGuiHoveredFlags flags) {
    if (ImGui::IsItemHovered(flags))
        ImGui::SetTooltip("%s", text);
}

std::string toLower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace qorsdl::editor
