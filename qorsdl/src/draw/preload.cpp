// The sprite cache's preloads: the session's and the current map's images
// turned into background requests for the decoder within fixed caps, what
// each wants marked so that the upkeep keeps it, and one log line when a
// list is queued and one when it is in.
#include "qorsdl/src/draw/sprite_cache.h"

#include "qorsdl/src/gpu/pack_pages.h"

#include "qor/video/image_pack.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace qorsdl {
namespace {

constexpr std::uint8_t kMapPageClass = 1;

std::size_t mb(std::uint64_t bytes) {
    return static_cast<std::size_t>(bytes >> 20);
}

} // namespace

void SpriteCache::resetPreloads() {
    sessionRequests.clear();
    mapRequests.clear();
    mapWanted.clear();
    mapPending.clear();
    sessionWanted.clear();
    sessionPending.clear();
    sessionDone = true;
    mapDone = true;
    mapLoading = false;
    sessionEstimate = mapEstimate = 0;
    sessionWorkerMs = mapWorkerMs = 0;
    mapQueued = mapPastCaps = 0;
    mapName.clear();
}

bool SpriteCache::preloadRequest(const PreloadImage& image, ImageDecoder::Request& request, std::uint64_t& estimate) {
    const qor::video::PackEntry* entry = hdEntry(image.id);
    if (!entry)
        return false;
    const bool material = image.recolour && materialState && (entry->planes & qor::video::kPlaneMaterials);
    request = makeRequest(material ? ImageDecoder::Material : ImageDecoder::Plain, image.id);
    const std::uint64_t p = request.keepBc7 ? 1 : 4;
    const std::uint64_t m = material ? 2 : 1;
    estimate = std::uint64_t{entry->width} * entry->height * p * m * 4 / 3;
    return true;
}

bool SpriteCache::loadedAlready(const ImageDecoder::Request& request) {
    auto& map = request.kind == ImageDecoder::Material ? materialSprites : plainSprites;
    auto found = map.find(request.slot);
    return found != map.end() && found->second.sprite && found->second.sprite->hd;
}

void SpriteCache::preloadSession(const PreloadList& list) {
    if (!pack_ || !decoder_)
        return;
    for (auto* map : {&plainSprites, &materialSprites})
        for (auto& [id, entry] : *map)
            entry.wantedBySession = false;
    sessionRequests.clear();
    sessionWanted.clear();
    sessionPending.clear();
    sessionEstimate = 0;
    sessionWorkerMs = 0;
    std::uint64_t wanted = 0;
    std::size_t kept = 0, past = 0;
    for (const PreloadImage& image : list.images) {
        ImageDecoder::Request request;
        std::uint64_t e = 0;
        if (!preloadRequest(image, request, e))
            continue;
        const ImageDecoder::Key key = ImageDecoder::keyOf(request);
        if (sessionWanted.count(key))
            continue;
        wanted += e;
        if (sessionEstimate + e > kSessionCap) {
            ++past;
            continue;
        }
        sessionEstimate += e;
        sessionWanted.insert(key);
        if (loadedAlready(request)) {
            auto& map = request.kind == ImageDecoder::Material ? materialSprites : plainSprites;
            map[request.slot].wantedBySession = true;
            ++kept;
            continue;
        }
        sessionPending.insert(key);
        sessionRequests.push_back(std::move(request));
    }
    sessionStart = SDL_GetTicks();
    sessionDone = sessionPending.empty();
    submitPreloads();
    SDL_Log(
        "session images: %zu queued (%zu kept already), %zu MB of textures by estimate of the %zu MB wanted; "
        "%zu past the cap",
        sessionRequests.size(), kept, mb(sessionEstimate), mb(wanted), past);
}

