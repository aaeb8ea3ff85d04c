#include "qorsdl/src/editor/imgui_host/panel_helpers.h"

#include "qor/core/ascii_case.h"

namespace qorsdl::editor {

void hoverTooltip(const char* text, ImGuiHoveredFlags flags) {
    if (ImGui::IsItemHovered(flags))
        ImGui::SetTooltip("%s", text);
}

std::string toLower(std::string text) {
    return qor::lowerAscii(text);
}

} // namespace qorsdl::editor
