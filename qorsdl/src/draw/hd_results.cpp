// The sprite cache's side of the image decoder: the requests it makes for an
// image, and taking the decoder's results in at the end of a frame.
#include "qorsdl/src/draw/sprite_cache.h"

#include "qorsdl/src/gpu/pack_pages.h"

#include "qor/video/image_pack.h"

#include <utility>

namespace qorsdl {

ImageDecoder::Request SpriteCache::makeRequest(ImageDecoder::Kind kind, int slot) const {
    ImageDecoder::Request r;
    r.kind = kind;
    r.slot = slot;
    // BC7 stays BC7 only where a page can take it: plain images, and
    // material images while the pages can place colour-class planes.
    if (bc7Pages_ && pack_ && slot >= 0 && static_cast<std::size_t>(slot) < pack_->entries().size() &&
        pack_->entries()[static_cast<std::size_t>(slot)].codec == qor::video::kCodecBc7 &&
        (kind == ImageDecoder::Plain || (kind == ImageDecoder::Material && bc7Pages_->materialShader)))
        r.keepBc7 = 1;
    return r;
}

void SpriteCache::collectResults(std::uint64_t /*now*/) {
    if (!decoder_)
        return;
    const std::uint64_t t0 = SDL_GetTicksNS();
    const std::uint64_t slice = mapLoading ? 40000000 : 4000000;
    ImageDecoder::Result result;
    while (decoder_->take(result)) {
        putResult(std::move(result));
        result = ImageDecoder::Result{};
        if (SDL_GetTicksNS() - t0 >= slice)
            break;
    }
}

void SpriteCache::putHdVersion(ImageDecoder::Result& result, Entry& entry, bool isNew, const ImageDecoder::Key& key,
                               bool inSession, bool wanted) {
    const std::uint8_t pageClass = inSession ? 0 : wanted ? 1 : 2;
    Entry made = uploadHd(result, pageClass);
    if (made.sprite) {
        const std::uint64_t lastUsed = isNew ? SDL_GetTicks() : entry.lastUsed;
        releaseSprite(entry);
        entry = std::move(made);
        entry.lastUsed = lastUsed;
        entry.wantedByMap = mapWanted.count(key) > 0;
        entry.wantedBySession = inSession;
        if (result.kind == ImageDecoder::Material)
            forgetColourSets({result.slot});
        return;
    }
    entry.hdPending = false;
}

void SpriteCache::putResult(ImageDecoder::Result result) {
    const ImageDecoder::Key key = ImageDecoder::keyOf(result);
    const bool inSession = sessionWanted.count(key) > 0;
    const bool wanted = inSession || mapWanted.count(key) > 0;
    if (mapPending.erase(key) && decoder_)
        decoder_->cancel(key);
    if (sessionPending.erase(key) && decoder_)
        decoder_->cancel(key);

    switch (result.kind) {
        case ImageDecoder::Plain:
        case ImageDecoder::Material:
        case ImageDecoder::Tinted:
        case ImageDecoder::Recoloured: {
            Entry* entry = nullptr;
            bool isNew = false;
            // The map an entry lives in, to take a new one out again.
            std::function<void()> forget;
            if (result.kind == ImageDecoder::Plain || result.kind == ImageDecoder::Material) {
                auto& map = result.kind == ImageDecoder::Plain ? plainSprites : materialSprites;
                auto found = map.find(result.slot);
                if (found == map.end()) {
                    if (!wanted)
                        return;
                    found = map.try_emplace(result.slot).first;
                    isNew = true;
                }
                entry = &found->second;
                forget = [&map, slot = result.slot] { map.erase(slot); };
            } else if (result.kind == ImageDecoder::Tinted) {
                auto found = tintedSprites.find({result.slot, result.colour});
                if (found == tintedSprites.end())
                    return;
                entry = &found->second;
            } else {
                auto found = namedSprites.find(result.name);
                if (found == namedSprites.end())
                    return;
                entry = &found->second;
            }
            if (isNew || entry->hdPending) {
                putHdVersion(result, *entry, isNew, key, inSession, wanted);
                if (isNew && !entry->sprite && forget)
                    forget();
            } else if (entry->sprite && entry->sprite->hd) {
                if (mapWanted.count(key))
                    entry->wantedByMap = true;
                if (inSession)
                    entry->wantedBySession = true;
            }
            return;
        }
        case ImageDecoder::Raw: {
            const bool waited = pendingRawSlots.erase(result.slot) > 0;
            if (!waited && (!wanted || packImages.count(result.slot)))
                return;
            PackImageEntry& entry = packImages[result.slot];
            entry.image = result.hasImage && result.rawImage
                              ? std::make_shared<const qor::video::PackImage>(std::move(*result.rawImage))
                              : nullptr;
            entry.lastUse = SDL_GetTicks();
            entry.keptForMap = wanted;
            lastRawRequest.erase(result.slot);
            return;
        }
        case ImageDecoder::Built: {
            lastBuiltRequest.erase(result.name);
            if (namedSprites.count(result.name))
                return;
            Entry& entry = namedSprites[result.name];
            if (result.hasImage && !result.planes.empty()) {
                const ImagePlane& plane = result.planes[0];
                entry =
                    makeSprite(plane.bytes, plane.width, plane.height, true, 0, 0, result.flag != 0 && canUseMapPage());
                touch(entry);
            }
            return;
        }
        default:
            return;
    }
}

} // namespace qorsdl
