// The script panel on a large map: the background check of a 5,000-line
// script in a map of 5,000 named objects (target under 100 ms); a frame of
// the Script window showing that text at 1280 x 800 (its share of a 16 ms
// frame); the value sets asked for again with nothing changed (under 1 us).
#include "bench/script_panel_on_editor.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

namespace {

std::string longScript() {
    std::string text = "int count;\n\nvoid MapInitialize()\n{\n    F0();\n}\n";
    for (int i = 0; i < 999; ++i)
        text += "void F" + std::to_string(i) + "()\n{\n    count = count + " + std::to_string(i) + ";\n    F" +
                std::to_string(i + 1) + "();\n}\n";
    text += "void F999()\n{\n}\n";
    return text;
}

struct LargeScript : qor::bench::ScriptPanelOnEditor {
    explicit LargeScript(bool withWindow) : ScriptPanelOnEditor("qor-script-bench-user", withWindow, 5000) {
        editor->document.scriptSource = longScript();
        panel->loadDocumentScript();
    }
    void frame() {
        editor->imgui->newFrame();
        panel->draw();
        ImGui::SetWindowSize("Script", ImVec2(1280, 800));
        ImGui::SetWindowPos("Script", ImVec2(0, 0));
        editor->imgui->render();
    }
};

void BM_ScriptCheckLargeMap(benchmark::State& state) {
    LargeScript s(false);
    for (auto _ : state) {
        s.panel->checked = false;
        s.panel->runCheck();
        benchmark::DoNotOptimize(s.panel->lastCheck.problems.size());
    }
    state.counters["problems"] = static_cast<double>(s.panel->lastCheck.problems.size());
    state.counters["lines"] = 5002;
}
BENCHMARK(BM_ScriptCheckLargeMap)->Unit(benchmark::kMillisecond);

void BM_ScriptWindowFrame(benchmark::State& state) {
    LargeScript s(true);
    if (!s.ready()) {
        state.SkipWithError("no window");
        return;
    }
    for (int i = 0; i < 3; ++i)
        s.frame();
    for (auto _ : state)
        s.frame();
}
BENCHMARK(BM_ScriptWindowFrame)->Unit(benchmark::kMillisecond);

void BM_ScriptValueSetsUnchanged(benchmark::State& state) {
    LargeScript s(false);
    benchmark::DoNotOptimize(s.panel->valueSets());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.panel->valueSets()[12].get());
}
BENCHMARK(BM_ScriptValueSetsUnchanged)->Unit(benchmark::kNanosecond);

} // namespace
