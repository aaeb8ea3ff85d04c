#pragma once

// The scene the map view's tests, fuzz target and benchmark draw: a thing
// database of floors, walls, a barrel, a door and a light, an image bag of
// solid colours, and a map using them all, written with the project's own
// writers.

#include "qorsdl/src/draw/thing_art.h"

#include "qor/map/xfer_fixtures.h"
#include "qor/map/xfer_lights_glyphs_rewards.h"
#include "qor/tables/modifier_db.h"
#include "testdata/draw_record_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include <vector>

namespace qorsdl::test {

// A thing database with two floors ("Plain", image 0; "Sand", image 5), an
// edge ("Blend", images from 6), one wall type of plain
// rows ("Stone": images 1 and 2 for shape 0 and its cut-away, 3 for shape 1)
// and one that faces by its segment ("Slab", flags 1), a static object
// ("Barrel", image 4), a door ("Gate", image 4), a light with a record
// ("Lamp"), lights of their type ("Glow" -3, "Dim" 1.0, a movable "Torch" 5),
// a hanging "Lantern", a pressure plate ("Plate"), a sound loop without art ("Brook"), a movable
// "Crate"; the
// silver locks hang south-west in image 4 and south-east in image 2.
inline qor::things::ThingDb sceneThings() {
    using qor::testdata::imageNumber;
    qor::testdata::ThingDbBuilder b;
    b.addFloor("Plain", 1, 1, 1, 0);
    b.addFloor("Sand", 1, 1, 1, 5);
    b.addEdge("Blend", 1, 1, 1, 6);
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
    b.addType("Gate", {"CLASS = DOOR + IMMOBILE", "XFER = DoorXfer", "EXTENT = BOX 20 20"}).draw =
        qor::testdata::encodeDrawRecord("StaticDraw", data);
    // Lights draw nothing of their own.
    const auto noDraw = qor::testdata::sampleDrawRecord(qor::things::DrawKind::Unknown, 0);
    b.addType("Lamp", {"CLASS = LIGHT + IMMOBILE", "XFER = InvisibleLightXfer"}).draw = noDraw;
    b.addType("Glow", {"CLASS = LIGHT + IMMOBILE", "LIGHTINTENSITY = -3"}).draw = noDraw;
    b.addType("Dim", {"CLASS = LIGHT + IMMOBILE", "LIGHTINTENSITY = 1.0"}).draw = noDraw;
    b.addType("Torch", {"CLASS = LIGHT", "LIGHTINTENSITY = 5"}).draw =
        qor::testdata::encodeDrawRecord("StaticDraw", data);
    qor::things::DrawRecord plate;
    plate.kindName = "PressurePlateDraw";
    b.addType("Plate", {"CLASS = TRIGGER + IMMOBILE", "XFER = TriggerXfer"}).draw = plate;
    b.addType("Lantern", {"CLASS = IMMOBILE", "FLAGS = AIRBORNE+NO_COLLIDE"}).draw =
        qor::testdata::encodeDrawRecord("StaticDraw", data);
    b.addType("Brook", {"CLASS = IMMOBILE", "AUDIOLOOP = BrookLoop"});
    b.addType("Crate", {}).draw = qor::testdata::encodeDrawRecord("StaticDraw", data);
    b.addNamedImage("DoorLockSilverSW", imageNumber(4));
    b.addNamedImage("DoorLockSilverSE", imageNumber(2));
    return b.parsed();
}

// Images: 0 green floor 46 x 46, 1 red wall 20 x 30, 2 blue cut-away 20 x 10,
// 3 yellow wall 20 x 30, 4 white 8 x 8 centred, 5 red sand 46 x 46, 6 a tile
// edge whose mask takes its own pixels, the neighbour's or the tile's.
inline std::vector<qor::testdata::DrawnImage> sceneImages() {
    return {qor::testdata::drawSolidImage(46, 46, 0x03E0),
            qor::testdata::drawSolidImage(20, 30, 0x7C00),
            qor::testdata::drawSolidImage(20, 10, 0x001F),
            qor::testdata::drawSolidImage(20, 30, 0x7FE0),
            qor::testdata::drawSolidImage(8, 8, 0x7FFF, -4, -4),
            qor::testdata::drawSolidImage(46, 46, 0x7C00),
            qor::testdata::drawTileEdge(7)};
}

// A map over the scene's things: floor, plain, window, secret and breakable
// walls, a polygon, barrels, a locked door and a light with keys.
inline qor::testdata::MapBuilder sceneMap() {
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    for (std::uint8_t x = 1; x < 6; ++x)
        for (std::uint8_t y = 1; y < 6; ++y)
            b.addFloor(x, y, 0);
    b.addWall(3, 3, 0, 0);
    b.addWall(3, 6, 0, 0);
    b.addWall(6, 3, 1, 0);
    b.addWall(5, 5, 0, 1);
    b.addWall(7, 7, 1, 0);
    b.windowWalls.version = 2;
    b.windowWalls.walls = {{6, 3}};
    b.secretWalls.walls = {{5, 5, 0, 8}};
    b.breakableWalls.walls = {{7, 7}};
    b.polygons.points = {{1, 50, 50}, {2, 200, 50}, {3, 200, 200}, {4, 50, 200}};
    qor::mapedit::Polygon p;
    p.ambient = {40, 60, 80};
    p.minimapGroup = 2;
    p.corners = {1, 2, 3, 4};
    b.polygons.polygons.push_back(p);
    b.addObject("Barrel", 3, 120, 60);
    b.addObject("Barrel", 4, 160, 90);
    {
        auto& gate = b.addObject("Gate", 5, 100, 140);
        qor::map::xfer::Door door;
        door.current = 8;
        door.lock = 1;
        door.direction = 8;
        gate.version = 60;
        gate.data = qor::testdata::MapBuilder::kindData(door, 60, 0x80, 0, gate);
    }
    {
        auto& lamp = b.addObject("Lamp", 6, 90, 90);
        qor::map::xfer::InvisibleLight light;
        light.type = 2;
        light.intensity = 4;
        light.red = 255;
        light.green = 200;
        light.blue = 100;
        light.intensityKeys = {10, 200, 30};
        light.intensityStep = 3;
        lamp.version = 60;
        lamp.data = qor::testdata::MapBuilder::kindData(light, 60, 0, 0, lamp);
    }
    return b;
}

} // namespace qorsdl::test
