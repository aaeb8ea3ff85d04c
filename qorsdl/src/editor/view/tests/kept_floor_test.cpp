// The Map panel's picture with the floor kept from frame to frame on the
// software renderer: every change gives the pixels a picture drawn from
// nothing kept gives.

#include "drawing_fixture.h"

#include "mapedit/grid/grid_geometry.h"
#include "qor/video/image_bag.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/map_view/map_view.h"
#include "testdata/fixture_game.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl::editor::testing {
namespace {

using qor::mapedit::Edit;

class KeptFloorTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        qor::testdata::writeFixtureGame(game.path());
        things = qor::testdata::fixtureThingDb();
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("kept floor", 640, 400, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        bag = std::make_unique<qor::video::ImageBag>(game.path() / "video.bag", game.path() / "video.idx");
        sprites = std::make_unique<SpriteCache>(renderer, *bag);
        art = std::make_unique<ThingArt>(things);
        EditorContext c;
        c.window = window;
        c.renderer = renderer;
        c.things = &things;
        c.userFolder = user.path();
        c.mapsFolder = user.path() / "maps";
        c.screenshotRun = true;
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<DrawingUi>(e, DrawingArt{art.get(), sprites.get(), &modifiers});
            ui = made.get();
            return made;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        MapEditor::NewMapOptions options = editor->newMapOptions;
        options.flooredSize = 12;
        editor->newMap(options);
        editor->viewSize = {480, 320};
        ui->drawing.refreshMapView();
    }
    void TearDown() override {
        editor.reset();
        sprites.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // The map texture's pixels after this frame's drawing.
    std::vector<std::uint8_t> frame() {
        ui->drawing.refreshMapView();
        ui->drawing.renderMap();
        SDL_Texture* texture = ui->drawing.texture();
        EXPECT_NE(texture, nullptr);
        if (!texture)
            return {};
        SDL_Texture* previous = SDL_GetRenderTarget(renderer);
        SDL_SetRenderTarget(renderer, texture);
        SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
        SDL_SetRenderTarget(renderer, previous);
        EXPECT_NE(read, nullptr) << SDL_GetError();
        if (!read)
            return {};
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < read->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(read->pixels) + y * read->pitch;
            pixels.insert(pixels.end(), row, row + read->w * 4);
        }
        SDL_DestroySurface(read);
        return pixels;
    }
    // The same frame drawn from nothing kept: a panel of another size for a
    // frame makes new textures.
    std::vector<std::uint8_t> frameFromNothingKept() {
        const std::array<float, 2> size = editor->viewSize;
        editor->viewSize = {size[0] + 8, size[1]};
        frame();
        editor->viewSize = size;
        return frame();
    }

    qor::testdata::TempFolder game{"qor-kept-floor-game"};
    qor::testdata::TempFolder user{"qor-kept-floor-user"};
    qor::things::ThingDb things;
    qor::things::ModifierDb modifiers;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qor::video::ImageBag> bag;
    std::unique_ptr<SpriteCache> sprites;
    std::unique_ptr<ThingArt> art;
    std::unique_ptr<MapEditor> editor;
    DrawingUi* ui = nullptr;
};

qor::mapedit::DocObject crate(std::uint32_t extent, float x, float y) {
    qor::mapedit::DocObject o;
    o.typeName = "Crate";
    o.header.x = x;
    o.header.y = y;
    o.header.extent = extent;
    return o;
}

