#pragma once

// The render target read back as RGBA bytes, for screenshots: the pending
// batch of our render states is recorded first, so the picture holds it.

#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qorsdl {

struct RenderPixels {
    int width = 0;
    int height = 0;
    // Bytes red, green, blue, alpha; rows top to bottom without gaps.
    std::vector<std::uint8_t> rgba;
};

// The whole current render target; nothing (SDL's error set) when SDL
// gives no surface or can't convert it.
std::optional<RenderPixels> readRenderTarget(SDL_Renderer* renderer);

} // namespace qorsdl
