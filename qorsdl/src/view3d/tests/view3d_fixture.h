#pragma once

// The world the 3D view's tests, fuzz target and benchmark draw: wall
// definitions with measured pictures, a few thing types, an image bag of
// solid pictures and an empty map whose walls and objects a test sets, on a
// software renderer. Written with the project's own writers.

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/tests/software_target.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/view3d/view3d.h"

#include "qor/tables/modifier_db.h"
#include "testdata/draw_record_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <memory>
#include <vector>

namespace qorsdl::test {

// Image ids of the bag.
enum : int {
    kFloorImage = 0,   // green 46 x 46
    kRedWall = 1,      // 24 x 56 standing on the cell's middle: 52 high
    kBlueWall = 2,     // the same in blue
    kClearWall = 3,    // fully transparent
    kTallWall = 4,     // its top 200 above the cell's centre
    kBarrelImage = 5,  // white 16 x 20
    kObeliskImage = 6, // 30 x 30
    kWideImage = 7,    // 60 x 20: three times a 20-unit footprint
    kHangImage = 8,    // 10 x 10
    kEightyWall = 9,   // stands 80.5 high
    kKeyWallA = 1234,
    kKeyWallB = 1235,
};

// Wall definitions, by index.
enum : std::uint8_t { kStone = 0, kBlue, kClear, kTall, kEighty, kKeyA, kKeyB };

inline qor::things::ThingDb viewThings() {
    using qor::testdata::imageNumber;
    qor::testdata::ThingDbBuilder b;
    b.addFloor("Grass", 1, 1, 1, kFloorImage);
    b.addFloor("HouseFacade", 1, 1, 1, kFloorImage);
    for (auto [name, image] : std::vector<std::pair<const char*, int>>{{"Stone", kRedWall},
                                                                       {"Blue", kBlueWall},
                                                                       {"Clear", kClearWall},
                                                                       {"Tall", kTallWall},
                                                                       {"Eighty", kEightyWall},
                                                                       {"KeyA", kKeyWallA},
                                                                       {"KeyB", kKeyWallB}}) {
        auto& wall = b.addWall(name, 1, 0, image);
        for (std::size_t shape = 1; shape <= 10; ++shape)
            wall.directions[shape] = wall.directions[0];
    }
    auto draw = [](int image) {
        qor::things::DrawData data;
        data.images = {imageNumber(image)};
        return qor::testdata::encodeDrawRecord("StaticDraw", data);
    };
    b.addType("Barrel", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 8"}).draw = draw(kBarrelImage);
    b.addType("Crate", {"CLASS = IMMOBILE", "EXTENT = BOX 20 20"}).draw = draw(kWideImage);
    b.addType("Shelf", {"CLASS = IMMOBILE", "EXTENT = BOX 20 20", "Z = 60"}).draw = draw(kBarrelImage);
    b.addType("Obelisk", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 8"}).draw = draw(kObeliskImage);
    b.addType("Painting", {"CLASS = IMMOBILE", "FLAGS = AIRBORNE+NO_COLLIDE", "Z = 40"}).draw = draw(kHangImage);
    qor::things::DrawData held;
    held.images = {imageNumber(kWideImage)};
    b.addType("Sword", {"CLASS = WEAPON"}).draw = qor::testdata::encodeDrawRecord("WeaponDraw", held);
    held.images = {imageNumber(kObeliskImage)};
    b.addType("RoundShield", {"CLASS = ARMOR"}).draw = qor::testdata::encodeDrawRecord("ArmorDraw", held);
    b.addType("Rug", {"CLASS = IMMOBILE", "FLAGS = BELOW"}).draw = draw(kBarrelImage);
    b.addType("Bat", {"CLASS = MONSTER", "EXTENT = CIRCLE 8"}).draw = draw(kBarrelImage);
    b.addType("ExtentA", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 20"}).draw = draw(kHangImage);
    return b.parsed();
}

inline std::vector<qor::testdata::DrawnImage> viewImages() {
    using qor::testdata::drawShapeImage;
    using qor::testdata::drawSolidImage;
    std::vector<qor::testdata::DrawnImage> images(kKeyWallB + 1, drawSolidImage(1, 1, 0x7FFF));
    images[kFloorImage] = drawSolidImage(46, 46, 0x03E0);
    images[kRedWall] = drawSolidImage(24, 56, 0x7C00, 50, 28);
    images[kBlueWall] = drawSolidImage(24, 56, 0x001F, 50, 28);
    images[kClearWall] = drawShapeImage(
        24, 56, [](int, int) { return std::uint16_t{0x8000}; }, 50, 28);
    images[kTallWall] = drawSolidImage(24, 300, 0x7C00, 50, -117);
    images[kBarrelImage] = drawSolidImage(16, 20, 0x7FFF, -8, -16);
    images[kObeliskImage] = drawSolidImage(30, 30, 0x001F, -15, -22);
    images[kWideImage] = drawSolidImage(60, 20, 0x7FE0, -30, -16);
    images[kHangImage] = drawSolidImage(10, 10, 0x7C1F, -5, -5);
    images[kEightyWall] = drawSolidImage(24, 56, 0x7C00, 50, -1);
    images[kKeyWallA] = drawSolidImage(24, 56, 0x7C00, 50, 28);
    images[kKeyWallB] = drawSolidImage(24, 56, 0x03FF, 50, 28);
    return images;
}

struct ViewWorld {
    qor::things::ThingDb things = viewThings();
    qor::things::ModifierDb modifiers;
    ThingArt art{things};
    qor::testdata::TempFolder folder;
    qor::testdata::BagFiles files = qor::testdata::imageBagOf(viewImages());
    qor::video::ImageBag bag{folder.write("video.bag", files.bag), folder.write("video.idx", files.index)};
    SoftwareTarget target;
    SpriteCache cache{target.renderer, bag};
    std::unique_ptr<MapView> map;
    Camera camera;
    View3D view;

    explicit ViewWorld(int width = 320, int height = 200) : target(width, height) {
        qor::testdata::MapBuilder b;
        b.writeEmptySections = true;
        map = std::make_unique<MapView>(b.build(), things, art, modifiers, 0);
        camera = Camera{1000, 1000, 1, width, height};
    }

    View3D::Frame frame() {
        View3D::Frame f;
        f.renderer = target.renderer;
        f.mapView = map.get();
        f.sprites = &cache;
        f.camera = &camera;
        f.thingArt = &art;
        return f;
    }

    // The eye at (x, y) looking along yaw, for a pass run by hand.
    void eyeAt(float x, float y, float yaw, float pitch = 0) {
        view.yaw = yaw;
        view.pitch = pitch;
        view.placeEye(x, y, camera.width, camera.height);
        view.vertices.clear();
        view.batches.clear();
        view.screenSprites.clear();
        view.order.clear();
        view.drawnAt.clear();
        view.pickFound = 0;
        view.pickIsThing = 0;
        view.pickDistance = View3D::kReach;
    }

    void addWall(std::uint8_t x, std::uint8_t y, std::uint8_t shape, std::uint8_t definition) {
        qor::map::Wall w;
        w.x = x;
        w.y = y;
        w.facing = shape;
        w.material = definition;
        map->walls_.push_back(w);
    }

    MapView::MapObject& addObject(const char* type, float x, float y, std::uint32_t extent = 1) {
        MapView::MapObject o;
        o.x = x;
        o.y = y;
        o.extent = extent;
        o.art = art.byName(type);
        map->objects_.push_back(o);
        return map->objects_.back();
    }
};

} // namespace qorsdl::test
