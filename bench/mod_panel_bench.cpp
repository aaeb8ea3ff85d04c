// The mod panel's share of a 16 ms frame: its tick and its three windows
// drawn with a 300-file mod and 8 code tabs open, in a Dear ImGui context
// without a renderer; and listing a mod folder of 1,024 entries.
#include "bench/mod_panel_on_editor.h"
#include "mapedit/mod_model/mod_listing.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

std::string scriptText(int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i)
        out += "local value" + std::to_string(i) + " = qor.say(\"line " + std::to_string(i) + "\") -- note\n";
    return out;
}

void BM_ModPanelFrame300Files8Tabs(benchmark::State& state) {
    qor::testdata::TempFolder mods("qor-bench-modpanel");
    mods.write("big/mode.json", R"({"api": 1, "id": "big", "name": "Big", "server": "", "ui": ""})");
    const std::string script = scriptText(400);
    for (int i = 0; i < 299; ++i)
        mods.write("big/f" + std::to_string(i / 30) + "/s" + std::to_string(i) + ".luau", script);
    qor::bench::ModPanelOnEditor rig("qor-bench-modpanel-user", mods.path(), ImVec2(1920, 1080));
    qorsdl::ModPanel& panel = *rig.panel;
    panel.openMod(mods / "big");
    for (int i = 0; i < 8; ++i)
        panel.openFile("f" + std::to_string(i) + "/s" + std::to_string(i * 30) + ".luau");
    const auto frame = [&] {
        ImGui::NewFrame();
        panel.frame();
        panel.drawWindows();
        ImGui::Render();
    };
    for (int i = 0; i < 10; ++i)
        frame();
    for (auto _ : state)
        frame();
    state.counters["files"] = static_cast<double>(panel.files.size());
    state.counters["tabs"] = static_cast<double>(panel.tabs.size());
}
BENCHMARK(BM_ModPanelFrame300Files8Tabs)->Unit(benchmark::kMicrosecond);

void BM_ListModFiles1024(benchmark::State& state) {
    qor::testdata::TempFolder mod("qor-bench-modlisting");
    for (int i = 0; i < 1024; ++i)
        mod.write("d" + std::to_string(i % 16) + "/file" + std::to_string(i) + ".luau", "x");
    std::size_t listed = 0;
    for (auto _ : state) {
        listed = qor::mapedit::listModFiles(mod.path()).size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["entries"] = static_cast<double>(listed);
}
BENCHMARK(BM_ListModFiles1024)->Unit(benchmark::kMicrosecond);

} // namespace
