// The image pack's texture pages on the "gpu" renderer.
#include "qorsdl/src/gpu/pack_pages.h"
#include "qorsdl/src/draw/recolouring.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gpu/tests/xvfb/gpu_window.h"

#include "qor/video/bc7_decoder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qorsdl {
namespace {

using testing::GpuWindow;

// BC7 mode-6 blocks with varied endpoints and indices.
std::vector<std::uint8_t> bc7Blocks(int w, int h, std::uint32_t seed) {
    std::vector<std::uint8_t> blocks(std::size_t((w + 3) / 4) * std::size_t((h + 3) / 4) * 16);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        blocks[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    for (std::size_t b = 0; b < blocks.size(); b += 16)
        blocks[b] = static_cast<std::uint8_t>(0x40 | (blocks[b] & 0x80));
    return blocks;
}

struct Pages {
    GpuWindow window{256, 256};
    std::unique_ptr<GpuShaders> shaders = GpuShaders::create(window.renderer);
    std::unique_ptr<PackPages> pages = PackPages::create(window.renderer, shaders ? shaders->materialSplit : nullptr);
    ~Pages() {
        pages.reset();
        shaders.reset();
    }
};

TEST(GpuPackPages, PlacesPadsAndStagesColourImages) {
    Pages p;
    ASSERT_NE(p.pages, nullptr);
    PackPages& pages = *p.pages;
    std::vector<PackPages::Position> at;
    // Nothing staged: a flush does and counts nothing.
    EXPECT_TRUE(pages.flush());
    EXPECT_EQ(pages.flushes, 0u);
    const auto one = bc7Blocks(1, 1, 3);
    PackPages::Image image{1, 1, one.data(), one.size()};
    ASSERT_EQ(pages.place(0, 0, &image, 1, at), 0);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].x, 4);
    EXPECT_EQ(at[0].y, 4);
    EXPECT_EQ(pages.pages[0].width, 4096);
    ASSERT_EQ(pages.uploads.size(), 1u);
    EXPECT_EQ(pages.uploads[0].width, 12u);
    EXPECT_EQ(pages.uploads[0].height, 12u);
    // 3 x 3 blocks, rows padded to 256 bytes; 8 of them transparent.
    ASSERT_EQ(pages.staging.size(), 3u * 256u);
    int transparent = 0;
    for (int r = 0; r < 3; ++r)
        for (int b = 0; b < 3; ++b) {
            const std::uint8_t* block = pages.staging.data() + r * 256 + b * 16;
            bool clear = block[0] == 0x40;
            for (int i = 1; i < 16; ++i)
                clear = clear && block[i] == 0;
            transparent += clear;
        }
    EXPECT_EQ(transparent, 8);
    EXPECT_EQ(std::memcmp(pages.staging.data() + 256 + 16, one.data(), 16), 0);
    EXPECT_EQ(pages.imageBytes, 16u);
    EXPECT_TRUE(pages.flush());
    EXPECT_EQ(pages.flushes, 1u);
    EXPECT_EQ(pages.imagesUploaded, 1u);
    EXPECT_TRUE(pages.staging.empty());

    // Refused before anything is placed: short data, a group no texture holds.
    const auto blocks = bc7Blocks(8, 8, 5);
    PackPages::Image shortData{8, 8, blocks.data(), blocks.size() - 1};
    EXPECT_EQ(pages.place(0, 0, &shortData, 1, at), -1);
    PackPages::Image huge{pages.maxTextureSide, 8, blocks.data(), std::size_t(1) << 30};
    EXPECT_EQ(pages.place(0, 0, &huge, 1, at), -1);
    EXPECT_TRUE(pages.uploads.empty());
    EXPECT_EQ(pages.pageCount(0), 1);
}

