#include "qorsdl/src/map_picture/map_picture.h"
#include "qorsdl/src/map_picture/tests/picture_kit.h"

#include "testdata/image_bag_builder.h"

#include "qor/map/xfer_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace qorsdl;
using namespace qorsdl::testing;
using qor::testdata::MapBuilder;
using Rgb = std::array<std::uint8_t, 3>;
constexpr Rgb kBlack{0, 0, 0};
constexpr int kSize = 2048; // large enough for scale 1

TEST(MapPictureCanvas, BoundsAndScaleTable) {
    qor::map::FloorMap floor;
    floor.pairs.push_back({});
    const PictureBounds one = mapPictureBounds(floor, {});
    EXPECT_EQ(one.left, -11);
    EXPECT_EQ(one.top, -11);
    EXPECT_EQ(one.right, 58);
    EXPECT_EQ(one.bottom, 58);
    const PictureCanvas c = PictureCanvas::fitting(one, 512);
    EXPECT_EQ(c.width, 161);
    EXPECT_EQ(c.height, 161);
    EXPECT_EQ(c.scale, 1);
    EXPECT_EQ(c.cornerX, -57);
    EXPECT_EQ(c.cornerY, -57);

    const struct {
        int extent, size, scale, side;
    } cases[] = {{420, 512, 1, 512}, {421, 512, 2, 256}, {0, 512, 1, 92}, {5000, 512, 10, 509}, {100, 1, 192, 1}};
    for (const auto& k : cases) {
        PictureBounds b;
        b.add(0, 0, k.extent, k.extent / 2);
        const PictureCanvas canvas = PictureCanvas::fitting(b, k.size);
        EXPECT_EQ(canvas.scale, k.scale) << k.extent;
        EXPECT_EQ(canvas.width, k.side) << k.extent;
        EXPECT_LE(canvas.width, std::max(k.size, 92)) << k.extent;
        EXPECT_EQ(canvas.cells.size(), static_cast<std::size_t>(k.side * k.side * 4));
    }
    // A wall spans its cell and 40 map pixels above it.
    qor::map::WallMap walls;
    walls.walls.push_back({});
    walls.walls.back().x = 2;
    walls.walls.back().y = 3;
    const PictureBounds wall = mapPictureBounds({}, walls);
    EXPECT_EQ(wall.left, 46);
    EXPECT_EQ(wall.top, 29);
    EXPECT_EQ(wall.right, 69);
    EXPECT_EQ(wall.bottom, 92);
}

TEST(MapPictureCanvas, ScalingAveragesAndSpritesLayOver) {
    PictureBounds b;
    b.add(0, 0, 2000, 2000);
    PictureCanvas canvas = PictureCanvas::fitting(b, 512);
    ASSERT_EQ(canvas.scale, 5);
    // A 5 x 5 white block aligned on one cell fills it; half of it covers
    // the cell half.
    qor::video::DecodedImage white;
    white.width = white.height = 5;
    white.pixels.assign(5 * 5 * 4, 255);
    const int x = canvas.cornerX + 10 * 5, y = canvas.cornerY + 20 * 5;
    canvas.drawSprite(white, x, y);
    qor::video::DecodedImage half = white;
    half.width = 5;
    half.height = 5;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            half.pixels[static_cast<std::size_t>((r * 5 + c) * 4 + 3)] = c < 2 ? 255 : 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            for (int k = 0; k < 3; ++k)
                half.pixels[static_cast<std::size_t>((r * 5 + c) * 4 + k)] = 0; // black
    canvas.drawSprite(half, x, y);
    const MapPicture out = canvas.output();
    const std::size_t at = (20u * static_cast<std::size_t>(out.width) + 10u) * 4;
    // 40% black laid over white: 255 * 0.6.
    EXPECT_EQ(out.rgba[at], 153);
    EXPECT_EQ(out.rgba[at + 3], 255);
    EXPECT_EQ(out.rgba[at + 4], 0) << "the next cell is untouched";
    // Off the canvas: nothing, no fault.
    canvas.drawSprite(white, canvas.cornerX - 100, canvas.cornerY - 100);
    canvas.drawSprite(white, canvas.cornerX + 100000, y);
}

struct Drawn {
    PictureKit& kit;
    MapBuilder map;
    MapPicture picture;

    explicit Drawn(PictureKit& k) : kit(k) { map.writeEmptySections = true; }

    void draw(int size = kSize) {
        picture = drawMapPicture(kit.writeMap("M", map), kit.things, kit.folder.path(), size);
    }
    Rgb at(int x, int y) const { return pixelAt(picture, map, kSize, x, y); }
    // The middle of a wall image standing on cell (x, y).
    Rgb wall(int x, int y) const { return at(23 * x + 4, 23 * y + 4); }
};