void SpriteCache::preloadMap(const PreloadList& list) {
    decodedImages.clear();
    if (!pack_ || !decoder_)
        return;
    dropWaiting();
    for (auto* map : {&plainSprites, &materialSprites})
        for (auto& [id, entry] : *map)
            entry.wantedByMap = false;
    for (auto& [key, entry] : namedSprites)
        entry.wantedByMap = false;
    for (auto& [key, entry] : tintedSprites)
        entry.wantedByMap = false;

    // The previous map's pages take nothing more; the new map's HD images
    // start on pages of their own.
    for (std::size_t i = 0; i < atlasPages.size(); ++i) {
        AtlasPage& page = atlasPages[i];
        if (!page.forMap)
            continue;
        flushPage(static_cast<int>(i));
        page.forMap = false;
        if (currentPage[1] == static_cast<int>(i)) {
            page.staging.clear();
            page.staging.shrink_to_fit();
            page.dirty = {0, 0, 0, 0};
            page.full = true;
        }
    }
    currentPage[1] = -1;
    mapPageBytes = 0;
    if (bc7Pages_)
        bc7Pages_->closeCategory(kMapPageClass);

    mapWanted.clear();
    mapPending.clear();
    mapRequests.clear();
    lastBuiltRequest.clear();
    lastRawRequest.clear();
    floorWaitTiles.clear();
    floorWaitComposites.clear();
    decoder_->clearUrgent();

    std::set<int> rawIds;
    for (const PreloadImage& image : list.images)
        if (image.raw)
            rawIds.insert(image.id);
    std::erase_if(packImages,
                  [&](const auto& kv) { return !rawIds.count(kv.first) && !pendingRawSlots.count(kv.first); });
    for (auto& [slot, entry] : packImages)
        entry.keptForMap = false;

    mapPageBudget = std::min(list.compositeBytes, kMapCompositeCap);
    mapPastCaps = 0;
    mapEstimate = 0;
    mapWorkerMs = 0;
    std::uint64_t textures = mapPageBudget, imagesWanted = 0, raw = 0, rawWanted = 0;
    std::set<ImageDecoder::Key> seen;
    for (const PreloadImage& image : list.images) {
        if (image.raw) {
            if (hdScale(image.id) <= 1)
                continue;
            ImageDecoder::Request request = makeRequest(ImageDecoder::Raw, image.id);
            request.keepBc7 = 0;
            const ImageDecoder::Key key = ImageDecoder::keyOf(request);
            if (!seen.insert(key).second)
                continue;
            const std::uint64_t s = pack_->entries()[static_cast<std::size_t>(image.id)].rawSize;
            rawWanted += s;
            if (raw + s > kMapCompositeCap) {
                ++mapPastCaps;
                continue;
            }
            mapWanted.insert(key);
            raw += s;
            if (auto found = packImages.find(image.id); found != packImages.end() && found->second.image) {
                found->second.keptForMap = true;
                continue;
            }
            mapPending.insert(key);
            mapRequests.push_back(std::move(request));
            continue;
        }
        ImageDecoder::Request request;
        std::uint64_t e = 0;
        if (!preloadRequest(image, request, e))
            continue;
        const ImageDecoder::Key key = ImageDecoder::keyOf(request);
        if (!seen.insert(key).second || sessionWanted.count(key))
            continue;
        imagesWanted += e;
        if (textures + e > kMapCap) {
            ++mapPastCaps;
            continue;
        }
        mapEstimate += e;
        mapWanted.insert(key);
        textures += e;
        if (loadedAlready(request)) {
            auto& map = request.kind == ImageDecoder::Material ? materialSprites : plainSprites;
            map[request.slot].wantedByMap = true;
            continue;
        }
        mapPending.insert(key);
        mapRequests.push_back(std::move(request));
    }
    mapName = list.name;
    mapStart = SDL_GetTicks();
    mapQueued = mapRequests.size();
    mapDone = list.images.empty();
    submitPreloads();
    if (!list.images.empty())
        SDL_Log(
            "map preload %s: %zu queued (%zu kept already); textures %zu MB of the map's %zu MB images + %zu MB "
            "of its %zu MB floor composites, floor tiles' pixels %zu MB of %zu MB; %zu past the caps",
            mapName.c_str(), static_cast<std::size_t>(mapQueued), mapWanted.size() - mapQueued, mb(mapEstimate),
            mb(imagesWanted), mb(mapPageBudget), mb(list.compositeBytes), mb(raw), mb(rawWanted),
            static_cast<std::size_t>(mapPastCaps));
}

