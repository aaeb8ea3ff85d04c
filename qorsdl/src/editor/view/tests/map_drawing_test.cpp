#include "drawing_fixture.h"

#include "qorsdl/src/editor/view/object_shape.h"
#include "qorsdl/src/editor/view/view_transform.h"
#include "testdata/thing_db_builder.h"

#include "mapedit/document/write_document.h"
#include "qor/map/map_writer.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qorsdl::editor::testing {
namespace {

TEST_F(DrawingTest, TheCameraIsPlacedOncePerDocument) {
    // Without floor: the middle of the map.
    MapEditor& e = open(0);
    EXPECT_EQ(e.viewCentre, (std::array<float, 2>{2944, 2944}));
    EXPECT_EQ(e.zoom, 0.75f);
    // With floor: the mean floor position, which the view computed.
    e.newMap([&] {
        auto o = e.newMapOptions;
        o.flooredSize = 6;
        return o;
    }());
    drawing().refreshMapView();
    ASSERT_TRUE(e.mapView);
    EXPECT_EQ(e.viewCentre, e.mapView->centre_);
    EXPECT_NEAR(e.viewCentre[0], 2944, 46);
    // A map opened with the floor hidden is still centred on its floor.
    const auto floored = e.viewCentre;
    e.settings.layers.floor = false;
    e.newMap([&] {
        auto o = e.newMapOptions;
        o.flooredSize = 6;
        return o;
    }());
    drawing().refreshMapView();
    EXPECT_TRUE(e.mapView->tiles_.empty());
    EXPECT_EQ(e.viewCentre, floored);
    e.settings.layers.floor = true;
    // Moved by the user, the camera stays through rebuilds.
    e.viewCentre = {100, 100};
    e.zoom = 2;
    e.registry.run("view.walls");
    drawing().refreshMapView();
    EXPECT_EQ(e.viewCentre, (std::array<float, 2>{100, 100}));
    EXPECT_EQ(e.zoom, 2.0f);
}

TEST_F(DrawingTest, AMapTheWriterRejectsIsReportedOnce) {
    MapEditor& e = open();
    qor::mapedit::DocObject stray;
    stray.typeName = "NoSuchThing";
    e.document.objects[e.document.nextObjectId++] = stray;
    ++e.history.revision;
    const MapView* old = e.mapView.get();
    drawing().refreshMapView();
    ASSERT_TRUE(e.statusText.starts_with("The map can't be drawn: ")) << e.statusText;
    EXPECT_EQ(e.mapView.get(), old);
    e.statusText.clear();
    drawing().refreshMapView();
    EXPECT_TRUE(e.statusText.empty());
}

// The editor's side of a session whose map has not come in yet.
struct WaitingSession : EditorSession {
    qor::mapedit::LockTable table;
    std::optional<std::uint32_t> submit(const qor::mapedit::Edit&, qor::mapedit::Edit&, std::string&) override {
        return std::nullopt;
    }
    StepResult submitStep(const qor::mapedit::Edit&, const qor::mapedit::Edit&) override { return {}; }
    const qor::mapedit::LockTable& locks() const override { return table; }
    std::uint64_t changes() const override { return 0; }
};

// A session's map on its way is an empty document, changed at every message:
// nothing is drawn or said until it has a floor.
TEST_F(DrawingTest, ASessionMapOnItsWayIsNotDrawnNorReported) {
    MapEditor& e = open();
    WaitingSession session;
    e.session = &session;
    const MapView* old = e.mapView.get();
    e.document = qor::mapedit::MapDocument{};
    e.statusText.clear();
    for (int frame = 0; frame < 5; ++frame) {
        ++e.history.revision;
        drawing().refreshMapView();
        EXPECT_TRUE(e.statusText.empty()) << e.statusText;
        EXPECT_EQ(e.mapView.get(), old);
    }
    e.session = nullptr;
}

// A map file without a floor section, opened here, is no session's map on
// its way: the editor says why it shows nothing, once.
TEST_F(DrawingTest, AFileWithoutAFloorSectionSaysWhyItIsNotDrawn) {
    MapEditor& e = open(0);
    qor::map::MapFile file = qor::mapedit::writeSections(e.document, things);
    std::erase_if(file.sections, [](const auto& s) { return s.name == "FloorMap"; });
    ASSERT_FALSE(file.sections.empty());
    const std::filesystem::path path = user.path() / "NoFloor.map";
    qor::map::writeMapFile(path, file, things);
    // Opened before any view was drawn (as the program opens the map of its
    // command line) and after one.
    for (const bool viewBefore : {false, true}) {
        SCOPED_TRACE(viewBefore);
        if (!viewBefore)
            e.mapView.reset();
        ASSERT_TRUE(e.openMap(path)) << e.problemText;
        e.statusText.clear();
        drawing().refreshMapView();
        EXPECT_EQ(e.statusText, "The map can't be drawn: map has no FloorMap section");
        for (int frame = 0; frame < 3; ++frame) {
            e.statusText.clear();
            drawing().refreshMapView();
            EXPECT_TRUE(e.statusText.empty()) << e.statusText;
        }
        if (!viewBefore)
            EXPECT_FALSE(e.mapView);
        else
            e.mapView.reset();
        e.newMap(e.newMapOptions);
        drawing().refreshMapView();
        ASSERT_TRUE(e.mapView);
    }
    ASSERT_TRUE(e.openMap(path)) << e.problemText;
    drawing().refreshMapView();
    // A floor painted in makes it a map that draws.
    ++e.history.revision;
    e.document.sections.push_back("FloorMap");
    drawing().refreshMapView();
    EXPECT_TRUE(e.mapView);
}

TEST_F(DrawingTest, TheTextureFollowsTheMapAreaAndSmallAreasDrawNothing) {
    MapEditor& e = open();
    e.viewSize = {7.9f, 300};
    drawing().renderMap();
    EXPECT_EQ(drawing().texture(), nullptr);
    e.viewSize = {320.7f, 200.2f};
    drawing().renderMap();
    ASSERT_NE(drawing().texture(), nullptr);
    EXPECT_EQ(drawing().textureSize(), (std::array<std::int32_t, 2>{320, 200}));
    e.viewSize = {640, 400};
    drawing().renderMap();
    EXPECT_EQ(drawing().textureSize(), (std::array<std::int32_t, 2>{640, 400}));
    // The backdrop where nothing is drawn.
    SDL_SetRenderTarget(renderer, drawing().texture());
    SDL_Surface* pixels = SDL_RenderReadPixels(renderer, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    ASSERT_NE(pixels, nullptr);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(SDL_ReadSurfacePixel(pixels, 1, 1, &r, &g, &b, &a));
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{10, 10, 12}));
    SDL_DestroySurface(pixels);
}

