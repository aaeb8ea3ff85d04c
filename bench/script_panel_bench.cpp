// The script panel on a large map: the background check of a 5,000-line
// script in a map of 5,000 named objects (target under 100 ms); a frame of
// the Script window showing that text at 1280 x 800 (its share of a 16 ms
// frame); the value sets asked for again with nothing changed (under 1 us).
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/script_panel/script_panel.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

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

struct LargeScript {
    qor::testdata::TempFolder user{"qor-script-bench-user"};
    qor::things::ThingDb things;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::ScriptPanel* panel = nullptr;

    explicit LargeScript(bool withWindow) {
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
        qor::mapedit::AddObjectsOp add;
        for (std::uint32_t i = 0; i < 5000; ++i) {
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
        editor->apply({"Add 5000 items", {add}});
        editor->document.scriptSource = longScript();
        panel->loadDocumentScript();
    }
    ~LargeScript() {
        editor.reset();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        if (withSdl())
            SDL_Quit();
    }
    bool withSdl() const { return window != nullptr; }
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
    if (!s.editor->imgui || !s.editor->imgui->initialised()) {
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