TEST(MapPicture, WindowsSecretWallsAndVariations) {
    PictureKit kit;
    for (std::uint16_t version : {2, 1}) {
        Drawn d(kit);
        d.map.addFloor(0, 0, 0);
        for (std::uint8_t x : {1, 2, 3})
            d.map.windowWalls.walls.push_back({x, 2});
        d.map.windowWalls.version = version;
        d.map.addWall(1, 2, 0); // window, variation past the window list
        d.map.walls.walls.back().variant = 5;
        d.map.addWall(2, 2, 0); // window, its second picture
        d.map.walls.walls.back().variant = 1;
        d.map.addWall(3, 2, 2); // a window cell of another shape: the ordinary picture
        d.map.addWall(4, 2, 0); // no window: variation 1
        d.map.walls.walls.back().variant = 1;
        d.map.addWall(5, 2, 0); // no window, variation past the list: not drawn
        d.map.walls.walls.back().variant = 5;
        d.map.addWall(6, 2, 0);     // opened by its timer: not drawn
        d.map.addWall(7, 2, 0);     // a secret wall that opens when touched: drawn
        d.map.addWall(8, 2, 0x80);  // the facing's top bit is not part of the shape
        d.map.addWall(9, 2, 15);    // no such shape
        d.map.addWall(10, 2, 0, 7); // no such wall kind
        qor::map::SecretWall timed, touched;
        timed.x = 6, timed.y = 2, timed.flags = qor::map::secret_wall_flags::timerOpens;
        touched.x = 7, touched.y = 2, touched.flags = qor::map::secret_wall_flags::opensWhenTouched;
        d.map.secretWalls.walls = {timed, touched};
        d.draw();
        ASSERT_GT(d.picture.width, 0);
        EXPECT_EQ(d.wall(1, 2), kit.colour(kWindow)) << version;
        EXPECT_EQ(d.wall(2, 2), kit.colour(version >= 2 ? kWindowVariant : kWindow)) << version;
        EXPECT_EQ(d.wall(3, 2), kit.colour(kWallCross));
        EXPECT_EQ(d.wall(4, 2), kit.colour(kWallVariant));
        EXPECT_EQ(d.wall(5, 2), kBlack);
        EXPECT_EQ(d.wall(6, 2), kBlack);
        EXPECT_EQ(d.wall(7, 2), kit.colour(kWall));
        EXPECT_EQ(d.wall(8, 2), kit.colour(kWall));
        EXPECT_EQ(d.wall(9, 2), kBlack);
        EXPECT_EQ(d.wall(10, 2), kBlack);
        // The floor tile shows where nothing stands on it.
        EXPECT_EQ(d.at(20, 0), kit.colour(kFloorA));
    }
}

