// The editor window's chrome: the status bar's description of a point over
// 5,000 objects and 300 waypoints (target under 0.1 ms); a Dear ImGui frame
// of the command palette open on a two-word query over 300 commands (target
// under 1 ms) and one of the Keyboard Shortcuts window (reported), beside an
// empty frame.
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/editor/ui/hover_description.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

namespace {

qor::mapedit::MapDocument crowdedDocument() {
    qor::mapedit::MapDocument doc = qor::mapedit::MapDocument::blank();
    for (int i = 0; i < 5000; ++i) {
        qor::mapedit::DocObject o;
        o.typeName = "Barrel";
        o.header.extent = static_cast<std::uint32_t>(i + 1);
        o.header.x = static_cast<float>(100 + (i % 100) * 50);
        o.header.y = static_cast<float>(100 + (i / 100) * 50);
        doc.addObject(o);
    }
    for (std::uint32_t i = 0; i < 300; ++i) {
        qor::map::Waypoint w;
        w.id = i + 1;
        w.x = static_cast<float>(125 + (i % 20) * 200);
        w.y = static_cast<float>(125 + (i / 20) * 150);
        doc.wayPoints.waypoints.push_back(w);
    }
    return doc;
}

void BM_DescribePoint(benchmark::State& state) {
    const qor::things::ThingDb things = qorsdl::test::sceneThings();
    const qor::mapedit::MapDocument doc = crowdedDocument();
    float x = 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qorsdl::editor::describePoint(doc, &things, x, 1300, 1));
        x = x > 5000 ? 100 : x + 7;
    }
}
BENCHMARK(BM_DescribePoint)->Unit(benchmark::kMicrosecond);

struct ChromeEditor {
    qor::testdata::TempFolder user{"qor-chrome-bench-user"};
    qor::things::ThingDb things = qorsdl::test::sceneThings();
    qor::things::ModifierDb modifiers;
    qorsdl::ThingArt art{things};
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::editor::EditorWindow* ui = nullptr;

    ChromeEditor() {
        qor::testdata::installTestKeyTable();
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        if (!SDL_Init(SDL_INIT_VIDEO))
            return;
        window = SDL_CreateWindow("bench", 1280, 800, 0);
        renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
        if (!renderer)
            return;
        qorsdl::editor::EditorContext context;
        context.window = window;
        context.renderer = renderer;
        context.things = &things;
        context.userFolder = user.path();
        context.mapsFolder = user.path() / "maps";
        context.screenshotRun = true;
        const qorsdl::editor::DrawingArt drawn{&art, nullptr, &modifiers};
        context.ui = [this, drawn](qorsdl::MapEditor& e) {
            auto made = std::make_unique<qorsdl::editor::EditorWindow>(e, drawn);
            ui = made.get();
            return made;
        };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(context));
        for (std::size_t i = editor->registry.commands().size(); i < 300; ++i)
            editor->registry.add(
                {"bench.c" + std::to_string(i), "Bench Command " + std::to_string(i), "Tools", {}, "", [] {}, {}, {}});
        for (int i = 0; i < 3; ++i)
            editor->frame();
    }
    ~ChromeEditor() {
        editor.reset();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// 0 neither, 1 the palette, 2 the Keyboard Shortcuts window.
void BM_ChromeFrame(benchmark::State& state) {
    ChromeEditor c;
    if (!c.editor || !c.ui) {
        state.SkipWithError("no offscreen window");
        return;
    }
    const int open = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (open == 1 && !c.editor->paletteOpen)
            c.editor->runStep("palette:sel co");
        c.editor->shortcutsRequested = open == 2;
        c.editor->imgui->newFrame();
        if (open == 1)
            c.ui->commandPalette();
        if (open == 2)
            c.ui->keyboardShortcuts();
        ImGui::Render();
    }
}
BENCHMARK(BM_ChromeFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
