#include "qorcontent/textures/textures.h"

#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <array>
#include <stdexcept>

namespace videotools::gui {
namespace {

constexpr std::array<std::array<unsigned, 3>, 8> kTintColours = {{
    {230, 80, 60},
    {70, 160, 230},
    {90, 200, 90},
    {230, 200, 60},
    {200, 90, 220},
    {60, 210, 200},
    {240, 140, 40},
    {160, 160, 240},
}};

} // namespace

SDL_Texture* makeTexture(SDL_Renderer* renderer, const std::vector<std::uint8_t>& rgba, int width, int height) {
    // Fewer pixels than the size would be read past their end. A size SDL
    // can't make a texture of (0 x 0 among them) fails below with its text.
    if (width > 0 && height > 0 && rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw std::invalid_argument("makeTexture: pixels don't match the size");
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture)
        throw std::runtime_error(SDL_GetError());
    const int pitch = width * 4;
    if (!SDL_UpdateTexture(texture, nullptr, rgba.data(), pitch)) {
        const std::runtime_error error(SDL_GetError());
        SDL_DestroyTexture(texture);
        throw error;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    qorsdl::editor::keepTexturePixels(texture, rgba.data(), width, height, pitch, SDL_PIXELFORMAT_ABGR8888);
    return texture;
}

void destroyTexture(SDL_Texture* texture) {
    if (!texture)
        return;
    qorsdl::editor::dropTexturePixels(texture);
    SDL_DestroyTexture(texture);
}

std::vector<std::uint8_t> tintByMask(const std::vector<std::uint8_t>& rgba, const std::vector<std::uint8_t>& mask) {
    std::vector<std::uint8_t> out = rgba;
    const std::size_t pixels = out.size() / 4;
    for (std::size_t i = 0; i < pixels && i < mask.size(); ++i) {
        const unsigned m = mask[i];
        if (m == 0)
            continue;
        const auto& colour = kTintColours[(m + 7) % 8];
        for (std::size_t c = 0; c < 3; ++c)
            out[i * 4 + c] = static_cast<std::uint8_t>(out[i * 4 + c] * colour[c] / 255);
    }
    return out;
}

} // namespace videotools::gui
