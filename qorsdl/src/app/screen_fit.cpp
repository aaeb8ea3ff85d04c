#include "qorsdl/src/app/screen_fit.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

ScreenFit fitScreen(int windowWidth, int windowHeight, int logicalWidth, int logicalHeight) {
    const float w = static_cast<float>(windowWidth), h = static_cast<float>(windowHeight);
    ScreenFit fit{windowWidth, windowHeight, {0, 0, w, h}, false};
    if (logicalWidth <= 0 || logicalHeight <= 0)
        return fit;
    const double s =
        std::min(static_cast<double>(windowHeight) / logicalHeight, static_cast<double>(windowWidth) / logicalWidth);
    const int sw = std::min(static_cast<int>(std::lround(logicalWidth * s)), windowWidth);
    const int sh = std::min(static_cast<int>(std::lround(logicalHeight * s)), windowHeight);
    if (windowWidth <= sw + 1 && windowHeight <= sh + 1)
        return fit;
    fit.width = sw;
    fit.height = sh;
    fit.area = {static_cast<float>((windowWidth - sw) / 2), static_cast<float>((windowHeight - sh) / 2),
                static_cast<float>(sw), static_cast<float>(sh)};
    fit.letterboxed = true;
    return fit;
}

std::array<SDL_FRect, 4> bandsOutside(const SDL_FRect& inner, float width, float height) {
    const float bottom = inner.y + inner.h, right = inner.x + inner.w;
    return {SDL_FRect{0, 0, width, inner.y}, SDL_FRect{0, bottom, width, height - bottom},
            SDL_FRect{0, inner.y, inner.x, inner.h}, SDL_FRect{right, inner.y, width - right, inner.h}};
}

} // namespace qorsdl
