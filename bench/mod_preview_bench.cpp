// The Mod Preview's share of a 16 ms frame: a UI of 200 draw commands and 36
// labels run, drawn on its screen at scale 2 and its side column shown, in a
// Dear ImGui context without a renderer.
#include "bench/mod_panel_on_editor.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

namespace {

constexpr const char* kBusyUi = R"(
local ui = {}
function ui.start()
    qor.window("a", { title = "A", x = 20, y = 40, w = 300, h = 200 })
    qor.window("b", { title = "B", x = 340, y = 40, w = 280, h = 200, frame = false })
    for i = 1, 36 do qor.label(i, "Label " .. i) end
end
function ui.draw(w)
    for i = 0, 24 do
        qor.box(i * 5, i * 3, 20, 10, { 40, 80 + i, 120, 200 })
        qor.outline(i * 5, i * 3, 20, 10, "gold")
        qor.text("t" .. i, i * 5, i * 3 + 12, "white")
        qor.line(0, i * 4, 200, i * 4, "grey", 2)
    end
    if w == "b" then qor.hitArea(0, 0, 100, 100) end
end
return ui
)";

void BM_ModPreviewFrame200Draws36Labels(benchmark::State& state) {
    qor::testdata::TempFolder mods("qor-bench-modpreview");
    mods.write("busy/mode.json",
               R"({"api": 1, "id": "busy", "name": "Busy", "server": "", "ui": "ui/main.luau", "uiApi": 5})");
    mods.write("busy/ui/main.luau", kBusyUi);
    qor::bench::ModPanelOnEditor rig("qor-bench-modpreview-user", mods.path(), ImVec2(1920, 1200));
    qorsdl::ModPanel& panel = *rig.panel;
    panel.openMod(mods / "busy");
    panel.formShown = panel.filesShown = panel.codeShown = panel.referenceShown = false;
    rig.editor->registry.run("mod.preview");
    // 200 + 16 units of side column and padding wide, 960 tall: scale 2.
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetWindowPos("Mod Preview", ImVec2(0, 0));
        ImGui::SetWindowSize("Mod Preview", ImVec2(1510, 1000));
        panel.frame();
        panel.drawWindows();
        ImGui::Render();
    };
    for (int i = 0; i < 10; ++i)
        frame();
    for (auto _ : state)
        frame();
    std::size_t draws = 0;
    for (const auto& w : panel.preview.windows())
        draws += w.draws.size();
    state.counters["draws"] = static_cast<double>(draws);
    state.counters["labels"] = static_cast<double>(panel.preview.labels().size());
    state.counters["running"] = panel.preview.running() ? 1 : 0;
}
BENCHMARK(BM_ModPreviewFrame200Draws36Labels)->Unit(benchmark::kMicrosecond);

} // namespace
