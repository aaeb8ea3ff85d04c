// A scaled copy reaching past its target's edges, through the kept texture,
// gives the pixels SDL's own copy gives, at zooms that stretch and shrink,
// nearest and linear, onto the screen and into a target texture; a copy
// inside the target, an unscaled one, a blended or tinted one go as they are.

#include "qorsdl/src/draw/overhanging_copy.h"

#include "qorsdl/src/draw/tests/draw_test_access.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qorsdl {
namespace {

// A texture of distinct pixels, so that any column or row taken from the
// wrong place shows.
SDL_Texture* pattern(SDL_Renderer* renderer, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 7 + y);
            p[1] = static_cast<std::uint8_t>(y * 5 + x * 3);
            p[2] = static_cast<std::uint8_t>(x ^ y);
            p[3] = 255;
        }
    SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
}

TEST(OverhangingCopy, GivesSdlsOwnPixels) {
    struct Case {
        SDL_FRect src, dst;
        SDL_ScaleMode mode;
        bool intoTexture;
        bool kept;
    };
    const Case cases[] = {
        {{0, 0, 64, 48}, {-1.7f, -0.4f, 120.0f, 90.0f}, SDL_SCALEMODE_NEAREST, false, true},
        {{0, 0, 64, 48}, {-3.2f, -2.9f, 120.5f, 93.75f}, SDL_SCALEMODE_NEAREST, true, true},
        {{3, 2, 57, 41}, {-0.6f, -5.1f, 113.2f, 84.9f}, SDL_SCALEMODE_NEAREST, false, true},
        {{0, 0, 64, 48}, {-1.7f, -1.3f, 44.8f, 33.6f}, SDL_SCALEMODE_LINEAR, false, true},
        {{0, 0, 64, 48}, {-0.7f, -0.3f, 44.8f, 33.6f}, SDL_SCALEMODE_LINEAR, false, false},
        {{0, 0, 64, 48}, {60.0f, 40.0f, 44.8f, 33.6f}, SDL_SCALEMODE_LINEAR, true, true},
        {{0, 0, 64, 48}, {2, 3, 90, 70}, SDL_SCALEMODE_NEAREST, false, false},
        {{0, 0, 64, 48}, {-5, -7, 64, 48}, SDL_SCALEMODE_NEAREST, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::vector<std::uint8_t> got[2];
        unsigned kept = 0;
        for (const bool through : {false, true}) {
            test::SoftwareTarget t(100, 80);
            SDL_Texture* from = pattern(t.renderer, 64, 48);
            SDL_SetTextureScaleMode(from, c.mode);
            SDL_Texture* into = nullptr;
            if (c.intoTexture) {
                into = SDL_CreateTexture(t.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 100, 80);
                SDL_SetTextureBlendMode(into, SDL_BLENDMODE_NONE);
                SDL_SetRenderTarget(t.renderer, into);
            }
            SDL_SetRenderDrawColor(t.renderer, 9, 9, 9, 255);
            SDL_RenderClear(t.renderer);
            OverhangingCopy copy;
            // Twice, so that the kept texture serves a second frame too.
            for (int frame = 0; frame < 2; ++frame) {
                if (through)
                    copy.draw(t.renderer, from, c.src, c.dst);
                else
                    SDL_RenderTexture(t.renderer, from, &c.src, &c.dst);
            }
            if (into) {
                SDL_SetRenderTarget(t.renderer, nullptr);
                SDL_RenderTexture(t.renderer, into, nullptr, nullptr);
                SDL_DestroyTexture(into);
            }
            got[through] = t.pixels(0, 0, 100, 80);
            if (through)
                kept = OverhangingCopyTestAccess::kept(copy);
            SDL_DestroyTexture(from);
        }
        EXPECT_EQ(got[1], got[0]) << i;
        EXPECT_EQ(kept, c.kept ? 2u : 0u) << i;
    }
}

TEST(OverhangingCopy, BlendedOrTintedCopiesGoAsTheyAre) {
    test::SoftwareTarget t(100, 80);
    SDL_Texture* from = pattern(t.renderer, 64, 48);
    const SDL_FRect src{0, 0, 64, 48}, dst{-2, -2, 120, 90};
    OverhangingCopy copy;
    SDL_SetTextureBlendMode(from, SDL_BLENDMODE_BLEND);
    copy.draw(t.renderer, from, src, dst);
    SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(from, 200, 255, 255);
    copy.draw(t.renderer, from, src, dst);
    EXPECT_EQ(OverhangingCopyTestAccess::kept(copy), 0u);
    SDL_DestroyTexture(from);
}

} // namespace
} // namespace qorsdl
