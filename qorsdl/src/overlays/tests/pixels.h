#pragma once

// Pixel counts on the software target the overlays' tests draw on.

#include "qorsdl/src/live/live_scene.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstdlib>

namespace qorsdl::test {

// Pixels in [x0, x1) x [y0, y1) within `tolerance` of a colour, each channel.
inline int countColour(SDL_Renderer* renderer, SDL_Surface* surface, Rgb c, int x0, int y0, int x1, int y1,
                       int tolerance = 0) {
    SDL_FlushRenderer(renderer);
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, surface->h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, surface->w); ++x) {
            const auto* p = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
            bool near = true;
            for (int k = 0; k < 3; ++k)
                near = near && std::abs(p[k] - c[static_cast<std::size_t>(k)]) <= tolerance;
            n += near ? 1 : 0;
        }
    return n;
}

inline void clear(SDL_Renderer* renderer, Rgb c = {50, 50, 50}) {
    SDL_SetRenderDrawColor(renderer, c[0], c[1], c[2], 255);
    SDL_RenderClear(renderer);
}

} // namespace qorsdl::test
