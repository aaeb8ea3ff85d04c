#include "qorsdl/src/gpu/read_back.h"

#include "qorsdl/src/gpu/render_state.h"

#include <cstring>

namespace qorsdl {

std::optional<RenderPixels> readRenderTarget(SDL_Renderer* renderer) {
    flushRenderStates(renderer);
    SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
    if (!read)
        return std::nullopt;
    SDL_Surface* rgba = SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGBA32);
    SDL_DestroySurface(read);
    if (!rgba)
        return std::nullopt;
    RenderPixels out;
    out.width = rgba->w;
    out.height = rgba->h;
    const std::size_t row = static_cast<std::size_t>(out.width) * 4;
    out.rgba.assign(row * static_cast<std::size_t>(out.height), 0);
    // The surface's pitch may be wider than its pixels.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * row,
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch, row);
    SDL_DestroySurface(rgba);
    return out;
}

} // namespace qorsdl
