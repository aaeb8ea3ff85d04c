// The sprite cache's GPU paths on the "gpu" renderer: recoloured sprites
// through the material shader and pending edits through the tint shader.
#include "qorsdl/src/draw/recolouring.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gpu/tests/xvfb/gpu_window.h"

#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace qorsdl {
namespace {

using qor::testdata::DrawnImage;
using testing::GpuWindow;

constexpr int kClassed = 0;
constexpr int kPlain = 1;
constexpr int kShaded = 2;

struct GpuCache {
    GpuWindow window{160, 120};
    qor::testdata::TempFolder folder;
    std::unique_ptr<qor::video::ImageBag> bag;
    std::unique_ptr<GpuShaders> shaders;
    std::unique_ptr<SpriteCache> cache;

    GpuCache() {
        std::vector<DrawnImage> images;
        images.push_back(qor::testdata::drawClassedImage(24, 10, 0x4E73, 200, 2)); // 0
        images.push_back(qor::testdata::drawSolidImage(6, 6, 0x7FFF));             // 1 white
        images.push_back(qor::testdata::drawFullImage(7, 16, 16, 5));              // 2
        auto files = qor::testdata::imageBagOf(images, {"Solid.pcx"});
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                     folder.write("video.idx", files.index));
        shaders = GpuShaders::create(window.renderer);
        cache = std::make_unique<SpriteCache>(window.renderer, *bag);
        if (shaders) {
            cache->materialState = shaders->material;
            cache->materialShader = shaders->materialSplit;
            cache->tintState = shaders->pending;
        }
    }
    ~GpuCache() {
        cache.reset();
        shaders.reset();
    }
};

ColourSet coloursOf(std::uint8_t seed) {
    ColourSet set;
    for (int slot = 0; slot < 7; ++slot)
        set.set(slot, static_cast<std::uint8_t>(seed * 3 + slot * 31), static_cast<std::uint8_t>(255 - slot * 17),
                static_cast<std::uint8_t>(seed + slot * 40));
    return set;
}

TEST(GpuMaterialDraw, EqualsTintPixelsBetweenRendererDraws) {
    GpuCache g;
    ASSERT_NE(g.shaders, nullptr);
    SDL_Renderer* r = g.window.renderer;
    const qor::video::DecodedImage* decoded = g.cache->decodeImage(kClassed);
    ASSERT_NE(decoded, nullptr);
    ASSERT_FALSE(decoded->materials.empty());
    const int w = decoded->width, h = decoded->height;
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const ColourSet colours = coloursOf(static_cast<std::uint8_t>(frame * 70 + 9));
        Sprite* sprite = g.cache->recolouredById(kClassed, colours);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->width, w); // the stock width, on a region twice as wide
        EXPECT_EQ(sprite->source.w, 2 * w);
        SDL_SetRenderDrawColor(r, 20, 40, 60, 255);
        SDL_RenderClear(r);
        SDL_SetRenderDrawColor(r, 0, 0, 255, 255);
        const SDL_FRect under{0, 0, 80, 60};
        SDL_RenderFillRect(r, &under); // the renderer's draw under it
        const SDL_FRect to{10, 12, float(w), float(h)};
        g.cache->draw(sprite, nullptr, &to);
        const SDL_FRect over{14, 14, 6, 6};
        g.cache->draw(g.cache->get(kPlain), nullptr, &over); // a plain sprite over it
        const auto got = g.window.read({10, 12, w, h});
        ASSERT_EQ(got.size(), std::size_t(w * h * 4));
        std::vector<std::uint8_t> expected(decoded->pixels.begin(), decoded->pixels.begin() + w * h * 4);
        tintPixels(expected.data(), decoded->materials.data(), std::size_t(w * h), colours);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool covered = x >= 4 && x < 10 && y >= 2 && y < 8;
                for (int ch = 0; ch < 3; ++ch) {
                    const int want = covered ? 255 : expected[std::size_t((y * w + x) * 4 + ch)];
                    wrong += got[std::size_t((y * w + x) * 4 + ch)] != want;
                }
            }
        EXPECT_EQ(wrong, 0);
        // Two colour sets, one material image.
        EXPECT_EQ(g.cache->materialSprites.size(), 1u);
        SDL_RenderPresent(r);
    }
    EXPECT_EQ(g.cache->colourSetSprites.size(), 2u);
    EXPECT_EQ(g.cache->recolouredById(kClassed, coloursOf(9)), g.cache->recolouredById(kClassed, coloursOf(9)));
    // An image without colour classes answers its plain sprite.
    EXPECT_EQ(g.cache->recolouredById(kPlain, coloursOf(1)), g.cache->get(kPlain));
}

