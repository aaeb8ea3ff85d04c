// The export bar above the "Sprites" window's catalog: the export folder,
// its Browse and Open, and "Export everything..." with its question.
#include "qorcontent/session/file_url.h"
#include "qorcontent/shell/shell.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace videotools::gui {

void Shell::exportBar() {
    std::array<char, 1024>& out = catalog.outDir;
    if (auto folder = session.dialogs.take(2)) {
        const std::size_t n = std::min(folder->size(), out.size() - 1);
        std::memcpy(out.data(), folder->data(), n);
        out[n] = '\0';
    }
    const float s = scale();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Export to");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(300 * s);
    ImGui::InputText("##out", out.data(), out.size());
    ImGui::SameLine();
    if (ImGui::Button("Browse##out"))
        session.dialogs.show(2, FileDialogs::openFolder, window, out.data(), nullptr, 0);
    ImGui::SameLine();
    if (ImGui::Button("Open##out")) {
        const std::filesystem::path folder = std::string(out.data());
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        SDL_OpenURL(fileUrl(folder).c_str());
    }
    ImGui::SameLine(0, 24 * s);
    ImGui::BeginDisabled(session.hasJob() || !session.bagOpen());
    if (ImGui::Button("Export everything..."))
        ImGui::OpenPopup("Export everything");
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::TextDisabled("PNG frames + animation.json per animation, from video.bag as saved on disk");
    if (ImGui::BeginPopupModal("Export everything", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Export every category (%zu images, counting images used more than once) to",
                    static_cast<std::size_t>(catalog.frameCount()));
        ImGui::TextUnformatted(out.data());
        ImGui::TextDisabled("This takes a few minutes and a few gigabytes.");
        if (ImGui::Button("Export")) {
            catalog.exportEverything();
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel"))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

} // namespace videotools::gui
