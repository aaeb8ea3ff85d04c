#include "qorcontent/texture_cache/texture_cache.h"
#include "qorcontent/textures/textures.h"

#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

using videotools::gui::CachedImage;
using videotools::gui::SourceImage;
using videotools::gui::TextureCache;

// SDL's software renderer over a surface: no window, no video driver.
class SoftwareRenderer {
public:
    SoftwareRenderer() {
        surface_ = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    }
    ~SoftwareRenderer() {
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        if (surface_)
            SDL_DestroySurface(surface_);
    }
    SDL_Renderer* get() const { return renderer_; }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

SourceImage image(int width, int height, std::vector<std::uint8_t> mask = {}) {
    SourceImage out;
    out.width = out.drawWidth = width;
    out.height = out.drawHeight = height;
    out.offsetX = -3;
    out.offsetY = 4;
    out.type = 3;
    out.headerByte = 0x5A;
    out.rgba.assign(static_cast<std::size_t>(std::max(width, 0) * std::max(height, 0) * 4), 200);
    out.materialMask = std::move(mask);
    out.note = "stored";
    return out;
}

bool kept(SDL_Texture* texture) {
    return qorsdl::editor::keptTextures().entry(texture) != nullptr;
}

TEST(TextureCache, TheBudgetRationsLoadsPerFrame) {
    SoftwareRenderer renderer;
    ASSERT_NE(renderer.get(), nullptr) << SDL_GetError();
    TextureCache cache(renderer.get(), 48);
    int decodes = 0;
    cache.setDecoder([&](std::int32_t) {
        ++decodes;
        return std::optional<SourceImage>(image(2, 2));
    });
    cache.newFrame();
    EXPECT_EQ(cache.get(-1), nullptr); // uses no budget
    EXPECT_EQ(cache.loadsLeft(), 48);
    int loaded = 0, nulls = 0;
    for (int i = 0; i < 100; ++i)
        (cache.get(i) ? loaded : nulls)++;
    EXPECT_EQ(loaded, 48);
    EXPECT_EQ(nulls, 52);
    EXPECT_EQ(cache.get(-1), nullptr);
    cache.newFrame();
    loaded = 0;
    for (int i = 0; i < 100; ++i)
        loaded += cache.get(i) ? 1 : 0;
    EXPECT_EQ(loaded, 96);
    EXPECT_EQ(decodes, 96);
    // getNow loads past the budget and leaves it as it is.
    const std::int32_t left = cache.loadsLeft();
    ASSERT_EQ(left, 0);
    EXPECT_NE(cache.getNow(99), nullptr);
    EXPECT_EQ(cache.loadsLeft(), left);
    EXPECT_EQ(cache.getNow(-5), nullptr);
}

TEST(TextureCache, NothingLoadsWithoutADecoder) {
    SoftwareRenderer renderer;
    TextureCache cache(renderer.get(), 4);
    EXPECT_EQ(cache.get(0), nullptr);
    EXPECT_EQ(cache.getNow(0), nullptr);
    EXPECT_EQ(cache.loadsLeft(), 4);
}

TEST(TextureCache, EntriesOfEveryKind) {
    SoftwareRenderer renderer;
    TextureCache cache(renderer.get(), 100);
    std::map<std::int32_t, int> calls;
    cache.setDecoder([&](std::int32_t n) -> std::optional<SourceImage> {
        ++calls[n];
        switch (n) {
            case 1:
                return std::nullopt;
            case 2: {
                SourceImage empty = image(0, 5);
                empty.drawWidth = 9;
                empty.hasEdgeMask = true;
                return empty;
            }
            case 3:
                return image(2, 2, {1, 0, 3, 3});
            case 4:
                return image(2, 2, {0, 0, 0, 0});
            case 5:
                return image(2, 2, {255, 9});
            case 7:
                throw std::runtime_error("image pack: slot 7 fails its CRC");
            case 8: {
                SourceImage bad = image(4, 4);
                bad.rgba.resize(8);
                return bad;
            }
            default:
                return image(3, 1);
        }
    });
    const CachedImage* missing = cache.get(1);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->missing);
    EXPECT_EQ(missing->texture, nullptr);

    const CachedImage* empty = cache.get(2);
    EXPECT_TRUE(empty->empty);
    EXPECT_EQ(empty->width, 0);
    EXPECT_EQ(empty->height, 0);
    EXPECT_EQ(empty->drawWidth, 9);
    EXPECT_EQ(empty->offsetX, -3);
    EXPECT_EQ(empty->headerByte, 0x5A);
    EXPECT_TRUE(empty->hasEdgeMask);
    EXPECT_EQ(empty->note, "stored");
    EXPECT_EQ(empty->texture, nullptr);

    const CachedImage* tinted = cache.get(3);
    EXPECT_EQ(tinted->slots, (std::vector<std::int32_t>{0, 2}));
    EXPECT_NE(tinted->texture, nullptr);
    EXPECT_NE(tinted->tintedTexture, nullptr);
    EXPECT_TRUE(kept(tinted->texture));
    EXPECT_TRUE(kept(tinted->tintedTexture));
    EXPECT_EQ(cache.get(4)->tintedTexture, nullptr);
    EXPECT_TRUE(cache.get(4)->slots.empty());
    EXPECT_EQ(cache.get(5)->slots, (std::vector<std::int32_t>{8, 254}));

