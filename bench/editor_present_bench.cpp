// The editor's whole frame with the stock-size map (the fixture game's
// Expanse) on the software renderer,
// presented: a 254 x 254 floor, 5,000 walls and 5,000 objects at 1280 x 800
// and 1920 x 1080 (the benchmark's first two arguments), the drag and the
// paint also zoomed out over the top of the map with the 1,000 dragged crates
// all in view (the third argument, the zoom in hundredths),
// the frame built, drawn and presented as the program does, against a
// 60 Hz frame (16.7 ms): idle (each frame drawn, as an editor that is not
// resting draws it), dragging 1,000 objects, painting, panning zoomed out
// (each frame the kept floor moved by whole pixels and the strips it brings
// into view drawn; the zoomed-out drag and the pan against 12 ms, every
// wall and object of the map in view drawn each frame), and the interface's draw
// through Dear ImGui's backend against the rectangle path in turns (same
// draw data, same pixels; `speed_vs_ref` is the backend's time over ours).
// The pointer hovering over the map with 2,000 objects and 12,726 floor
// cells selected, the Properties panel showing them (target under 8 ms).
#include "bench/editor_on_window.h"
#include "bench/paired_turns.h"

#include "mapedit/selection/move_selection.h"
#include "qorsdl/src/imgui_host/draw_data_render.h"
#include "qorsdl/src/imgui_host/imgui_host.h"

#include <benchmark/benchmark.h>
#include <imgui_impl_sdlrenderer3.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// As the program has it on the software renderer: the window's pixels go
// to the screen through its own framebuffer, not a GPU renderer's texture.
struct PlainFramebuffer {
    PlainFramebuffer() { SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); }
    ~PlainFramebuffer() { SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION); }
    PlainFramebuffer(const PlainFramebuffer&) = delete;
    PlainFramebuffer& operator=(const PlainFramebuffer&) = delete;
};

// The editor over the fixture game's Expanse, the stock-size map: a
// 254 x 254 floor, 5,000 walls and 5,000 crates, as `qorcore --map-editor
// Expanse` opens it.
struct StockSizeEditor : PlainFramebuffer, qor::bench::EditorOnWindow {
    explicit StockSizeEditor(int width = 1280, int height = 800, int zoom = 75) : EditorOnWindow(0, width, height) {
        if (!editor || !editor->openMap(game.path() / "maps" / "Expanse" / "Expanse.map")) {
            editor.reset();
            return;
        }
        presentedFrame();
        editor->zoom = static_cast<float>(zoom) / 100;
        if (zoom != 75)
            editor->viewCentre = {2944, 1500};
        for (int i = 0; i < 3; ++i)
            presentedFrame();
    }
    void presentedFrame() {
        editor->frame();
        SDL_RenderPresent(renderer);
    }
};

// What the last frame drew, beside the goal (the 60 Hz frame unless told).
void frameCounters(benchmark::State& state, const StockSizeEditor& f, double goalMs = 16.7) {
    const qorsdl::editor::DrawDataCounts counts = qorsdl::editor::lastDrawDataCounts();
    state.counters["fills"] = static_cast<double>(counts.fills);
    state.counters["copies"] = static_cast<double>(counts.copies);
    state.counters["triangles"] = static_cast<double>(counts.triangles);
    state.counters["ours"] = static_cast<double>(counts.softTriangles);
    state.counters["redrawn"] = f.editor->imgui->keptFrame().lastRedrawn();
    state.counters["goal_ms"] = goalMs;
}

// The drag and the paint at the opening zoom and zoomed out.
void sizesAndZooms(benchmark::internal::Benchmark* b) {
    for (const int zoom : {75, 10})
        for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1920, 1080}})
            b->Args({w, h, zoom});
}

