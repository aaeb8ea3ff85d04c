#include "qorsdl/src/map_picture/tests/picture_kit.h"

#include "testdata/draw_record_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/test_key_table.h"

#include "qor/map/map_writer.h"

#include <filesystem>

namespace qorsdl::testing {

namespace {

std::uint16_t rgb555(int r, int g, int b) {
    return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

qor::things::ImageRef number(int i) {
    qor::things::ImageRef ref;
    ref.index = i;
    return ref;
}

qor::things::WallVariant placed(int image) {
    qor::things::WallVariant v{};
    for (auto& w : v)
        w.image = number(-1);
    v[0].image = number(image);
    return v;
}

} // namespace

PictureKit::PictureKit() {
    qor::testdata::installTestKeyTable();
    std::vector<qor::testdata::DrawnImage> images(kKitImageCount);
    const auto block = [&](KitImage i, int r, int g, int b, int offsetX = 0, int offsetY = 0, int side = 4) {
        images[i] = qor::testdata::drawSolidImage(side, side, rgb555(r, g, b), offsetX, offsetY);
    };
    block(kFloorA, 200, 40, 40, 0, 0, 46);
    block(kFloorB, 40, 40, 200, 0, 0, 46);
    images[kEdgeMask] = qor::testdata::drawTileEdge(5);
    // Wall images stand at their cell's top-left corner: the wall draw
    // places them at (23x - 50, 23y - 72) less their offsets.
    block(kWall, 120, 120, 120, 50, 72, 8);
    block(kWallVariant, 160, 120, 80, 50, 72, 8);
    block(kWindow, 80, 200, 240, 50, 72, 8);
    block(kWindowVariant, 40, 160, 160, 50, 72, 8);
    block(kWallCross, 240, 240, 0, 50, 72, 8);
    block(kRock, 0, 240, 0);
    block(kPebble, 240, 0, 240);
    block(kDoorShut, 96, 48, 0);
    block(kDoorSwung, 200, 96, 0);
    block(kFlame, 248, 120, 0);
    block(kLantern, 248, 248, 200, 0, -40);
    block(kRug, 0, 96, 96);
    block(kShifted, 120, 0, 200, 0, 50);
    block(kTall, 200, 200, 96, 0, -40);
    block(kRugHigh, 0, 136, 64, 0, -56);
    block(kLevel, 96, 0, 0, 0, -11);
    for (const auto& image : images)
        colours_.push_back({image.rgba[0], image.rgba[1], image.rgba[2]});
    const qor::testdata::BagFiles bag = qor::testdata::imageBagOf(images);
    folder.write("video.bag", bag.bag);
    folder.write("video.idx", bag.index);

    builder.addFloor("A", 1, 1, 1, kFloorA);
    builder.addFloor("B", 1, 1, 1, kFloorB);
    auto& edge = builder.addEdge("E", 1, 1, 1, kEdgeMask);
    for (auto& image : edge.images)
        image = number(kEdgeMask);
    auto& wall = builder.addWall("W", 1, 0, kWall);
    wall.directions[0] = {placed(kWall), placed(kWallVariant)};
    wall.directions[2] = {placed(kWallCross)};
    wall.directions[11] = {placed(kWindow), placed(kWindowVariant)};
    wall.directions[12] = wall.directions[11];

    const auto type = [&](const char* name, const char* classes, KitImage image, std::vector<std::string> lines = {}) {
        qor::things::DrawData data;
        data.images = {number(image)};
        builder.addTypeOfClass(name, classes, std::move(lines)).draw =
            qor::testdata::encodeDrawRecord("StaticDraw", data);
    };
    type("Rock", "IMMOBILE", kRock);
    type("Pebble", "IMMOBILE", kPebble);
    type("Mover", "MONSTER", kPebble);
    type("Ghost", "IMMOBILE", kPebble, {"FLAGS = EDIT_VISIBLE"});
    type("Flame", "FIRE + IMMOBILE", kFlame);
    type("Lantern", "IMMOBILE", kLantern, {"FLAGS = AIRBORNE+NO_COLLIDE"});
    type("Rug", "IMMOBILE", kRug, {"FLAGS = BELOW"});
    type("RugHigh", "IMMOBILE", kRugHigh, {"FLAGS = BELOW"});
    type("Shifted", "IMMOBILE", kShifted);
    type("Tall", "IMMOBILE", kTall);
    type("Level", "IMMOBILE", kLevel);
    qor::things::DrawData door;
    door.images = {number(kDoorShut), number(kDoorSwung)};
    builder.addTypeOfClass("Door", "DOOR + IMMOBILE", {"XFER = DoorXfer"}).draw =
        qor::testdata::encodeDrawRecord("DoorDraw", door);
    things = builder.parsed();
}

std::array<std::uint8_t, 3> PictureKit::colour(KitImage image) const {
    return colours_[static_cast<std::size_t>(image)];
}

std::filesystem::path PictureKit::writeMap(const std::string& name, const qor::testdata::MapBuilder& map,
                                           const std::filesystem::path& root) const {
    const std::filesystem::path folderOfMap = (root.empty() ? folder.path() / "maps" : root) / name;
    std::filesystem::create_directories(folderOfMap);
    const std::filesystem::path file = folderOfMap / (name + ".map");
    qor::map::writeMapFile(file, map.build(), things, qor::testdata::testKeyTable());
    return file;
}

std::uint32_t PictureKit::classBits(const std::string& type) const {
    return things.find(type)->classBits();
}

std::array<std::uint8_t, 3> pixelAt(const MapPicture& picture, const qor::testdata::MapBuilder& map, int size, int x,
                                    int y) {
    const PictureCanvas canvas = PictureCanvas::fitting(mapPictureBounds(map.floor, map.walls), size);
    const int column = (x - canvas.cornerX) / canvas.scale, row = (y - canvas.cornerY) / canvas.scale;
    if (column < 0 || row < 0 || column >= picture.width || row >= picture.height)
        return {1, 1, 1}; // no pixel there: matches no colour of the kit
    const std::size_t at =
        (static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(column)) *
        4;
    return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]};
}

} // namespace qorsdl::testing
