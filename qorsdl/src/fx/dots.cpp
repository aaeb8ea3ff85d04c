#include "qorsdl/src/fx/dots.h"

#include <cmath>

namespace qorsdl {

void fillWorldRect(SDL_Renderer* renderer, const Camera& camera, float x0, float y0, float x1, float y1) {
    const SDL_FPoint a = worldToScreen(camera, x0, y0);
    const SDL_FPoint b = worldToScreen(camera, x1, y1);
    const float sx = std::floor(a.x), sy = std::floor(a.y);
    const SDL_FRect rect{sx, sy, std::floor(b.x) - sx, std::floor(b.y) - sy};
    SDL_RenderFillRect(renderer, &rect);
}

void drawStockDot(SDL_Renderer* renderer, const Camera& camera, int size, float fx, float fy) {
    const float x = std::floor(fx), y = std::floor(fy);
    auto fill = [&](float x0, float x1, float y0, float y1) { fillWorldRect(renderer, camera, x0, y0, x1, y1); };
    switch (size < 0 ? 0 : size) {
        case 0:
        case 1:
            fill(x, x + 1, y, y + 1);
            break;
        case 2:
            fill(x, x + 2, y, y + 2);
            break;
        case 3:
            fill(x, x + 1, y - 1, y);
            fill(x - 1, x + 2, y, y + 1);
            fill(x, x + 1, y + 1, y + 2);
            break;
        case 4:
            fill(x, x + 2, y - 1, y);
            fill(x - 1, x + 3, y, y + 2);
            fill(x, x + 2, y + 2, y + 3);
            break;
        case 5:
            fill(x - 1, x + 2, y - 2, y - 1);
            fill(x - 2, x + 3, y - 1, y + 2);
            fill(x - 1, x + 2, y + 2, y + 3);
            break;
        case 6:
            fill(x, x + 2, y - 2, y - 1);
            fill(x - 1, x + 3, y - 1, y);
            fill(x - 2, x + 4, y, y + 2);
            fill(x - 1, x + 3, y + 2, y + 3);
            fill(x, x + 2, y + 3, y + 4);
            break;
        default: {
            const int r = size / 2;
            for (int dy = -r; dy <= r; ++dy) {
                const float half = std::floor(std::sqrt(static_cast<float>(r * r - dy * dy)));
                fill(x - half, x + half + 1, y + static_cast<float>(dy), y + static_cast<float>(dy) + 1);
            }
        }
    }
}

namespace {

// The smooth shape of a dot: square or disc, world centre and side.
struct SmoothDot {
    bool disc = false;
    float cx = 0, cy = 0, side = 1;
};

SmoothDot smoothDot(int size, float x, float y) {
    if (size <= 1)
        return {false, x + 0.5f, y + 0.5f, 1};
    if (size == 2)
        return {false, x + 1, y + 1, 2};
    if (size == 3 || size == 5)
        return {true, x + 0.5f, y + 0.5f, static_cast<float>(size)};
    if (size == 4 || size == 6)
        return {true, x + 1, y + 1, static_cast<float>(size)};
    return {true, x + 0.5f, y + 0.5f, static_cast<float>(size | 1)};
}

} // namespace

void drawSmoothDot(int size, SDL_Renderer* renderer, const Camera& camera, PackedColour colour, float x, float y) {
    const SmoothDot d = smoothDot(size, x, y);
    if (d.disc)
        drawSoftDisc(renderer, camera, colour, d.cx, d.cy, d.side);
    else
        drawSoftSquare(renderer, camera, colour, d.cx, d.cy, d.side);
}

void batchDot(int size, DotBatches& batches, PackedColour colour, const Camera& camera, float x, float y) {
    const SmoothDot d = smoothDot(size, x, y);
    const float h = d.side * 0.5f * camera.zoom;
    (d.disc ? batches.discs() : batches.squares()).add(colour, worldToScreen(camera, d.cx, d.cy), {1, 0}, h, h);
}

void drawDot(SDL_Renderer* renderer, const Camera& camera, int size, float x, float y) {
    if (smoothShapesAvailable()) {
        Uint8 r = 255, g = 255, b = 255, a = 255;
        SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
        drawSmoothDot(size, renderer, camera, packColour(r, g, b, a), x, y);
        return;
    }
    drawStockDot(renderer, camera, size, x, y);
}

void fillRect(SDL_Renderer* renderer, const Camera& camera, float x, float y, float width, float height) {
    // Host positions can be anything: a rectangle that is no number or far
    // off any map is not drawn.
    constexpr float limit = 1 << 24;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) ||
        std::fabs(x) > limit || std::fabs(y) > limit || std::fabs(width) > limit || std::fabs(height) > limit)
        return;
    if (smoothShapesAvailable()) {
        std::uint8_t r, g, b, a;
        SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
        drawSoftShape(renderer, effectGpu().rect, packColour(r, g, b, a), SDL_BLENDMODE_INVALID,
                      worldToScreen(camera, x + width / 2, y + height / 2), {1, 0}, width / 2 * camera.zoom,
                      height / 2 * camera.zoom);
        return;
    }
    fillWorldRect(renderer, camera, x, y, x + width, y + height);
}

} // namespace qorsdl
