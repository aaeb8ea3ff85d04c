// The script panel's helpers for writing a script: the Script Reference's
// builtin list filtered by a query and sorted by priority (target under
// 0.1 ms), the completion list refiltered over 2,000 names (under 1 ms),
// and a frame of Function Info showing a builtin with its values at
// 1280 x 800 (reported).
#include "bench/script_panel_on_editor.h"
#include "qor/script/builtin_table.h"
#include "qorsdl/src/editor/script_panel/builtin_list.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

namespace {

// 2,000 objects named on the map: the list Object's argument offers.
struct PanelOnly : qor::bench::ScriptPanelOnEditor {
    explicit PanelOnly(bool withWindow) : ScriptPanelOnEditor("qor-reference-bench-user", withWindow, 2000) {}
};
void BM_FilterBuiltinsByPriority(benchmark::State& state) {
    const auto& rows = qorsdl::editor::builtinRows();
    const qorsdl::editor::PriorityMap priorities{{"Wall", 3}, {"Print", 2}, {"Object", 3}, {"Wander", 0}};
    std::size_t shown = 0;
    for (auto _ : state) {
        const auto numbers =
            qorsdl::editor::filterBuiltins(rows, priorities, qorsdl::editor::SortPriority, false, "object");
        shown = numbers.size();
        benchmark::DoNotOptimize(numbers.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_FilterBuiltinsByPriority)->Unit(benchmark::kMicrosecond);

void BM_CompletionRefilter2000(benchmark::State& state) {
    PanelOnly s(false);
    s.panel->source.setText("void F() { Object(\"Crate1");
    s.panel->source.moveEnd(true, false);
    s.panel->updateCompletion(true);
    if (!s.panel->completion.active) {
        state.SkipWithError("no completion");
        return;
    }
    for (auto _ : state) {
        // A prefix that no longer matches forces the refilter.
        s.panel->completion.prefix = "\x01";
        s.panel->updateCompletion(false);
        benchmark::DoNotOptimize(s.panel->completion.rows.size());
    }
    state.counters["names"] = 2000;
    state.counters["rows"] = static_cast<double>(s.panel->completion.rows.size());
}
BENCHMARK(BM_CompletionRefilter2000)->Unit(benchmark::kMicrosecond);

void BM_FunctionInfoFrame(benchmark::State& state) {
    PanelOnly s(true);
    if (!s.ready()) {
        state.SkipWithError("no window");
        return;
    }
    s.panel->showBuiltinInfo(static_cast<std::int32_t>(*qor::script::builtinIndex("Object")), false);
    const auto frame = [&] {
        s.editor->imgui->newFrame();
        s.panel->functionInfoWindow();
        ImGui::SetWindowSize("Function Info", ImVec2(1280, 800));
        ImGui::SetWindowPos("Function Info", ImVec2(0, 0));
        s.editor->imgui->render();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_FunctionInfoFrame)->Unit(benchmark::kMillisecond);

} // namespace
