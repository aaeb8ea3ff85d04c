// A sprite drawn smaller from a scaled copy gives the pixels of the plain
// scaled draw on the software renderer: over a background, with colour and
// alpha, in the target and partly off it, from a region of a shared page,
// at fractional places; a destroyed texture's copies are forgotten; draws
// that are not smaller are left to the plain draw.

#include "qorsdl/src/draw/scaled_copies.h"

#include "qorsdl/src/draw/tests/software_target.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace qorsdl {
namespace {

// A texture as the sprite cache makes them: RGBA bytes, blended, with
// uneven colours and alpha so that scaling and blending show.
SDL_Texture* patterned(SDL_Renderer* renderer, int width, int height, int seed) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p =
                &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                        4];
            p[0] = static_cast<std::uint8_t>(x * 37 + y * 11 + seed);
            p[1] = static_cast<std::uint8_t>(x * 5 + y * 53 + seed * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 29 + seed);
            p[3] = static_cast<std::uint8_t>((x + y) % 7 == 0 ? 0 : (x * y + seed) % 256);
        }
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t)
        return nullptr;
    SDL_UpdateTexture(t, nullptr, pixels.data(), width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_SCALEMODE_LINEAR);
    return t;
}

struct Picture {
    explicit Picture(test::SoftwareTarget& into) : t(into) {
        target = SDL_CreateTexture(t.renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 120, 90);
        background = patterned(t.renderer, 120, 90, 91);
        SDL_SetTextureBlendMode(background, SDL_BLENDMODE_NONE);
    }
    ~Picture() {
        SDL_DestroyTexture(background);
        SDL_DestroyTexture(target);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    // The target over its background, then whatever `draw` draws, read back.
    template <class Draw>
    std::vector<std::uint8_t> drawn(Draw&& draw) {
        SDL_SetRenderTarget(t.renderer, target);
        SDL_RenderTexture(t.renderer, background, nullptr, nullptr);
        draw();
        SDL_Surface* read = SDL_RenderReadPixels(t.renderer, nullptr);
        SDL_SetRenderTarget(t.renderer, nullptr);
        std::vector<std::uint8_t> out;
        if (!read)
            return out;
        for (int y = 0; y < read->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(read->pixels) + y * read->pitch;
            out.insert(out.end(), row, row + read->w * 4);
        }
        SDL_DestroySurface(read);
        return out;
    }
    test::SoftwareTarget& t;
    SDL_Texture* target = nullptr;
    SDL_Texture* background = nullptr;
};

TEST(ScaledCopies, GiveThePixelsOfThePlainScaledDraw) {
    test::SoftwareTarget t(8, 8);
    ASSERT_NE(t.renderer, nullptr);
    Picture picture(t);
    ASSERT_NE(picture.target, nullptr);
    SDL_Texture* sprite = patterned(t.renderer, 40, 64, 7);
    SDL_Texture* page = patterned(t.renderer, 256, 256, 19); // sprites side by side
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(page, nullptr);
    ScaledCopies copies(t.renderer);
    SDL_SetRenderTarget(t.renderer, picture.target);
    ASSERT_TRUE(copies.usable());
    SDL_SetRenderTarget(t.renderer, nullptr);

    struct Case {
        const char* what;
        SDL_Texture* texture;
        SDL_FRect source;
        SDL_FRect destination;
        std::uint8_t r, g, b, alpha;
    };
    const std::vector<Case> cases = {
        {"a tenth, in the target", sprite, {0, 0, 40, 64}, {30, 20, 4, 6}, 255, 255, 255, 255},
        {"lit and see-through", sprite, {0, 0, 40, 64}, {30, 20, 13, 21}, 200, 120, 90, 128},
        {"off the left and top", sprite, {0, 0, 40, 64}, {-5, -7, 20, 32}, 255, 240, 230, 255},
        {"off the right and bottom", sprite, {0, 0, 40, 64}, {110, 80, 21, 30}, 90, 255, 255, 200},
        {"a region of a shared page", page, {65, 130, 47, 33}, {50, 40, 11, 8}, 255, 255, 255, 255},
        {"a half-texel inset region", page, {65.5f, 130.5f, 46, 32}, {50, 40, 11, 8}, 255, 255, 255, 255},
        {"cut on the left", sprite, {12.4f, 0, 27.6f, 64}, {7, 3, 9, 20}, 255, 255, 255, 128},
        {"one pixel", sprite, {0, 0, 40, 64}, {60, 60, 1, 1}, 255, 255, 255, 255},
        {"half the width", sprite, {0, 0, 40, 64}, {60, 10, 20, 64}, 255, 255, 255, 255},
    };
    for (const Case& c : cases) {
        const auto plain = picture.drawn([&] {
            SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(c.texture, c.alpha);
            SDL_RenderTexture(t.renderer, c.texture, &c.source, &c.destination);
            SDL_SetTextureColorMod(c.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(c.texture, 255);
        });
        // Twice: made, then kept.
        for (int round = 0; round < 2; ++round) {
            bool copied = false;
            const auto copy = picture.drawn(
                [&] { copied = copies.draw(c.texture, c.source, c.destination, c.r, c.g, c.b, c.alpha); });
            EXPECT_TRUE(copied) << c.what;
            EXPECT_EQ(copy, plain) << c.what << ", round " << round;
        }
        // The source's own state is as it was.
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;
        SDL_GetTextureColorMod(c.texture, &r, &g, &b);
        SDL_GetTextureAlphaMod(c.texture, &a);
        SDL_GetTextureBlendMode(c.texture, &blend);
        EXPECT_EQ((std::array<int, 5>{r, g, b, a, static_cast<int>(blend)}),
                  (std::array<int, 5>{255, 255, 255, 255, static_cast<int>(SDL_BLENDMODE_BLEND)}))
            << c.what;
    }
    EXPECT_EQ(copies.size(), cases.size());

    // Left to the plain draw: not smaller, larger, nothing to draw.
    SDL_SetRenderTarget(t.renderer, picture.target);
    EXPECT_FALSE(copies.draw(sprite, {0, 0, 40, 64}, {1, 1, 40, 64}, 255, 255, 255, 255));
    EXPECT_FALSE(copies.draw(sprite, {0, 0, 40, 64}, {1, 1, 80, 32}, 255, 255, 255, 255));
    EXPECT_FALSE(copies.draw(sprite, {0, 0, 40, 64}, {1, 1, 0, 5}, 255, 255, 255, 255));
    // Clipped, the software renderer scales otherwise: no copy stands in.
    const SDL_Rect clip{10, 10, 50, 50};
    SDL_SetRenderClipRect(t.renderer, &clip);
    EXPECT_FALSE(copies.usable());
    SDL_SetRenderClipRect(t.renderer, nullptr);
    SDL_SetRenderTarget(t.renderer, nullptr);

    // A destroyed texture's copies go with it.
    SDL_DestroyTexture(page);
    SDL_SetRenderTarget(t.renderer, picture.target);
    EXPECT_TRUE(copies.draw(sprite, {0, 0, 40, 64}, {30, 20, 4, 6}, 255, 255, 255, 255));
    SDL_SetRenderTarget(t.renderer, nullptr);
    EXPECT_EQ(copies.size(), cases.size() - 2);
    SDL_DestroyTexture(sprite);
}

// The copies let go of a texture that outlives them: destroyed after, it
// reaches nothing of theirs.
TEST(ScaledCopies, LetGoOfTexturesThatOutliveThem) {
    test::SoftwareTarget t(64, 64);
    ASSERT_NE(t.renderer, nullptr);
    SDL_Texture* sprite = patterned(t.renderer, 40, 64, 3);
    ASSERT_NE(sprite, nullptr);
    {
        ScaledCopies copies(t.renderer);
        EXPECT_TRUE(copies.draw(sprite, {0, 0, 40, 64}, {3, 3, 10, 16}, 255, 255, 255, 255));
        EXPECT_EQ(copies.size(), 1u);
    }
    EXPECT_EQ(SDL_GetPointerProperty(SDL_GetTextureProperties(sprite), "qorsdl.scaled_copies", nullptr), nullptr);
    SDL_DestroyTexture(sprite);
}

} // namespace
} // namespace qorsdl
