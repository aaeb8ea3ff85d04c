// The dock layout's share of an editor frame: the dock space of the editor's
// six nodes laid out and its 23 panels begun, on a headless Dear ImGui
// context at 1280 x 800; and reading a layout's settings text.
#include "qorsdl/src/imgui_host/dock_layout.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using qorsdl::editor::DockId;
using qorsdl::editor::DockLayout;

const char* const panelNames[] = {
    "Map",      "Layers",    "Object List", "Content Browser",  "Properties", "Tool Options",
    "Problems", "History",   "Script",      "Script Reference", "Waypoints",  "Polygons",
    "Groups",   "Minimap",   "Map Info",    "Game Texts",       "Session",    "###Chat",
    "Mod",      "Mod Files", "Mod Code",    "Mod Reference",    "Mod Preview"};
const int panelNodes[] = {1, 0, 0, 4, 2, 3, 5, 5, 5, 3, 0, 0, 0, 3, 2, 5, 2, 2, 2, 0, 5, 3, 1};

void build(DockLayout& dock, DockId root) {
    dock.addNode(root);
    DockId rest = 0, right = 0, bottom = 0, nodes[6] = {};
    dock.splitNode(root, ImGuiDir_Right, 0.24f, &right, &rest);
    dock.splitNode(rest, ImGuiDir_Left, 0.20f, &nodes[0], &nodes[1]);
    dock.splitNode(nodes[1], ImGuiDir_Down, 0.40f, &bottom, &nodes[1]);
    dock.splitNode(right, ImGuiDir_Down, 0.45f, &nodes[3], &nodes[2]);
    dock.splitNode(bottom, ImGuiDir_Left, 0.64f, &nodes[4], &nodes[5]);
    for (int i = 0; i < 23; ++i)
        dock.dockWindow(panelNames[i], nodes[panelNodes[i]]);
    dock.finish(root);
}

struct Headless {
    Headless() {
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 800);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        dock.attach(context);
    }
    ~Headless() { ImGui::DestroyContext(context); }
    void frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 800));
        ImGui::Begin("##editor", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
        const DockId root = ImGui::GetID("EditorDock");
        if (!dock.hasNode(root))
            build(dock, root);
        dock.dockSpace(root, ImVec2(0, -24));
        ImGui::End();
        for (const char* name : panelNames) {
            if (dock.beginPanel(name, &open))
                ImGui::TextUnformatted(name);
            dock.endPanel();
        }
        ImGui::Render();
    }
    ImGuiContext* context = nullptr;
    DockLayout dock;
    bool open = true;
};

// Dear ImGui's own frame is in the figure too: an empty frame costs some of it.
void BM_DockFrame(benchmark::State& state) {
    Headless headless;
    for (int i = 0; i < 3; ++i)
        headless.frame();
    for (auto _ : state)
        headless.frame();
}
BENCHMARK(BM_DockFrame)->Unit(benchmark::kMicrosecond);

void BM_DockReadSettings(benchmark::State& state) {
    Headless headless;
    for (int i = 0; i < 3; ++i)
        headless.frame();
    const std::string text = headless.dock.settingsText();
    for (auto _ : state) {
        headless.dock.readSettingsText(text);
        benchmark::DoNotOptimize(headless.dock.nodeCount());
    }
}
BENCHMARK(BM_DockReadSettings)->Unit(benchmark::kMicrosecond);

} // namespace
