#include "qorsdl/src/draw/sprite_cache.h"

#include "qorsdl/src/gpu/pack_pages.h"

#include "qor/core/format_error.h"
#include "qor/video/image_pack.h"
#include "qor/video/sprite_decoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>

namespace qorsdl {
namespace {

// One counter for every cache of the program, so that a handle kept from
// another cache never matches.
std::atomic<std::uint64_t> generationCounter{0};

constexpr std::size_t kStagingPitch = SpriteCache::kAtlasSide * 4;

} // namespace

void SpriteCache::newGeneration() {
    generation = generationCounter.fetch_add(1) + 1;
}

SpriteCache::SpriteCache(SDL_Renderer* renderer_, qor::video::ImageBag& imageBag_)
    : renderer(renderer_), imageBag(imageBag_) {
    newGeneration();
}

SpriteCache::~SpriteCache() {
    // No worker may run while the rest is torn down.
    decoder_.reset();
    clear();
    bc7Pages_.reset();
}

int SpriteCache::indexOf(const qor::things::ImageRef& image) {
    return image.index >= 0 ? image.index : idOfName(image);
}

int SpriteCache::idOfName(const qor::things::ImageRef& image) {
    if (image.index >= 0)
        return image.index;
    auto found = idByName.find(image.name);
    if (found != idByName.end())
        return found->second;
    auto [slot, inserted] = idByName.emplace(image.name, -1);
    slot->second = imageBag.find(image.name);
    return slot->second;
}

Sprite* SpriteCache::get(const qor::things::ImageRef& image) {
    return get(indexOf(image));
}

Sprite* SpriteCache::get(int id) {
    const ImageDecoder::Request request = makeRequest(ImageDecoder::Plain, id);
    auto found = plainSprites.find(id);
    if (found != plainSprites.end())
        return serve(found->second, request);
    Entry& entry = plainSprites[id];
    const bool hd = hdEntry(id) != nullptr;
    const bool async = hd && hdAsync(id);
    if (hd && !async)
        entry = decodeHd(request);
    if (!entry.sprite) {
        if (const qor::video::DecodedImage* image = decodeImage(id)) {
            entry = makeSprite(image->pixels, image->width, image->height, true, static_cast<float>(image->offsetX),
                               static_cast<float>(image->offsetY), false);
            // Tiles and edges come back for the floor's composites, images with
            // colour classes for recolouring; the rest are done with.
            if (image->type > 1 && image->materials.empty())
                decodedImages.erase(id);
            entry.hdPending = hd && async;
            // Nothing can stand in for an HD image whose stock one failed.
            if (!entry.sprite && async)
                entry = decodeHd(request);
        } else if (async) {
            entry = decodeHd(request);
        }
    }
    return serve(entry, request);
}

Sprite* SpriteCache::serve(Entry& entry) {
    if (!entry.sprite)
        return nullptr;
    touch(entry);
    return &*entry.sprite;
}

Sprite* SpriteCache::serve(Entry& entry, const ImageDecoder::Request& request) {
    if (!entry.sprite)
        return nullptr;
    if (entry.hdPending)
        requestHd(entry, request);
    touch(entry);
    return &*entry.sprite;
}

void SpriteCache::requestHd(Entry& entry, const ImageDecoder::Request& request) {
    if (!decoder_)
        return;
    const std::uint64_t now = SDL_GetTicks();
    if (entry.lastHdRequest != 0 && now - entry.lastHdRequest < kRequestIntervalMs)
        return;
    entry.lastHdRequest = now;
    decoder_->request(request, now);
}

void SpriteCache::touch(Entry& entry) {
    const std::uint64_t now = SDL_GetTicks();
    entry.lastUsed = now;
    if (entry.atlasPage >= 0 && static_cast<std::size_t>(entry.atlasPage) < atlasPages.size())
        atlasPages[static_cast<std::size_t>(entry.atlasPage)].lastUsed = now;
    if (bc7Pages_)
        for (const int page : {entry.bc7Page, entry.materialPage})
            if (page >= 0 && static_cast<std::size_t>(page) < bc7Pages_->pages.size())
                bc7Pages_->pages[static_cast<std::size_t>(page)].lastUse = now;
}

const qor::video::DecodedImage* SpriteCache::decodeImage(int id) {
    if (id < 0)
        return nullptr;
    const bool packOnly = static_cast<std::size_t>(id) >= imageBag.entries.size();
    if (packOnly && (!pack_ || static_cast<std::size_t>(id) >= pack_->entries().size()))
        return nullptr;
    auto found = decodedImages.find(id);
    if (found != decodedImages.end())
        return found->second ? &*found->second : nullptr;
    std::optional<qor::video::DecodedImage>& value = decodedImages[id];
    if (packOnly) {
        // An image the pack adds beyond the bag, at its stock size.
        const qor::video::PackEntry& e = pack_->entries()[static_cast<std::size_t>(id)];
        if (e.present() && static_cast<std::int32_t>(e.width) == e.sourceWidth)
            if (auto image = readPackSlot(id, false))
                value = qor::video::stockImage(std::move(*image));
        return value ? &*value : nullptr;
    }
    if (auto replaced = decodeContentImage(id)) {
        value = std::move(replaced);
        return &*value;
    }
    const qor::video::ImageBag::Entry& bagEntry = imageBag.entries[static_cast<std::size_t>(id)];
    try {
        if (bagEntry.segment >= imageBag.segments.size())
            throw qor::FormatError("video.idx: image " + std::to_string(id) + " names segment " +
                                       std::to_string(bagEntry.segment) + ", which does not exist",
                                   "video.idx", std::nullopt);
        const std::vector<std::uint8_t>& bytes = segmentBytes(bagEntry.segment);
        if (bagEntry.offset > bytes.size() || bytes.size() - bagEntry.offset < bagEntry.length)
            throw qor::FormatError("video.bag: image " + std::to_string(id) + " runs past its segment", "video.bag",
                                   std::nullopt);
        value = qor::video::decodeSprite(bytes.data() + bagEntry.offset, bagEntry.length, bagEntry.type);
    } catch (const std::exception& e) {
        SDL_Log("image %d: %s", id, e.what());
        value.reset();
    }
    return value ? &*value : nullptr;
}

const std::vector<std::uint8_t>& SpriteCache::segmentBytes(std::uint32_t segment) {
    for (auto it = segmentCache.begin(); it != segmentCache.end(); ++it)
        if (it->first == segment) {
            segmentCache.splice(segmentCache.begin(), segmentCache, it);
            return segmentCache.front().second;
        }
    std::vector<std::uint8_t> bytes = imageBag.segment(segment);
    ++segmentReads;
    segmentCache.emplace_front(segment, std::move(bytes));
    if (segmentCache.size() > kSegmentCacheSize)
        segmentCache.pop_back();
    return segmentCache.front().second;
}

SpriteCache::Entry SpriteCache::makeSprite(std::span<const std::uint8_t> pixels, int width, int height,
                                           bool atlasAllowed, float offsetX, float offsetY, bool forMap) {
    Entry out;
    if (width <= 0 || height <= 0)
        return out;
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (pixels.size() < bytes)
        return out;
    ++imagesMade;
    if (atlasAllowed && width <= kAtlasMaxWidth && height <= kAtlasMaxHeight &&
        placeOnAtlas(pixels, width, height, offsetX, offsetY, forMap, out))
        return out;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture)
        return out;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    Sprite sprite;
    sprite.texture = texture;
    sprite.width = static_cast<float>(width);
    sprite.height = static_cast<float>(height);
    sprite.offsetX = offsetX;
    sprite.offsetY = offsetY;
    sprite.source = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    out.sprite = sprite;
    out.bytes = bytes;
    ownTextureBytes += bytes;
    out.wantedByMap = forMap;
    return out;
}

