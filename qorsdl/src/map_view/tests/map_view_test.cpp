// The map view's model, queries and drawing, over maps built with the
// project's own map writer and image bags of solid colours.
#include "qorsdl/src/map_view/map_view.h"

#include "qorsdl/src/draw/tests/software_target.h"
#include "qorsdl/src/map_view/grid_lighting.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"
#include "qorsdl/src/map_view/tests/static_object_at.h"

#include "qor/map/object_toc.h"
#include "qor/map/xfer_fixtures.h"
#include "qor/tables/modifier_db.h"
#include "testdata/draw_record_builder.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

namespace qorsdl {
namespace {

using qor::testdata::imageNumber;

using test::sceneThings;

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

TEST(MapViewObjects, ModesLightsDoorsAndExtents) {
    Scene scene;
    auto b = emptyMap();
    b.addObject("Barrel", 1, 10, 10);
    b.addObject("Crate", 2, 20, 20);
    b.addObject("Torch", 3, 30, 30);
    b.addObject("Glow", 4, 40, 40);
    b.addObject("Dim", 5, 50, 50);
    {
        auto& lamp = b.addObject("Lamp", 6, 60, 60);
        qor::map::xfer::InvisibleLight light;
        light.intensity = 2;
        light.intensityKeys = {5, 0, 7};
        lamp.version = 60;
        lamp.data = qor::testdata::MapBuilder::kindData(light, 60, 0, 0, lamp);
    }
    {
        auto& gate = b.addObject("Gate", 7, 70, 70);
        qor::map::xfer::Door door;
        door.current = 0x27;
        gate.version = 60;
        gate.data = qor::testdata::MapBuilder::kindData(door, 60, 0x80, 0, gate);
    }
    b.addObject("Barrel", 1, 80, 80); // the same extent again
    b.addObject("Glow", 4, 90, 90);

    const auto extents = [](const MapView& view) {
        std::vector<std::uint32_t> out;
        for (const auto& o : view.objects_)
            out.push_back(o.extent);
        return out;
    };
    const auto lights = [](const MapView& view) {
        std::vector<std::uint32_t> out;
        for (const auto& l : view.lights_)
            out.push_back(l.extent);
        return out;
    };
    auto game = scene.view(b, 0);
    EXPECT_EQ(extents(*game), (std::vector<std::uint32_t>{1, 2, 3, 7, 1}));
    // Mode 1 keeps only what does not move; the torch's light stays.
    auto editor = scene.view(b, 1);
    EXPECT_EQ(extents(*editor), (std::vector<std::uint32_t>{1, 7, 1}));
    EXPECT_EQ(lights(*editor), lights(*game));
    // The dim light (1.0) gives none; -3 is an anti-light of 3.
    EXPECT_EQ(lights(*game), (std::vector<std::uint32_t>{3, 4, 6, 4}));
    const auto& glow = game->lights_[1];
    EXPECT_EQ(glow.intensity, 3);
    EXPECT_TRUE(glow.anti);
    EXPECT_FALSE(game->lights_[0].anti);
    // Keys (5, 0, 7): two nonzero, so the first two entries.
    EXPECT_EQ(game->lights_[2].intensityKeys, (std::vector<std::uint8_t>{5, 0}));
    // The door's first byte 0x27: direction 7, no lock.
    const auto& door = game->objects_[3];
    EXPECT_TRUE(door.isDoor);
    EXPECT_EQ(door.doorDirection, 7);
    EXPECT_FALSE(door.locked);
    // The later object of an extent, the earlier light.
    EXPECT_EQ(game->objectByExtent_.at(1), 4u);
    EXPECT_EQ(game->lightByExtent_.at(4), 1u);
}

// Two TOC entries of one number: the later name stands. A type with a sound
// loop and no art gives the loop and no object.
TEST(MapViewObjects, TocDuplicatesAndSoundLoops) {
    Scene scene;
    auto b = emptyMap();
    b.addObject("Barrel", 1, 10, 10);
    b.addObject("Brook", 2, 20, 20);
    qor::map::MapFile map = b.build();
    auto toc = map.objectToc();
    ASSERT_EQ(toc.entries.size(), 2u);
    EXPECT_EQ(MapView(map, scene.things, scene.art, scene.modifiers, 0).objects_.at(0).art->name, "Barrel");
    toc.entries.push_back({toc.entries[0].id, "Crate"});
    map.section("ObjectTOC")->data = qor::map::writeObjectToc(toc);
    const MapView view(map, scene.things, scene.art, scene.modifiers, 0);
    ASSERT_EQ(view.objects_.size(), 1u);
    EXPECT_EQ(view.objects_[0].art->name, "Crate");
    ASSERT_EQ(view.soundLoops_.size(), 1u);
    EXPECT_EQ(view.soundLoops_[0].name, "BrookLoop");
    EXPECT_EQ(view.soundLoops_[0].extent, 2u);
    EXPECT_TRUE(view.soundLoops_[0].isStatic);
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

// What was built over a view from its revision is stale once the view takes
// its objects or walls afresh, and a view made later never repeats an
// earlier view's revision; showing pending edits is not a rebuild.
TEST(MapViewPending, TheRevisionChangesWithEveryRebuildAndNeverComesBack) {
    Scene scene;
    auto b = emptyMap();
    b.addObject("Barrel", 1, 10, 20);
    const qor::map::MapFile map = b.build();
    auto first = scene.view(b);
    const std::uint64_t made = first->revision();
    qor::mapedit::PendingOverlay o;
    o.hiddenObjects = {{"Barrel", 10, 20, 2}};
    first->showPending(o);
    EXPECT_EQ(first->revision(), made);
    first->reloadObjects(map);
    const std::uint64_t reloaded = first->revision();
    EXPECT_NE(reloaded, made);
    first->setWalls({}, {}, {}, {});
    EXPECT_NE(first->revision(), reloaded);
    auto second = scene.view(b);
    EXPECT_NE(second->revision(), made);
    EXPECT_NE(second->revision(), reloaded);
    EXPECT_NE(second->revision(), first->revision());
}

TEST(MapViewQueries, StaticObjectAtAndPick) {
    Scene scene;
    auto b = emptyMap();
    b.addObject("Barrel", 7, 100, 100);
    auto view = scene.view(b);
    EXPECT_TRUE(test::staticObjectAt(*view, 7, 102, 98));
    EXPECT_FALSE(test::staticObjectAt(*view, 7, 102.1f, 100));
    EXPECT_FALSE(test::staticObjectAt(*view, 8, 100, 100));
}

// A frame the host reports of a map object drawn by its frames (an
// obelisk's charge) picks its picture, frame 0 as well as the others.
TEST(MapViewQueries, AReportedFramePicksTheObjectsPicture) {
    qor::testdata::ThingDbBuilder b;
    qor::things::DrawData data;
    data.images = {imageNumber(4), imageNumber(5), imageNumber(6)};
    b.addType("Obelisk", {"CLASS = IMMOBILE"}).draw = qor::testdata::encodeDrawRecord("SlaveDraw", data);
    const qor::things::ThingDb things = b.parsed();
    ThingArt art(things);
    const qor::things::ModifierDb modifiers;
    auto m = emptyMap();
    m.addObject("Obelisk", 9, 100, 100);
    MapView view(m.build(), things, art, modifiers, 1);
    ASSERT_EQ(view.objects_.size(), 1u);
    for (const std::uint8_t frame : {2, 0, 1, 4}) {
        MapView::ObjectState state;
        state.imageOverride = frame;
        view.applyObjectStates({{9, state}});
        const qor::things::ImageRef* image = view.objects_[0].frameAt(0);
        ASSERT_TRUE(image);
        EXPECT_EQ(*image, imageNumber(4 + frame % 3)) << int(frame);
    }
}

TEST(MapViewQueries, UnchangedStatusKeepsItsTime) {
    Scene scene;
    auto b = emptyMap();
    b.addObject("Barrel", 7, 100, 100);
    auto view = scene.view(b);
    view->time_ = 50;
    MapView::ObjectState state;
    state.status = 3;
    view->applyObjectStates({{7, state}});
    EXPECT_EQ(view->objects_[0].status, 3u);
    EXPECT_EQ(view->objects_[0].statusTime, 50);
    view->time_ = 80;
    view->applyObjectStates({{7, state}});
    EXPECT_EQ(view->objects_[0].statusTime, 50);
    state.status = 4;
    view->applyObjectStates({{7, state}, {99, state}}); // an extent the map lacks is passed over
    EXPECT_EQ(view->objects_[0].statusTime, 80);
}

// Doors of subclass 0x4 (gates) stand in nobody's line of sight; other
// shadow casters give a segment, a box or a circle.
TEST(MapViewQueries, SightBlockers) {
    qor::testdata::ThingDbBuilder b;
    qor::things::DrawData data;
    data.images = {imageNumber(4)};
    const auto draw = qor::testdata::encodeDrawRecord("StaticDraw", data);
    b.addType("Gate", {"CLASS = DOOR+IMMOBILE", "SUBCLASS = GATE", "FLAGS = SHADOW", "XFER = DoorXfer"}).draw = draw;
    b.addType("Door", {"CLASS = DOOR+IMMOBILE", "FLAGS = SHADOW", "XFER = DoorXfer"}).draw = draw;
    b.addType("Pillar", {"CLASS = IMMOBILE", "FLAGS = SHADOW", "EXTENT = CIRCLE 9"}).draw = draw;
    b.addType("Crate", {"CLASS = IMMOBILE", "FLAGS = SHADOW", "EXTENT = BOX 10 12"}).draw = draw;
    b.addType("Rug", {"CLASS = IMMOBILE", "EXTENT = BOX 10 12"}).draw = draw;
    const qor::things::ThingDb things = b.parsed();
    ThingArt art(things);
    const qor::things::ModifierDb modifiers;
    auto m = emptyMap();
    m.addObject("Gate", 1, 10, 10);
    m.addObject("Door", 2, 20, 20);
    m.addObject("Pillar", 3, 30, 30);
    m.addObject("Crate", 4, 40, 40);
    m.addObject("Rug", 5, 50, 50);
    const MapView view(m.build(), things, art, modifiers, 0);
    std::vector<MapView::SightBlocker> blockers;
    view.sightBlockers(blockers, nullptr);
    ASSERT_EQ(blockers.size(), 3u);
    EXPECT_EQ(blockers[0].x0, 20);
    EXPECT_EQ(blockers[0].id, 0x80000001u);
    EXPECT_EQ(blockers[1].radius, 9);
    EXPECT_EQ(blockers[2].width, 10);
    EXPECT_EQ(blockers[2].height, 12);
    // A live object of the client world stands in for its map object.
    const std::set<std::uint32_t> live{2};
    blockers.clear();
    view.sightBlockers(blockers, &live);
    EXPECT_EQ(blockers.size(), 2u);
}

// The sample scene: floor tiles, walls at (23x - 50, 23y - 72) and a front
// wall drawn at half alpha with its cut-away, and a barrel, drawn by a
// 200 x 200 renderer of the caller's.
struct SampleScene {
    Scene scene;
    qor::testdata::TempFolder folder;
    qor::testdata::BagFiles files =
        qor::testdata::imageBagOf({qor::testdata::drawSolidImage(46, 46, 0x03E0),         // 0 floor: green
                                   qor::testdata::drawSolidImage(20, 30, 0x7C00),         // 1 wall: red
                                   qor::testdata::drawSolidImage(20, 10, 0x001F),         // 2 cut-away: blue
                                   qor::testdata::drawSolidImage(20, 30, 0x7FE0),         // 3 other shape: yellow
                                   qor::testdata::drawSolidImage(8, 8, 0x7FFF, -4, -4)}); // 4 barrel: white
    qor::video::ImageBag bag{folder.write("video.bag", files.bag), folder.write("video.idx", files.index)};
    std::unique_ptr<MapView> view;

    SampleScene() {
        auto b = emptyMap();
        b.addFloor(1, 1, 0);
        b.addWall(3, 3, 0, 0); // behind the centre
        b.addWall(3, 6, 0, 0); // in front of it
        b.addWall(6, 3, 1, 0);
        b.addObject("Barrel", 3, 120, 60);
        view = scene.view(b);
    }

    void draw(SDL_Renderer* renderer) {
        SpriteCache cache(renderer, bag);
        const Camera camera{100, 100, 1, 200, 200};
        view->renderFloorTarget(renderer, camera, cache, nullptr, nullptr);
        view->draw(renderer, camera, cache, nullptr, 0, nullptr, nullptr, nullptr);
        SDL_FlushRenderer(renderer);
    }

    // What the picture must show, read through `pixel` (RGBA at x, y).
    void expectPicture(const std::function<std::array<std::uint8_t, 4>(int, int)>& pixel) const {
        // Floor cell (1, 1): first half at (58, 35).
        EXPECT_EQ(pixel(60, 40)[1], 255);
        // Wall (3, 3) at (19, -3) in world pixels, a red 20 x 30 image.
        const auto red = pixel(23 * 3 - 50 + 5, 23 * 3 - 72 + 10);
        EXPECT_EQ(red[0], 255);
        EXPECT_EQ(red[2], 0);
        // Wall (3, 6) stands in front: its blue cut-away at half alpha.
        const auto cut = pixel(23 * 3 - 50 + 5, 23 * 6 - 72 + 5);
        EXPECT_NEAR(cut[2], 128, 2);
        EXPECT_LT(cut[0], 10);
        // Shape 1 picks its own image.
        EXPECT_EQ(pixel(23 * 6 - 50 + 5, 23 * 3 - 72 + 5)[1], 255);
        EXPECT_TRUE(view->drawnWalls_.test(3 * 256 + 3));
        // The barrel, centred on (120, 60).
        const auto barrel = pixel(120, 60);
        EXPECT_EQ((std::array<std::uint8_t, 3>{barrel[0], barrel[1], barrel[2]}),
                  (std::array<std::uint8_t, 3>{255, 255, 255}));
    }
};

TEST(MapViewDraw, SceneIntoAPicture) {
    test::SoftwareTarget target(200, 200);
    SampleScene sample;
    sample.draw(target.renderer);
    stbi_write_png("qorsdl_map_view_sample.png", 200, 200, 4, target.surface->pixels, target.surface->pitch);
    sample.expectPicture([&](int x, int y) { return target.pixel(x, y); });
    EXPECT_EQ(target.pixel(120, 60)[3], 255);
}

// Zoomed out on the software renderer, the world draw's walls and objects
// come from the sprite cache's scaled copies: at each zoom the picture is
// the one the plain scaled draws give (a clip over the whole target leaves
// the copies out), the half-alpha cut-away too.
TEST(MapViewDraw, ZoomedOutSpritesFromCopiesDrawThePlainPicture) {
    test::SoftwareTarget target(200, 200);
    ASSERT_NE(target.renderer, nullptr);
    SampleScene sample;
    SpriteCache cache(target.renderer, sample.bag);
    for (const float zoom : {0.45f, 0.7f, 0.13f}) {
        const auto drawn = [&](bool plain) {
            target.clear();
            const SDL_Rect whole{0, 0, 200, 200};
            if (plain)
                SDL_SetRenderClipRect(target.renderer, &whole);
            const Camera camera{70, 40, zoom, 200, 200};
            sample.view->draw(target.renderer, camera, cache, nullptr, 0, nullptr, nullptr, nullptr);
            SDL_SetRenderClipRect(target.renderer, nullptr);
            return target.pixels(0, 0, 200, 200);
        };
        const std::size_t before = cache.scaledCopies.size();
        const std::vector<std::uint8_t> plain = drawn(true);
        EXPECT_EQ(cache.scaledCopies.size(), before) << zoom;
        const std::vector<std::uint8_t> copied = drawn(false);
        EXPECT_GT(cache.scaledCopies.size(), before) << zoom;
        EXPECT_EQ(copied, plain) << zoom;
        EXPECT_NE(copied, std::vector<std::uint8_t>(copied.size(), 0)) << zoom;
    }
}

// A window of SDL's offscreen video driver and the renderer SDL picks for
// it, as the program has them.
class OffscreenWindow {
public:
    OffscreenWindow() {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        if (!SDL_InitSubSystem(SDL_INIT_VIDEO))
            return;
        initialised_ = true;
        window = SDL_CreateWindow("map view", 200, 200, SDL_WINDOW_HIDDEN);
        if (window)
            renderer = SDL_CreateRenderer(window, nullptr);
    }
    ~OffscreenWindow() {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        if (initialised_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    }
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    // The window's picture as RGBA rows without padding.
    std::vector<std::uint8_t> readBack() {
        std::vector<std::uint8_t> rgba;
        SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
        if (!shot)
            return rgba;
        if (SDL_Surface* converted = SDL_ConvertSurface(shot, SDL_PIXELFORMAT_RGBA32)) {
            for (int y = 0; y < converted->h; ++y) {
                const auto* row = static_cast<const std::uint8_t*>(converted->pixels) + y * converted->pitch;
                rgba.insert(rgba.end(), row, row + converted->w * 4);
            }
            SDL_DestroySurface(converted);
        }
        SDL_DestroySurface(shot);
        return rgba;
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;

private:
    bool initialised_ = false;
};

// The same scene on the offscreen driver's window, through the renderer it
// gives (not the software target above): the floor goes through the view's
// floor target there, as in the program.
TEST(MapViewDraw, SceneIntoAPictureOnTheOffscreenDriver) {
    OffscreenWindow screen;
    ASSERT_NE(screen.renderer, nullptr) << SDL_GetError();
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    // After the window: its view's textures go before the renderer.
    SampleScene sample;
    SDL_SetRenderDrawColor(screen.renderer, 0, 0, 0, 255);
    SDL_RenderClear(screen.renderer);
    sample.draw(screen.renderer);
    const std::vector<std::uint8_t> rgba = screen.readBack();
    ASSERT_EQ(rgba.size(), 200u * 200u * 4u) << SDL_GetRendererName(screen.renderer) << ": " << SDL_GetError();
    stbi_write_png("qorsdl_map_view_offscreen.png", 200, 200, 4, rgba.data(), 200 * 4);
    sample.expectPicture([&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * 200 + static_cast<std::size_t>(x)) * 4;
        return std::array<std::uint8_t, 4>{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    });
    SDL_RenderPresent(screen.renderer);
}

// The scene's images on a software target, the camera's top-left at (0, 0).
struct Picture {
    qor::testdata::TempFolder folder;
    qor::testdata::BagFiles files = qor::testdata::imageBagOf(test::sceneImages());
    qor::video::ImageBag bag{folder.write("video.bag", files.bag), folder.write("video.idx", files.index)};
    test::SoftwareTarget target{200, 200};
    SpriteCache cache{target.renderer, bag};
    const Camera camera{100, 100, 1, 200, 200};

    void draw(MapView& view) {
        target.clear();
        view.renderFloorTarget(target.renderer, camera, cache, nullptr, nullptr);
        view.draw(target.renderer, camera, cache, nullptr, 0, nullptr, nullptr, nullptr);
        SDL_FlushRenderer(target.renderer);
    }
    void save(const char* name) { stbi_write_png(name, 200, 200, 4, target.surface->pixels, target.surface->pitch); }
};

using Pixel = std::array<std::uint8_t, 4>;

// On the software renderer the floor is drawn only where its tiles lie and
// the rest of the view is made opaque black, as a copy of the whole cleared
// floor would leave it: nothing the view held before shows, and a view drawn
// after the camera moved (by fractions of a pixel, the map's edge in view)
// matches one drawn there first, lit or not.
TEST(MapViewDraw, TheFloorLeavesTheRestOfTheViewBlackAndNothingOfTheLastFrame) {
    Scene scene;
    auto b = emptyMap();
    b.addFloor(1, 1, 0);
    b.addFloor(2, 1, 0);
    b.addFloor(2, 2, 0);
    for (const bool lit : {false, true}) {
        Picture moved, fresh;
        auto view = scene.view(b);
        auto other = scene.view(b);
        LightGrid grid;
        GridLighting lighting(grid);
        auto paint = [&](Picture& p, MapView& v, const Camera& c) {
            SDL_SetRenderDrawColor(p.target.renderer, 255, 0, 255, 255);
            SDL_RenderClear(p.target.renderer);
            if (lit)
                grid.build(lightView(c), 0x808080, nullptr, 0, 0);
            v.renderFloorTarget(p.target.renderer, c, p.cache, lit ? &lighting : nullptr, nullptr);
            return p.target.pixels(0, 0, 200, 200);
        };
        const Camera first{100, 100, 1, 200, 200}, second{150.6f, 79.3f, 1, 200, 200};
        paint(moved, *view, first);
        const std::vector<std::uint8_t> after = paint(moved, *view, second);
        EXPECT_EQ(after, paint(fresh, *other, second)) << lit;
        std::size_t floor = 0, other_ = 0;
        for (std::size_t i = 0; i < after.size(); i += 4) {
            const Pixel p{after[i], after[i + 1], after[i + 2], after[i + 3]};
            if (p == Pixel{0, 0, 0, 255})
                continue;
            if (p[0] == 0 && p[1] >= (lit ? 120 : 250) && p[2] == 0)
                ++floor;
            else
                ++other_;
        }
        EXPECT_GT(floor, 0u) << lit;
        EXPECT_EQ(other_, 0u) << lit;
    }
}

// A shadow that paints all it is let paint, to show where that is.
struct PaintingShadow : MapSight {
    bool visibleAt(float, float) const override { return true; }
    int drawableVisibility(const TypeArt*, std::uint32_t, int, DrawnSize, float, float, float) const override {
        return 1;
    }
    std::optional<std::array<std::uint8_t, 4>> cellAt(int, int) const override { return std::nullopt; }
    WallSpan wallSpan(int, int, std::uint8_t, bool) const override { return {}; }
    void drawShadow(SDL_Renderer* renderer, const Camera&) const override {
        ++calls;
        SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
        SDL_RenderFillRect(renderer, nullptr);
    }
    mutable int calls = 0;
};

// A floor scaled to the screen on the software renderer (at a zoom
// stretching it, or shrinking it through the linear filter) takes the
// shadow only over its tiles' part of the view: every pixel the shadow was
// not laid over is the black the scaled copy left there, lit or not; with no
// floor in view there is no shadow to lay.
TEST(MapViewDraw, AScaledFloorTakesTheShadowOnlyOverItsTiles) {
    Scene scene;
    auto b = emptyMap();
    b.addFloor(1, 1, 0);
    b.addFloor(2, 1, 0);
    b.addFloor(2, 2, 0);
    for (const float zoom : {1.875f, 0.7f})
        for (const bool lit : {false, true}) {
            Picture p;
            auto view = scene.view(b);
            LightGrid grid;
            GridLighting lighting(grid);
            const Camera camera{100, 100, zoom, 200, 200};
            if (lit)
                grid.build(lightView(camera), 0x808080, nullptr, 0, 0);
            PaintingShadow shadow;
            SDL_SetRenderDrawColor(p.target.renderer, 255, 0, 255, 255);
            SDL_RenderClear(p.target.renderer);
            view->renderFloorTarget(p.target.renderer, camera, p.cache, lit ? &lighting : nullptr, &shadow);
            const std::vector<std::uint8_t> after = p.target.pixels(0, 0, 200, 200);
            std::size_t shadowed = 0, black = 0, other = 0;
            for (std::size_t i = 0; i < after.size(); i += 4) {
                const Pixel px{after[i], after[i + 1], after[i + 2], after[i + 3]};
                if (px == Pixel{255, 0, 0, 255})
                    ++shadowed;
                else if (px == Pixel{0, 0, 0, 255})
                    ++black;
                else
                    ++other;
            }
            EXPECT_EQ(shadow.calls, 1) << zoom << " " << lit;
            EXPECT_GT(shadowed, 0u) << zoom << " " << lit;
            EXPECT_GT(black, 0u) << zoom << " " << lit;
            EXPECT_EQ(other, 0u) << zoom << " " << lit;
            // Far from the map the view is black, and no shadow is laid.
            PaintingShadow away;
            view->renderFloorTarget(p.target.renderer, Camera{4000, 4000, zoom, 200, 200}, p.cache,
                                    lit ? &lighting : nullptr, &away);
            EXPECT_EQ(away.calls, 0) << zoom << " " << lit;
        }
}

// Doors facing 0 hang their locks south-west, doors facing 8 south-east.
TEST(MapViewDraw, DoorLocksHangBySideOfTheirFacing) {
    Scene scene;
    Picture picture;
    auto b = emptyMap();
    for (const auto& [extent, facing, y] : {std::tuple{5u, 0u, 150.0f}, std::tuple{6u, 8u, 180.0f}}) {
        auto& gate = b.addObject("Gate", extent, 120, y);
        qor::map::xfer::Door door;
        door.current = facing;
        door.lock = 1;
        gate.version = 60;
        gate.data = qor::testdata::MapBuilder::kindData(door, 60, 0x80, 0, gate);
    }
    auto view = scene.view(b);
    ASSERT_EQ(view->objects_.size(), 2u);
    EXPECT_EQ(view->objects_[1].doorDirection, 8);
    EXPECT_TRUE(view->objects_[1].locked);
    view->showDoorLocks_ = true;
    picture.draw(*view);
    picture.save("qorsdl_map_view_locks.png");
    // Facing 0: the south-west lock (white, centred) at (x - 64 - 15, y - 79 - 20).
    EXPECT_EQ(picture.target.pixel(120 - 79, 150 - 99), (Pixel{255, 255, 255, 255}));
    // Facing 8: the south-east lock (a blue 20 x 10) from (x - 64 + 15, y - 79 - 20).
    EXPECT_EQ(picture.target.pixel(120 - 49 + 10, 180 - 99 + 5), (Pixel{0, 0, 255, 255}));
    // The doors themselves.
    EXPECT_EQ(picture.target.pixel(120, 150), (Pixel{255, 255, 255, 255}));
    view->showDoorLocks_ = false;
    picture.draw(*view);
    EXPECT_EQ(picture.target.pixel(120 - 49 + 10, 180 - 99 + 5), (Pixel{0, 0, 0, 255}));
}

// A secret wall stands only once closed; a wall with a pending change is
// drawn greyed, a pending new wall as a hatched ghost.
TEST(MapViewDraw, SecretAndPendingWalls) {
    Scene scene;
    Picture picture;
    auto b = emptyMap();
    b.addWall(4, 4);
    b.addWall(5, 5);
    b.secretWalls.walls = {{4, 4, 0, 8}};
    auto view = scene.view(b);
    view->seeThroughWalls_ = false;
    const auto at = [&](int x, int y) { return picture.target.pixel(23 * x - 50 + 5, 23 * y - 72 + 15); };
    picture.draw(*view);
    // The floor target covers the picture in opaque black.
    EXPECT_EQ(at(4, 4), (Pixel{0, 0, 0, 255})); // open
    EXPECT_EQ(at(5, 5), (Pixel{255, 0, 0, 255}));
    view->rebuildWalls({}, {}, {0}, {});
    picture.draw(*view);
    EXPECT_EQ(at(4, 4), (Pixel{255, 0, 0, 255})); // closed: it stands

    qor::mapedit::PendingOverlay o;
    o.wallItems = {{{5, 5, 0, 0, 0, 0, 0}, 0, 1, 1}, {{6, 6, 0, 0, 0, 0, 0}, 0, 2, 0}};
    view->showPending(o);
    picture.draw(*view);
    picture.save("qorsdl_map_view_pending.png");
    // Red greyed: L = 0.299, times (0.80, 0.87, 1.00) and 1.12 gives (68, 74,
    // 85), drawn at 158/255 alpha over black.
    const Pixel greyed = at(5, 5);
    EXPECT_NEAR(greyed[0], 68 * 158 / 255, 1);
    EXPECT_NEAR(greyed[1], 74 * 158 / 255, 1);
    EXPECT_NEAR(greyed[2], 85 * 158 / 255, 1);
    // The ghost: the cache's hatched grey image at 140/255 alpha, in stripes
    // of a dark and a lighter grey, nothing of the wall's red left.
    std::set<int> levels;
    for (int dy = 0; dy < 12; ++dy) {
        const Pixel ghost = picture.target.pixel(23 * 6 - 50 + 5, 23 * 6 - 72 + 5 + dy);
        EXPECT_NEAR(ghost[0], ghost[1], 1) << dy;
        EXPECT_LE(ghost[0], ghost[2]) << dy;
        EXPECT_LT(ghost[2], 60) << dy;
        levels.insert(ghost[2]);
    }
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_GE(*levels.rbegin(), 2 * *levels.begin());
    EXPECT_EQ(at(4, 4), (Pixel{255, 0, 0, 255})); // untouched
}

// Made a slice at a time: with the deadline behind it, each call makes one
// image and stops; once all are made it answers false at once. What lies
// far from the view is left to be made when it is drawn.
TEST(MapViewFirstView, MakesItsImagesInSlices) {
    Scene scene;
    Picture picture;
    auto b = emptyMap();
    b.addFloor(1, 1, 0);
    b.addWall(3, 3, 0, 0);
    b.addObject("Barrel", 3, 120, 60);
    auto view = scene.view(b);
    int calls = 0;
    while (view->prepareFirstView(picture.camera, picture.cache, 0))
        ASSERT_LT(++calls, 20);
    // Floor 0, then the wall's four placed images 1 to 4; the barrel's
    // image 4 is made by then and costs no look at the clock.
    EXPECT_EQ(calls, 5);
    for (const int id : {0, 1, 2, 3, 4})
        EXPECT_EQ(picture.cache.plainSprites.count(id), 1u) << id;
    EXPECT_FALSE(view->prepareFirstView(picture.camera, picture.cache, 0));

    // With time to spare, one call does it all.
    auto again = scene.view(b);
    test::SoftwareTarget other(8, 8);
    SpriteCache fresh(other.renderer, picture.bag);
    EXPECT_FALSE(again->prepareFirstView(picture.camera, fresh, SDL_GetTicksNS() + 60'000'000'000ull));
    EXPECT_EQ(fresh.plainSprites.size(), 5u);

    // Far away: nothing is made.
    auto far = emptyMap();
    far.addFloor(60, 60, 0);
    far.addWall(60, 60, 0, 0);
    far.addObject("Barrel", 3, 1380, 1380);
    SpriteCache empty(other.renderer, picture.bag);
    EXPECT_FALSE(scene.view(far)->prepareFirstView(picture.camera, empty, 0));
    EXPECT_TRUE(empty.plainSprites.empty());
}

// A line of sight switched on and off as a whole.
struct SwitchedSight : MapSight {
    bool seen = true;
    bool visibleAt(float, float) const override { return seen; }
    int drawableVisibility(const TypeArt*, std::uint32_t, int, DrawnSize, float, float, float) const override {
        return seen ? 1 : 0;
    }
    std::optional<std::array<std::uint8_t, 4>> cellAt(int, int) const override { return std::nullopt; }
    WallSpan wallSpan(int, int, std::uint8_t shape, bool) const override {
        WallSpan span;
        span.facing = shape;
        span.shape = shape;
        return span;
    }
    void drawShadow(SDL_Renderer*, const Camera&) const override {}
};

// With fading on, what leaves sight fades from 255 to 0 over 30 frames and
// then goes; a creature goes at once.
TEST(MapViewDraw, FadingOutOfSight) {
    Scene scene;
    Picture picture;
    auto b = emptyMap();
    b.addObject("Barrel", 3, 120, 60);
    auto view = scene.view(b);
    view->fadeObjects_ = true;
    MapView::FadeState thingFade, creatureFade;
    MapView::SceneSprite sprites[2];
    for (auto* s : {&sprites[0], &sprites[1]}) {
        s->image = picture.cache.get(4);
        s->worldX = s->x = 80;
        s->worldY = s->y = s->key = 80;
        s->fades = 1;
    }
    sprites[0].fade = &thingFade;
    sprites[1].fade = &creatureFade;
    sprites[1].isCreature = 1;
    sprites[1].worldY = sprites[1].y = sprites[1].key = 90;

    SwitchedSight sight;
    // The alpha of each item in the draw list: the barrel, the thing, the
    // creature; -2 when it is not drawn, -1 at full.
    const auto alphas = [&](double time) {
        view->time_ = time;
        view->draw(picture.target.renderer, picture.camera, picture.cache, sprites, 2, nullptr, nullptr, &sight);
        std::array<int, 3> out{-2, -2, -2};
        for (const auto& item : view->drawList_) {
            if (item.object)
                out[0] = item.alpha;
            else if (item.sprite == &sprites[0])
                out[1] = item.alpha;
            else if (item.sprite == &sprites[1])
                out[2] = item.alpha;
        }
        return out;
    };
    EXPECT_EQ(alphas(100), (std::array<int, 3>{-1, -1, -1}));
    sight.seen = false;
    EXPECT_EQ(alphas(101), (std::array<int, 3>{246, 246, -2}));
    EXPECT_EQ(alphas(115), (std::array<int, 3>{127, 127, -2}));
    EXPECT_EQ(alphas(130), (std::array<int, 3>{0, 0, -2}));
    EXPECT_EQ(alphas(131), (std::array<int, 3>{-2, -2, -2}));
    sight.seen = true;
    EXPECT_EQ(alphas(140), (std::array<int, 3>{-1, -1, -1}));
    // Without fading, out of sight is out of the picture.
    view->fadeObjects_ = false;
    sight.seen = false;
    EXPECT_EQ(alphas(141), (std::array<int, 3>{-2, -2, -2}));
}

// Plates before version 41 keep the standard grey colours.
TEST(MapViewObjects, PressurePlatesByVersion) {
    Scene scene;
    auto b = emptyMap();
    for (const std::uint16_t version : {40, 61}) {
        auto& plate = b.addObject("Plate", version, 100, version);
        qor::map::xfer::Trigger t;
        t.sizeX = 30;
        t.sizeY = 20;
        t.edge = {200, 0, 0};
        t.back = {0, 0, 200};
        plate.version = version;
        plate.data = qor::testdata::MapBuilder::kindData(t, version, 0, 0, plate);
    }
    auto view = scene.view(b);
    ASSERT_EQ(view->objects_.size(), 2u);
    EXPECT_TRUE(view->objects_[0].isPlate);
    EXPECT_TRUE(view->objects_[1].isPlate);
    // Version 40 is older than records are decoded: kept whole, without a size.
    EXPECT_EQ(view->objects_[0].plateSize, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(view->objects_[1].plateSize, (std::array<float, 2>{30, 20}));
    EXPECT_EQ(view->objects_[0].plateColours, (std::array<MapView::Rgb, 2>{MapView::Rgb{90, 90, 90}, {10, 10, 10}}));
    EXPECT_EQ(view->objects_[1].plateColours, (std::array<MapView::Rgb, 2>{MapView::Rgb{200, 0, 0}, {0, 0, 200}}));
}

// The draw list is sorted by key, stable: equal keys keep the caller's order.
TEST(MapViewDraw, DepthOrder) {
    Scene scene;
    Picture picture;
    auto b = emptyMap();
    b.addObject("Barrel", 3, 120, 60);
    auto view = scene.view(b);
    MapView::SceneSprite sprites[3];
    const float keys[3] = {60, 60, 10};
    for (int i = 0; i < 3; ++i) {
        sprites[i].image = picture.cache.get(4);
        sprites[i].worldX = sprites[i].x = 40 + 20 * static_cast<float>(i);
        sprites[i].worldY = sprites[i].y = sprites[i].key = keys[i];
    }
    view->draw(picture.target.renderer, picture.camera, picture.cache, sprites, 3, nullptr, nullptr, nullptr);
    std::vector<int> order;
    for (const auto& item : view->drawList_)
        order.push_back(item.object ? 9 : static_cast<int>(item.sprite - sprites));
    // The barrel at y 60 was listed before the sprites: it stays ahead of them.
    EXPECT_EQ(order, (std::vector<int>{2, 9, 0, 1}));
    // A live extent's map object is left to the caller.
    const std::set<std::uint32_t> live{3};
    view->draw(picture.target.renderer, picture.camera, picture.cache, sprites, 3, &live, nullptr, nullptr);
    EXPECT_EQ(view->drawList_.size(), 3u);
}

// A fixed object the host says is gone (a door a script deleted) is drawn
// no more, marks no door on the minimap, throws no shadow into the line of
// sight and stands nowhere, while the rest of the map stays; reading the
// objects again keeps it gone.
TEST(MapViewDraw, AGoneObjectIsNotDrawnAndCastsNoShadowNorMarksADoor) {
    qor::testdata::ThingDbBuilder b;
    qor::things::DrawData data;
    data.images = {imageNumber(4)};
    const auto draw = qor::testdata::encodeDrawRecord("StaticDraw", data);
    b.addType("Door", {"CLASS = DOOR+IMMOBILE", "FLAGS = SHADOW", "XFER = DoorXfer"}).draw = draw;
    b.addType("Pillar", {"CLASS = IMMOBILE", "FLAGS = SHADOW", "EXTENT = CIRCLE 9"}).draw = draw;
    const qor::things::ThingDb things = b.parsed();
    ThingArt art(things);
    const qor::things::ModifierDb modifiers;
    auto m = emptyMap();
    auto& door = m.addObject("Door", 2, 60, 60);
    door.version = 60;
    const qor::things::ThingType* doorType = things.find("Door");
    door.data = qor::testdata::MapBuilder::kindData(qor::map::xfer::Door{8, 0, 8}, 60, doorType->classBits(),
                                                    doorType->subclassBits(), door);
    m.addObject("Pillar", 3, 120, 120);
    const qor::map::MapFile file = m.build();
    MapView view(file, things, art, modifiers, 0);
    Picture picture;
    auto drawn = [&] {
        view.draw(picture.target.renderer, picture.camera, picture.cache, nullptr, 0, nullptr, nullptr, nullptr);
        std::set<std::uint32_t> extents;
        view.forEachDrawnObject([&](const MapView::MapObject& o) { extents.insert(o.extent); });
        return extents;
    };
    auto blockerIds = [&] {
        std::vector<MapView::SightBlocker> blockers;
        view.sightBlockers(blockers, nullptr);
        std::set<std::uint32_t> ids;
        for (const auto& s : blockers)
            ids.insert(s.id);
        return ids;
    };
    ASSERT_EQ(drawn(), (std::set<std::uint32_t>{2, 3}));
    ASSERT_EQ(view.doors_.size(), 1u);
    ASSERT_EQ(blockerIds(), (std::set<std::uint32_t>{0x80000000u, 0x80000001u}));
    ASSERT_TRUE(test::staticObjectAt(view, 2, 60, 60));

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "told gone" : "objects read again");
        if (pass == 0)
            view.setGoneObjects({2});
        else
            view.reloadObjects(file);
        EXPECT_EQ(drawn(), (std::set<std::uint32_t>{3}));
        EXPECT_TRUE(view.doors_.empty());
        EXPECT_EQ(blockerIds(), (std::set<std::uint32_t>{0x80000001u}));
        EXPECT_FALSE(test::staticObjectAt(view, 2, 60, 60));
        EXPECT_TRUE(test::staticObjectAt(view, 3, 120, 120));
    }
}

// The bloom layer's records: nothing until the first glowing sprite (a
// light, of the map or of the scene), then every later draw as a possible
// occluder; and nothing at all while the frame keeps no records.
TEST(MapViewDraw, BloomRecordsStartAtTheFirstGlowingSprite) {
    Scene scene;
    Picture picture;
    auto b = emptyMap();
    b.addObject("Barrel", 1, 60, 40);
    b.addObject("Torch", 2, 100, 80);
    auto view = scene.view(b);
    MapView::SceneSprite sprites[3];
    const float keys[3] = {20, 60, 120};
    for (int i = 0; i < 3; ++i) {
        sprites[i].image = picture.cache.get(4);
        sprites[i].worldX = sprites[i].x = 40 + 20 * static_cast<float>(i);
        sprites[i].worldY = sprites[i].y = sprites[i].key = keys[i];
    }
    sprites[1].silhouette = 1;
    const auto glowFlags = [&] {
        std::vector<int> out;
        for (const auto& d : view->drawnSprites_)
            out.push_back(d.silhouette);
        return out;
    };
    view->recordSilhouettes_ = true;
    view->draw(picture.target.renderer, picture.camera, picture.cache, sprites, 3, nullptr, nullptr, nullptr);
    // Sprite 0 and the barrel come before any glow; then the glowing
    // sprite, the torch (a light of the map) and the last sprite over them.
    EXPECT_EQ(glowFlags(), (std::vector<int>{1, 1, 0}));
    ASSERT_EQ(view->drawnSprites_.size(), 3u);
    EXPECT_EQ(view->drawnSprites_[0].dst[0], 60 - 4 + 100 - 100);
    // A scene with no glowing sprite and no light records nothing.
    sprites[1].silhouette = 0;
    const std::set<std::uint32_t> live{2};
    view->draw(picture.target.renderer, picture.camera, picture.cache, sprites, 3, &live, nullptr, nullptr);
    EXPECT_TRUE(view->drawnSprites_.empty());
    sprites[1].silhouette = 1;
    view->recordSilhouettes_ = false;
    view->draw(picture.target.renderer, picture.camera, picture.cache, sprites, 3, nullptr, nullptr, nullptr);
    EXPECT_TRUE(view->drawnSprites_.empty());
}

// An edge blends into its tile: where its mask says so the edge's own
// pixels, where it says the neighbour the neighbouring floor's, elsewhere
// the tile's own.
TEST(MapViewDraw, BlendedEdgesAtTheirTiles) {
    Scene scene;
    Picture picture;
    auto b = emptyMap();
    b.addFloor(1, 1, 0);
    auto view = scene.view(b);
    qor::map::FloorTile t;
    t.tile = 0;
    t.edges = {{1, 0, 0, 0}}; // sand, edge kind 0, direction 0
    view->setTile(3, 1, &t);
    picture.draw(*view);
    picture.save("qorsdl_map_view_edges.png");

    const auto edge = qor::testdata::drawTileEdge(7);
    int counts[3] = {};
    for (int r = 0; r < 46; ++r)
        for (int c = 0; c < 46; ++c) {
            const int i = r * 46 + c;
            const int mask = edge.edgeMask[static_cast<std::size_t>(i)];
            const Pixel got = picture.target.pixel(58 + c, 35 + r);
            Pixel want{0, 255, 0, 255};
            if (mask == 1)
                want = {edge.rgba[i * 4u], edge.rgba[i * 4u + 1], edge.rgba[i * 4u + 2], 255};
            else if (mask == 2)
                want = {255, 0, 0, 255};
            ++counts[std::min(mask, 2)];
            ASSERT_EQ(got, want) << "row " << r << ", column " << c << ", mask " << mask;
        }
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0);
    // The composite is kept under the tile's key.
    EXPECT_EQ(picture.cache.namedSprites.count("0.0|1.0.0.0"), 1u);
}

// Cut lines left and right, and tint kinds' alphas.
TEST(MapViewDraw, ClippedHalvesAndTintAlphas) {
    Scene scene;
    Picture picture;
    auto b = emptyMap();
    auto view = scene.view(b);
    Sprite* wall = picture.cache.get(1); // red, 20 x 30
    ASSERT_NE(wall, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto draw = [&](float clipLeft, float clipRight, std::uint8_t tint) {
        picture.target.clear();
        view->drawLitSprite(picture.target.renderer, picture.cache, picture.camera, wall, 0xFFFFFF, 50, 50, clipLeft,
                            clipRight, 1e9f, 1, nan, nan, 255, 0, tint, -1);
        SDL_FlushRenderer(picture.target.renderer);
    };
    draw(-1e9f, 60, 0);
    EXPECT_EQ(picture.target.pixel(59, 60), (Pixel{255, 0, 0, 255})); // the left half
    EXPECT_EQ(picture.target.pixel(60, 60), (Pixel{0, 0, 0, 0}));
    draw(60, 1e9f, 0);
    EXPECT_EQ(picture.target.pixel(59, 60), (Pixel{0, 0, 0, 0})); // the right half
    EXPECT_EQ(picture.target.pixel(69, 60), (Pixel{255, 0, 0, 255}));
    draw(80, 1e9f, 0); // wholly left of the cut
    EXPECT_EQ(picture.target.pixel(60, 60), (Pixel{0, 0, 0, 0}));
    // Tint kinds 1 and 2 draw at 158 and 140 of 255, kind 3 at full alpha.
    for (const auto& [tint, alpha] : {std::pair{1, 158}, std::pair{2, 140}, std::pair{3, 255}}) {
        draw(-1e9f, 1e9f, static_cast<std::uint8_t>(tint));
        EXPECT_EQ(picture.target.pixel(60, 60)[3], alpha) << tint;
    }
}

// A floor target the renderer refuses is logged once per size, not every
// frame.
TEST(MapViewFloor, ARefusedTargetIsLoggedOncePerSize) {
    Scene scene;
    Picture picture;
    auto b = emptyMap();
    b.addFloor(1, 1, 0);
    auto view = scene.view(b);
    test::LogCapture log;
    for (int frame = 0; frame < 3; ++frame)
        view->renderFloorTarget(nullptr, picture.camera, picture.cache, nullptr, nullptr);
    view->renderFloorTarget(nullptr, Camera{100, 100, 1, 600, 200}, picture.cache, nullptr, nullptr);
    view->renderFloorTarget(nullptr, Camera{100, 100, 1, 600, 200}, picture.cache, nullptr, nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].rfind("floor target 256x256: ", 0), 0u) << log.lines[0];
    EXPECT_EQ(log.lines[1].rfind("floor target 768x256: ", 0), 0u) << log.lines[1];
    // Drawing on a renderer that takes it works as before.
    picture.draw(*view);
    EXPECT_EQ(picture.target.pixel(60, 40)[1], 255);
}

// At zoom 2 an image spans twice its width in whole pixels wherever it lies.
TEST(MapViewDraw, ZoomedImagesSpanWholePixels) {
    Scene scene;
    Picture picture;
    auto view = scene.view(emptyMap());
    Sprite* wall = picture.cache.get(1); // red, 20 x 30
    const Camera zoomed{100, 100, 2, 200, 200};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float x : {60.0f, 60.3f, 60.5f, 60.74f, 61.9f}) {
        picture.target.clear();
        view->drawLitSprite(picture.target.renderer, picture.cache, zoomed, wall, 0xFFFFFF, x, 60, -1e9f, 1e9f, 1e9f, 1,
                            nan, nan, 255, 0, 0, -1);
        int red = 0, first = -1;
        for (int px = 0; px < 200; ++px)
            if (picture.target.pixel(px, 40)[0] == 255) {
                ++red;
                if (first < 0)
                    first = px;
            }
        EXPECT_EQ(red, 40) << x;
        EXPECT_EQ(first, static_cast<int>(std::floor((x - 50) * 2))) << x;
    }
}

// A pending wall shows when any of five points of its cell is in sight, the
// one 2 pixels inside its corner included.
TEST(MapViewDraw, PendingWallSeenByOnePoint) {
    struct OnePoint : SwitchedSight {
        float x = 0, y = 0;
        bool visibleAt(float px, float py) const override { return px == x && py == y; }
    };
    Scene scene;
    Picture picture;
    auto view = scene.view(emptyMap());
    qor::mapedit::PendingOverlay o;
    o.wallItems = {{{6, 6, 0, 0, 0, 0, 0}, 0, 2, 0}};
    view->showPending(o);
    OnePoint sight;
    const auto drawn = [&](float x, float y) {
        sight.x = x;
        sight.y = y;
        view->pendingWallsDrawn_.clear();
        view->draw(picture.target.renderer, picture.camera, picture.cache, nullptr, 0, nullptr, nullptr, &sight);
        return view->pendingWallsDrawn_.count(6 * 256 + 6) == 1;
    };
    EXPECT_TRUE(drawn(23 * 6 + 2, 23 * 6 + 2));
    EXPECT_TRUE(drawn(23 * 6 + 21, 23 * 6 + 21));
    EXPECT_TRUE(drawn(23 * 6 + 11, 23 * 6 + 11));
    EXPECT_FALSE(drawn(23 * 6 + 1, 23 * 6 + 1));
    EXPECT_FALSE(drawn(23 * 6 + 5, 23 * 6 + 5));
}

// A hanging object draws before everything, whatever its y; a sprite asked
// to record its size records what stands above the ground.
TEST(MapViewDraw, HangingFirstAndRecordedSizes) {
    Scene scene;
    Picture picture;
    auto b = emptyMap();
    b.addObject("Barrel", 3, 120, 60);
    b.addObject("Lantern", 4, 100, 190);
    auto view = scene.view(b);
    ASSERT_EQ(view->objects_.size(), 2u);
    EXPECT_TRUE(view->objects_[1].art->hanging);
    DrawnSize sizes[2];
    MapView::SceneSprite sprites[2];
    for (int i = 0; i < 2; ++i) {
        sprites[i].image = picture.cache.get(0); // 46 x 46
        sprites[i].worldX = sprites[i].x = 20;
        sprites[i].worldY = sprites[i].y = sprites[i].key = 5;
        sprites[i].recordSize = 1;
        sprites[i].drawnSize = &sizes[i];
    }
    sprites[0].sightZ = -10;
    sprites[1].sightZ = -50;
    view->draw(picture.target.renderer, picture.camera, picture.cache, sprites, 2, nullptr, nullptr, nullptr);
    ASSERT_EQ(view->drawList_.size(), 4u);
    ASSERT_NE(view->drawList_[0].object, nullptr);
    EXPECT_EQ(view->drawList_[0].object->extent, 4u);
    EXPECT_EQ(sizes[0].valid, 1);
    EXPECT_EQ(sizes[0].width, 46);
    EXPECT_EQ(sizes[0].height, 36);
    EXPECT_EQ(sizes[1].valid, 0); // wholly below the ground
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

namespace qorsdl {
namespace {

// The floor from the HD image pack: plain tiles composed at the pack's scale
// and drawn in the pack's colours at the stock tile's place.
TEST(MapViewFloor, HdTilesFromThePack) {
    Scene scene;
    Picture picture;
    const auto images = test::sceneImages();
    const auto pack = picture.folder / "video_hd.qxp";
    qor::testdata::writeHdPack(pack, static_cast<std::uint32_t>(images.size()),
                               {{0, qor::testdata::scaledPackImage(images[0], 3, "plain.pcx")}}, 0);
    auto opened = openImagePack(pack, picture.folder / "video.idx");
    ASSERT_TRUE(opened);
    picture.cache.setImagePack(std::move(opened), {});

    auto b = emptyMap();
    b.addFloor(1, 1, 0); // plain: HD in the pack
    b.addFloor(2, 2, 1); // sand: not in the pack
    auto view = scene.view(b);
    ASSERT_EQ(view->tiles_.size(), 2u);
    const auto& plain = view->tiles_[0].tile == 0 ? view->tiles_[0] : view->tiles_[1];
    const auto& sand = view->tiles_[0].tile == 0 ? view->tiles_[1] : view->tiles_[0];
    bool pending = false;
    Sprite* hd = view->hdTile(plain, picture.cache, &pending);
    ASSERT_NE(hd, nullptr);
    EXPECT_FALSE(pending);
    EXPECT_EQ(plain.hdKey, "tile:0@x3");
    EXPECT_FLOAT_EQ(hd->width, 138);
    EXPECT_EQ(view->hdTile(sand, picture.cache, &pending), nullptr);
    EXPECT_FALSE(pending);
    EXPECT_FALSE(view->firstViewHdPending(picture.camera, picture.cache)); // no decoder: nothing waits

    picture.draw(*view);
    // Green in the bag, blue in the pack; the sand stays red. (The two
    // squares overlap: each is looked at in a corner of its own.)
    const Pixel inPlain = picture.target.pixel(static_cast<int>(plain.x) + 5, static_cast<int>(plain.y) + 5);
    EXPECT_EQ(inPlain, (Pixel{0, 0, 255, 255}));
    const Pixel inSand = picture.target.pixel(static_cast<int>(sand.x) + 40, static_cast<int>(sand.y) + 40);
    EXPECT_EQ(inSand, (Pixel{255, 0, 0, 255}));
}

// A picture of the HD pack, four times the stock image's size, is drawn
// whole over the sprite's place in a frame, at every zoom: each quarter of
// the picture lands on its quarter of the sprite.
TEST(MapViewDraw, AnHdPictureIsDrawnWholeOverTheSprite) {
    Scene scene;
    Picture picture;
    const auto images = test::sceneImages();
    qor::video::PackImage barrel = qor::testdata::scaledPackImage(images[4], 4, "barrel.pcx");
    ASSERT_EQ(barrel.width, 32);
    const Pixel quarters[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    for (int y = 0; y < barrel.height; ++y)
        for (int x = 0; x < barrel.width; ++x) {
            const Pixel& p = quarters[(y >= 16 ? 2 : 0) + (x >= 16 ? 1 : 0)];
            std::copy(p.begin(), p.end(), barrel.pixels.begin() + (y * barrel.width + x) * 4);
        }
    const auto pack = picture.folder / "video_hd.qxp";
    qor::testdata::writeHdPack(pack, static_cast<std::uint32_t>(images.size()), {{4, barrel}}, 0);
    auto opened = openImagePack(pack, picture.folder / "video.idx");
    ASSERT_TRUE(opened);
    picture.cache.setImagePack(std::move(opened), {});

    auto b = emptyMap();
    b.addObject("Barrel", 3, 100, 100);
    auto view = scene.view(b);
    for (const float zoom : {1.0f, 2.0f, 0.5f}) {
        const Camera camera{100, 100, zoom, 200, 200};
        picture.target.clear();
        view->draw(picture.target.renderer, camera, picture.cache, nullptr, 0, nullptr, nullptr, nullptr);
        SDL_FlushRenderer(picture.target.renderer);
        // The barrel's 8 x 8 square is centred on its place, the view's middle.
        const int d = std::max(1, static_cast<int>(2 * zoom));
        const int at[4][2] = {
            {100 - d - 1, 100 - d - 1}, {100 + d, 100 - d - 1}, {100 - d - 1, 100 + d}, {100 + d, 100 + d}};
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(picture.target.pixel(at[q][0], at[q][1]), quarters[q]) << "zoom " << zoom << ", quarter " << q;
    }
}
} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// With a budget for the floor's images, a frame past it draws only what the
// cache holds and leaves the rest (the clear colour there) to the frames
// after, each of which makes at least one; without a budget one frame makes
// them all.
TEST(MapViewFloor, TheBudgetLeavesImagesNotYetMadeToTheNextFrames) {
    Scene scene;
    const auto b = emptyMap();
    qor::map::FloorTile edged;
    edged.tile = 0;
    edged.edges = {{1, 0, 0, 0}};
    const auto composites = [](const SpriteCache& cache) {
        return std::count_if(cache.namedSprites.begin(), cache.namedSprites.end(),
                             [](const auto& e) { return e.first.find('|') != std::string::npos; });
    };
    const std::pair<int, int> cells[] = {{3, 1}, {4, 2}, {5, 1}, {2, 2}};
    for (const double budget : {0.0, 1e-9}) {
        SCOPED_TRACE(budget);
        Picture picture;
        auto view = scene.view(b);
        for (std::size_t i = 0; i < std::size(cells); ++i) {
            edged.edges[0].direction = static_cast<std::uint8_t>(i); // a composite of its own each
            view->setTile(cells[i].first, cells[i].second, &edged);
        }
        view->floorBudgetMs_ = budget;
        std::vector<std::size_t> left;
        std::vector<std::ptrdiff_t> made;
        for (int frame = 0; frame < 6; ++frame) {
            picture.draw(*view);
            left.push_back(view->floorTilesLeft_);
            made.push_back(composites(picture.cache));
        }
        if (budget == 0) {
            EXPECT_EQ(left, (std::vector<std::size_t>(6, 0)));
            EXPECT_EQ(made.front(), 4);
        } else {
            EXPECT_EQ(left, (std::vector<std::size_t>{3, 2, 1, 0, 0, 0}));
            EXPECT_EQ(made, (std::vector<std::ptrdiff_t>{1, 2, 3, 4, 4, 4}));
        }
    }
}

} // namespace
} // namespace qorsdl
