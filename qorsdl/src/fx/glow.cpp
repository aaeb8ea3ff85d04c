#include "qorsdl/src/fx/glow.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

std::vector<std::uint8_t> softDiscPixels() {
    std::vector<std::uint8_t> pixels(128 * 128 * 4, 255);
    for (int i = 0; i < 128; ++i) {
        const double a = (i + 0.5) / 128 * 2 - 1;
        const double b = 1 - a * a > 0 ? std::sqrt(1 - a * a) : 0;
        for (int j = 0; j < 128; ++j) {
            const double c = std::fabs((j + 0.5) / 128 * 2 - 1);
            const double d = b > 0 && c < b ? (1 - std::fabs(a)) * (1 - c / b) * 255 : 0;
            pixels[static_cast<std::size_t>((i * 128 + j) * 4 + 3)] = static_cast<std::uint8_t>(std::lround(d));
        }
    }
    return pixels;
}

void drawGlow(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* texture, std::uint8_t red, std::uint8_t green,
              std::uint8_t blue, float x, float y, float radius, int alpha) {
    if (!texture || alpha <= 0 || !(radius > 0))
        return;
    alpha = std::min(alpha, 255);
    if (smoothGlowAvailable()) {
        const float h = radius * camera.zoom;
        drawSoftShape(renderer, effectGpu().glow, packColour(red, green, blue, static_cast<std::uint8_t>(alpha)),
                      SDL_BLENDMODE_ADD, worldToScreen(camera, x, y), {1, 0}, h, h);
        return;
    }
    SDL_SetTextureColorMod(texture, red, green, blue);
    SDL_SetTextureAlphaMod(texture, static_cast<std::uint8_t>(alpha));
    const SDL_FPoint a = worldToScreen(camera, x - radius, y - radius);
    const SDL_FPoint b = worldToScreen(camera, x + radius, y + radius);
    const float x0 = std::floor(a.x), y0 = std::floor(a.y);
    const SDL_FRect dst{x0, y0, std::floor(b.x) - x0, std::floor(b.y) - y0};
    SDL_RenderTexture(renderer, texture, nullptr, &dst);
}

} // namespace qorsdl
