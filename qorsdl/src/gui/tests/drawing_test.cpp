// A fixture window set drawn on the software renderer at three output
// sizes, probed pixel by pixel: fills, outlines, transparent fills, border
// pieces, a greyed button in the grey palette, a progress bar's clipped
// image.
#include "qorsdl/src/gui/tests/gui_fixture.h"

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace qorsdl::gui {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

constexpr Pixel kNothing{0, 0, 0, 0};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};

// Images: 0 red 40 x 20, 1 green 10 x 10, 2 white 10 x 10, 3 blue 100 x 20.
class DrawingTest : public ::testing::Test {
protected:
    DrawingTest() : target(1920, 1080) {
        const std::vector<qor::testdata::DrawnImage> images = {
            qor::testdata::drawSolidImage(40, 20, 0x7C00), qor::testdata::drawSolidImage(10, 10, 0x03E0),
            qor::testdata::drawSolidImage(10, 10, 0x7FFF), qor::testdata::drawSolidImage(100, 20, 0x001F)};
        const auto files = qor::testdata::imageBagOf(images);
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                     folder.write("video.idx", files.index));
        cache = std::make_unique<SpriteCache>(target.renderer, *bag);
        const auto named = [&](const char* name, int index) {
            qor::things::ImageRef ref;
            ref.index = index;
            things.addNamedImage(name, ref);
        };
        named("Solid", 0);
        for (const char* piece : {"BorderHorizontal", "BorderHorizontalShort", "BorderVertical", "BorderVerticalShort"})
            named(piece, 1);
        for (const char* corner : {"BorderCornerUL", "BorderCornerUR", "BorderCornerLL", "BorderCornerLR"})
            named(corner, 2);
        named("Bar", 3);
    }

    Resources resources() {
        Resources r;
        r.things = &things.db;
        r.sprites = cache.get();
        return r;
    }

    qor::testdata::TempFolder folder;
    qorsdl::test::SoftwareTarget target;
    std::unique_ptr<qor::video::ImageBag> bag;
    std::unique_ptr<SpriteCache> cache;
    qor::testdata::ThingDbBuilder things;
};

WindowDesc fixture() {
    using test::desc;
    WindowDesc root = desc(1, kUser, 0, 0, 640, 480);
    root.backgroundColor = kTransparent;
    WindowDesc fill = desc(2, kUser, 10, 10, 40, 30);
    fill.backgroundColor = 0x0000FF;
    WindowDesc button = desc(3, kPushButton, 100, 10, 60, 30);
    button.enabledColor = 0x00FF00;
    button.backgroundColor = 0xFF0000;
    WindowDesc greyed = desc(4, kPushButton, 200, 10, 60, 30, 0);
    greyed.enabledColor = 0x00FF00;
    greyed.disabledColor = 0x808080;
    WindowDesc greyedImage = desc(5, kPushButton, 300, 10, 40, 20, status::kImage);
    greyedImage.disabledImage = "Solid";
    WindowDesc transparent = desc(6, kUser, 400, 10, 40, 30);
    transparent.backgroundColor = kTransparent;
    WindowDesc bordered = desc(7, kUser, 400, 100, 100, 60, status::kEnabled | status::kBorder);
    bordered.backgroundColor = kTransparent;
    WindowDesc bar = desc(8, kProgressBar, 10, 200, 100, 20, status::kEnabled | status::kImage);
    bar.backgroundImage = "Bar";
    WindowDesc empty = desc(9, kProgressBar, 10, 250, 100, 20);
    empty.enabledColor = 0xFFFFFF;
    root.children = {fill, button, greyed, greyedImage, transparent, bordered, bar, empty};
    return root;
}

