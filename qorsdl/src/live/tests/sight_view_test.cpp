// The line of sight the frame builds over the map's walls: what lies behind
// a wall is out of sight and its sprites are not drawn, what stands in front
// is, and without a sight everything is drawn.
#include "qorsdl/src/live/sight_view.h"

#include "qorsdl/src/live/frame_feeds.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/tests/live_fixture.h"

#include "testdata/fixture_game.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using test::LiveFixture;

// A straight wall of sight-blocking cells along x + y = 1081 in world
// pixels, down and right of the camera's centre at (500, 500).
struct WalledFixture {
    LiveFixture f;
    std::unique_ptr<MapView> view;
    explicit WalledFixture(std::uint32_t wallFlags = 1) {
        qor::things::WallRecord wall;
        wall.name = "Stone";
        wall.flags = wallFlags;
        f.things.walls.push_back(wall);
        qor::testdata::MapBuilder b;
        b.writeEmptySections = true;
        for (int k = -7; k <= 6; ++k)
            b.addWall(static_cast<std::uint8_t>(25 + k), static_cast<std::uint8_t>(21 - k), 0, 0);
        map = b.build();
        view = std::make_unique<MapView>(map, f.things, f.art, f.modifiers, 0);
        f.scene.mapView = view.get();
    }
    void build(SightView& sight) { sight.build(f.scene.camera, *view, f.things, {}, nullptr, 0, false, false); }
    // How many of the object's sprites the map view put in its draw list.
    std::size_t drawn(const MapSight* sight, std::uint16_t id) {
        std::vector<SDL_FPoint> placeholders;
        std::vector<HealthBar> bars;
        const auto sprites = liveSprites(f.scene, placeholders, bars);
        view->draw(f.target.renderer, f.scene.camera, f.cache, sprites.data(), sprites.size(), nullptr, nullptr, sight);
        std::size_t n = 0;
        for (const auto& item : view->drawList_)
            n += item.sprite && item.sprite->sightId == (id | 0x10000) ? 1 : 0;
        return n;
    }
    qor::map::MapFile map;
};

TEST(SightView, AWallHidesWhatLiesBehindIt) {
    WalledFixture w;
    SightView sight;
    EXPECT_FALSE(sight.built());
    w.build(sight);
    ASSERT_TRUE(sight.built());
    EXPECT_GE(sight.map.polygon.size(), 6u);
    EXPECT_TRUE(sight.visibleAt(500, 500));
    EXPECT_TRUE(sight.visibleAt(520, 520));  // in front of the wall
    EXPECT_FALSE(sight.visibleAt(580, 580)); // behind it
    const TypeArt* imp = w.f.art.byType(test::kImp);
    ASSERT_TRUE(imp);
    EXPECT_EQ(sight.drawableVisibility(imp, 1 | 0x10000, 0, {}, 520, 520, 0) & 0xFF, 1);
    EXPECT_EQ(sight.drawableVisibility(imp, 2 | 0x10000, 0, {}, 580, 580, 0) & 0xFF, 0);
    // What stands on the eye itself is in sight, near as the wall is.
    EXPECT_EQ(sight.drawableVisibility(imp, 3 | 0x10000, 0, {}, 500, 500, 0) & 0xFF, 1);
    // The wall's own cells are seen from this side and it is drawn.
    const auto cell = sight.cellAt(25, 21);
    ASSERT_TRUE(cell);
    EXPECT_EQ((*cell)[1], 1);
    EXPECT_TRUE(sight.wallSpan(25, 21, 0, false).visible);
    // A cell far outside the grid has no record.
    EXPECT_FALSE(sight.cellAt(200, 3));
    sight.reset();
    EXPECT_FALSE(sight.built());
}

TEST(SightView, SpritesBehindTheWallAreNotDrawnWithSightOn) {
    WalledFixture w;
    w.f.add(1, test::kImp, 520, 520);
    w.f.add(2, test::kImp, 580, 580);
    SightView sight;
    w.build(sight);
    EXPECT_GT(w.drawn(&sight, 1), 0u);
    EXPECT_EQ(w.drawn(&sight, 2), 0u);
    // Without the sight both are drawn.
    EXPECT_GT(w.drawn(nullptr, 1), 0u);
    EXPECT_GT(w.drawn(nullptr, 2), 0u);
}

TEST(SightView, AWallThatDoesNotBlockSightHidesNothing) {
    WalledFixture w(0);
    SightView sight;
    w.build(sight);
    EXPECT_TRUE(sight.visibleAt(580, 580));
}

TEST(SightView, LiveBlockersAndTheShakeOffset) {
    WalledFixture w;
    // A blocking post between the eye and a point in front of the wall.
    qor::client::SightBlocker post;
    post.x = post.x2 = 530;
    post.y = post.y2 = 500;
    post.radius = 8;
    post.id = 7 | 0x10000;
    SightView sight;
    sight.build(w.f.scene.camera, *w.view, w.f.things, {post}, nullptr, 0, false, false);
    EXPECT_FALSE(sight.visibleAt(600, 500));
    EXPECT_TRUE(sight.visibleAt(500, 560));
    EXPECT_EQ(sight.map.blockerSeen(7 | 0x10000) & 0x100, 0x100);
    EXPECT_EQ(shakeEyeOffset(0), 0);
    EXPECT_EQ(shakeEyeOffset(3), -2);
    EXPECT_EQ(shakeEyeOffset(-3), 2);
}

