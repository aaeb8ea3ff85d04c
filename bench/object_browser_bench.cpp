// The object tools' windows and map drawing on the software renderer at
// 1280 x 800: a Content Browser frame with a two-word search over 3,000
// types at cell size 40 (the list rebuilt, a screenful drawn), the ghosts of
// a 20-object prefab under the mouse, and the overlay over 5,000 objects
// (with and without a quarter of them lights, with cones or rings).

#include "mapedit/selection/prefab.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "qor/video/image_bag.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/object_tools/object_tools.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "testdata/draw_record_builder.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>

namespace {

struct MouseUi : qorsdl::editor::EditorUi {
    std::array<float, 2> at{2944, 2944};
    std::optional<std::array<float, 2>> mouseWorld(const qorsdl::MapEditor&) const override { return at; }
};

struct Browser {
    qor::testdata::TempFolder game{"qor-browser-bench"};
    qor::testdata::TempFolder user{"qor-browser-bench-user"};
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::things::GameData gameData{"BaseHealth = 100\nBaseMana = 100\nBaseSpeed = 30000\n"};
    qor::things::ModifierDb modifiers{
        "WEAPON_DEFINITIONS\nEND\nARMOR_DEFINITIONS\nEND\n"
        "EFFECTIVENESS\nEND\nMATERIAL\nEND\nENCHANTMENT\nEND\n"};
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qor::video::ImageBag> bag;
    std::unique_ptr<qorsdl::SpriteCache> sprites;
    std::unique_ptr<qorsdl::ThingArt> art;
    qorsdl::editor::ImGuiHost host;
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::ObjectTools* tools = nullptr;

