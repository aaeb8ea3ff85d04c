// The editor's frame while the pointer only moves over a large map: a
// 254 x 254 floor and 5,000 crates all in view at 1280 x 800, with nothing
// selected, every object selected, and every object and floor cell selected
// (about 70,000 items). The view stays put, so the Map panel's picture is
// kept and what is left is the overlays, the panels and the status bar;
// what the selection costs is the difference between the three, and it
// should be the outlines drawn, not a walk of the selection every frame.
#include "bench/crate_rows.h"
#include "bench/editor_on_window.h"

#include "mapedit/selection/selection_queries.h"

#include <benchmark/benchmark.h>

namespace {

struct HoveredMapEditor : qor::bench::EditorOnWindow {
    explicit HoveredMapEditor(int selected) : EditorOnWindow(254) {
        if (!editor)
            return;
        editor->apply({"Add 5000 items", {qor::bench::crateRows(5000, editor->document.nextObjectId, false)}});
        editor->zoom = 0.125f;
        editor->viewCentre = {2944, 2944};
        qor::mapedit::KindFilter filter;
        filter.tiles = selected == 2;
        filter.walls = filter.waypoints = false;
        if (selected > 0)
            editor->select(qor::mapedit::selectAll(editor->document, filter));
        for (int i = 0; i < 3; ++i)
            editor->frame();
    }
};

void BM_EditorHoverFrame(benchmark::State& state) {
    HoveredMapEditor f(static_cast<int>(state.range(0)));
    if (!f.ready()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    for (auto _ : state) {
        f.editor->ui->refreshMapView(*f.editor);
        f.editor->imgui->newFrame();
        f.editor->ui->drawInterface(*f.editor);
        ImGui::Render();
    }
    state.counters["selected"] = static_cast<double>(f.editor->selection.size());
    state.counters["objects"] = static_cast<double>(f.editor->document.objects.size());
}
// 0: nothing selected; 1: every object; 2: every object and floor cell.
BENCHMARK(BM_EditorHoverFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
