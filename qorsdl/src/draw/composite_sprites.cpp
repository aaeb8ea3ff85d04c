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
    if (!decoder_) {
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
    Entry* entry = nullptr;
    if (handle && handle->generation == generation && handle->entry) {
        entry = handle->entry;
    } else if (auto found = namedSprites.find(key); found != namedSprites.end()) {
        entry = &found->second;
        if (handle) {
            handle->generation = generation;
            handle->entry = entry;
        }
    }
    if (entry)
        return serve(*entry);
    if (pending)
        *pending = true;
    floorWaitComposites.insert(key);
    const std::uint64_t now = SDL_GetTicks();
    if (auto last = lastBuiltRequest.find(key);
        last != lastBuiltRequest.end() && now - last->second < kRequestIntervalMs)
        return nullptr;
    lastBuiltRequest[key] = now;
    ImageDecoder::Request request;
    request.kind = ImageDecoder::Built;
    request.slot = -1;
    request.name = key;
    request.width = width;
    request.height = height;
    request.flag = forMap ? 1 : 0;
    try {
        request.function = maker(); // an empty maker throws too
    } catch (const std::exception& e) {
        // The key is left without sprite, so it is not asked for again.
        SDL_Log("%s: %s", key.c_str(), e.what());
        namedSprites.try_emplace(key);
        return nullptr;
    }
    decoder_->request(request, now);
    return nullptr;
}

bool SpriteCache::requestRaw(int slot) {
    if (!pendingRawSlots.count(slot))
        return false;
    floorWaitTiles.insert(slot);
    const std::uint64_t now = SDL_GetTicks();
    if (auto last = lastRawRequest.find(slot); last != lastRawRequest.end() && now - last->second < kRequestIntervalMs)
        return true;
    lastRawRequest[slot] = now;
    if (decoder_)
        decoder_->request(makeRequest(ImageDecoder::Raw, slot), now);
    return true;
}

bool SpriteCache::canUseMapPage() const {
    if (!pack_)
        return false;
    if (mapPageBytes < mapPageBudget)
        return true;
    const int p = currentPage[1];
    return p >= 0 && static_cast<std::size_t>(p) < atlasPages.size() &&
           atlasPages[static_cast<std::size_t>(p)].texture && !atlasPages[static_cast<std::size_t>(p)].full;
}

} // namespace qorsdl