TEST(SightView, TheShadowDrawsOverTheTargetOnlyOnceBuilt) {
    WalledFixture w;
    SightView sight;
    auto pixel = [&](int x, int y) {
        SDL_FlushRenderer(w.f.target.renderer);
        const auto* p =
            static_cast<const std::uint8_t*>(w.f.target.surface->pixels) + y * w.f.target.surface->pitch + x * 4;
        return Rgb{p[0], p[1], p[2]};
    };
    SDL_SetRenderDrawColor(w.f.target.renderer, 200, 200, 200, 255);
    SDL_RenderClear(w.f.target.renderer);
    sight.drawShadow(w.f.target.renderer, w.f.scene.camera); // nothing built: nothing drawn
    EXPECT_EQ(pixel(240, 200), (Rgb{200, 200, 200}));
    w.build(sight);
    sight.drawShadow(w.f.target.renderer, w.f.scene.camera);
    // The camera's centre (500, 500) is pixel (160, 120): in sight; (580, 580)
    // is pixel (240, 200), behind the wall.
    EXPECT_EQ(pixel(160, 120), (Rgb{200, 200, 200}));
    EXPECT_EQ(pixel(240, 200), (Rgb{0, 0, 0}));
    sight.releaseTexture();
}

// The fixture's wooden door placed on open floor as the editor places it (on
// the 23-pixel grid, hung at angle 8): a shut door is seen only as the
// sight's blocker it is, so the door that was no blocker was never drawn.
// Seen from beside it, it is drawn, with the picture of its own leaf.
TEST(SightView, AWoodenDoorPlacedOnOpenFloorIsSeenShutAndDrawnAlongItsLeaf) {
    LiveFixture f;
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    ThingArt art(things);
    const qor::things::ThingType* type = things.find("WoodenDoor");
    ASSERT_NE(type, nullptr);
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    auto& placed = b.addObject("WoodenDoor", 2, 23.0f * 23, 23.0f * 22);
    placed.version = 60;
    placed.data = qor::testdata::MapBuilder::kindData(qor::map::xfer::Door{8, 0, 8}, 60, type->classBits(),
                                                      type->subclassBits(), placed);
    const qor::map::MapFile map = b.build();
    MapView view(map, things, art, f.modifiers, 0);
    f.scene.mapView = &view;
    SightView sight;
    sight.build(f.scene.camera, view, things, {}, nullptr, 0, false, false);
    view.draw(f.target.renderer, f.scene.camera, f.cache, nullptr, 0, nullptr, nullptr, &sight);
    const MapView::MapObject* door = nullptr;
    for (const auto& item : view.drawList_)
        if (item.object && item.object->extent == 2)
            door = item.object;
    ASSERT_NE(door, nullptr) << "the shut door was not drawn";
    const TypeArt* doorArt = art.byName("WoodenDoor");
    ASSERT_TRUE(doorArt && doorArt->draw.images.size() > 8);
    const qor::things::ImageRef* picture = door->frameAt(0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->index, doorArt->draw.images[8].index);
    EXPECT_NE(picture->index, doorArt->draw.images[0].index) << "drawn across its leaf";
}

// The same door pushed open on the host: the swing it reports reaches the
// map view, which draws the map's door, and its leaf, at that swing.
TEST(SightView, AMapDoorIsDrawnAtTheSwingTheHostReports) {
    LiveFixture f;
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    ThingArt art(things);
    const qor::things::ThingType* type = things.find("WoodenDoor");
    ASSERT_NE(type, nullptr);
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    auto& placed = b.addObject("WoodenDoor", 2, 23.0f * 23, 23.0f * 22);
    placed.version = 60;
    placed.data = qor::testdata::MapBuilder::kindData(qor::map::xfer::Door{8, 0, 8}, 60, type->classBits(),
                                                      type->subclassBits(), placed);
    const qor::map::MapFile map = b.build();
    MapView view(map, things, art, f.modifiers, 0);
    qor::client::World world;
    world.doorAngles[0x8002] = 12; // swung 4 of 32 steps from shut (8)
    LiveScene scene;
    scene.mapView = &view;
    scene.world = &world;
    syncDoorStates(scene);
    f.scene.mapView = &view;
    SightView sight;
    sight.build(f.scene.camera, view, things, {}, nullptr, 0, false, false);
    view.draw(f.target.renderer, f.scene.camera, f.cache, nullptr, 0, nullptr, nullptr, &sight);
    const MapView::MapObject* door = nullptr;
    for (const auto& item : view.drawList_)
        if (item.object && item.object->extent == 2)
            door = item.object;
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->doorDirection, 12);
    const TypeArt* doorArt = art.byName("WoodenDoor");
    ASSERT_TRUE(doorArt && doorArt->draw.images.size() > 12);
    const qor::things::ImageRef* picture = door->frameAt(0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->index, doorArt->draw.images[12].index);
    EXPECT_NE(picture->index, doorArt->draw.images[8].index) << "still drawn shut";
}

} // namespace
} // namespace qorsdl
