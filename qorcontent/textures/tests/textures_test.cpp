#include "qorcontent/textures/textures.h"
#include "qorcontent/textures/cached_image.h"
#include "qorcontent/textures/image_drawing.h"

#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using videotools::gui::checkerSquares;
using videotools::gui::fitImage;
using videotools::gui::tintByMask;

TEST(FitImage, ShrinksFreelyAndEnlargesByWholeFactorsUpToFour) {
    struct Case {
        int w, h;
        float boxW, boxH;
        float scale, x, y, width, height;
    };
    const Case cases[] = {
        {10, 10, 64, 64, 4.0f, 12, 12, 40, 40},  // the cap of 4
        {100, 50, 64, 64, 0.64f, 0, 16, 64, 32}, // shrinking keeps the exact factor
        {20, 20, 50, 50, 2.0f, 5, 5, 40, 40},    // 2.5 rounds down to 2
        {64, 64, 64, 64, 1.0f, 0, 0, 64, 64},    // exactly fits
        {0, 0, 8, 8, 4.0f, 2, 2, 4, 4},          // no size counts as one pixel
        {0, 30, 30, 30, 1.0f, 14, 0, 1, 30},     // width 0 is one pixel wide
        {7, 7, 30, 20, 2.0f, 8, 3, 14, 14},      // odd free space lands on whole pixels
    };
    for (const Case& c : cases) {
        const auto r = fitImage(c.w, c.h, ImVec2(0, 0), ImVec2(c.boxW, c.boxH));
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH);
        EXPECT_FLOAT_EQ(r.scale, c.scale);
        EXPECT_FLOAT_EQ(r.x, c.x);
        EXPECT_FLOAT_EQ(r.y, c.y);
        EXPECT_FLOAT_EQ(r.width, c.width);
        EXPECT_FLOAT_EQ(r.height, c.height);
    }
    const auto moved = fitImage(10, 10, ImVec2(100.5f, 7), ImVec2(64, 64));
    EXPECT_FLOAT_EQ(moved.x, 112);
    EXPECT_FLOAT_EQ(moved.y, 19);
}

TEST(TintByMask, ShadesBySlotColourAndLeavesTheRest) {
    const std::vector<std::uint8_t> pixels = {255, 255, 255, 200, 255, 255, 255, 9, 100, 100, 100, 50, 10, 20, 30, 40};
    struct Case {
        std::vector<std::uint8_t> mask;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {{1, 9, 8, 0}, {230, 80, 60, 200, 230, 80, 60, 9, 62, 62, 94, 50, 10, 20, 30, 40}}, // 9 wraps to 1
        {{0, 0}, pixels},                                                                   // 0 keeps
        {{2}, {70, 160, 230, 200, 255, 255, 255, 9, 100, 100, 100, 50, 10, 20, 30, 40}},    // short mask
        {{}, pixels},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tintByMask(pixels, c.mask), c.expected);
    // A trailing partial pixel is left alone whatever the mask says.
    const std::vector<std::uint8_t> ragged = {255, 255, 255, 255, 255, 255};
    EXPECT_EQ(tintByMask(ragged, {1, 1}), (std::vector<std::uint8_t>{230, 80, 60, 255, 255, 255}));
}

TEST(CheckerSquares, SideFollowsTheScaleAndTheEdgesCutTheLastRowAndColumn) {
    const auto one = checkerSquares(ImVec2(0, 0), ImVec2(30, 30), 1.0f);
    // Rows at 0, 12, 24; row 0 at x 0 and 24, row 1 at 12, row 2 at 0 and 24.
    ASSERT_EQ(one.size(), 5u);
    EXPECT_FLOAT_EQ(one[0].z - one[0].x, 12);
    EXPECT_FLOAT_EQ(one[1].x, 24);
    EXPECT_FLOAT_EQ(one[1].z, 30); // cut at the right edge
    EXPECT_FLOAT_EQ(one[2].x, 12);
    EXPECT_FLOAT_EQ(one[2].y, 12);
    EXPECT_FLOAT_EQ(one[4].w, 30); // cut at the bottom edge
    const auto two = checkerSquares(ImVec2(10, 10), ImVec2(60, 40), 2.0f);
    ASSERT_EQ(two.size(), 3u); // rows at 10 and 34; row 0 at 10 and 58, row 1 at 34
    EXPECT_FLOAT_EQ(two[0].z - two[0].x, 24);
    EXPECT_FLOAT_EQ(two[1].x, 58);
    EXPECT_FLOAT_EQ(two[1].z, 60);
    EXPECT_FLOAT_EQ(two[2].x, 34);
    EXPECT_FLOAT_EQ(two[2].w, 40);
    EXPECT_TRUE(checkerSquares(ImVec2(0, 0), ImVec2(0, 0), 1.0f).empty());
    EXPECT_TRUE(checkerSquares(ImVec2(0, 0), ImVec2(10, 10), 0.0f).empty());
}

class TexturesOnRenderer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("t", 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

TEST_F(TexturesOnRenderer, MadeTexturesAreKeptUntilTheirEntryGoes) {
    auto& kept = qorsdl::editor::keptTextures();
    const std::vector<std::uint8_t> pixels(3 * 2 * 4, 7);
    {
        videotools::gui::CachedImage entry;
        entry.texture = videotools::gui::makeTexture(renderer, pixels, 3, 2);
        entry.tintedTexture = videotools::gui::makeTexture(renderer, pixels, 3, 2);
        ASSERT_NE(kept.entry(entry.texture), nullptr);
        EXPECT_EQ(kept.entry(entry.texture)->width, 3);
        SDL_Texture* first = entry.texture;
        SDL_Texture* second = entry.tintedTexture;
        videotools::gui::CachedImage moved = std::move(entry);
        EXPECT_EQ(entry.texture, nullptr);
        moved.releaseTextures();
        EXPECT_EQ(kept.entry(first), nullptr);
        EXPECT_EQ(kept.entry(second), nullptr);
    }
    EXPECT_THROW(videotools::gui::makeTexture(renderer, pixels, 4, 4), std::invalid_argument);
    videotools::gui::destroyTexture(nullptr);
}

} // namespace