TEST_F(DrawingTest, MouseWorldIsNoneOutsideTheAreaOrWithoutOne) {
    MapEditor& e = open();
    e.viewCentre = {1000, 500};
    e.zoom = 2;
    e.viewPos = {100, 50};
    e.viewSize = {400, 200};
    drawing().mouseOverride = std::array<float, 2>{100, 50};
    ASSERT_TRUE(drawing().mouseWorld());
    EXPECT_EQ(*drawing().mouseWorld(), (std::array<float, 2>{900, 450}));
    drawing().mouseOverride = std::array<float, 2>{500, 100};
    EXPECT_FALSE(drawing().mouseWorld());
    e.viewSize = {0, 0};
    drawing().mouseOverride = std::array<float, 2>{100, 50};
    EXPECT_FALSE(drawing().mouseWorld());
}

TEST(ViewTransform, ScreenAndWorldPointsAgree) {
    struct Case {
        std::array<float, 2> centre;
        float zoom;
        std::array<std::int32_t, 2> viewport;
        std::array<float, 2> world, screen;
    };
    const std::vector<Case> cases = {
        {{0, 0}, 1, {100, 100}, {0, 0}, {60, 70}},
        {{2944, 2944}, 0.75f, {778, 400}, {2944, 2944}, {10 + 389, 20 + 200}},
        {{100, 100}, 0.125f, {80, 80}, {100 + 320, 100}, {10 + 40 + 40, 20 + 40}},
        {{500, 500}, 4, {200, 100}, {475, 487.5f}, {10, 20}},
    };
    for (const Case& c : cases) {
        ViewTransform t;
        t.centre = c.centre;
        t.zoom = c.zoom;
        t.viewport = c.viewport;
        t.areaPos = {10, 20};
        t.areaSize = {static_cast<float>(c.viewport[0]), static_cast<float>(c.viewport[1])};
        const auto s = t.worldToScreen(c.world);
        EXPECT_NEAR(s[0], c.screen[0], 1e-3);
        EXPECT_NEAR(s[1], c.screen[1], 1e-3);
        const auto w = t.screenToWorld(c.screen);
        EXPECT_NEAR(w[0], c.world[0], 1e-3);
        EXPECT_NEAR(w[1], c.world[1], 1e-3);
    }
    // The area's left and top edges are in, its right and bottom edges out.
    ViewTransform t;
    t.viewport = {100, 50};
    t.areaPos = {10, 20};
    t.areaSize = {100, 50};
    EXPECT_TRUE(t.worldAt({10, 20}));
    EXPECT_TRUE(t.worldAt({109.9f, 69.9f}));
    EXPECT_FALSE(t.worldAt({110, 30}));
    EXPECT_FALSE(t.worldAt({50, 70}));
    EXPECT_FALSE(t.worldAt({9.9f, 30}));
    t.areaSize = {0, 0};
    EXPECT_FALSE(t.worldAt({10, 20}));
    t.areaSize = {100, 50};
    t.zoom = 2;
    EXPECT_EQ(t.visibleWorld(), (std::array<float, 4>{-25, -12.5f, 25, 12.5f}));
}