TEST_F(KeptFloorTest, EachChangeGivesThePictureDrawnFromNothingKept) {
    MapEditor& e = *editor;
    const std::uint32_t first = e.document.nextObjectId;
    const float cx = e.viewCentre[0], cy = e.viewCentre[1];
    ASSERT_TRUE(e.apply(
        {"Add",
         {qor::mapedit::AddObjectsOp{{{first, crate(21, cx - 40, cy)}, {first + 1, crate(22, cx + 30, cy + 20)}}}}}));
    frame();
    frame();
    const std::vector<std::uint8_t> still = frame();
    ASSERT_FALSE(still.empty());
    EXPECT_EQ(still, frameFromNothingKept());

    const auto paint = [&](int step) {
        const auto cell = qor::mapedit::tileAt({cx, cy});
        ASSERT_TRUE(cell);
        const qor::map::FloorTile* t = e.document.tileAt(cell->x, cell->y);
        ASSERT_NE(t, nullptr);
        qor::map::FloorTile painted = *t;
        painted.tile = static_cast<std::uint8_t>((painted.tile + step) % things.floors.size());
        painted.variation = 0;
        ASSERT_TRUE(e.apply({"Paint", {qor::mapedit::TilesOp{{{cell->x, cell->y, painted}}}}}));
    };
    // The cell of the view's tile furthest along (dx, dy).
    const auto edgeTile = [&](float dx, float dy) -> std::optional<qor::mapedit::FloorCell> {
        const MapView::Tile* best = nullptr;
        for (const MapView::Tile& t : e.mapView->tiles_)
            if (!best || t.x * dx + t.y * dy > best->x * dx + best->y * dy)
                best = &t;
        if (!best)
            return std::nullopt;
        return qor::mapedit::tileAt({best->x + 23, best->y + 23});
    };
    // A tile painted with the next floor.
    const auto repaint = [&](std::optional<qor::mapedit::FloorCell> cell) {
        ASSERT_TRUE(cell);
        const qor::map::FloorTile* t = e.document.tileAt(cell->x, cell->y);
        ASSERT_NE(t, nullptr);
        qor::map::FloorTile painted = *t;
        painted.tile = static_cast<std::uint8_t>((painted.tile + 1) % things.floors.size());
        ASSERT_TRUE(e.apply({"Paint", {qor::mapedit::TilesOp{{{cell->x, cell->y, painted}}}}}));
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"objects dragged over the floor",
         [&] {
             ui->drawing.setPreview({1, 0, 0, 0}, [&](std::optional<qor::mapedit::Selection>&) {
                 return Edit{"Move", {qor::mapedit::MoveObjectsOp{{{first, cx + 5, cy - 30}, {first + 1, cx, cy}}}}};
             });
         }},
        {"the drag dropped", [&] { ui->drawing.dropPreview(); }},
        {"a tile painted", [&] { paint(1); }},
        {"the tile painted back, its images all made", [&] { paint(static_cast<int>(things.floors.size()) - 1); }},
        {"a wall built",
         [&] {
             qor::mapedit::WallState state;
             const auto cell = qor::mapedit::wallCellAt({cx + 23, cy});
             ASSERT_TRUE(cell);
             state.wall.x = cell->x;
             state.wall.y = cell->y;
             e.apply({"Wall", {qor::mapedit::WallsOp{{{*cell, state}}}}});
         }},
        {"the view panned", [&] { e.viewCentre[0] += 17; }},
        {"the view zoomed", [&] { e.zoom *= 0.5f; }},
        {"the floor layer hidden", [&] { e.settings.layers.floor = false; }},
        {"the floor layer shown", [&] { e.settings.layers.floor = true; }},
        {"the panel resized",
         [&] {
             e.viewSize = {400, 300};
         }},
        // Zoomed out, where a painted tile draws again only the squares of
        // the picture it touches.
        {"zoomed out", [&] { e.zoom = 0.3f; }},
        {"a tile painted zoomed out", [&] { paint(1); }},
        {"a tile painted back zoomed out", [&] { paint(static_cast<int>(things.floors.size()) - 1); }},
        {"the view's last tile painted unlike its neighbours",
         [&] {
             const MapView::Tile& last = e.mapView->tiles_.back();
             repaint(qor::mapedit::tileAt({last.x + 23, last.y + 23}));
         }},
        {"the floor's leftmost tile taken away zoomed out",
         [&] {
             // At the floor's edge, where no other tile covers it; taken out
             // of the view's list, its last tile moves into its place in the
             // drawing order.
             const auto cell = edgeTile(-1, 0);
             ASSERT_TRUE(cell);
             ASSERT_TRUE(e.apply({"Erase", {qor::mapedit::TilesOp{{{cell->x, cell->y, std::nullopt}}}}}));
         }},
        {"zoomed further out and panned",
         [&] {
             e.zoom = 0.13f;
             e.viewCentre[0] -= 60;
         }},
        {"the floor's topmost tile painted", [&] { repaint(edgeTile(0, -1)); }},
    };
    for (const Case& c : cases) {
        c.change();
        frame();
        const std::vector<std::uint8_t> kept = frame();
        EXPECT_EQ(kept, frameFromNothingKept()) << c.what;
    }
}

// Zoomed out, a pan by whole pixels moves the kept floor and draws only the
// strips it brings into view: each step's picture is the one drawn from
// nothing kept, also where the floor's edge comes into view, a tile is
// painted in the same frame, or the pan goes further than the view is wide.
TEST_F(KeptFloorTest, APannedFloorIsTheFloorDrawnAfresh) {
    MapEditor& e = *editor;
    e.zoom = 0.13f;
    const float cx = e.viewCentre[0], cy = e.viewCentre[1];
    const std::uint32_t first = e.document.nextObjectId;
    ASSERT_TRUE(e.apply({"Add", {qor::mapedit::AddObjectsOp{{{first, crate(21, cx - 40, cy)}}}}}));
    frame();
    ASSERT_EQ(frame(), frameFromNothingKept());
    // Whole pixels on the screen are 1 / zoom world units.
    const auto pan = [&](float dx, float dy) {
        e.viewCentre[0] += dx / e.zoom;
        e.viewCentre[1] += dy / e.zoom;
    };
    const auto paintCentre = [&] {
        const auto cell = qor::mapedit::tileAt({e.viewCentre[0], e.viewCentre[1]});
        ASSERT_TRUE(cell);
        const qor::map::FloorTile* t = e.document.tileAt(cell->x, cell->y);
        if (!t)
            return;
        qor::map::FloorTile painted = *t;
        painted.tile = static_cast<std::uint8_t>((painted.tile + 1) % things.floors.size());
        ASSERT_TRUE(e.apply({"Paint", {qor::mapedit::TilesOp{{{cell->x, cell->y, painted}}}}}));
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool moves; // the kept floor is moved, not drawn whole
    };
    const std::vector<Step> steps = {
        {"4 pixels right", [&] { pan(4, 0); }, true},
        {"4 pixels left", [&] { pan(-4, 0); }, true},
        {"a square's side down", [&] { pan(0, 33); }, true},
        {"37 pixels up and 5 left", [&] { pan(-5, -37); }, true},
        {"a pixel each way", [&] { pan(1, 1); }, true},
        {"to the floor's left edge", [&] { pan(-40, 0); }, true},
        {"past the floor's left edge", [&] { pan(-60, 0); }, true},
        {"a pan and a paint in one frame",
         [&] {
             pan(0, 6);
             paintCentre();
         },
         true},
        {"further than the view is wide", [&] { pan(500, 0); }, false},
        {"half a pixel", [&] { pan(0.5f, 0); }, false},
        {"back by whole pixels after half a pixel", [&] { pan(-9, 3); }, true},
    };
    for (const Step& step : steps) {
        const std::uint64_t moves = ui->drawing.keptFloorMoves();
        step.change();
        const std::vector<std::uint8_t> kept = frame();
        EXPECT_EQ(ui->drawing.keptFloorMoves() - moves, step.moves ? 1u : 0u) << step.what;
        EXPECT_EQ(kept, frameFromNothingKept()) << step.what;
    }
}

