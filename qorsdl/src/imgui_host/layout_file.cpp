#include "qorsdl/src/imgui_host/layout_file.h"

#include "qor/core/files.h"

#include <SDL3/SDL.h>
#include <imgui.h>

namespace qorsdl::editor {

std::vector<std::uint8_t> readLayoutFile(const std::filesystem::path& path) {
    return qor::readFile(path, maxLayoutFileBytes);
}

void loadLayoutText(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || !ImGui::GetCurrentContext())
        return;
    // A section starts at a line that opens with '[' and closes with ']',
    // as Dear ImGui reads them; the text is cut before the first one too many.
    std::size_t sections = 0;
    std::size_t length = bytes.size();
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (end > start && bytes[start] == '[' && bytes[end - 1] == ']' && ++sections > maxLayoutSections) {
            length = start;
            SDL_Log("map editor: the layout holds more than %zu windows and tables: the rest was left out",
                    maxLayoutSections);
            break;
        }
        start = end + 1;
    }
    if (length == 0)
        return;
    ImGui::LoadIniSettingsFromMemory(reinterpret_cast<const char*>(bytes.data()), length);
}

} // namespace qorsdl::editor