TEST(ObjectShapes, ReadFromTheTypesLines) {
    qor::testdata::ThingDbBuilder b;
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        ObjectShape shape;
    };
    const std::vector<Case> cases = {
        {"Round", {"EXTENT = CIRCLE 15"}, {true, true, true, false, true, false, 15, 0, 0, false}},
        {"Boxed", {"EXTENT = BOX 10 20", "ZSIZE = 0 30"}, {true, true, false, true, true, true, 10, 20, 30, true}},
        {"Bare", {"EXTENT = CIRCLE"}, {true, true, true, false, false, false, 0, 0, 0, false}},
        {"Ghost", {"FLAGS = AIRBORNE+NO_COLLIDE", "EXTENT = CIRCLE 4"}, {true, false, true, false, true, false, 4}},
        {"Later", {"EXTENT = CIRCLE 4", "EXTENT = BOX 6 8"}, {true, true, false, true, true, true, 6, 8}},
        {"Point", {"EXTENT = POINT 5"}, {true, true, false, false, false, false}},
        // Not numbers of a size: they count as not read.
        {"NanRadius", {"EXTENT = CIRCLE nan"}, {true, true, true, false, false, false}},
        {"InfRadius", {"EXTENT = CIRCLE inf"}, {true, true, true, false, false, false}},
        {"Negative", {"EXTENT = CIRCLE -4"}, {true, true, true, false, false, false}},
        {"HalfBox", {"EXTENT = BOX 10 -2", "ZSIZE = 0 nan"}, {true, true, false, true, true, false, 10}},
    };
    for (const Case& c : cases)
        b.addType(c.name, c.lines);
    const qor::things::ThingDb things = b.parsed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readObjectShape(things, c.name), c.shape);
    }
    const ObjectShape unknown = readObjectShape(things, "Nothing");
    EXPECT_FALSE(unknown.known);
    EXPECT_TRUE(unknown.collides);
}

TEST_F(DrawingTest, ShapesAreCachedAlsoForUnknownNames) {
    open();
    const ObjectShape& barrel = drawing().objectShape("Barrel");
    EXPECT_TRUE(barrel.circle);
    EXPECT_EQ(barrel.first, 8);
    const ObjectShape& unknown = drawing().objectShape("Nothing");
    EXPECT_FALSE(unknown.known);
    EXPECT_EQ(&drawing().objectShape("Nothing"), &unknown);
}

} // namespace
} // namespace qorsdl::editor::testing

namespace qorsdl::editor::testing {
namespace {

// The Map panel's texture is drawn again only when what it shows changed:
// the view, the camera, the area, the layers, an edit.
TEST_F(DrawingTest, TheTextureIsDrawnAgainOnlyWhenItsPictureChanges) {
    MapEditor& e = open(8);
    e.viewSize = {640, 400};
    drawing().renderMap();
    const std::uint64_t first = e.mapPictures;
    EXPECT_GT(first, 0u);
    drawing().renderMap();
    drawing().renderMap();
    EXPECT_EQ(e.mapPictures, first) << "nothing changed";
    const auto step = [&](auto change) {
        const std::uint64_t before = e.mapPictures;
        change();
        drawing().refreshMapView();
        drawing().renderMap();
        drawing().renderMap();
        return e.mapPictures - before;
    };
    EXPECT_EQ(step([&] { e.viewCentre[0] += 10; }), 1u);
    EXPECT_EQ(step([&] { e.zoom *= 2; }), 1u);
    EXPECT_EQ(step([&] { e.viewSize = {600, 400}; }), 1u);
    EXPECT_EQ(step([&] { e.settings.layers.grid = 0; }), 1u);
    EXPECT_EQ(step([&] {
                  qor::mapedit::WallState state;
                  state.wall.x = 2;
                  state.wall.y = 2;
                  e.apply({"Wall", {qor::mapedit::WallsOp{{{{2, 2}, state}}}}});
              }),
              1u);
}

} // namespace
} // namespace qorsdl::editor::testing
