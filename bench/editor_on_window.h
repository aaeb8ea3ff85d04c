#pragma once

// The map editor with its real window interface on an offscreen SDL window
// and the software renderer, over the fixture game, for the benchmarks of
// the editor's frames. `editor` stays null where no window can be made.

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include "qor/video/image_bag.h"

#include <memory>

namespace qor::bench {

struct EditorOnWindow {
    qor::testdata::TempFolder game{"qor-window-bench"};
    qor::testdata::TempFolder user{"qor-window-bench-user"};
    qor::things::ThingDb things;
    qor::things::ModifierDb modifiers;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qor::video::ImageBag> bag;
    std::unique_ptr<qorsdl::SpriteCache> sprites;
    std::unique_ptr<qorsdl::ThingArt> art;
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::editor::EditorWindow* ui = nullptr;

    // A new map of that many floored cells a side, on a window of that size.
    explicit EditorOnWindow(int flooredSize, int width = 1280, int height = 800) {
        qor::testdata::installTestKeyTable();
        qor::testdata::writeFixtureGame(game.path());
        things = qor::testdata::fixtureThingDb();
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        if (!SDL_Init(SDL_INIT_VIDEO))
            return;
        window = SDL_CreateWindow("bench", width, height, 0);
        renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
        if (!renderer)
            return;
        bag = std::make_unique<qor::video::ImageBag>(game.path() / "video.bag", game.path() / "video.idx");
        sprites = std::make_unique<qorsdl::SpriteCache>(renderer, *bag);
        art = std::make_unique<qorsdl::ThingArt>(things);
        qorsdl::editor::EditorContext context;
        context.window = window;
        context.renderer = renderer;
        context.things = &things;
        context.mapsFolder = game.path() / "maps";
        context.userFolder = user.path();
        context.screenshotRun = true;
        const qorsdl::editor::DrawingArt drawn{art.get(), sprites.get(), &modifiers};
        context.ui = [this, drawn](qorsdl::MapEditor& e) {
            auto made = std::make_unique<qorsdl::editor::EditorWindow>(e, drawn);
            ui = made.get();
            return made;
        };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(context));
        qorsdl::MapEditor::NewMapOptions options = editor->newMapOptions;
        options.flooredSize = flooredSize;
        editor->newMap(options);
    }
    ~EditorOnWindow() {
        editor.reset();
        sprites.reset();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    EditorOnWindow(const EditorOnWindow&) = delete;
    EditorOnWindow& operator=(const EditorOnWindow&) = delete;
    bool ready() const { return editor && ui; }
};

} // namespace qor::bench
