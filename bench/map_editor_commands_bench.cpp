// The editor's commands: registering the editor's own (done once per editor,
// and again by every tool that replaces one), a copy then paste of 1,000
// objects through the clipboard text, and one draw of a play-test's game
// picture in the Map panel on the software renderer. Reported.
#include "mapedit/selection/clipboard_text.h"
#include "mapedit/selection/paste.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/play_view.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

namespace {

struct BareEditor {
    qor::testdata::TempFolder user{"qor-commands-bench-user"};
    qor::things::ThingDb things;
    std::unique_ptr<qorsdl::MapEditor> editor;

    explicit BareEditor(qorsdl::editor::EditorContext context = {}) {
        qor::testdata::installTestKeyTable();
        things = qor::testdata::fixtureThingDb();
        context.things = &things;
        context.mapsFolder = user.path();
        context.userFolder = user.path();
        context.screenshotRun = true;
        editor = std::make_unique<qorsdl::MapEditor>(std::move(context));
    }
};

void BM_RegisterEditorCommands(benchmark::State& state) {
    BareEditor fixture;
    for (auto _ : state) {
        fixture.editor->registry = {};
        fixture.editor->registerCommands();
        benchmark::DoNotOptimize(fixture.editor->registry.commands().size());
    }
}
BENCHMARK(BM_RegisterEditorCommands)->Unit(benchmark::kMicrosecond);

void BM_CopyPasteThousandThroughClipboardText(benchmark::State& state) {
    BareEditor fixture;
    qorsdl::MapEditor& e = *fixture.editor;
    qor::mapedit::AddObjectsOp add;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        qor::mapedit::DocObject o;
        o.typeName = "Crate";
        o.header.x = 1000.0f + static_cast<float>(i % 40) * 23;
        o.header.y = 1000.0f + static_cast<float>(i / 40) * 23;
        o.header.details.emplace();
        o.header.details->onPickup.emplace();
        o.header.details->decay = 0;
        add.objects.push_back({e.document.nextObjectId + i, o});
    }
    e.apply({"Add 1000 items", {add}});
    qor::mapedit::Selection all;
    for (const auto& entry : add.objects)
        all.objects.insert(entry.id);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const qor::mapedit::Clip clip = qor::mapedit::copySelection(e.document, all, true, true, true, true);
        const std::string text = qor::mapedit::clipboardText(clip, fixture.things);
        const auto back = qor::mapedit::parseClipboardText(text, fixture.things);
        qor::mapedit::Selection pasted;
        benchmark::DoNotOptimize(qor::mapedit::pasteClip(e.document, *back, 150, 150, &pasted));
        bytes = text.size();
    }
    state.counters["text bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CopyPasteThousandThroughClipboardText)->Unit(benchmark::kMillisecond);

void BM_DrawPlayTestGame(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 1280, 800, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        SDL_Quit();
        return;
    }
    SDL_Texture* game = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 800, 600);
    {
        qorsdl::editor::EditorContext context;
        context.window = window;
        context.renderer = renderer;
        context.startPlayTest = [](const qor::mapedit::PlayTestRequest&) { return std::string(); };
        context.playTestRunning = [] { return true; };
        context.playTestStatus = [game] {
            qorsdl::editor::PlayTestStatus s;
            s.gameTexture = game;
            s.gamePos = {20, 60};
            s.gameSize = {800, 600};
            s.gameHasInput = true;
            s.paused = true;
            return s;
        };
        BareEditor fixture(std::move(context));
        qorsdl::MapEditor& e = *fixture.editor;
        for (auto _ : state) {
            e.imgui->newFrame();
            ImGui::Begin("Map");
            e.play()->drawGame({10, 50}, {820, 640});
            ImGui::End();
            e.imgui->render();
        }
    }
    SDL_DestroyTexture(game);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_DrawPlayTestGame)->Unit(benchmark::kMicrosecond);

} // namespace
