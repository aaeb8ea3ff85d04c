#include "qorsdl/src/imgui_host/texture_cache.h"

#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <stdexcept>

namespace qorsdl::editor {

SDL_Texture* makeKeptTexture(SDL_Renderer* renderer, const std::uint8_t* rgba, std::size_t bytes, int width,
                             int height) {
    if (!renderer || !rgba || width <= 0 || height <= 0 || width > kMaxKeptTextureSide ||
        height > kMaxKeptTextureSide || bytes != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return nullptr;
    SDL_Texture* made = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!made)
        return nullptr;
    const int pitch = width * 4;
    if (!SDL_UpdateTexture(made, nullptr, rgba, pitch)) {
        SDL_DestroyTexture(made);
        return nullptr;
    }
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    keepTexturePixels(made, rgba, width, height, pitch, SDL_PIXELFORMAT_ABGR8888);
    return made;
}

void destroyKeptTexture(SDL_Texture* texture) {
    if (!texture)
        return;
    dropTexturePixels(texture);
    SDL_DestroyTexture(texture);
}

ThumbnailCache::~ThumbnailCache() {
    release();
}

SDL_Texture* ThumbnailCache::texture(const std::string& key, const ThumbDecode& decode) {
    if (const auto it = cache_.find(key); it != cache_.end())
        return it->second;
    if (!decode)
        throw std::invalid_argument("thumbnail " + key + ": no decode function");
    SDL_Texture* made = nullptr;
    if (const std::optional<ThumbPixels> pixels = decode())
        made = makeKeptTexture(renderer_, pixels->rgba.data(), pixels->rgba.size(), pixels->width, pixels->height);
    cache_.emplace(key, made);
    return made;
}

void ThumbnailCache::release() {
    for (auto& [key, texture] : cache_)
        destroyKeptTexture(texture);
    cache_.clear();
}

} // namespace qorsdl::editor
