#pragma once

// A map editor on an offscreen window whose interface is the map drawing
// alone, over the map view's own small scene of things.

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/view/map_drawing.h"
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <memory>

namespace qorsdl::editor::testing {

struct DrawingUi : EditorUi {
    DrawingUi(MapEditor& e, DrawingArt art) : drawing(e, art) {}
    void refreshMapView(MapEditor&) override { drawing.refreshMapView(); }
    void renderMap(MapEditor&) override { drawing.renderMap(); }
    void refreshViews(MapEditor&, const qor::mapedit::Edit& edit) override { drawing.syncView(edit); }
    MapDrawing drawing;
};

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("drawing", 1280, 800, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        editor.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // The editor on a new map of `floored` cells of floor, its view built.
    MapEditor& open(int floored = 4) {
        EditorContext c;
        c.window = window;
        c.renderer = renderer;
        c.things = &things;
        c.userFolder = user.path();
        c.mapsFolder = user.path() / "maps";
        c.screenshotRun = true;
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<DrawingUi>(e, DrawingArt{&art, sprites, &modifiers});
            ui = made.get();
            return made;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        MapEditor::NewMapOptions options = editor->newMapOptions;
        options.flooredSize = floored;
        editor->newMap(options);
        drawing().refreshMapView();
        return *editor;
    }
    MapDrawing& drawing() { return ui->drawing; }
    std::uint64_t currentKey() const { return viewKey(editor->layerGeneration, editor->history.revision); }

    qor::things::ThingDb things = test::sceneThings();
    qor::things::ModifierDb modifiers;
    ThingArt art{things};
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    qor::testdata::TempFolder user{"qor-drawing-user"};
    std::unique_ptr<MapEditor> editor;
    DrawingUi* ui = nullptr;
    SpriteCache* sprites = nullptr; // set before open to draw with pictures
};

} // namespace qorsdl::editor::testing
