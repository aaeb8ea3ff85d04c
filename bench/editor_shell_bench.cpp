// The editor shell's per-frame work: the command palette's search (run every
// frame it is open; under 0.2 ms for a two-word query over 300 commands),
// the shortcut look-up of a key press, a theme's application, and one frame
// of the Dear ImGui host on the software renderer.
#include "mapedit/base/command_registry.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"

#include "bench/software_window.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

namespace {

using qor::mapedit::Chord;
using qor::mapedit::Command;
using qor::mapedit::CommandRegistry;

// 300 commands over the seven menus, with labels and ids of the editor's
// shape; every third one has a shortcut.
CommandRegistry manyCommands() {
    static const char* const menus[] = {"File", "Edit", "Select", "View", "Tools", "Window", "Help"};
    static const char* const words[] = {"Save", "Open", "Toggle", "Show", "Select", "Move",   "Rotate",
                                        "Zoom", "Grid", "Layer",  "Wall", "Floor",  "Object", "Waypoint"};
    CommandRegistry registry;
    for (int i = 0; i < 300; ++i) {
        Command command;
        const std::string menu = menus[i % 7];
        const std::string first = words[i % 14];
        const std::string second = words[(i / 14 + 3) % 14];
        command.menu = menu;
        command.label = first + " " + second + " " + std::to_string(i);
        std::string group = menu;
        group[0] = static_cast<char>(group[0] - 'A' + 'a');
        command.id = group + "." + first + second + std::to_string(i);
        command.id[group.size() + 1] = static_cast<char>(command.id[group.size() + 1] - 'A' + 'a');
        if (i % 3 == 0)
            command.defaultChord = Chord{i % 2 == 0, i % 5 == 0, false, "F" + std::to_string(i % 24 + 1)};
        command.action = [] {};
        registry.add(std::move(command));
    }
    return registry;
}

void BM_PaletteSearchTwoWords(benchmark::State& state) {
    const CommandRegistry registry = manyCommands();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.search("sa as"));
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_PaletteSearchTwoWords)->Unit(benchmark::kMicrosecond);

void BM_ByShortcut(benchmark::State& state) {
    CommandRegistry registry = manyCommands();
    // A chord no command has walks the whole table.
    const Chord missing{true, true, true, "Z"};
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.byShortcut(missing));
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_ByShortcut)->Unit(benchmark::kMicrosecond);

void BM_ApplyTheme(benchmark::State& state) {
    ImGui::CreateContext();
    qorsdl::editor::ImGuiHost host;
    int theme = 0;
    for (auto _ : state) {
        host.applyTheme(theme, 1.25f);
        theme = (theme + 1) % 3;
    }
    ImGui::DestroyContext();
}
BENCHMARK(BM_ApplyTheme)->Unit(benchmark::kMicrosecond);

// newFrame and render of a panel of 200 items at 1280 x 800 on the
// software renderer, under SDL's offscreen driver.
void BM_HostFrame(benchmark::State& state) {
    const qor::bench::SoftwareWindow screen(1280, 800);
    if (!screen.renderer) {
        state.SkipWithError(screen.error.c_str());
        return;
    }
    SDL_Window* window = screen.window;
    SDL_Renderer* renderer = screen.renderer;
    {
        qorsdl::editor::ImGuiHost host;
        host.init(window, renderer, "", qorsdl::editor::themeMedium, false, 1.0f, true);
        bool flags[200] = {};
        const auto frame = [&] {
            host.newFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1280, 800));
            ImGui::Begin("Panel");
            for (int i = 0; i < 200; ++i) {
                ImGui::PushID(i);
                if (i % 2 == 0)
                    ImGui::Checkbox("Layer switch", &flags[i]);
                else
                    ImGui::Selectable("Object entry", flags[i]);
                ImGui::PopID();
            }
            ImGui::End();
            SDL_RenderClear(renderer);
            host.render();
        };
        frame(); // builds the font atlas
        for (auto _ : state)
            frame();
    }
}
BENCHMARK(BM_HostFrame)->Unit(benchmark::kMillisecond);

} // namespace
