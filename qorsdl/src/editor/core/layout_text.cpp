#include "qorsdl/src/editor/core/layout_text.h"

#include <imgui.h>

namespace qorsdl::editor {

void loadLayoutText(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || !ImGui::GetCurrentContext())
        return;
    ImGui::LoadIniSettingsFromMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace qorsdl::editor
