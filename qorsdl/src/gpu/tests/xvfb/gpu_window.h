#pragma once

// A window with SDL's "gpu" renderer on the X display (Xvfb in ctest), for
// the tests of our render states. It fails, never skips, when the renderer
// or our SDL patch is missing: these tests exist to show both work.

#include "qorsdl/src/gpu/render_state.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qorsdl::testing {

struct GpuWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;

    explicit GpuWindow(int w = 128, int h = 128) {
        // One connection to the display for the whole program: video stays
        // up between tests.
        static const bool video = [] {
            SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
            return SDL_Init(SDL_INIT_VIDEO);
        }();
        EXPECT_TRUE(video) << SDL_GetError();
        window = SDL_CreateWindow("gpu test", w, h, 0);
        EXPECT_NE(window, nullptr) << SDL_GetError();
        if (window)
            renderer = SDL_CreateRenderer(window, "gpu");
        EXPECT_NE(renderer, nullptr) << SDL_GetError();
        const char* why = nullptr;
        EXPECT_TRUE(gpuLayerAvailable(renderer, &why)) << (why ? why : "");
    }
    ~GpuWindow() {
        if (renderer) {
            releaseGpuLayer(renderer);
            SDL_DestroyRenderer(renderer);
        }
        if (window)
            SDL_DestroyWindow(window);
    }
    bool ok() const { return renderer && gpuLayerAvailable(renderer); }

    // RGBA bytes of a rectangle of the current target, after our batch.
    std::vector<std::uint8_t> read(SDL_Rect r) {
        flushRenderStates(renderer);
        SDL_Surface* s = SDL_RenderReadPixels(renderer, &r);
        std::vector<std::uint8_t> out;
        if (!s)
            return out;
        SDL_Surface* rgba = SDL_ConvertSurface(s, SDL_PIXELFORMAT_RGBA32);
        SDL_DestroySurface(s);
        if (!rgba)
            return out;
        out.resize(std::size_t(r.w) * std::size_t(r.h) * 4);
        for (int y = 0; y < r.h; ++y)
            std::memcpy(out.data() + std::size_t(y) * std::size_t(r.w) * 4,
                        static_cast<std::uint8_t*>(rgba->pixels) + std::size_t(y) * std::size_t(rgba->pitch),
                        std::size_t(r.w) * 4);
        SDL_DestroySurface(rgba);
        return out;
    }
};

inline SDL_Texture* textureOf(SDL_Renderer* renderer, const std::vector<std::uint8_t>& rgba, int w, int h,
                              SDL_ScaleMode scale = SDL_SCALEMODE_NEAREST) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t)
        return nullptr;
    SDL_UpdateTexture(t, nullptr, rgba.data(), w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, scale);
    return t;
}

} // namespace qorsdl::testing