TEST_F(DrawingTest, ProbesAtThreeOutputSizes) {
    struct Size {
        int width, height;
        float scale, offsetX;
    };
    for (const Size size : {Size{640, 480, 1, 0}, Size{1280, 960, 2, 0}, Size{1920, 1080, 2.25f, 240}}) {
        SCOPED_TRACE(size.width);
        WindowSet set{resources()};
        Window* root = set.create(fixture(), {});
        root->find(4)->greyed = true;
        root->find(5)->greyed = true;
        root->find(8)->progress = 50;
        const Painter painter = set.painter(target.renderer, size.width, size.height);
        EXPECT_FLOAT_EQ(painter.scale, size.scale);
        EXPECT_FLOAT_EQ(painter.offsetX, size.offsetX);
        EXPECT_FLOAT_EQ(painter.offsetY, 0);

        target.clear();
        set.draw(target.renderer, size.width, size.height);
        // The output pixel at the middle of a layout pixel.
        const auto at = [&](int x, int y) {
            return target.pixel(static_cast<int>(std::floor(size.offsetX + (x + 0.5f) * size.scale)),
                                static_cast<int>(std::floor((y + 0.5f) * size.scale)));
        };
        EXPECT_EQ(at(30, 25), kRed);    // a fill
        EXPECT_EQ(at(100, 10), kGreen); // an outline
        EXPECT_EQ(at(159, 39), kGreen);
        EXPECT_EQ(at(130, 25), kBlue);                    // inside it
        EXPECT_EQ(at(200, 10), (Pixel{70, 66, 60, 255})); // greyed: the grey frame colour
        EXPECT_EQ(at(230, 25), (Pixel{128, 128, 128, 255}));
        EXPECT_EQ(at(320, 15), (Pixel{102, 0, 0, 255})); // greyed image at two fifths
        EXPECT_EQ(at(420, 25), kNothing);                // transparent fill
        EXPECT_EQ(at(0, 0), kNothing);
        EXPECT_EQ(at(415, 95), kGreen); // top border piece, 10 outside
        EXPECT_EQ(at(475, 155), kGreen);
        EXPECT_EQ(at(395, 95), (Pixel{255, 255, 255, 255})); // a corner
        EXPECT_EQ(at(450, 130), kNothing);
        EXPECT_EQ(at(30, 210), kBlue); // the bar's image, cut at 50 per cent
        EXPECT_EQ(at(59, 219), kBlue);
        EXPECT_EQ(at(60, 210), kNothing);
        EXPECT_EQ(at(30, 260), kNothing); // 0 per cent draws nothing
        // Clipping is put back as it was.
        EXPECT_FALSE(SDL_RenderClipEnabled(target.renderer));
    }
}

// The border pieces are 10 x 10 here, so each piece shows where it starts.
TEST_F(DrawingTest, BorderPiecesOfNarrowWindows) {
    const std::pair<int, std::vector<int>> cases[] = {{100, {10, 30, 50, 70}}, {95, {10, 30, 50, 70, 76}}};
    for (const auto& [width, starts] : cases) {
        SCOPED_TRACE(width);
        WindowSet set{resources()};
        WindowDesc d = test::desc(1, kUser, 200, 200, width, 60, status::kEnabled | status::kBorder);
        d.backgroundColor = kTransparent;
        set.create(d, {});
        target.clear();
        set.draw(target.renderer, 640, 480);
        for (int offset = 0; offset < width - 10; ++offset) {
            const bool piece =
                std::any_of(starts.begin(), starts.end(), [&](int s) { return offset >= s && offset < s + 10; });
            EXPECT_EQ(target.pixel(200 + offset, 195), piece ? kGreen : kNothing) << offset;
            EXPECT_EQ(target.pixel(200 + offset, 255), piece ? kGreen : kNothing) << offset; // bottom row
        }
        EXPECT_EQ(target.pixel(195, 195), (Pixel{255, 255, 255, 255}));
        EXPECT_EQ(target.pixel(200 + width - 5, 255), (Pixel{255, 255, 255, 255}));
    }
}

TEST_F(DrawingTest, TransparentAndEmptyRectanglesDrawNothing) {
    WindowSet set{resources()};
    const Painter painter = set.painter(target.renderer, 640, 480);
    target.clear();
    painter.fill(0, 0, 10, 10, kTransparent);
    painter.fill(0, 0, 0, 10, 0xFFFFFF);
    painter.frame(20, 0, 0, 5, 0xFFFFFF);
    painter.frame(30, 0, 1, 1, 0xFFFFFF);
    painter.fillBlended(40, 0, 4, 4, 0x80000000);
    EXPECT_EQ(target.pixel(5, 5), kNothing);
    EXPECT_EQ(target.pixel(20, 0), kNothing);
    EXPECT_EQ(target.pixel(30, 0), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(target.pixel(31, 0), kNothing);
    EXPECT_EQ(target.pixel(41, 1)[3], 128);
}

} // namespace
} // namespace qorsdl::gui
