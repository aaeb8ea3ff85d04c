#include "qorsdl/src/draw/png_image.h"

#include <stb_image.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qorsdl {

SDL_Surface* loadPng(SDL_IOStream* io, bool closeIo) {
    if (!io) {
        SDL_InvalidParamError("io");
        return nullptr;
    }
    std::size_t size = 0;
    void* bytes = SDL_LoadFile_IO(io, &size, closeIo);
    if (!bytes)
        return nullptr;
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0 ||
        size > static_cast<std::size_t>(INT32_MAX)) {
        SDL_free(bytes);
        SDL_SetError("not a PNG image");
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size), &width, &height,
                                            &channels, 4);
    SDL_free(bytes);
    if (!pixels) {
        SDL_SetError("PNG: %s", stbi_failure_reason());
        return nullptr;
    }
    SDL_Surface* surface = SDL_CreateSurface(width, height, SDL_PIXELFORMAT_RGBA32);
    if (surface) {
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                        pixels + static_cast<std::ptrdiff_t>(y) * width * 4, static_cast<std::size_t>(width) * 4);
    }
    stbi_image_free(pixels);
    return surface;
}

} // namespace qorsdl
