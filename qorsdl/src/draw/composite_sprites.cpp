// The sprite cache's composites: images built from pieces under a key.
#include "qorsdl/src/draw/sprite_cache.h"

#include <exception>

namespace qorsdl {

Sprite* SpriteCache::composite(const std::string& key, int width, int height, const PixelFunction& pixels, bool forMap,
                               Handle* handle) {
    Entry* entry = nullptr;
    if (handle && handle->generation == generation && handle->entry)
        entry = handle->entry;
    if (!entry) {
        auto [slot, inserted] = namedSprites.try_emplace(key);
        entry = &slot->second;
        if (inserted) {
            // Pages for the current map are the preload's, with an image pack.
            const bool mapPage = forMap && canUseMapPage();
            try {
                const Pixels made = pixels(); // an empty function throws too
                const std::uint64_t want =
                    width > 0 && height > 0 ? std::uint64_t(width) * std::uint64_t(height) * 4 : 0;
                if (want > 0 && made.size() == want)
                    *entry = makeSprite(made, width, height, true, 0, 0, mapPage);
            } catch (const std::exception& e) {
                // The entry stays without sprite, so the key is not tried again.
                SDL_Log("%s: %s", key.c_str(), e.what());
            }
        }
    }
    if (handle) {
        handle->generation = generation;
        handle->entry = entry;
    }
    return serve(*entry);
}

Sprite* SpriteCache::compositeAsync(const std::string& key, int width, int height,
                                    const std::function<PixelFunction()>& maker, bool forMap, bool* pending,
                                    Handle* handle) {
    // Without an image decoder the pixels are made at once, here.
    if (handle && handle->generation == generation && handle->entry)
        return serve(*handle->entry);
    if (auto found = namedSprites.find(key); found != namedSprites.end()) {
        if (handle) {
            handle->generation = generation;
            handle->entry = &found->second;
        }
        return serve(found->second);
    }
    (void)pending; // nothing waits without a decoder
    PixelFunction pixels;
    try {
        pixels = maker();
    } catch (const std::exception& e) {
        SDL_Log("%s: %s", key.c_str(), e.what());
        Entry& entry = namedSprites[key];
        if (handle) {
            handle->generation = generation;
            handle->entry = &entry;
        }
        return nullptr;
    }
    return composite(key, width, height, pixels, forMap, handle);
}

bool SpriteCache::requestRaw(int) {
    return false; // only slots waiting for a pack image are asked for
}

bool SpriteCache::canUseMapPage() const {
    return false; // pages for the map are the preload's, which needs an image pack
}

} // namespace qorsdl