void BM_EditorFramePresentedStockMap(benchmark::State& state) {
    StockSizeEditor f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!f.ready()) {
        state.SkipWithError("no offscreen window or no Expanse");
        return;
    }
    for (auto _ : state)
        f.presentedFrame();
    frameCounters(state, f);
}
BENCHMARK(BM_EditorFramePresentedStockMap)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// A drag of the first 1,000 crates, selected: each frame's preview a unit further.
void BM_EditorFramePresentedDragThousand(benchmark::State& state) {
    StockSizeEditor f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                      static_cast<int>(state.range(2)));
    if (!f.ready()) {
        state.SkipWithError("no offscreen window or no Expanse");
        return;
    }
    qor::mapedit::Selection chosen;
    for (const auto& entry : f.editor->document.objects)
        if (chosen.objects.size() < 1000)
            chosen.objects.insert(entry.first);
    // Selected first, as a drag moves the selection, its outlines drawn.
    f.editor->selection = chosen;
    float offset = 0;
    for (auto _ : state) {
        offset += 23;
        if (offset > 2000)
            offset = 23;
        f.ui->drawing.setPreview({offset, 0, 0, 0}, [&](std::optional<qor::mapedit::Selection>& out) {
            qor::mapedit::Selection moved;
            auto edit = qor::mapedit::moveSelection(f.editor->document, chosen, &moved, offset, 0);
            out = std::move(moved);
            return edit;
        });
        f.presentedFrame();
    }
    frameCounters(state, f, state.range(2) < 75 ? 12 : 16.7);
    f.ui->drawing.dropPreview();
}
BENCHMARK(BM_EditorFramePresentedDragThousand)->Apply(sizesAndZooms)->Unit(benchmark::kMillisecond);

// 2,000 crates and 12,726 floor cells selected, the Properties panel open, at
// 1280 x 800 and 1920 x 1080;
// the pointer moves a pixel a frame over the Map panel, whose picture and
// outlines are drawn again each frame.
void BM_EditorFramePresentedHoverLargeSelection(benchmark::State& state) {
    StockSizeEditor f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!f.ready()) {
        state.SkipWithError("no offscreen window or no Expanse");
        return;
    }
    // The 2,000 crates nearest the view's centre, as a box drawn over the
    // view takes them: their outlines are in view.
    qor::mapedit::Selection chosen;
    {
        std::vector<std::pair<float, std::uint32_t>> byDistance;
        for (const auto& entry : f.editor->document.objects) {
            const float dx = entry.second.header.x - f.editor->viewCentre[0];
            const float dy = entry.second.header.y - f.editor->viewCentre[1];
            byDistance.push_back({dx * dx + dy * dy, entry.first});
        }
        std::sort(byDistance.begin(), byDistance.end());
        for (std::size_t i = 0; i < byDistance.size() && i < 2000; ++i)
            chosen.objects.insert(byDistance[i].second);
    }
    // The floor cells nearest the view's centre, those in view among them.
    const int cx = static_cast<int>(f.editor->viewCentre[0] / 23), cy = static_cast<int>(f.editor->viewCentre[1] / 23);
    for (int r = 0; r < 254 && chosen.tiles.size() < 12726; ++r)
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((std::abs(x - cx) == r || std::abs(y - cy) == r) && chosen.tiles.size() < 12726 &&
                    f.editor->document.tileAt(x, y))
                    chosen.tiles.insert({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    // Set as a box over floor and objects leaves it (the pick filter aside).
    f.editor->selection = chosen;
    f.editor->showProperties = true;
    for (int i = 0; i < 3; ++i)
        f.presentedFrame();
    float x = 600, step = 1;
    for (auto _ : state) {
        x = x > 700 ? 600 : x + 1;
        // The view a unit aside each frame too, so that the Map panel and
        // the outlines over it are drawn again as a hover's highlight does.
        f.editor->viewCentre[0] += step;
        step = -step;
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_MOTION;
        e.motion.timestamp = SDL_GetTicksNS();
        e.motion.windowID = SDL_GetWindowID(f.window);
        e.motion.x = x;
        e.motion.y = 400;
        f.editor->handleEvent(e);
        f.presentedFrame();
    }
    frameCounters(state, f, 8);
    state.counters["objects"] = static_cast<double>(f.editor->selection.objects.size());
    state.counters["cells"] = static_cast<double>(f.editor->selection.tiles.size());
}
BENCHMARK(BM_EditorFramePresentedHoverLargeSelection)
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

// Painting: each frame's preview lays a 5 x 5 brush of floor a tile further.
void BM_EditorFramePresentedPaint(benchmark::State& state) {
    StockSizeEditor f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                      static_cast<int>(state.range(2)));
    if (!f.ready()) {
        state.SkipWithError("no offscreen window or no Expanse");
        return;
    }
    float offset = 0;
    for (auto _ : state) {
        offset += 1;
        if (offset > 150)
            offset = 1;
        f.ui->drawing.setPreview({offset, 0, 0, 0}, [&](std::optional<qor::mapedit::Selection>&) {
            qor::mapedit::TilesOp tiles;
            for (std::int16_t y = 100; y < 105; ++y)
                for (std::int16_t x = 0; x < 5; ++x) {
                    const auto tx = static_cast<std::int16_t>(50 + offset + x);
                    if (const auto* t = f.editor->document.tileAt(tx, y)) {
                        qor::map::FloorTile painted = *t;
                        painted.variation = static_cast<std::uint16_t>((painted.variation + 1) & 3);
                        tiles.changes.push_back({tx, y, painted});
                    }
                }
            return qor::mapedit::Edit{"Paint", {tiles}};
        });
        f.presentedFrame();
    }
    frameCounters(state, f);
    f.ui->drawing.dropPreview();
}
BENCHMARK(BM_EditorFramePresentedPaint)->Apply(sizesAndZooms)->Unit(benchmark::kMillisecond);

