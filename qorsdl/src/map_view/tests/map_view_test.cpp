// The map view's model, queries and drawing, over maps built with the
// project's own map writer and image bags of solid colours.
#include "qorsdl/src/map_view/map_view.h"

#include "qorsdl/src/draw/tests/software_target.h"

#include "qor/tables/modifier_db.h"
#include "testdata/draw_record_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

using qor::testdata::imageNumber;

// A thing database with one floor ("Plain", image 0), one wall type of plain
// rows ("Stone": images 1 and 2 for shape 0 and its cut-away, 3 for shape 1)
// and one that faces by its segment ("Slab", flags 1), and a static object.
qor::things::ThingDb sceneThings() {
    qor::testdata::ThingDbBuilder b;
    b.addFloor("Plain", 1, 1, 1, 0);
    auto& stone = b.addWall("Stone", 0, 0, 1);
    stone.directions[0][0][1].image = imageNumber(2);
    stone.directions[1].push_back(stone.directions[0][0]);
    stone.directions[1][0][0].image = imageNumber(3);
    stone.directions[1][0][1].image = imageNumber(-1);
    b.addWall("Slab", 1, 0, 1);
    qor::things::DrawData data;
    data.images = {imageNumber(4)};
    b.addType("Barrel", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 8"}).draw =
        qor::testdata::encodeDrawRecord("StaticDraw", data);
    b.addNamedImage("DoorLockSilverSW", imageNumber(4));
    return b.parsed();
}

struct Scene {
    qor::things::ThingDb things = sceneThings();
    qor::things::ModifierDb modifiers;
    ThingArt art{things};

    std::unique_ptr<MapView> view(const qor::testdata::MapBuilder& b, int mode = 0) {
        return std::make_unique<MapView>(b.build(), things, art, modifiers, mode);
    }
};

qor::testdata::MapBuilder emptyMap() {
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    return b;
}

TEST(MapViewTiles, PositionsAndIds) {
    struct Case {
        int col, row;
        float x, y;
    };
    for (const Case& c : {Case{1, 1, 12, 35}, Case{2, 2, 35, 58}, Case{3, 1, 58, 35}, Case{0, 0, -11, 12}}) {
        const auto p = MapView::tilePosition(c.col, c.row);
        EXPECT_EQ(p[0], c.x) << c.col << "," << c.row;
        EXPECT_EQ(p[1], c.y) << c.col << "," << c.row;
        EXPECT_EQ(MapView::tileIdAt(p[0], p[1]), static_cast<std::uint32_t>((c.row + 1) * 512 + (c.col & 0x1FF)));
    }
    EXPECT_EQ(MapView::tileIdAt(12, 35), 1025u);
    // Coordinates that do not fit an integer give an answer, not undefined behaviour.
    (void)MapView::tileIdAt(std::numeric_limits<float>::quiet_NaN(), 3e30f);
}

TEST(MapViewTiles, MarkPixels) {
    std::vector<std::uint8_t> white{255, 255, 255, 77};
    markPixels(white, 1, 1, 1);
    EXPECT_EQ(white, (std::vector<std::uint8_t>{228, 248, 255, 77}));

    std::vector<std::uint8_t> row(5 * 4, 255);
    markPixels(row, 5, 2, 1);
    // Grey step: 0.74 x 0.78 -> 147, 0.76 x 0.78 -> 151, 0.86 x 0.78 -> 171.
    EXPECT_EQ(row[0], static_cast<std::uint8_t>(147 * 0.45));
    EXPECT_EQ(row[16], static_cast<std::uint8_t>(147 * 0.80));
    EXPECT_EQ(row[3], 255);
}

TEST(MapViewRegions, PointInPolygonCastsToTheFourCorners) {
    const std::pair<std::int32_t, std::int32_t> square[] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
    std::int32_t counter = 0;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(pointInPolygon(square, 4, 190, 230, counter)) << i;
    EXPECT_EQ(counter, 4);
    EXPECT_FALSE(pointInPolygon(square, 4, 400, 200, counter));
    EXPECT_FALSE(pointInPolygon(square, 0, 200, 200, counter));
    EXPECT_EQ(counter, 6);
    // Corners far out: 32-bit products would overflow here. The ray to the
    // map's corner (0, 0) crosses the edge at y = 3000 once.
    const std::pair<std::int32_t, std::int32_t> wide[] = {
        {-2000000, 3000}, {2000000, 3000}, {2000000, 40000}, {-2000000, 40000}};
    counter = 0;
    EXPECT_TRUE(pointInPolygon(wide, 4, 1000, 4000, counter));
}

TEST(MapViewRegions, AmbientPolygonsAndCache) {
    Scene scene;
    auto b = emptyMap();
    auto view = scene.view(b);
    EXPECT_EQ(view->regionAt(10, 10), 25u | 25u << 8 | 25u << 16);
    EXPECT_EQ(view->groupAt(10, 10), 1);

    qor::map::AmbientData ambient{1, 300, 0xFFFFFFFFu, 7};
    qor::map::Polygons polygons;
    polygons.points = {{1, 100.9f, 100},
                       {2, 300, 100},
                       {3, 300, 300},
                       {4, 100, 300},
                       {5, std::numeric_limits<float>::quiet_NaN(), 1e30f}};
    qor::mapedit::Polygon p;
    p.ambient = {10, 20, 30};
    p.minimapGroup = 4;
    p.corners = {1, 2, 3, 4};
    polygons.polygons.push_back(p);
    p.corners = {99, 98};
    polygons.polygons.push_back(p);
    p.corners = {5, 1, 2};
    polygons.polygons.push_back(p);
    view->setRegions(&ambient, polygons);
    EXPECT_EQ(view->ambient_, (MapView::Rgb{255, 255, 7}));
    EXPECT_EQ(view->regions_[0].minX, 100);
    EXPECT_TRUE(view->regions_[1].corners.empty());
    EXPECT_EQ(view->regions_[1].maxX, 0);
    EXPECT_EQ(view->regionAt(190, 230), 10u | 20u << 8 | 30u << 16);
    EXPECT_EQ(view->groupAt(190, 230), 4);
    EXPECT_EQ(view->groupAt(1000, 1000), 1);
    EXPECT_FALSE(view->regionGroup(1000, 1000));
    EXPECT_EQ(view->regionGroup(150, 170), 4);
    (void)view->regionAt(std::numeric_limits<float>::quiet_NaN(), 0);
}

TEST(MapViewWalls, WindowVersionsSecretBrokenAndAdded) {
    Scene scene;
    for (std::uint16_t version : {1, 2}) {
        auto b = emptyMap();
        b.addWall(3, 3, 0, 0);
        b.walls.walls.back().variant = 5;
        b.windowWalls.version = version;
        b.windowWalls.walls = {{3, 3}};
        auto view = scene.view(b);
        EXPECT_EQ(view->walls_[0].variant, version == 1 ? 0 : 5) << version;
        EXPECT_EQ(view->windowWalls_.count(3 * 256 + 3), 1u);
    }

    auto b = emptyMap();
    b.addWall(1, 1);
    b.addWall(2, 2);
    b.addWall(4, 4);
    b.secretWalls.walls = {{1, 1, 0, 8}, {2, 2, 0, 0}};
    b.breakableWalls.walls = {{4, 4}};
    auto view = scene.view(b);
    auto keys = [&] {
        std::vector<int> k;
        for (const auto& w : view->walls_)
            k.push_back(w.x);
        return k;
    };
    EXPECT_EQ(keys(), (std::vector<int>{2, 4})); // starts open: gone
    view->rebuildWalls({}, {}, {0}, {});
    EXPECT_EQ(keys(), (std::vector<int>{1, 2, 4})); // closed again
    view->rebuildWalls({0, 9}, {1}, {}, {});
    EXPECT_TRUE(keys().empty()); // broken, opened, out of range ignored
    MapView::AddedWall added{0x102, 0x102, 0, {1, 0, 0, 0, 0}};
    view->rebuildWalls({}, {}, {}, {added, MapView::AddedWall{7, 7, 0, {}}});
    EXPECT_EQ(keys(), (std::vector<int>{4, 2, 7}));
    EXPECT_EQ(view->wallIndex_.at(2 * 256 + 2), 1u);
}

TEST(MapViewWalls, KeysAndInFront) {
    qor::map::Wall diagonal{10, 10, 0, 0, 0, 0, 0};
    Camera far{400, 400, 1, 100, 100};
    Camera near{100, 100, 1, 100, 100};
    EXPECT_EQ(MapView::wallKey(diagonal, far), 230);
    EXPECT_EQ(MapView::wallKey(diagonal, near), 252);

    Scene scene;
    auto b = emptyMap();
    auto view = scene.view(b);
    const qor::map::Wall slab{0, 0, 0, 1, 0, 0, 0};
    EXPECT_TRUE(view->wallInFront(slab, 5, 5));    // d = -299 x 23
    EXPECT_FALSE(view->wallInFront(slab, 20, 20)); // d = 391 x 23
    const qor::map::Wall stone{0, 2, 0, 0, 0, 0, 0};
    EXPECT_TRUE(view->wallInFront(stone, 0, 45.9f));
    EXPECT_FALSE(view->wallInFront(stone, 0, 46));
}

TEST(MapViewFloor, SetTileSwapsAndFactors) {
    Scene scene;
    auto b = emptyMap();
    b.addFloor(1, 1, 0);
    b.addFloor(2, 1, 0);
    b.addFloor(3, 1, 0);
    auto view = scene.view(b);
    ASSERT_EQ(view->tiles_.size(), 3u);
    EXPECT_EQ(view->centre_[0], 46.0f * 2 + 23);
    const float lastX = view->tiles_[2].x;
    view->setTile(99, 99, nullptr); // nothing there
    EXPECT_EQ(view->tiles_.size(), 3u);
    view->setTile(3, 1, nullptr); // the first tile: the last moves in
    ASSERT_EQ(view->tiles_.size(), 2u);
    EXPECT_EQ(view->tiles_[0].x, lastX);
    qor::map::FloorTile t;
    t.tile = 0;
    t.edges = {{0, 2, 0, 1}};
    view->setTile(3, 1, &t);
    EXPECT_EQ(view->tiles_.back().key, "0.0|0.2.0.1");

    EXPECT_EQ(MapView::floorFactor(2.5f, true), 3);
    EXPECT_EQ(MapView::floorFactor(7, true), 4);
    EXPECT_EQ(MapView::floorFactor(2.5f, false), 1);
    EXPECT_EQ(MapView::floorTargetSize({1000, 600, 1, 2000, 1200}, false), (std::array<int, 2>{2048, 1280}));
}

TEST(MapViewPending, MarksKeysAndHiddenObjects) {
    Scene scene;
    auto b = emptyMap();
    b.addObject("Barrel", 1, 10.7f, 20.2f);
    b.addObject("Barrel", 2, 10.9f, 20.0f);
    auto view = scene.view(b);
    ASSERT_EQ(view->objects_.size(), 2u);

    qor::mapedit::PendingOverlay none;
    view->showPending(none);
    EXPECT_FALSE(view->pendingShown_);
    EXPECT_TRUE(view->hiddenObjects_.empty());

    qor::mapedit::PendingOverlay o;
    o.hiddenObjects = {{"Barrel", 10.3f, 20.0f, 2}};
    o.pendingTiles = {{1, 1, 0, 3, {}, 2}, {2, 2, 0, 3, {}, 0}, {1, 3, 0, 3, {{0, 1, 0, 0}}, 1}};
    o.wallItems = {{{5, 5, 0, 0, 0, 0, 0}, 0, 1, 1}, {{6, 6, 0, 0, 0, 0, 0}, 1, 2, 0}};
    view->showPending(o);
    EXPECT_TRUE(view->pendingShown_);
    EXPECT_EQ(view->hiddenObjects_, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(view->pendingTiles_[0].key, "0.3~g");
    EXPECT_EQ(view->pendingTiles_[1].key, "");
    EXPECT_EQ(view->pendingTiles_[2].key, "0.3|0.1.0.0~p");
    EXPECT_EQ(view->wallTints_.at(5 * 256 + 5), 1);
    ASSERT_EQ(view->pendingWalls_.size(), 1u);
    EXPECT_EQ(view->pendingWalls_[0].mark, 2);
}

TEST(MapViewQueries, StaticObjectAtAndPick) {
    Scene scene;
    auto b = emptyMap();
    b.addObject("Barrel", 7, 100, 100);
    auto view = scene.view(b);
    EXPECT_TRUE(view->staticObjectAt(7, 102, 98));
    EXPECT_FALSE(view->staticObjectAt(7, 102.1f, 100));
    EXPECT_FALSE(view->staticObjectAt(8, 100, 100));
}

// Software renderer over the scene: floor tiles, walls at (23x - 50, 23y - 72)
// and a front wall drawn at half alpha with its cut-away.
TEST(MapViewDraw, SceneIntoAPicture) {
    Scene scene;
    qor::testdata::TempFolder folder;
    const std::vector<qor::testdata::DrawnImage> images = {
        qor::testdata::drawSolidImage(46, 46, 0x03E0),        // 0 floor: green
        qor::testdata::drawSolidImage(20, 30, 0x7C00),        // 1 wall: red
        qor::testdata::drawSolidImage(20, 10, 0x001F),        // 2 cut-away: blue
        qor::testdata::drawSolidImage(20, 30, 0x7FE0),        // 3 other shape: yellow
        qor::testdata::drawSolidImage(8, 8, 0x7FFF, -4, -4)}; // 4 barrel: white
    const auto files = qor::testdata::imageBagOf(images);
    qor::video::ImageBag bag(folder.write("video.bag", files.bag), folder.write("video.idx", files.index));
    test::SoftwareTarget target(200, 200);
    SpriteCache cache(target.renderer, bag);

    auto b = emptyMap();
    b.addFloor(1, 1, 0);
    b.addWall(3, 3, 0, 0); // behind the centre
    b.addWall(3, 6, 0, 0); // in front of it
    b.addWall(6, 3, 1, 0);
    b.addObject("Barrel", 3, 120, 60);
    auto view = scene.view(b);
    const Camera camera{100, 100, 1, 200, 200};
    view->renderFloorTarget(target.renderer, camera, cache, nullptr, nullptr);
    view->draw(target.renderer, camera, cache, nullptr, 0, nullptr, nullptr, nullptr);
    SDL_FlushRenderer(target.renderer);
    stbi_write_png("qorsdl_map_view_sample.png", 200, 200, 4, target.surface->pixels, target.surface->pitch);

    // Floor cell (1, 1): first half at (58, 35).
    EXPECT_EQ(target.pixel(60, 40)[1], 255);
    // Wall (3, 3) at (19, -3) in world pixels, a red 20 x 30 image.
    const auto red = target.pixel(23 * 3 - 50 + 5, 23 * 3 - 72 + 10);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[2], 0);
    // Wall (3, 6) stands in front: its blue cut-away at half alpha.
    const auto cut = target.pixel(23 * 3 - 50 + 5, 23 * 6 - 72 + 5);
    EXPECT_NEAR(cut[2], 128, 2);
    EXPECT_LT(cut[0], 10);
    // Shape 1 picks its own image.
    EXPECT_EQ(target.pixel(23 * 6 - 50 + 5, 23 * 3 - 72 + 5)[1], 255);
    EXPECT_TRUE(view->drawnWalls_.test(3 * 256 + 3));
    // The barrel, centred on (120, 60).
    EXPECT_EQ(target.pixel(120, 60), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
}

TEST(MapViewDraw, OutlineSkipsNaNPlates) {
    Scene scene;
    auto b = emptyMap();
    auto view = scene.view(b);
    test::SoftwareTarget target(64, 64);
    MapView::MapObject plate;
    plate.x = 32;
    plate.y = 32;
    plate.plateSize = {std::numeric_limits<float>::quiet_NaN(), 20};
    plate.plateColours = {MapView::Rgb{255, 0, 0}, MapView::Rgb{0, 0, 255}};
    view->drawOutline(target.renderer, {32, 32, 1, 64, 64}, plate);
    plate.plateColours = {};
    plate.plateSize = {20, 20};
    view->drawOutline(target.renderer, {32, 32, 1, 64, 64}, plate);
    EXPECT_EQ(target.pixel(32, 32 - 14)[3], 0); // black plates draw nothing
}

} // namespace
} // namespace qorsdl