// Bears placed one at a time, as clicks place them: each placement rebuilds
// the view's objects, often into new memory, and the next frame's picture
// key must not follow the last drawing into the objects it drew (under the
// address sanitizer a read of the freed ones fails this test).
TEST_F(KeptFloorTest, BearsPlacedOneByOneAreEachDrawnWithoutTheOldOnesKept) {
    MapEditor& e = *editor;
    frame();
    const auto drawnObjects = [&e] {
        std::size_t drawn = 0;
        e.mapView->forEachDrawnObject([&drawn](const MapView::MapObject& o) { drawn += o.art != nullptr; });
        return drawn;
    };
    const std::size_t before = drawnObjects(); // the new map's start
    for (int i = 0; i < 9; ++i) {
        qor::mapedit::DocObject bear = crate(static_cast<std::uint32_t>(40 + i), e.viewCentre[0] - 80 + 20.0f * i,
                                             e.viewCentre[1] + 10.0f * static_cast<float>(i % 3));
        bear.typeName = "Bear";
        bear.header.details.emplace();
        bear.header.details->onPickup.emplace();
        bear.header.details->decay = 0;
        const std::uint64_t pictures = e.mapPictures;
        ASSERT_TRUE(e.apply({"Add Bear", {qor::mapedit::AddObjectsOp{{{e.document.nextObjectId, bear}}}}}));
        frame();
        frame();
        EXPECT_GE(e.mapPictures - pictures, 1u) << "placement " << i + 1;
        EXPECT_EQ(drawnObjects(), before + static_cast<std::size_t>(i + 1)) << "placement " << i + 1;
    }
}

} // namespace
} // namespace qorsdl::editor::testing

namespace qorsdl::editor::testing {
namespace {

// The floor images a frame's budget left out are made in the frames after,
// and the kept floor takes them in: the picture ends as the one drawn from
// nothing kept.
TEST_F(KeptFloorTest, AFloorTheBudgetLeftUnfinishedIsFinishedInTheFramesAfter) {
    MapEditor& e = *editor;
    ASSERT_FALSE(things.edges.empty());
    // Tiles in view, each with an edge of a direction of its own: a floor
    // image each to make.
    std::vector<qor::mapedit::TileChange> puts;
    for (int i = 0; i < 6; ++i) {
        const auto cell = qor::mapedit::tileAt({e.viewCentre[0] - 60 + 23.0f * i, e.viewCentre[1]});
        ASSERT_TRUE(cell);
        const qor::map::FloorTile* t = e.document.tileAt(cell->x, cell->y);
        ASSERT_NE(t, nullptr);
        qor::map::FloorTile edged = *t;
        edged.edges = {
            {static_cast<std::uint8_t>((t->tile + 1) % things.floors.size()), 0, 0, static_cast<std::uint8_t>(i)}};
        puts.push_back({cell->x, cell->y, edged});
    }
    ASSERT_TRUE(e.apply({"Edges", {qor::mapedit::TilesOp{puts}}}));
    ui->drawing.refreshMapView();
    ASSERT_TRUE(e.mapView);
    EXPECT_EQ(e.mapView->floorBudgetMs_, 8);
    e.mapView->floorBudgetMs_ = 1e-9;
    frame();
    EXPECT_GT(e.mapView->floorTilesLeft_, 0u);
    int frames = 1;
    std::vector<std::uint8_t> last;
    for (; frames < 20 && e.mapView->floorTilesLeft_ > 0; ++frames)
        last = frame();
    EXPECT_EQ(e.mapView->floorTilesLeft_, 0u);
    EXPECT_GT(frames, 2);
    // One more frame shows what the last one made.
    last = frame();
    EXPECT_EQ(last, frameFromNothingKept());
}

} // namespace
} // namespace qorsdl::editor::testing
