#pragma once

// Textures of the editor's own pictures on its renderer: made from RGBA
// pixels with their pixels kept for the floating panels' copies, and a cache
// of them under text keys, each made once and kept until the cache goes; a
// picture that cannot be made stays cached as null.

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl::editor {

// RGBA pixels, four bytes a pixel, row after row.
struct ThumbPixels {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
};

using ThumbDecode = std::function<std::optional<ThumbPixels>()>;

// The largest side a kept texture is made with.
inline constexpr int kMaxKeptTextureSide = 4096;

// A static texture of width x height in SDL's ABGR8888 (bytes R, G, B, A in
// memory) with alpha blending and its pixels kept; null unless both sides
// are 1 to kMaxKeptTextureSide, the bytes are exactly width x height x 4 and
// the renderer makes it.
SDL_Texture* makeKeptTexture(SDL_Renderer* renderer, const std::uint8_t* rgba, std::size_t bytes, int width,
                             int height);
// Forgets the kept pixels, then destroys the texture; null is ignored.
void destroyKeptTexture(SDL_Texture* texture);

class ThumbnailCache {
public:
    explicit ThumbnailCache(SDL_Renderer* renderer = nullptr) : renderer_(renderer) {}
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // The key's texture, made with the decode function the first time the
    // key is asked for; an empty function throws std::invalid_argument.
    SDL_Texture* texture(const std::string& key, const ThumbDecode& decode);
    bool contains(const std::string& key) const { return cache_.contains(key); }
    std::size_t size() const { return cache_.size(); }
    // Destroys the textures, their kept pixels forgotten first.
    void release();

private:
    SDL_Renderer* renderer_;
    std::map<std::string, SDL_Texture*> cache_;
};

} // namespace qorsdl::editor