    // A failed load is kept with its text until forgotten.
    const CachedImage* broken = cache.get(7);
    EXPECT_EQ(broken->error, "image pack: slot 7 fails its CRC");
    EXPECT_EQ(broken->texture, nullptr);
    cache.newFrame();
    EXPECT_EQ(cache.get(7), broken);
    EXPECT_EQ(calls[7], 1);
    cache.forget(7);
    EXPECT_NE(cache.get(7), nullptr);
    EXPECT_EQ(calls[7], 2);
    // Pixels that don't fill the image: an error, not a read past them.
    EXPECT_FALSE(cache.get(8)->error.empty());
    EXPECT_EQ(cache.get(8)->texture, nullptr);

    // Forgetting and emptying let go of the kept pixels.
    SDL_Texture* texture = tinted->texture;
    SDL_Texture* tint = tinted->tintedTexture;
    cache.forget(3);
    EXPECT_FALSE(kept(texture));
    EXPECT_FALSE(kept(tint));
    SDL_Texture* other = cache.get(9)->texture;
    EXPECT_TRUE(kept(other));
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_FALSE(kept(other));
}

TEST(TextureCache, TrimmingSparesRecentEntriesAndEvictsTheOldestFirst) {
    SoftwareRenderer renderer;
    TextureCache cache(renderer.get(), 48);
    cache.setDecoder([](std::int32_t) { return std::optional<SourceImage>(image(1, 1)); });
    // 6001 entries used in this frame: none goes.
    cache.newFrame();
    for (int i = 0; i < 6001; ++i)
        cache.getNow(i);
    cache.trim();
    EXPECT_EQ(cache.size(), 6001u);
    // Nor in the next frame: they were drawn in the one before.
    cache.newFrame();
    EXPECT_EQ(cache.size(), 6001u);
    cache.clear();

    // 7000 entries last used in seven frames long ago, image i in frame i % 7.
    std::vector<std::pair<std::uint64_t, std::int32_t>> order;
    for (int frame = 0; frame < 7; ++frame) {
        cache.newFrame();
        for (int i = frame; i < 7000; i += 7) {
            cache.getNow(i);
            order.emplace_back(cache.frame(), i);
        }
    }
    cache.newFrame();
    cache.newFrame();
    EXPECT_EQ(cache.size(), 4500u);
    std::sort(order.begin(), order.end());
    for (std::size_t k = 0; k < order.size(); ++k)
        EXPECT_EQ(cache.peek(order[k].second) != nullptr, k >= 2500) << order[k].second;
}

TEST(Textures, TintByMask) {
    const std::vector<std::uint8_t> rgba = {255, 255, 255, 77, 255, 255, 255, 77, 100, 100, 100, 9, 50, 60, 70, 255};
    const auto out = videotools::gui::tintByMask(rgba, {1, 9, 0});
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 4), (std::vector<std::uint8_t>{230, 80, 60, 77}));
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 4, out.begin() + 8),
              (std::vector<std::uint8_t>{230, 80, 60, 77})); // 9 wraps to 1
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 8, out.end()),
              std::vector<std::uint8_t>(rgba.begin() + 8, rgba.end())); // 0 and past the mask
    const auto two = videotools::gui::tintByMask({200, 100, 50, 1}, {2});
    EXPECT_EQ(two, (std::vector<std::uint8_t>{200 * 70 / 255, 100 * 160 / 255, 50 * 230 / 255, 1}));
}

TEST(Textures, MakeAndDestroy) {
    SoftwareRenderer renderer;
    const std::vector<std::uint8_t> rgba(2 * 3 * 4, 90);
    SDL_Texture* texture = videotools::gui::makeTexture(renderer.get(), rgba, 2, 3);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(kept(texture));
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(texture, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
    videotools::gui::destroyTexture(texture);
    EXPECT_FALSE(kept(texture));
    videotools::gui::destroyTexture(nullptr);
    // SDL can't make it: its text, nothing kept.
    EXPECT_THROW(videotools::gui::makeTexture(nullptr, rgba, 2, 3), std::runtime_error);
    // Nor of an empty image, with or without pixels: SDL's text again.
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{2, -1}}) {
        const std::size_t before = qorsdl::editor::keptTextures().size();
        try {
            videotools::gui::makeTexture(renderer.get(), {}, width, height);
            ADD_FAILURE() << width << " x " << height << " made";
        } catch (const std::invalid_argument&) {
            ADD_FAILURE() << width << " x " << height << " refused as pixels too few";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), SDL_GetError());
            EXPECT_STRNE(e.what(), "");
        }
        EXPECT_EQ(qorsdl::editor::keptTextures().size(), before);
    }
    // Too few pixels for the size would be read past their end.
    EXPECT_THROW(videotools::gui::makeTexture(renderer.get(), rgba, 3, 3), std::invalid_argument);
}

} // namespace
