// The editor's History window over 10,000 steps and its Problems window
// over 5,000 issues, each in front in the 1280 x 800 window's dock (the
// whole interface's frame, target under 2 ms each); the Problems window
// with 500 rows whose texts wrap, every row laid out (under 4 ms); the
// maps folder listed over 500 map folders, reported.
#include "bench/editor_on_window.h"

#include "mapedit/base/map_list.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <string>

namespace {

// The interface frame with one bottom window in front, the others closed.
void drawWith(qor::bench::EditorOnWindow& f, const char* window, benchmark::State& state) {
    qorsdl::MapEditor& e = *f.editor;
    e.showLayers = e.showToolOptions = e.showProperties = false;
    e.showHistory = std::string(window) == "History";
    e.showProblems = std::string(window) == "Problems";
    e.imgui->dock().focusWindow(window);
    for (int i = 0; i < 3; ++i)
        e.frame();
    for (auto _ : state) {
        e.imgui->newFrame();
        e.ui->drawInterface(e);
        ImGui::Render();
    }
}

void BM_EditorHistoryWindow10000Steps(benchmark::State& state) {
    qor::bench::EditorOnWindow f(64);
    if (!f.ready()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    qorsdl::MapEditor& e = *f.editor;
    // The first floored tile of the new map's block.
    const qor::map::FloorTile* first = nullptr;
    std::int16_t tx = 0;
    std::int16_t ty = 0;
    for (std::int16_t y = 0; y < 256 && !first; ++y)
        for (std::int16_t x = 0; x < 256 && !first; ++x)
            if ((first = e.document.tileAt(x, y)) != nullptr) {
                tx = x;
                ty = y;
            }
    if (!first) {
        state.SkipWithError("no tile to paint");
        return;
    }
    // A copy: the document's tiles may move as the edits apply.
    const qor::map::FloorTile base = *first;
    for (int i = 0; i < 10000; ++i) {
        qor::map::FloorTile painted = base;
        painted.variation = static_cast<std::uint16_t>(i & 1);
        qor::mapedit::TilesOp tiles;
        tiles.changes.push_back({tx, ty, painted});
        e.apply({fmt::format("Paint tile {}", i), {tiles}});
    }
    drawWith(f, "History", state);
    state.counters["steps"] = static_cast<double>(e.history.steps.size() + e.history.dropped);
}
BENCHMARK(BM_EditorHistoryWindow10000Steps)->Unit(benchmark::kMillisecond);

void BM_EditorProblemsWindow5000Issues(benchmark::State& state) {
    qor::bench::EditorOnWindow f(64);
    if (!f.ready()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    qorsdl::MapEditor& e = *f.editor;
    for (int i = 0; i < 3; ++i)
        e.frame();
    e.issues.clear();
    for (int i = 0; i < 5000; ++i)
        e.issues.push_back({i % 3 == 0 ? 0 : 1, fmt::format("wall {},{}", i % 250, i / 250),
                            fmt::format("wall of material {} past the table", i)});
    e.validatedRevision = e.history.revision;
    drawWith(f, "Problems", state);
    state.counters["issues"] = static_cast<double>(e.issues.size());
}
BENCHMARK(BM_EditorProblemsWindow5000Issues)->Unit(benchmark::kMillisecond);

void BM_EditorProblemsWindow500Rows(benchmark::State& state) {
    qor::bench::EditorOnWindow f(64);
    if (!f.ready()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    qorsdl::MapEditor& e = *f.editor;
    for (int i = 0; i < 3; ++i)
        e.frame();
    e.issues.clear();
    for (int i = 0; i < 500; ++i)
        e.issues.push_back({i % 3 == 0 ? 0 : 1, fmt::format("Pit (extent {})", i),
                            fmt::format("Stepped on names the function OnPit{}, which the script doesn't define "
                                        "(and {} more handlers)",
                                        i, i % 7)});
    e.validatedRevision = e.history.revision;
    drawWith(f, "Problems", state);
    state.counters["rows"] = static_cast<double>(e.issues.size());
}
BENCHMARK(BM_EditorProblemsWindow500Rows)->Unit(benchmark::kMillisecond);

void BM_ScanMaps500Folders(benchmark::State& state) {
    qor::testdata::TempFolder maps{"qor-scan-maps-bench"};
    for (int i = 0; i < 500; ++i) {
        const std::string name = fmt::format("Map{:03}", i);
        maps.write(std::filesystem::path(name) / (name + ".map"), "x");
    }
    std::size_t found = 0;
    for (auto _ : state)
        found = qor::mapedit::scanMaps(maps.path()).size();
    state.counters["maps"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanMaps500Folders)->Unit(benchmark::kMillisecond);

} // namespace