void SpriteCache::dropWaiting() {
    if (hdPlaceholders)
        return;
    auto waiting = [](const Entry& e) { return e.hdPending && !e.wantedBySession; };
    auto drop = [&](auto& map) {
        for (auto it = map.begin(); it != map.end();) {
            if (waiting(it->second)) {
                releaseSprite(it->second);
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    };
    drop(plainSprites);
    drop(tintedSprites);
    drop(namedSprites);
    std::set<int> materials;
    for (auto it = materialSprites.begin(); it != materialSprites.end();) {
        if (waiting(it->second)) {
            materials.insert(it->first);
            releaseSprite(it->second);
            it = materialSprites.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(colourSetSprites, [&](const auto& kv) { return materials.count(kv.first.first) > 0; });
    newGeneration();
    recolouredIndex.clear();
}

void SpriteCache::submitPreloads() {
    if (!decoder_)
        return;
    std::vector<ImageDecoder::Request> list;
    list.reserve(sessionRequests.size() + mapRequests.size());
    for (const ImageDecoder::Request& r : sessionRequests)
        if (sessionPending.count(ImageDecoder::keyOf(r)))
            list.push_back(r);
    for (const ImageDecoder::Request& r : mapRequests)
        if (mapPending.count(ImageDecoder::keyOf(r)))
            list.push_back(r);
    decoder_->setBackground(list);
}

void SpriteCache::logCompletions(std::uint64_t now) {
    auto count = [&](bool Entry::*mark, std::size_t& n, std::uint64_t& bytes) {
        n = 0;
        bytes = 0;
        for (auto* map : {&plainSprites, &materialSprites})
            for (const auto& [id, entry] : *map) {
                if (!(entry.*mark) || !entry.sprite)
                    continue;
                ++n;
                if (entry.bc7Page >= 0 && pack_ && static_cast<std::size_t>(id) < pack_->entries().size()) {
                    const qor::video::PackEntry& e = pack_->entries()[static_cast<std::size_t>(id)];
                    const std::uint64_t per = map == &plainSprites ? 4 : 8;
                    bytes += std::uint64_t{e.width} * e.height * per / 3;
                } else {
                    bytes += entry.bytes;
                }
            }
    };
    if (!sessionDone && sessionPending.empty()) {
        sessionDone = true;
        std::size_t n = 0;
        std::uint64_t bytes = 0;
        count(&Entry::wantedBySession, n, bytes);
        SDL_Log(
            "session images: %zu in, %zu MB of textures (estimated %zu MB), %llu ms (workers' decode time %.0f "
            "ms); textures %s",
            n, mb(bytes), mb(sessionEstimate), static_cast<unsigned long long>(now - sessionStart), sessionWorkerMs,
            memoryReport().c_str());
    }
    if (!mapDone && mapPending.empty()) {
        mapDone = true;
        std::size_t n = 0;
        std::uint64_t bytes = 0;
        count(&Entry::wantedByMap, n, bytes);
        std::size_t tiles = 0;
        std::uint64_t tileBytes = 0;
        for (const auto& [slot, entry] : packImages)
            if (entry.image && entry.keptForMap) {
                ++tiles;
                tileBytes += entry.image->pixels.size() + entry.image->materials.size() + entry.image->edgeMask.size();
            }
        SDL_Log(
            "map preload %s: %zu images, %zu MB of textures (estimated %zu MB) + %zu floor tiles (%zu MB in "
            "memory), %llu ms (workers' decode time %.0f ms); %zu past the cap left on demand; textures %s",
            mapName.c_str(), n, mb(bytes), mb(mapEstimate), tiles, mb(tileBytes),
            static_cast<unsigned long long>(now - mapStart), mapWorkerMs, static_cast<std::size_t>(mapPastCaps),
            memoryReport().c_str());
    }
}

Sprite* SpriteCache::packSprite(const std::string& name) {
    if (!pack_)
        return nullptr;
    std::optional<int> slot;
    if (auto found = slotByName.find(name); found != slotByName.end()) {
        slot = found->second;
    } else {
        const int at = pack_->find(name);
        if (at >= 0)
            slot = at;
        // Names come from mods' scripts: only so many are remembered, the
        // rest are asked of the pack each time.
        if (slotByName.size() < kRememberedNames)
            slotByName.emplace(name, slot);
    }
    return slot ? get(*slot) : nullptr;
}

} // namespace qorsdl
