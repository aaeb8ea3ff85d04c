#pragma once

// The map editor with its mod panel over a mods folder and no window, and a
// Dear ImGui context of its own without a renderer, for the benchmarks of
// the panel's frames.

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/mod_panel/mod_panel.h"
#include "testdata/temp_folder.h"

#include <imgui.h>

#include <filesystem>
#include <memory>
#include <string_view>

namespace qor::bench {

struct ModPanelOnEditor {
    qor::testdata::TempFolder user;
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::ModPanel* panel = nullptr;
    ImGuiContext* imgui = nullptr;

    // The user folder, also the maps folder, is a new one tagged so.
    ModPanelOnEditor(std::string_view userFolderTag, const std::filesystem::path& modsFolder, ImVec2 displaySize)
        : user(userFolderTag) {
        qorsdl::editor::EditorContext context;
        context.userFolder = user.path();
        context.mapsFolder = user.path();
        context.modPanel = [modsFolder](qorsdl::MapEditor& e) {
            return std::make_unique<qorsdl::ModPanel>(e, modsFolder);
        };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(context));
        panel = static_cast<qorsdl::ModPanel*>(editor->modPanel.get());
        imgui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = displaySize;
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    }
    ~ModPanelOnEditor() { ImGui::DestroyContext(imgui); }
    ModPanelOnEditor(const ModPanelOnEditor&) = delete;
    ModPanelOnEditor& operator=(const ModPanelOnEditor&) = delete;
};

} // namespace qor::bench