TEST(GpuPackPages, PagesTriedFromTheLastAndFreedSlotsReused) {
    Pages p;
    ASSERT_NE(p.pages, nullptr);
    PackPages& pages = *p.pages;
    std::vector<PackPages::Position> at;
    const auto blocks = bc7Blocks(2040, 16, 7);
    PackPages::Image small{2040, 16, blocks.data(), blocks.size()};
    ASSERT_EQ(pages.place(0, 2, &small, 1, at), 0); // a half-size page of 2048
    EXPECT_EQ(pages.pages[0].width, 2048);
    // Another category never shares the page.
    ASSERT_EQ(pages.place(0, 1, &small, 1, at), 1);
    pages.closeCategory(2);
    ASSERT_EQ(pages.place(0, 2, &small, 1, at), 2);
    pages.pages[0].full = false; // reopened: the last page is tried first
    ASSERT_EQ(pages.place(0, 2, &small, 1, at), 2);
    pages.freePage(1);
    EXPECT_EQ(pages.pageCount(0), 2);
    // Page 1 had an upload pending: everything was flushed before it went.
    EXPECT_TRUE(pages.uploads.empty());
    EXPECT_EQ(pages.flushes, 1u);
    ASSERT_EQ(pages.place(0, 1, &small, 1, at), 1); // the emptied slot
    // A group too large for a standard page gets one of its own.
    const auto tall = bc7Blocks(16, 3000, 9);
    std::vector<PackPages::Image> group(2, PackPages::Image{16, 3000, tall.data(), tall.size()});
    const int big = pages.place(0, 0, group.data(), group.size(), at);
    ASSERT_GE(big, 0);
    // Sized for the group stacked (6016 rows); the skyline then puts the
    // second beside the first.
    EXPECT_EQ(pages.pages[std::size_t(big)].height, 2 * (3000 + 8));
    EXPECT_EQ(at[1].x, 24 + 4);
    EXPECT_EQ(at[1].y, 4);
    EXPECT_TRUE(pages.flush());
}

TEST(GpuPackPages, AFailedFlushDropsTheStagedImagesAndMarksTheirPages) {
    Pages p;
    ASSERT_NE(p.pages, nullptr);
    PackPages& pages = *p.pages;
    std::vector<PackPages::Position> at;
    const auto blocks = bc7Blocks(8, 8, 11);
    PackPages::Image image{8, 8, blocks.data(), blocks.size()};
    ASSERT_EQ(pages.place(0, 0, &image, 1, at), 0);
    pages.failTransferForTest = true;
    EXPECT_FALSE(pages.flush());
    EXPECT_TRUE(pages.staging.empty());
    EXPECT_TRUE(pages.uploads.empty());
    EXPECT_TRUE(pages.pages[0].failed);
    EXPECT_TRUE(pages.pages[0].full);
    EXPECT_EQ(pages.transferCapacity, 0u);
    EXPECT_EQ(pages.flushes, 0u);
    // The next flush starts from nothing; the next group gets a sound page.
    EXPECT_TRUE(pages.flush());
    ASSERT_EQ(pages.place(0, 0, &image, 1, at), 1);
    EXPECT_TRUE(pages.flush());
    EXPECT_EQ(pages.flushes, 1u);
}

TEST(GpuPackPages, Bc7PagesDrawAsTheDecoderReadsThem) {
    Pages p;
    ASSERT_NE(p.pages, nullptr);
    PackPages& pages = *p.pages;
    std::vector<PackPages::Position> at;
    const int w = 20, h = 12;
    const auto blocks = bc7Blocks(w, h, 13);
    PackPages::Image image{w, h, blocks.data(), blocks.size()};
    const int page = pages.place(0, 2, &image, 1, at);
    ASSERT_GE(page, 0);
    ASSERT_TRUE(pages.flush());
    qor::video::Bc7Level level;
    level.width = w;
    level.height = h;
    level.paddedWidth = w;
    level.paddedHeight = h;
    level.size = blocks.size();
    const auto expected = qor::video::decodeBc7Level(blocks.data(), blocks.size(), level);
    SDL_Renderer* r = p.window.renderer;
    SDL_Texture* texture = pages.pages[std::size_t(page)].texture;
    ASSERT_NE(texture, nullptr);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_FRect from{float(at[0].x), float(at[0].y), float(w), float(h)};
    const SDL_FRect to{0, 0, float(w), float(h)};
    SDL_RenderTexture(r, texture, &from, &to);
    const auto got = p.window.read({0, 0, w, h});
    ASSERT_EQ(got.size(), expected.size());
    int wrong = 0;
    for (std::size_t i = 0; i < got.size(); i += 4)
        for (int ch = 0; ch < 3; ++ch)
            wrong += std::abs(int(got[i + ch]) - int(expected[i + ch])) > 2;
    EXPECT_EQ(wrong, 0);
}