// Drawn larger with linear scaling, four recoloured texels are blended with
// weights in steps of 1/256; a tint kind then greys the result.
TEST(GpuMaterialDraw, FilteredAndTintedMaterialDraws) {
    GpuCache g;
    ASSERT_NE(g.shaders, nullptr);
    SDL_Renderer* r = g.window.renderer;
    const ColourSet colours = coloursOf(33);
    Sprite* sprite = g.cache->recolouredById(kClassed, colours);
    ASSERT_NE(sprite, nullptr);
    const qor::video::DecodedImage* decoded = g.cache->decodeImage(kClassed);
    ASSERT_NE(decoded, nullptr);
    const int w = decoded->width, h = decoded->height;
    std::vector<std::uint8_t> tinted(decoded->pixels.begin(), decoded->pixels.begin() + w * h * 4);
    tintPixels(tinted.data(), decoded->materials.data(), std::size_t(w * h), colours);
    auto texel = [&](int x, int y, int ch) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return tinted[std::size_t((y * w + x) * 4 + ch)] / 255.0;
    };
    sprite->scaleMode = SDL_SCALEMODE_LINEAR;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_FRect to{0, 0, float(w * 2), float(h * 2)};
    g.cache->draw(sprite, nullptr, &to);
    const auto got = g.window.read({0, 0, w * 2, h * 2});
    int wrong = 0;
    for (int y = 0; y < h * 2; ++y)
        for (int x = 0; x < w * 2; ++x) {
            const double qx = (x + 0.5) / 2 - 0.5, qy = (y + 0.5) / 2 - 0.5;
            const int bx = int(std::floor(qx)), by = int(std::floor(qy));
            const double fx = std::floor((qx - bx) * 256) / 256, fy = std::floor((qy - by) * 256) / 256;
            for (int ch = 0; ch < 3; ++ch) {
                const double top = texel(bx, by, ch) * (1 - fx) + texel(bx + 1, by, ch) * fx;
                const double low = texel(bx, by + 1, ch) * (1 - fx) + texel(bx + 1, by + 1, ch) * fx;
                const double want = (top * (1 - fy) + low * fy) * 255;
                wrong += std::abs(got[std::size_t((y * w * 2 + x) * 4 + ch)] - want) > 2;
            }
        }
    EXPECT_EQ(wrong, 0);

    sprite->scaleMode = SDL_SCALEMODE_NEAREST;
    SDL_RenderClear(r);
    const SDL_FRect same{0, 0, float(w), float(h)};
    g.cache->drawTinted(sprite, nullptr, &same, 1);
    const auto greyed = g.window.read({0, 0, w, h});
    auto expected = tinted;
    pendingEditPixels(expected.data(), std::size_t(w * h), w, 1);
    wrong = 0;
    for (std::size_t i = 0; i < greyed.size(); i += 4)
        for (int ch = 0; ch < 3; ++ch)
            wrong += std::abs(int(greyed[i + ch]) - int(expected[i + ch])) > 2;
    EXPECT_EQ(wrong, 0);
}

TEST(GpuMaterialDraw, DrawTintedGreysAndStripes) {
    GpuCache g;
    ASSERT_NE(g.shaders, nullptr);
    ASSERT_NE(g.cache->tintState, nullptr);
    SDL_Renderer* r = g.window.renderer;
    Sprite* sprite = g.cache->get(kShaded);
    ASSERT_NE(sprite, nullptr);
    // After get: the cache lets go of decoded images it has made sprites of.
    const qor::video::DecodedImage* decoded = g.cache->decodeImage(kShaded);
    ASSERT_NE(decoded, nullptr);
    const int w = decoded->width, h = decoded->height;
    for (std::uint8_t kind : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(int(kind));
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        const SDL_FRect to{8, 8, float(w), float(h)};
        g.cache->drawTinted(sprite, nullptr, &to, kind);
        const auto got = g.window.read({8, 8, w, h});
        std::vector<std::uint8_t> grey(decoded->pixels.begin(), decoded->pixels.begin() + w * h * 4);
        pendingEditPixels(grey.data(), std::size_t(w * h), w, 1);
        const std::vector<std::uint8_t> source(decoded->pixels.begin(), decoded->pixels.begin() + w * h * 4);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = std::size_t((y * w + x) * 4);
                const double alpha = source[i + 3] / 255.0;
                double factor = alpha;
                std::uint8_t want[3] = {grey[i], grey[i + 1], grey[i + 2]};
                if (kind == 2) {
                    const double l = (0.299 * source[i] + 0.587 * source[i + 1] + 0.114 * source[i + 2]) / 255.0;
                    const double tint[3] = {0.74, 0.76, 0.86};
                    for (int ch = 0; ch < 3; ++ch)
                        want[ch] = static_cast<std::uint8_t>(std::min(1.0, tint[ch] * l * 0.78) * 255 + 0.5);
                    // Stripes follow the screen: 8 + x, 8 + y, at pixel centres.
                    if ((8 + x + 8 + y + 1) % 8 < 4)
                        factor *= 0.35;
                }
                for (int ch = 0; ch < 3; ++ch)
                    wrong += std::abs(int(got[i + ch]) - int(want[ch] * factor + 0.5)) > 2;
            }
        EXPECT_EQ(wrong, 0);
    }
    // Kind 0 is the plain draw.
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_FRect to{8, 8, float(w), float(h)};
    g.cache->drawTinted(sprite, nullptr, &to, 0);
    const auto plain = g.window.read({8, 8, 1, 1});
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_NEAR(plain[0], decoded->pixels[0] * decoded->pixels[3] / 255.0, 1.01);
}

} // namespace
} // namespace qorsdl