TEST(MapPicture, FloorEdgesTakeTheirNeighbourAndMask) {
    PictureKit kit;
    Drawn d(kit);
    d.map.addFloor(0, 0, 0);
    d.map.floor.pairs.back().first->edges.push_back({1, 0, 0, 0});
    d.draw();
    const qor::testdata::DrawnImage edge = qor::testdata::drawTileEdge(5);
    int checked = 0;
    for (int i = 0; i < 46 * 46; ++i) {
        const int column = i % 46, row = i / 46;
        const Rgb got = d.at(12 + column, -11 + row);
        const std::size_t p = static_cast<std::size_t>(i) * 4;
        if (edge.edgeMask[static_cast<std::size_t>(i)] == 2) {
            EXPECT_EQ(got, kit.colour(kFloorB)) << i;
            ++checked;
        } else if (edge.edgeMask[static_cast<std::size_t>(i)] == 0) {
            EXPECT_EQ(got, kit.colour(kFloorA)) << i;
        } else if (edge.rgba[p + 3] == 255) {
            EXPECT_EQ(got, (Rgb{edge.rgba[p], edge.rgba[p + 1], edge.rgba[p + 2]})) << i;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(MapPicture, WhichObjectsShowAndWhatDoorsShow) {
    PictureKit kit;
    Drawn d(kit);
    d.map.addFloor(0, 0, 0);
    d.map.addWall(30, 30, 0);
    std::uint32_t extent = 1;
    const auto place = [&](const char* type, float x, float y) -> MapBuilder::Object& {
        auto& o = d.map.addObject(type, extent++, x, y);
        o.version = 60;
        return o;
    };
    place("Rock", 300, 300);
    place("Mover", 310, 300);
    place("Ghost", 320, 300);
    place("Flame", 330, 300); // no details: drawn
    auto& unlit = place("Flame", 340, 300);
    unlit.details = qor::map::ObjectDetails{};
    auto& lit = place("Flame", 350, 300);
    lit.details = qor::map::ObjectDetails{};
    lit.details->flags = 0x1000000;
    auto& swung = place("Door", 360, 300);
    swung.data = MapBuilder::kindData(qor::map::xfer::Door{0, 0, 1}, 60, kit.classBits("Door"), 0, swung);
    auto& old = place("Door", 370, 300);
    old.version = 50; // kept as raw bytes: the default picture
    old.data = std::vector<std::uint8_t>(12, 1);
    auto& carrier = place("Rock", 380, 300);
    d.map.addCarried(carrier, "Pebble", extent++).version = 60; // carried: never drawn
    // Positions no map holds are left out.
    place("Pebble", std::numeric_limits<float>::quiet_NaN(), 300);
    place("Pebble", 300, std::numeric_limits<float>::infinity());
    place("Pebble", 3e9f, 300);
    d.draw();
    ASSERT_GT(d.picture.width, 0);
    EXPECT_EQ(d.at(302, 302), kit.colour(kRock));
    EXPECT_EQ(d.at(312, 302), kBlack);
    EXPECT_EQ(d.at(322, 302), kBlack);
    EXPECT_EQ(d.at(332, 302), kit.colour(kFlame));
    EXPECT_EQ(d.at(342, 302), kBlack);
    EXPECT_EQ(d.at(352, 302), kit.colour(kFlame));
    EXPECT_EQ(d.at(362, 302), kit.colour(kDoorSwung)) << "the picture of its shut direction";
    EXPECT_EQ(d.at(372, 302), kit.colour(kDoorShut));
    EXPECT_EQ(d.at(382, 302), kit.colour(kRock));
}

TEST(MapPicture, DrawingOrder) {
    PictureKit kit;
    Drawn d(kit);
    d.map.addFloor(0, 0, 0);
    std::uint32_t extent = 1;
    const auto place = [&](const char* type, float x, float y) { d.map.addObject(type, extent++, x, y).version = 60; };
    // Hanging things go first even far down the map; a thing of its own
    // depth below the wall's covers it.
    d.map.addWall(20, 20, 0); // picture at (460, 460), depth 471
    place("Lantern", 460, 500);
    d.map.addWall(22, 20, 0); // at (506, 460)
    place("Tall", 506, 500);
    // Things lying BELOW go before every other thing and wall.
    place("Rug", 600, 650);
    place("Shifted", 600, 600); // its picture at (600, 650)
    d.map.addWall(30, 28, 0);   // at (690, 644), depth 655
    place("RugHigh", 690, 700); // at (690, 644)
    // Equal depths: the wall first, then the thing.
    d.map.addWall(40, 20, 0); // at (920, 460), depth 471
    place("Level", 920, 471); // at (920, 460)
    d.draw();
    EXPECT_EQ(d.at(462, 462), kit.colour(kWall));
    EXPECT_EQ(d.at(508, 462), kit.colour(kTall));
    EXPECT_EQ(d.at(602, 652), kit.colour(kShifted));
    EXPECT_EQ(d.at(692, 646), kit.colour(kWall));
    EXPECT_EQ(d.at(922, 462), kit.colour(kLevel));
}

TEST(MapPicture, EmptyMissingAndBrokenMaps) {
    PictureKit kit;
    // Nothing that draws: black, not transparent.
    Drawn d(kit);
    d.map.addWall(3, 3, 0, 9);
    d.draw(512);
    ASSERT_GT(d.picture.width, 0);
    EXPECT_EQ(d.picture.width, d.picture.height);
    ASSERT_EQ(d.picture.rgba.size(), static_cast<std::size_t>(d.picture.width * d.picture.height * 4));
    for (std::size_t i = 0; i < d.picture.rgba.size(); ++i)
        ASSERT_EQ(d.picture.rgba[i], i % 4 == 3 ? 255 : 0) << i;

    // Neither floor nor walls: no picture.
    MapBuilder bare;
    bare.writeEmptySections = true;
    EXPECT_EQ(drawMapPicture(kit.writeMap("Bare", bare), kit.things, kit.folder.path(), 512).width, 0);
    // No WallMap section at all, or no file: no picture.
    MapBuilder floorOnly;
    floorOnly.addFloor(1, 1, 0);
    EXPECT_EQ(drawMapPicture(kit.writeMap("FloorOnly", floorOnly), kit.things, kit.folder.path(), 512).width, 0);
    EXPECT_EQ(drawMapPicture(kit.folder / "none.map", kit.things, kit.folder.path(), 512).width, 0);
    kit.folder.write("junk.map", std::string(64, 'x'));
    EXPECT_EQ(drawMapPicture(kit.folder / "junk.map", kit.things, kit.folder.path(), 512).width, 0);
    // The image bag is the caller's problem.
    EXPECT_THROW(drawMapPicture(kit.writeMap("M", d.map), kit.things, kit.folder / "elsewhere", 512), std::exception);
}

TEST(MapPicture, AtMost512PixelsASide) {
    PictureKit kit;
    Drawn d(kit);
    for (std::uint8_t x = 0; x < 120; x += 7)
        for (std::uint8_t y = 0; y < 120; y += 5)
            d.map.addFloor(x, y, (x + y) % 2 ? 0 : 1);
    d.map.addWall(250, 250, 0);
    d.draw(512);
    EXPECT_LE(d.picture.width, 512);
    EXPECT_GT(d.picture.width, 256);
    EXPECT_EQ(d.picture.width, d.picture.height);
}

} // namespace
