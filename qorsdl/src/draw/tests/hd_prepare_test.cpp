// Preparing HD pack images: level chains, kinds, and bad planes giving no image.
#include "qorsdl/src/draw/image_decoder.h"

#include "qor/video/pack_format.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <array>
#include <vector>

namespace qorsdl {
namespace {

qor::video::PackImage rgbaImage(int w, int h, std::array<std::uint8_t, 4> colour = {10, 20, 30, 255}) {
    qor::video::PackImage image;
    image.name = "test.pcx";
    image.width = w;
    image.height = h;
    image.sourceWidth = w / 2;
    image.sourceHeight = h / 2;
    image.offsetX = -3;
    image.offsetY = 7;
    for (int i = 0; i < w * h; ++i)
        image.pixels.insert(image.pixels.end(), colour.begin(), colour.end());
    return image;
}

ImageDecoder::Request requestOf(std::uint8_t kind) {
    ImageDecoder::Request r;
    r.kind = kind;
    r.slot = 5;
    return r;
}

TEST(HdPrepare, LevelChainsStopBelowSixteenOrAtFivePlanes) {
    const struct {
        int w, h;
        std::vector<std::pair<int, int>> levels;
    } cases[] = {
        {64, 64, {{64, 64}, {32, 32}, {16, 16}, {8, 8}}},
        {300, 20, {{300, 20}, {150, 10}}},
        {15, 200, {{15, 200}}},
        {33, 33, {{33, 33}, {17, 17}, {9, 9}}},
        {1024, 1024, {{1024, 1024}, {512, 512}, {256, 256}, {128, 128}, {64, 64}}},
    };
    for (const auto& c : cases) {
        const auto result = prepareImage(requestOf(ImageDecoder::Plain), rgbaImage(c.w, c.h));
        ASSERT_TRUE(result.hasImage) << c.w << "x" << c.h;
        ASSERT_EQ(result.planes.size(), c.levels.size()) << c.w << "x" << c.h;
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            const ImagePlane& p = result.planes[i];
            EXPECT_EQ(p.width, c.levels[i].first);
            EXPECT_EQ(p.height, c.levels[i].second);
            EXPECT_EQ(p.pitch, p.width * 4);
            EXPECT_EQ(p.bytes.size(), std::size_t(p.width) * std::size_t(p.height) * 4);
            EXPECT_EQ(p.format, SDL_PIXELFORMAT_ABGR8888);
            EXPECT_FALSE(p.blockCompressed);
        }
    }
}

TEST(HdPrepare, CopiesTheRequestAndTheStockSizes) {
    ImageDecoder::Request r = requestOf(ImageDecoder::Plain);
    r.name = "key";
    r.width = 3;
    r.flag = 1;
    const auto result = prepareImage(r, rgbaImage(20, 10));
    EXPECT_EQ(result.slot, 5);
    EXPECT_EQ(result.name, "key");
    EXPECT_EQ(result.width, 3);
    EXPECT_EQ(result.flag, 1);
    EXPECT_EQ(result.imageName, "test.pcx");
    EXPECT_FLOAT_EQ(result.sizes[0], 10);
    EXPECT_FLOAT_EQ(result.sizes[1], 5);
    EXPECT_FLOAT_EQ(result.sizes[2], -3);
    EXPECT_FLOAT_EQ(result.sizes[3], 7);
    EXPECT_FALSE(prepareImage(r, std::nullopt).hasImage);
}

TEST(HdPrepare, AveragesByAlpha) {
    // 33 x 33: the last column of level 1 comes from one source column.
    qor::video::PackImage image = rgbaImage(33, 33, {0, 0, 0, 0});
    auto at = [&](int x, int y) { return image.pixels.data() + (std::size_t(y) * 33 + std::size_t(x)) * 4; };
    // Top-left block: one opaque red pixel, three transparent ones.
    at(0, 0)[0] = 255;
    at(0, 0)[3] = 255;
    // The last column's block at row 0: (32, 0) and (32, 1), one grey at 100.
    at(32, 0)[0] = at(32, 0)[1] = at(32, 0)[2] = 90;
    at(32, 0)[3] = 100;
    const auto result = prepareImage(requestOf(ImageDecoder::Plain), image);
    ASSERT_GE(result.planes.size(), 2u);
    const auto& l1 = result.planes[1].bytes;
    EXPECT_EQ(l1[0], 255);
    EXPECT_EQ(l1[1], 0);
    EXPECT_EQ(l1[3], 64); // (255 + 2) / 4
    // A fully transparent block: colour 0 and alpha 0.
    EXPECT_EQ(l1[4 + 0], 0);
    EXPECT_EQ(l1[4 + 3], 0);
    // Two source pixels (rows 0 and 1 of column 32): (100 + 1) / 2.
    const std::uint8_t* last = l1.data() + 16 * 4;
    EXPECT_EQ(last[0], 90);
    EXPECT_EQ(last[3], 50);
}

TEST(HdPrepare, TintsAndRecolours) {
    const auto tinted = [] {
        ImageDecoder::Request r = requestOf(ImageDecoder::Tinted);
        r.colour = 0xFFFFFF;
        return prepareImage(r, rgbaImage(2, 2, {255, 255, 255, 255}));
    }();
    ASSERT_TRUE(tinted.hasImage);
    EXPECT_EQ(tinted.planes[0].bytes[0], 252);
    EXPECT_EQ(tinted.planes[0].bytes[1], 252);
    EXPECT_EQ(tinted.planes[0].bytes[2], 252);
    EXPECT_EQ(tinted.planes[0].bytes[3], 255);

    qor::video::PackImage image = rgbaImage(3, 1, {255, 255, 255, 255});
    image.materials = {0, 9, 1};
    ImageDecoder::Request r = requestOf(ImageDecoder::Recoloured);
    r.colourSet.set(6, 255, 0, 128);
    r.colourSet.set(0, 10, 20, 30);
    const auto recoloured = prepareImage(r, image);
    ASSERT_TRUE(recoloured.hasImage);
    const auto& b = recoloured.planes[0].bytes;
    EXPECT_EQ(b[0], 255); // class 0 untouched
    EXPECT_EQ(b[4], 254); // class 9 as 7: 255 x 255 >> 8
    EXPECT_EQ(b[5], 0);
    EXPECT_EQ(b[6], 127);
    EXPECT_EQ(b[8], 9); // class 1: 255 x 10 >> 8
}

TEST(HdPrepare, MaterialLaysTheClassesBeside) {
    qor::video::PackImage image = rgbaImage(100, 50);
    image.materials.assign(100 * 50, 3);
    const auto result = prepareImage(requestOf(ImageDecoder::Material), image);
    ASSERT_TRUE(result.hasImage);
    ASSERT_EQ(result.planes.size(), 3u); // 100, 50, 25 wide
    EXPECT_EQ(result.planes[0].width, 200);
    EXPECT_EQ(result.planes[0].height, 50);
    EXPECT_EQ(result.planes[0].pitch, 800);
    EXPECT_EQ(result.planes[1].width, 100);
    EXPECT_EQ(result.planes[1].pitch, 400);
    // The right half of a row: (class, 0, 0, 255).
    EXPECT_EQ(result.planes[1].bytes[50 * 4], 3);
    EXPECT_EQ(result.planes[1].bytes[50 * 4 + 3], 255);
}

TEST(HdPrepare, BadPlanesGiveNoImage) {
    const struct {
        const char* what;
        std::uint8_t kind;
        qor::video::PackImage image;
    } cases[] = {
        {"short RGBA", ImageDecoder::Plain,
         [] {
             auto i = rgbaImage(8, 8);
             i.pixels.pop_back();
             return i;
         }()},
        {"zero width", ImageDecoder::Plain, rgbaImage(0, 8)},
        {"recoloured without classes", ImageDecoder::Recoloured, rgbaImage(8, 8)},
        {"material with short classes", ImageDecoder::Material,
         [] {
             auto i = rgbaImage(8, 8);
             i.materials.assign(63, 1);
             return i;
         }()},
        {"unknown kind", 9, rgbaImage(8, 8)},
    };
    for (const auto& c : cases) {
        const auto result = prepareImage(requestOf(c.kind), c.image);
        EXPECT_FALSE(result.hasImage) << c.what;
        EXPECT_TRUE(result.planes.empty()) << c.what;
    }
}

qor::video::PackImage bc7Image(int w, int h, int levels) {
    qor::video::PackImage image;
    image.width = w;
    image.height = h;
    image.sourceWidth = w / 2;
    image.sourceHeight = h / 2;
    for (const auto& l : qor::video::bc7LevelLayout(w, h, levels))
        image.bc7Levels.emplace_back(l.size, std::uint8_t{0x40});
    return image;
}

TEST(HdPrepare, Bc7LevelsAreKept) {
    const auto result = prepareImage(requestOf(ImageDecoder::Plain), bc7Image(256, 256, 9));
    ASSERT_TRUE(result.hasImage);
    ASSERT_EQ(result.planes.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(result.planes[i].blockCompressed);
        EXPECT_EQ(result.planes[i].width, 256 >> i);
        EXPECT_EQ(result.planes[i].pitch, (256 >> i) / 4 * 16);
    }
    // Material gets one class plane a level.
    qor::video::PackImage material = bc7Image(64, 32, 3);
    material.materials.assign(64 * 32, 2);
    const auto m = prepareImage(requestOf(ImageDecoder::Material), material);
    ASSERT_TRUE(m.hasImage);
    ASSERT_EQ(m.materialPlanes.size(), m.planes.size());
    EXPECT_EQ(m.materialPlanes[1].size(), 32u * 16u);
}

TEST(HdPrepare, Bc7MismatchesGiveNoImage) {
    auto wrongSize = bc7Image(64, 64, 3);
    wrongSize.bc7Levels[1].pop_back();
    auto noClasses = bc7Image(64, 64, 3);
    EXPECT_FALSE(prepareImage(requestOf(ImageDecoder::Plain), wrongSize).hasImage);
    EXPECT_FALSE(prepareImage(requestOf(ImageDecoder::Tinted), bc7Image(64, 64, 3)).hasImage);
    EXPECT_FALSE(prepareImage(requestOf(ImageDecoder::Material), noClasses).hasImage);
}

TEST(HdPrepare, RawMovesTheImage) {
    const auto result = prepareImage(requestOf(ImageDecoder::Raw), rgbaImage(8, 8));
    EXPECT_TRUE(result.hasImage);
    EXPECT_TRUE(result.planes.empty());
    ASSERT_TRUE(result.rawImage);
    EXPECT_EQ(result.rawImage->pixels.size(), 8u * 8u * 4u);
}

TEST(HdPrepare, HalveClassesTakesEveryOtherPixel) {
    const std::vector<std::uint8_t> classes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(halveClasses(classes, 3, 3), (std::vector<std::uint8_t>{1, 3, 7, 9}));
}

} // namespace
} // namespace qorsdl