    Browser() {
        qor::testdata::writeFixtureGame(game.path());
        // Potions up to 3,000 types, each with a picture in the palette.
        for (int i = static_cast<int>(things.types.size()); i < 3000; ++i) {
            qor::things::ThingType t;
            t.name = "HealthPotion" + std::to_string(i);
            t.lines = {"CLASS = FOOD + SIMPLE + PICKUP", "SUBCLASS = POTION + HEALTH_POTION"};
            t.menuIcon = qor::testdata::imageNumber(10);
            things.types.push_back(std::move(t));
        }
        things.buildIndex();
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        if (!SDL_Init(SDL_INIT_VIDEO))
            return;
        window = SDL_CreateWindow("bench", 1280, 800, 0);
        renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
        if (!renderer)
            return;
        bag = std::make_unique<qor::video::ImageBag>(game.path() / "video.bag", game.path() / "video.idx");
        sprites = std::make_unique<qorsdl::SpriteCache>(renderer, *bag);
        art = std::make_unique<qorsdl::ThingArt>(things);
        host.init(window, renderer, "", 0, false, 1.0f, true);
        qorsdl::editor::EditorContext c;
        c.window = window;
        c.renderer = renderer;
        c.things = &things;
        c.mapsFolder = user.path();
        c.userFolder = user.path();
        c.keepUserFiles = true;
        c.ui = [](qorsdl::MapEditor&) { return std::make_unique<MouseUi>(); };
        c.objectTools = [this](qorsdl::MapEditor& e) {
            qorsdl::ObjectToolsTables t;
            t.modifiers = &modifiers;
            t.gameData = &gameData;
            t.art = art.get();
            t.sprites = sprites.get();
            return std::make_unique<qorsdl::ObjectTools>(e, std::move(t));
        };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(c));
        tools = static_cast<qorsdl::ObjectTools*>(editor->objectTools.get());
        editor->viewCentre = {2944, 2944};
        editor->viewSize = {1280, 800};
        editor->zoom = 1;
    }
    ~Browser() {
        editor.reset();
        host.shutdown();
        sprites.reset();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    bool ready() const { return tools != nullptr; }
};

Browser& browser() {
    static Browser b;
    return b;
}

void BM_BrowserSearchFrame3000(benchmark::State& state) {
    Browser& b = browser();
    if (!b.ready()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    b.tools->cellSize = 40;
    b.tools->objectListOpen = false;
    const std::string search = "potion health";
    std::copy(search.begin(), search.end(), b.tools->searchText.begin());
    for (auto _ : state) {
        b.host.newFrame();
        b.tools->drawWindows();
        b.host.render();
    }
    state.counters["listed"] = static_cast<double>(b.tools->browserList().size());
}
BENCHMARK(BM_BrowserSearchFrame3000)->Unit(benchmark::kMillisecond);

void BM_GhostsOfA20ObjectPrefab(benchmark::State& state) {
    Browser& b = browser();
    if (!b.ready()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    b.editor->document.objects.clear();
    qor::mapedit::Selection picked;
    const char* types[] = {"Barrel", "Crate", "TorchInWall", "Bear", "TreeAspen"};
    for (std::uint32_t i = 0; i < 20; ++i) {
        qor::mapedit::DocObject o = b.tools->prototypes->newObject(types[i % 5], 1000.0f + 30 * i, 1000.0f + 7 * i);
        b.editor->document.objects.emplace(100 + i, std::move(o));
        picked.objects.insert(100 + i);
    }
    b.tools->prefabs = {qor::mapedit::makePrefab("twenty", b.editor->document, picked, false, false, true, false)};
    b.tools->armedPrefab = 0;
    b.editor->tool = qorsdl::MapEditor::Tool::Object;
    std::size_t count = 0;
    for (auto _ : state) {
        const auto ghosts = b.tools->ghostSprites();
        count = ghosts.size();
        benchmark::DoNotOptimize(ghosts.data());
    }
    b.tools->armedPrefab = -1;
    state.counters["ghosts"] = static_cast<double>(count);
}
BENCHMARK(BM_GhostsOfA20ObjectPrefab)->Unit(benchmark::kMicrosecond);

void BM_OverlayOver5000Objects(benchmark::State& state) {
    Browser& b = browser();
    if (!b.ready()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    // Argument 1: a quarter of them lights, with their rings shown; 2: the
    // same lights shining all round, rings of three reaches; 0: doors,
    // barrels and creatures only.
    const bool lights = state.range(0) != 0;
    const bool allRound = state.range(0) == 2;
    b.editor->document.objects.clear();
    const char* types[] = {lights ? "InvisibleLight" : "Crate", "WoodenDoor", "Barrel", "Bear"};
    for (std::uint32_t i = 0; i < 5000; ++i) {
        const float x = 2944.0f - 600 + static_cast<float>(i % 100) * 12;
        const float y = 2944.0f - 380 + static_cast<float>(i / 100) * 15;
        qor::mapedit::DocObject o = b.tools->prototypes->newObject(types[i % 4], x, y);
        if (auto* light = std::get_if<qor::map::xfer::InvisibleLight>(&o.xfer); light && allRound) {
            light->omni = 0xFFFF;
            light->radius = 40 + 20 * (i / 4 % 3);
        }
        b.editor->document.objects.emplace(i + 1, std::move(o));
    }
    b.editor->settings.layers.lightRings = lights;
    b.editor->tool = qorsdl::MapEditor::Tool::Object;
    b.host.newFrame();
    ImGui::Begin("Map");
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (auto _ : state) {
        list->_ResetForNewFrame();
        list->PushClipRectFullScreen();
        list->PushTexture(ImGui::GetIO().Fonts->TexRef);
        b.tools->drawObjectOverlay(list, ImVec2(0, 0), std::array<float, 2>{2944, 2944});
        benchmark::DoNotOptimize(list->VtxBuffer.Size);
    }
    state.counters["vertices"] = static_cast<double>(list->VtxBuffer.Size);
    state.counters["indices"] = static_cast<double>(list->IdxBuffer.Size);
    ImGui::End();
    ImGui::EndFrame();
}
BENCHMARK(BM_OverlayOver5000Objects)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