int SpriteCache::openPage(bool forMap) {
    std::size_t slot = 0;
    while (slot < atlasPages.size() && atlasPages[slot].texture)
        ++slot;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kAtlasSide, kAtlasSide);
    if (!texture)
        return -1;
    if (slot == atlasPages.size())
        atlasPages.emplace_back();
    AtlasPage& page = atlasPages[slot];
    page = AtlasPage{};
    page.texture = texture;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    page.forMap = forMap;
    if (forMap)
        mapPageBytes += kAtlasPageBytes;
    return static_cast<int>(slot);
}

bool SpriteCache::placeOnAtlas(std::span<const std::uint8_t> pixels, int width, int height, float offsetX,
                               float offsetY, bool forMap, Entry& out) {
    const int kind = forMap ? 1 : 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int p = currentPage[kind];
        if (p < 0 || atlasPages[static_cast<std::size_t>(p)].full) {
            p = openPage(forMap);
            currentPage[kind] = p;
            if (p < 0)
                return false;
        }
        AtlasPage& page = atlasPages[static_cast<std::size_t>(p)];
        if (page.x + width + 4 > kAtlasSide) { // the shelf is full
            flushPage(p);
            page.shelfY += page.shelfHeight;
            page.x = 0;
            page.shelfHeight = 0;
            std::fill(page.staging.begin(), page.staging.end(), std::uint8_t{0});
        }
        if (page.shelfY + height + 4 > kAtlasSide) { // the page is full
            flushPage(p);
            page.full = true;
            page.staging = {};
            continue;
        }
        if (page.staging.empty())
            page.staging.assign(kStagingPitch * kStagingRows, 0);
        // The image with a one-pixel repeated border; row 0 and column 0 of
        // the cell stay transparent.
        const std::size_t rowBytes = std::size_t(width) * 4;
        std::uint8_t* strip = page.staging.data();
        for (int r = 0; r < height; ++r) {
            std::uint8_t* row = strip + std::size_t(r + 2) * kStagingPitch;
            std::memcpy(row + std::size_t(page.x + 2) * 4, pixels.data() + std::size_t(r) * rowBytes, rowBytes);
            std::memcpy(row + std::size_t(page.x + 1) * 4, row + std::size_t(page.x + 2) * 4, 4);
            std::memcpy(row + std::size_t(page.x + width + 2) * 4, row + std::size_t(page.x + width + 1) * 4, 4);
        }
        const std::size_t borderBytes = std::size_t(width + 2) * 4;
        const std::size_t column = std::size_t(page.x + 1) * 4;
        std::memcpy(strip + kStagingPitch + column, strip + 2 * kStagingPitch + column, borderBytes);
        std::memcpy(strip + std::size_t(height + 2) * kStagingPitch + column,
                    strip + std::size_t(height + 1) * kStagingPitch + column, borderBytes);
        const SDL_Rect cell{page.x, page.shelfY, width + 4, height + 4};
        if (page.dirty.w <= 0)
            page.dirty = cell;
        else
            SDL_GetRectUnion(&page.dirty, &cell, &page.dirty);
        const int x = page.x;
        page.x += width + 2;
        page.shelfHeight = std::max(page.shelfHeight, height + 4);

        Sprite sprite;
        sprite.texture = page.texture;
        sprite.width = static_cast<float>(width);
        sprite.height = static_cast<float>(height);
        sprite.offsetX = offsetX;
        sprite.offsetY = offsetY;
        sprite.source = {static_cast<float>(x + 2), static_cast<float>(page.shelfY + 2), static_cast<float>(width),
                         static_cast<float>(height)};
        sprite.owner = this;
        sprite.atlasPage = p;
        out.sprite = sprite;
        out.atlasPage = p;
        out.wantedByMap = forMap;
        return true;
    }
    return false;
}

void SpriteCache::flushPage(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= atlasPages.size())
        return;
    AtlasPage& page = atlasPages[static_cast<std::size_t>(index)];
    if (!page.texture || page.staging.empty() || page.dirty.w <= 0)
        return;
    const std::uint8_t* from =
        page.staging.data() + std::size_t(page.dirty.y - page.shelfY) * kStagingPitch + std::size_t(page.dirty.x) * 4;
    SDL_UpdateTexture(page.texture, &page.dirty, from, static_cast<int>(kStagingPitch));
    page.dirty = {0, 0, 0, 0};
}

std::uint64_t SpriteCache::textureBytes() const {
    std::uint64_t total = ownTextureBytes;
    for (const AtlasPage& page : atlasPages)
        if (page.texture)
            total += kAtlasPageBytes;
    if (bc7Pages_)
        total += bc7Pages_->pageBytes;
    return total;
}

} // namespace qorsdl
