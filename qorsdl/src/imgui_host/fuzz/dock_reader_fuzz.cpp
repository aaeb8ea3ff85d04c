// Random settings text into the dock's reader through Dear ImGui's loader,
// then a frame that lays the tree out with panels in it and drags the mouse
// over it, and the text written back read once more.
#include "qorsdl/src/imgui_host/dock_layout.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void frame(qorsdl::editor::DockLayout& dock, bool& open, float mouseX, float mouseY, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(mouseX, mouseY);
    io.AddMouseButtonEvent(0, down);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##editor", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
    // The dock spaces the seeds name, and one no text names.
    for (qorsdl::editor::DockId id : {0x100u, 0xBE4FC6E6u, 7u})
        dock.dockSpace(id, ImVec2(0, 0));
    ImGui::End();
    for (const char* name : {"Map", "Layers", "A", "B", "Chat (1)###Chat", "W3"}) {
        dock.setNextWindowClass({name[0] == 'M', name[0] == 'M'});
        if (dock.beginPanel(name, &open))
            ImGui::TextUnformatted(name);
        dock.endPanel();
    }
    ImGui::Render();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 800);
    io.DeltaTime = 1.0f / 60;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.ConfigInputTrickleEventQueue = false;
    {
        qorsdl::editor::DockLayout dock;
        dock.attach(context);
        bool open = true;
        // Dear ImGui measures a zero size with strlen, as the editor's
        // layout loading knows.
        if (size > 0)
            ImGui::LoadIniSettingsFromMemory(reinterpret_cast<const char*>(data), size);
        if (dock.nodeCount() > qorsdl::editor::DockLayout::maxNodes)
            __builtin_trap();
        const float x = size > 0 ? data[0] * 5.0f : 300.0f;
        const float y = size > 1 ? data[1] * 3.0f : 300.0f;
        frame(dock, open, 0, 0, false);
        frame(dock, open, x, y, false);
        frame(dock, open, x, y, true);
        frame(dock, open, x + 400, y + 200, true);
        frame(dock, open, x + 400, y + 200, false);
        const std::string text = dock.settingsText();
        dock.readSettingsText(text);
        if (dock.settingsText() != text)
            __builtin_trap();
        dock.detach();
    }
    ImGui::DestroyContext(context);
    return 0;
}
