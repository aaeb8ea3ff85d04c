// The content tool's shell: one frame of the whole window (menus, top bar,
// the dock of nine windows, 500 log lines in view) at 1600 x 950 on the
// software renderer, against the 16 ms of a frame at 60 Hz; and the first
// layout's build.
#include "qorcontent/shell/shell.h"

#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;

    bool open(benchmark::State& state) {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        if (!SDL_Init(SDL_INIT_VIDEO)) {
            state.SkipWithError(SDL_GetError());
            return false;
        }
        window = SDL_CreateWindow("bench", 1600, 950, SDL_WINDOW_HIDDEN);
        renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
        if (!renderer) {
            state.SkipWithError(SDL_GetError());
            return false;
        }
        return true;
    }
    ~Window() {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

void frame(qorsdl::editor::ImGuiHost& host, videotools::gui::Shell& shell, SDL_Renderer* renderer) {
    host.newFrame();
    shell.frame(1.0 / 60);
    SDL_RenderClear(renderer);
    host.render();
}

void BM_ContentShellFrame(benchmark::State& state) {
    Window w;
    if (!w.open(state))
        return;
    qorsdl::editor::ImGuiHost host;
    host.init(w.window, w.renderer, "", qorsdl::editor::themeDark, false, 1.0f, true);
    {
        auto shell = std::make_unique<videotools::gui::Shell>(w.window, w.renderer, host, std::filesystem::path(),
                                                              videotools::gui::Settings{}, true);
        for (int i = 0; i < 500; ++i)
            shell->session.log("exported frame " + std::to_string(i) + " of the catalog into the export folder");
        frame(host, *shell, w.renderer);
        shell->showWindow("Log");
        frame(host, *shell, w.renderer);
        for (auto _ : state)
            frame(host, *shell, w.renderer);
    }
    host.shutdown();
}
BENCHMARK(BM_ContentShellFrame)->Unit(benchmark::kMillisecond);

void BM_ContentFirstLayout(benchmark::State& state) {
    Window w;
    if (!w.open(state))
        return;
    qorsdl::editor::ImGuiHost host;
    host.init(w.window, w.renderer, "", qorsdl::editor::themeDark, false, 1.0f, true);
    {
        videotools::gui::Shell shell(w.window, w.renderer, host, std::filesystem::path(), videotools::gui::Settings{},
                                     true);
        frame(host, shell, w.renderer);
        for (auto _ : state) {
            host.newFrame();
            ImGui::Begin("##contentEditor");
            shell.buildDockLayout(ImGui::GetID("ContentDock"));
            ImGui::End();
            ImGui::EndFrame();
            shell.focusQueue.clear();
        }
    }
    host.shutdown();
}
BENCHMARK(BM_ContentFirstLayout)->Unit(benchmark::kMicrosecond);

} // namespace
