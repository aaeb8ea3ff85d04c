// The script panel's helpers for writing a script: the Script Reference's
// builtin list filtered by a query and sorted by priority (target under
// 0.1 ms), the completion list refiltered over 2,000 names (under 1 ms),
// and a frame of Function Info showing a builtin with its values at
// 1280 x 800 (reported).
#include "qor/script/builtin_table.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/script_panel/builtin_list.h"
#include "qorsdl/src/editor/script_panel/script_panel.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

namespace {

struct PanelOnly {
    qor::testdata::TempFolder user{"qor-reference-bench-user"};
    qor::things::ThingDb things;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::ScriptPanel* panel = nullptr;

    explicit PanelOnly(bool withWindow) {
        qor::testdata::installTestKeyTable();
        things = qor::testdata::fixtureThingDb();
        qorsdl::editor::EditorContext context;
        if (withWindow) {
            SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
            if (SDL_Init(SDL_INIT_VIDEO)) {
                window = SDL_CreateWindow("bench", 1280, 800, 0);
                renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
            }
            context.window = window;
            context.renderer = renderer;
        }
        context.things = &things;
        context.mapsFolder = user.path() / "maps";
        context.userFolder = user.path();
        context.screenshotRun = true;
        context.scriptPanel = [](qorsdl::MapEditor& e) { return std::make_unique<qorsdl::ScriptPanel>(e); };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(context));
        panel = static_cast<qorsdl::ScriptPanel*>(editor->scriptPanel.get());
        // 2,000 objects named on the map: the list Object's argument offers.
        qor::mapedit::AddObjectsOp add;
        for (std::uint32_t i = 0; i < 2000; ++i) {
            qor::mapedit::DocObject o;
            o.typeName = "Crate";
            o.header.x = 100.0f + static_cast<float>(i % 100) * 57;
            o.header.y = 100.0f + static_cast<float>(i / 100) * 113;
            o.header.extent = i + 1;
            o.header.details.emplace();
            o.header.details->onPickup.emplace();
            o.header.details->decay = 0;
            o.header.details->scriptName = "Crate" + std::to_string(i);
            add.objects.push_back({editor->document.nextObjectId + i, o});
        }
        editor->apply({"Add 2000 items", {add}});
    }
    ~PanelOnly() {
        editor.reset();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        if (window)
            SDL_Quit();
    }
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
    if (!s.editor->imgui || !s.editor->imgui->initialised()) {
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
