// The "Sprites" window: its search over 20,000 entries of 200,000 frames on
// a change, by a name and by an image number; a frame of a 1,000-frame track
// with onion skin and overlay on the software renderer; registering 1,000
// frames.
#include "qorcontent/catalog/frame_registration.h"
#include "qorcontent/catalog_view/catalog_view.h"

#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace videotools;
using namespace videotools::gui;

Catalog bigCatalog() {
    Catalog catalog;
    catalog.categories.resize(kCategoryCount);
    for (int e = 0; e < 20'000; ++e) {
        CatalogEntry entry;
        entry.name = "Type" + std::to_string(e);
        Sequence sequence;
        sequence.name = "Loop";
        Track track;
        for (int f = 0; f < 10; ++f)
            track.frames.push_back(e * 10 + f);
        sequence.tracks.push_back(track);
        entry.sequences.push_back(sequence);
        catalog.categories[static_cast<std::size_t>(e) % kCategoryCount].entries.push_back(std::move(entry));
    }
    return catalog;
}

void refilterBy(benchmark::State& state, const char* text) {
    Settings settings;
    Session session(nullptr, nullptr, settings, 1.0f);
    CatalogView view(session);
    view.catalog = bigCatalog();
    std::snprintf(view.search.data(), view.search.size(), "%s", text);
    for (auto _ : state) {
        view.lastFilter = "\x01"; // a change
        view.refilter();
        benchmark::DoNotOptimize(view.matches.size());
    }
}

void BM_SpritesRefilterByName(benchmark::State& state) {
    refilterBy(state, "type12");
}
BENCHMARK(BM_SpritesRefilterByName)->Unit(benchmark::kMillisecond);

void BM_SpritesRefilterByImage(benchmark::State& state) {
    refilterBy(state, "#123");
}
BENCHMARK(BM_SpritesRefilterByImage)->Unit(benchmark::kMillisecond);

void BM_SpritesRegisterFrames(benchmark::State& state) {
    std::vector<FrameRect> rects;
    for (int i = 0; i < 1000; ++i)
        rects.push_back({-(i % 40), -(i % 30), 20 + i % 50, 30 + i % 20});
    for (auto _ : state)
        benchmark::DoNotOptimize(registerFrames(rects.data(), rects.size()));
}
BENCHMARK(BM_SpritesRegisterFrames)->Unit(benchmark::kMicrosecond);

// The whole frame: the view laid out, drawn and rendered on the software
// renderer into a 1280 x 800 window.
void BM_SpritesFrameOfALongTrack(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bench", 1280, 800, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, "software");
    {
        qorsdl::editor::ImGuiHost host;
        host.init(window, renderer, "", qorsdl::editor::themeDark, false, 1.0f, true);
        Settings settings;
        Session session(window, renderer, settings, 1.0f);
        session.bagTextures.setDecoder([](std::int32_t index) -> std::optional<SourceImage> {
            SourceImage image;
            image.width = image.height = image.drawWidth = image.drawHeight = 24 + index % 16;
            image.offsetX = image.offsetY = -image.width / 2;
            image.rgba.assign(static_cast<std::size_t>(image.width * image.height) * 4, 200);
            return image;
        });
        CatalogView view(session);
        view.catalog.categories.resize(1);
        CatalogEntry entry;
        entry.name = "Long";
        Sequence sequence;
        sequence.name = "loop";
        sequence.kind = "Loop";
        sequence.frameDelay = 0;
        Track track;
        for (int f = 0; f < 1000; ++f)
            track.frames.push_back(f);
        sequence.tracks.push_back(track);
        entry.sequences.push_back(sequence);
        view.catalog.categories[0].entries.push_back(entry);
        view.selectEntry(0, 0);
        view.onionSkin = view.showRegistration = true;
        for (int f = 0; f < 1000; ++f)
            session.bagTextures.getNow(f);
        for (auto _ : state) {
            host.newFrame();
            session.bagTextures.newFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1280, 800));
            ImGui::Begin("Sprites");
            view.draw(ImGui::GetContentRegionAvail().y, 1.0 / 60);
            ImGui::End();
            SDL_RenderClear(renderer);
            host.render();
        }
        session.bagTextures.clear();
        host.shutdown();
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_SpritesFrameOfALongTrack)->Unit(benchmark::kMillisecond);

} // namespace