// Panning zoomed out: each frame the view moves four screen pixels, the
// kept floor with it (`floor_moves` a frame: 1 where none is drawn whole).
void BM_EditorFramePresentedPanZoomedOut(benchmark::State& state) {
    StockSizeEditor f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 13);
    if (!f.ready()) {
        state.SkipWithError("no offscreen window or no Expanse");
        return;
    }
    const std::array<float, 2> start = f.editor->viewCentre;
    int step = 0;
    const std::uint64_t moves = f.ui->drawing.keptFloorMoves();
    for (auto _ : state) {
        step = (step + 1) % 100;
        f.editor->viewCentre = {start[0] + static_cast<float>(step) * 4 / f.editor->zoom, start[1]};
        f.presentedFrame();
    }
    frameCounters(state, f, 12);
    state.counters["floor_moves"] = benchmark::Counter(static_cast<double>(f.ui->drawing.keptFloorMoves() - moves),
                                                       benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EditorFramePresentedPanZoomedOut)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_EditorInterfaceDrawInTurns(benchmark::State& state) {
    StockSizeEditor f;
    if (!f.ready()) {
        state.SkipWithError("no offscreen window or no Expanse");
        return;
    }
    f.editor->imgui->newFrame();
    f.editor->ui->drawInterface(*f.editor);
    f.editor->imgui->endFrame();
    ImDrawData* data = ImGui::GetDrawData();
    auto drawn = [&](auto draw) {
        return [&, draw] {
            SDL_SetRenderDrawColor(f.renderer, 16, 15, 14, 255);
            SDL_RenderClear(f.renderer);
            draw();
            SDL_RenderPresent(f.renderer);
        };
    };
    qor::bench::runInTurns(state, drawn([&] { qorsdl::editor::renderDrawData(data, f.renderer); }),
                           drawn([&] { ImGui_ImplSDLRenderer3_RenderDrawData(data, f.renderer); }));
}
BENCHMARK(BM_EditorInterfaceDrawInTurns)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
