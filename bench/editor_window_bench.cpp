// The editor window's frame with a large map: a 254 x 254 floor and 5,000
// objects drawn into the Map panel at 1280 x 800 (the map view refreshed,
// drawn, and the dock laid out), against a frame of 16 ms; the view patched
// after an edit of 10,000 tiles (target under 1 ms); a whole rebuild of the
// view, reported.
#include "bench/crate_rows.h"
#include "bench/editor_on_window.h"

#include <benchmark/benchmark.h>

namespace {

// The editor over a 254 x 254 floor with 5,000 crates.
struct LargeMapEditor : qor::bench::EditorOnWindow {
    LargeMapEditor() : EditorOnWindow(254) {
        if (!editor)
            return;
        editor->apply({"Add 5000 items", {qor::bench::crateRows(5000, editor->document.nextObjectId, false)}});
        for (int i = 0; i < 3; ++i)
            editor->frame();
    }
};

void BM_EditorWindowFrameLargeMap(benchmark::State& state) {
    LargeMapEditor f;
    if (!f.ready()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    float step = 1;
    for (auto _ : state) {
        // The view a unit aside each frame, so that the Map panel's picture
        // is drawn again (an unchanged one is kept).
        f.editor->viewCentre[0] += step;
        step = -step;
        f.editor->ui->refreshMapView(*f.editor);
        f.editor->ui->renderMap(*f.editor);
        f.editor->imgui->newFrame();
        f.editor->ui->drawInterface(*f.editor);
        ImGui::Render();
    }
    state.counters["objects"] = static_cast<double>(f.editor->document.objects.size());
    state.counters["tiles"] = static_cast<double>(f.editor->document.tiles.tileCount());
    state.counters["mapWidth"] = static_cast<double>(f.editor->viewSize[0]);
}
BENCHMARK(BM_EditorWindowFrameLargeMap)->Unit(benchmark::kMillisecond);

void BM_EditorSyncViewTenThousandTiles(benchmark::State& state) {
    LargeMapEditor f;
    if (!f.ready()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    qor::mapedit::TilesOp tiles;
    for (std::int16_t y = 20; y < 220 && tiles.changes.size() < 10000; ++y)
        for (std::int16_t x = static_cast<std::int16_t>(20 + (y & 1)); x < 220 && tiles.changes.size() < 10000;
             x = static_cast<std::int16_t>(x + 2))
            if (const auto* t = f.editor->document.tileAt(x, y)) {
                qor::map::FloorTile painted = *t;
                painted.variation = 0;
                tiles.changes.push_back({x, y, painted});
            }
    const qor::mapedit::Edit edit{"Paint", {tiles}};
    f.editor->apply(edit);
    for (auto _ : state)
        f.ui->drawing.syncView(edit);
    state.counters["tiles"] = static_cast<double>(tiles.changes.size());
}
BENCHMARK(BM_EditorSyncViewTenThousandTiles)->Unit(benchmark::kMicrosecond);

void BM_EditorMapViewRebuild(benchmark::State& state) {
    LargeMapEditor f;
    if (!f.ready()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    for (auto _ : state) {
        f.editor->syncedViewKey = qorsdl::editor::MapDrawing::forcedRebuild;
        f.ui->drawing.refreshMapView();
    }
}
BENCHMARK(BM_EditorMapViewRebuild)->Unit(benchmark::kMillisecond);

} // namespace