TEST(GpuPackPages, MaterialPagesShadeThroughTheSplitShader) {
    Pages p;
    ASSERT_NE(p.pages, nullptr);
    ASSERT_NE(p.shaders->materialSplit, nullptr);
    PackPages& pages = *p.pages;
    const int w = 16, h = 8;
    std::vector<std::uint8_t> rgba(std::size_t(w * h * 4)), classes(std::size_t(w * h));
    for (int i = 0; i < w * h; ++i) {
        rgba[std::size_t(i * 4)] = static_cast<std::uint8_t>(i * 7);
        rgba[std::size_t(i * 4 + 1)] = static_cast<std::uint8_t>(255 - i);
        rgba[std::size_t(i * 4 + 2)] = static_cast<std::uint8_t>(i * 3 + 40);
        rgba[std::size_t(i * 4 + 3)] = 255;
        classes[std::size_t(i)] = static_cast<std::uint8_t>(i % 10);
    }
    std::vector<PackPages::Position> at;
    PackPages::Image plane{w, h, classes.data(), classes.size()};
    const int page = pages.place(1, 0, &plane, 1, at);
    ASSERT_GE(page, 0);
    ASSERT_TRUE(pages.flush());
    EXPECT_EQ(pages.pages[std::size_t(page)].width, 2048);

    qor::testdata::TempFolder folder;
    auto files = qor::testdata::imageBagOf({qor::testdata::drawSolidImage(2, 2, 0x7FFF)}, {"Solid.pcx"});
    qor::video::ImageBag bag(folder.write("video.bag", files.bag), folder.write("video.idx", files.index));
    SpriteCache cache(p.window.renderer, bag);
    cache.materialState = p.shaders->material;
    Sprite sprite;
    sprite.texture = testing::textureOf(p.window.renderer, rgba, w, h);
    sprite.width = w;
    sprite.height = h;
    sprite.source = {0, 0, float(w), float(h)};
    ColourSet colours;
    for (int slot = 0; slot < 7; ++slot)
        colours.set(slot, static_cast<std::uint8_t>(40 * slot + 10), static_cast<std::uint8_t>(200 - slot * 20),
                    static_cast<std::uint8_t>(90 + slot));
    sprite.colours = colours;
    sprite.planeTexture = pages.pages[std::size_t(page)].gpuTexture;
    sprite.planeRect[0] = float(at[0].x);
    sprite.planeRect[1] = float(at[0].y);
    // Without the page's state a plane sprite is drawn plain.
    SDL_Renderer* r = p.window.renderer;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_FRect to{5, 5, float(w), float(h)};
    cache.draw(&sprite, nullptr, &to);
    EXPECT_EQ(p.window.read({5, 5, 1, 1})[1], rgba[1]);
    sprite.planeState = pages.pages[std::size_t(page)].renderState;
    cache.draw(&sprite, nullptr, &to);
    const auto got = p.window.read({5, 5, w, h});
    auto expected = rgba;
    tintPixels(expected.data(), classes.data(), std::size_t(w * h), colours);
    int wrong = 0;
    for (std::size_t i = 0; i < got.size(); i += 4)
        for (int ch = 0; ch < 3; ++ch)
            wrong += got[i + ch] != expected[i + ch];
    EXPECT_EQ(wrong, 0);
    SDL_DestroyTexture(sprite.texture);
}

} // namespace
} // namespace qorsdl
