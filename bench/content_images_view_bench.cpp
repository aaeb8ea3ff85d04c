// The Images window's list over 60,000 slots: recomputing the filtered list
// on a key change, by a name and by an index list; and one frame of the
// window scrolled to the middle of the list with cold caches, on the
// software renderer, against the 16 ms of a frame at 60 Hz.
#include "qorcontent/views/images_view.h"

#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "bench/software_window.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

namespace {

using namespace videotools::gui;

SlotFacts sixtyThousand() {
    SlotFacts f;
    f.count = 60'000;
    f.bagCount = 40'000;
    f.packOpen = true;
    f.name = [](std::int32_t s) { return s < 40'000 ? "img" + std::to_string(s) + ".pcx" : std::string(); };
    f.type = [](std::int32_t s) { return static_cast<std::uint8_t>(s % 9); };
    f.hasHd = [](std::int32_t s) { return s % 2 == 0; };
    f.edited = [](std::int32_t) { return false; };
    return f;
}

void BM_ImagesFilterByName(benchmark::State& state) {
    const SlotFacts facts = sixtyThousand();
    SlotFilter filter;
    filter.text = "g12";
    for (auto _ : state)
        benchmark::DoNotOptimize(filterSlots(filter, facts));
}
BENCHMARK(BM_ImagesFilterByName)->Unit(benchmark::kMillisecond);

void BM_ImagesFilterByIndexList(benchmark::State& state) {
    const SlotFacts facts = sixtyThousand();
    SlotFilter filter;
    filter.text = "100-200,305";
    for (auto _ : state)
        benchmark::DoNotOptimize(filterSlots(filter, facts));
}
BENCHMARK(BM_ImagesFilterByIndexList)->Unit(benchmark::kMillisecond);

// Each frame starts with both texture caches emptied, so every visible
// thumbnail and the detail pane's image are decoded and made anew (the list's
// within the cache's budget of a frame).
void BM_ImagesScrolledListFrameColdCaches(benchmark::State& state) {
    const qor::testdata::TempFolder game("qor-images-view-bench");
    const auto files = qor::testdata::buildImageBag(qor::testdata::syntheticImageBag(6'000, 10, 7).segments, true);
    game.write("video.bag", files.bag);
    game.write("video.idx", files.index);

    const qor::bench::SoftwareWindow screen(1280, 720, SDL_WINDOW_HIDDEN);
    if (!screen.renderer) {
        state.SkipWithError(screen.error.c_str());
        return;
    }
    SDL_Window* window = screen.window;
    SDL_Renderer* renderer = screen.renderer;
    qorsdl::editor::ImGuiHost host;
    host.init(window, renderer, "", qorsdl::editor::themeDark, false, 1.0f, true);
    {
        Settings settings;
        Session session(window, renderer, settings, 1.0f);
        session.openGame(game.path());
        ImagesView view(session);
        const auto frame = [&] {
            host.newFrame();
            session.update();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1280, 720));
            ImGui::Begin("Images");
            view.draw();
            ImGui::End();
            SDL_RenderClear(renderer);
            host.render();
        };
        if (session.imageCount() != 60'000) {
            state.SkipWithError("the fixture bag does not hold 60,000 images");
        } else {
            view.select(30'000);
            frame();
            frame();
            for (auto _ : state) {
                state.PauseTiming();
                session.bagTextures.clear();
                session.hdTextures.clear();
                state.ResumeTiming();
                frame();
            }
            // The images decoded by the last frame: the visible rows' and the detail pane's.
            state.counters["decoded"] = static_cast<double>(session.bagTextures.size());
        }
    }
    host.shutdown();
}
BENCHMARK(BM_ImagesScrolledListFrameColdCaches)->Unit(benchmark::kMillisecond);

} // namespace
