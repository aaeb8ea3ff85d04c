#pragma once

// Fitting the game's logical screen into the window: the largest picture of
// the logical screen's shape that fits, centred, with black bars beside or
// above and below it; and the bands round a smaller centred rectangle, which
// the window-size setting blacks out.

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>

namespace qorsdl {

struct ScreenFit {
    // The game's output size in pixels and where it lies in the window.
    std::int32_t width = 0;
    std::int32_t height = 0;
    SDL_FRect area{0, 0, 0, 0};
    bool letterboxed = false;
};

// The window's pixels fitted to the logical size. A window within one pixel
// of the fitted size is used whole, and so is one without a logical size.
ScreenFit fitScreen(int windowWidth, int windowHeight, int logicalWidth, int logicalHeight);

// The parts of a width x height output outside `inner`: the bands above and
// below it, then those left and right of it (a band may be empty).
std::array<SDL_FRect, 4> bandsOutside(const SDL_FRect& inner, float width, float height);

} // namespace qorsdl
