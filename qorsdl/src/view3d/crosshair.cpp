// The 3D view's pointer: four arms around the screen's centre, in the
// colour of what the pointer would do.
#include "qorsdl/src/view3d/view3d.h"

#include <cmath>

namespace qorsdl {

void View3D::drawCrosshair(SDL_Renderer* renderer, int kind) {
    if (!renderer)
        return;
    int w = 0, h = 0;
    if (!SDL_GetCurrentRenderOutputSize(renderer, &w, &h))
        return;
    const float cx = std::floor(static_cast<float>(w) / 2), cy = std::floor(static_cast<float>(h) / 2);
    const float k = static_cast<float>(h) / 600.0f;
    float gap = 4, arm = 7, thick = 2;
    if (k > 1) {
        gap = std::round(4 * k);
        arm = std::round(7 * k);
        thick = std::round(2 * k);
    }
    float half = thick / 2;
    if (thick <= 2) {
        thick = 2;
        half = 1;
    }
    const SDL_FRect arms[4] = {{cx + gap, cy - half, arm, thick},
                               {cx - gap - arm, cy - half, arm, thick},
                               {cx - half, cy - gap - arm, thick, arm},
                               {cx - half, cy + gap, thick, arm}};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 150);
    for (const SDL_FRect& r : arms) {
        const SDL_FRect grown{r.x - 1, r.y - 1, r.w + 2, r.h + 2};
        SDL_RenderFillRect(renderer, &grown);
    }
    static constexpr std::uint8_t colours[8][3] = {{235, 235, 235}, {255, 60, 40},  {60, 170, 255}, {255, 210, 60},
                                                   {80, 255, 110},  {90, 240, 240}, {255, 140, 30}, {230, 90, 255}};
    const bool known = kind >= 1 && kind <= 7;
    const auto& c = colours[known ? kind : 0];
    SDL_SetRenderDrawColor(renderer, c[0], c[1], c[2], known ? 255 : 230);
    SDL_RenderFillRects(renderer, arms, 4);
    if (kind != 0) {
        const SDL_FRect centre{cx - half, cy - half, thick, thick};
        SDL_RenderFillRect(renderer, &centre);
    }
    if (viewDebug()) {
        static std::uint64_t lastLog = 0;
        const std::uint64_t now = SDL_GetTicks();
        if (lastLog == 0 || now - lastLog >= 1000) {
            lastLog = now;
            SDL_Log("view3d: crosshair %d at %dx%d, target %s", kind, w, h, pickResult.isThing ? "thing" : "ground");
        }
    }
}

} // namespace qorsdl
