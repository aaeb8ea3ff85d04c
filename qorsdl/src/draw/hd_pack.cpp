// The HD image pack in the sprite cache: opening and attaching a pack,
// main-thread decoding, HD textures of their own or on shared BC7 pages, the
// raw pack images of the floor, forgetting textures and the memory report.
#include "qorsdl/src/draw/sprite_cache.h"

#include "qorsdl/src/gpu/pack_pages.h"

#include "qor/core/crc32.h"
#include "qor/core/files.h"
#include "qor/video/image_pack.h"
#include "qor/video/sprite_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <thread>

namespace qorsdl {
namespace {

constexpr std::uint8_t kBc7Kind = 0;
constexpr std::uint8_t kMaterialKind = 1;
constexpr std::uint8_t kOnDemandClass = 2;

} // namespace

std::unique_ptr<qor::video::ImagePack> openImagePack(const std::filesystem::path& packPath,
                                                     const std::filesystem::path& indexPath) {
    const std::string where = packPath.string();
    try {
        auto pack = std::make_unique<qor::video::ImagePack>(packPath, qor::video::hdPackBounds());
        if (pack->sourceCrc() != 0) {
            const std::vector<std::uint8_t> index = qor::readFile(indexPath, qor::kMaxGameFileBytes);
            const std::uint32_t crc = qor::crc32(index.data(), index.size());
            if (crc != pack->sourceCrc()) {
                SDL_Log("image pack %s: made from another video.idx (CRC %08X, the game's is %08X); not used",
                        where.c_str(), static_cast<unsigned>(pack->sourceCrc()), static_cast<unsigned>(crc));
                return nullptr;
            }
        }
        unsigned hd = 0;
        for (const qor::video::PackEntry& e : pack->entries())
            if (e.present() && static_cast<std::int32_t>(e.width) > e.sourceWidth)
                ++hd;
        SDL_Log("image pack %s: %u images, %u in high definition", where.c_str(),
                static_cast<unsigned>(pack->entries().size()), hd);
        return pack;
    } catch (const std::exception& e) {
        SDL_Log("image pack %s: %s", where.c_str(), e.what());
        return nullptr;
    }
}

int hdWorkerCount(unsigned hardwareThreads) {
    const unsigned half = hardwareThreads / 2;
    return half == 0 ? 1 : static_cast<int>(std::min(half, 4u));
}

int hdWorkerCount() {
    return hdWorkerCount(std::thread::hardware_concurrency());
}

void SpriteCache::setImagePack(std::unique_ptr<qor::video::ImagePack> pack, const std::filesystem::path& decoderPath) {
    decoder_.reset();
    clear();
    bc7Pages_.reset();
    pack_ = std::move(pack);
    slotByName.clear();
    oversizeLogged_.clear();
    hdSlotFits_.clear();
    hdMisfits_ = 0;
    if (!pack_)
        return;
    const bool anyBc7 = std::any_of(pack_->entries().begin(), pack_->entries().end(),
                                    [](const auto& e) { return e.present() && e.codec == qor::video::kCodecBc7; });
    if (anyBc7) {
        bc7Pages_ = PackPages::create(renderer, materialState ? static_cast<SDL_GPUShader*>(materialShader) : nullptr);
        SDL_Log("image pack: BC7 images %s",
                bc7Pages_ ? "uploaded as BC7 to shared pages" : "decoded to RGBA (no BC7 on this renderer)");
    }
    if (!decoderPath.empty()) {
        const int count = hdWorkerCount();
        decoder_ = std::make_unique<ImageDecoder>(decoderPath, count);
        SDL_Log("image pack: HD images decoded on %d worker thread%s%s", count, count == 1 ? "" : "s",
                hdPlaceholders ? " (the originals drawn till they're in: --hd-placeholders)" : "");
    }
}

void SpriteCache::clear() {
    for (auto* map : {&plainSprites, &materialSprites})
        for (auto& [id, entry] : *map)
            releaseSprite(entry);
    for (auto& [key, entry] : tintedSprites)
        releaseSprite(entry);
    for (auto& [key, entry] : namedSprites)
        releaseSprite(entry);
    for (AtlasPage& page : atlasPages)
        if (page.texture)
            SDL_DestroyTexture(page.texture);
    atlasPages.clear();
    if (bc7Pages_)
        bc7Pages_->clear();
    currentPage[0] = currentPage[1] = -1;
    ownTextureBytes = 0;
    plainSprites.clear();
    tintedSprites.clear();
    namedSprites.clear();
    materialSprites.clear();
    colourSetSprites.clear();
    recolouredIndex.clear();
    decodedImages.clear();
    packImages.clear();
    pendingRawSlots.clear();
    lastRawRequest.clear();
    lastBuiltRequest.clear();
    resetPreloads();
    floorWaitTiles.clear();
    floorWaitComposites.clear();
    mapPageBytes = 0;
    newGeneration();
}

SpriteCache::Entry SpriteCache::decodeHd(const ImageDecoder::Request& request) {
    const std::uint64_t start = SDL_GetTicksNS();
    ImageDecoder::Result result = prepareImage(request, readPackSlot(request.slot, request.keepBc7 != 0));
    Entry entry = uploadHd(result, kOnDemandClass);
    ++syncHdCount;
    syncHdMs += static_cast<double>(SDL_GetTicksNS() - start) / 1e6;
    return entry;
}

SpriteCache::Entry SpriteCache::uploadHd(ImageDecoder::Result& result, std::uint8_t pageClass) {
    Entry out;
    if (!result.hasImage || result.planes.empty())
        return out;
    if (result.planes[0].blockCompressed) {
        if (!bc7Pages_)
            return out;
        return uploadBc7(result, pageClass);
    }
    auto makeTexture = [&](const ImagePlane& plane) -> SDL_Texture* {
        if (plane.width < 1 || plane.height < 1 ||
            plane.bytes.size() < std::uint64_t(plane.pitch) * std::uint64_t(plane.height))
            return nullptr;
        SDL_Texture* texture = SDL_CreateTexture(renderer, static_cast<SDL_PixelFormat>(plane.format),
                                                 SDL_TEXTUREACCESS_STATIC, plane.width, plane.height);
        if (!texture)
            return nullptr;
        SDL_UpdateTexture(texture, nullptr, plane.bytes.data(), plane.pitch);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
        return texture;
    };
    const ImagePlane& first = result.planes[0];
    SDL_Texture* texture = makeTexture(first);
    if (!texture)
        return out;
    Sprite sprite;
    sprite.texture = texture;
    sprite.width = result.sizes[0];
    sprite.height = result.sizes[1];
    sprite.offsetX = result.sizes[2];
    sprite.offsetY = result.sizes[3];
    sprite.hd = true;
    sprite.source = {0, 0, static_cast<float>(first.width), static_cast<float>(first.height)};
    sprite.scaleMode = SDL_SCALEMODE_LINEAR;
    std::uint64_t bytes = std::uint64_t(first.width) * std::uint64_t(first.height) * 4;
    for (std::size_t i = 1; i < result.planes.size(); ++i) {
        const ImagePlane& plane = result.planes[i];
        SDL_Texture* level = makeTexture(plane);
        if (!level)
            break; // the levels made so far serve
        SpriteLevel l;
        l.texture = level;
        l.rect = {0, 0, static_cast<float>(plane.width), static_cast<float>(plane.height)};
        sprite.levels.push_back(l);
        bytes += std::uint64_t(plane.width) * std::uint64_t(plane.height) * 4;
    }
    out.sprite = sprite;
    out.bytes = bytes;
    ownTextureBytes += bytes;
    ++imagesMade;
    ++hdLogged;
    if (hdLogged <= 3) {
        const int width = result.kind == ImageDecoder::Material ? first.width / 2 : first.width;
        SDL_Log("image pack: %d (%s) in high definition, %dx%d for %.0fx%.0f", result.slot, result.imageName.c_str(),
                width, first.height, static_cast<double>(result.sizes[0]), static_cast<double>(result.sizes[1]));
    }
    return out;
}

SpriteCache::Entry SpriteCache::uploadBc7(ImageDecoder::Result& result, std::uint8_t pageClass) {
    Entry out;
    if (!bc7Pages_)
        return out;
    std::vector<PackPages::Image> levels;
    for (const ImagePlane& plane : result.planes)
        levels.push_back({plane.width, plane.height, plane.bytes.data(), plane.bytes.size()});
    std::vector<PackPages::Position> positions;
    const int page = bc7Pages_->place(kBc7Kind, pageClass, levels.data(), levels.size(), positions);
    if (page < 0 || positions.size() != levels.size())
        return out;
    const bool material = result.kind == ImageDecoder::Material;
    int materialPage = -1;
    std::vector<PackPages::Position> planePositions;
    if (material) {
        std::vector<PackPages::Image> planes;
        for (std::size_t i = 0; i < result.planes.size() && i < result.materialPlanes.size(); ++i)
            planes.push_back({result.planes[i].width, result.planes[i].height, result.materialPlanes[i].data(),
                              result.materialPlanes[i].size()});
        if (planes.size() != levels.size())
            return out;
        materialPage = bc7Pages_->place(kMaterialKind, pageClass, planes.data(), planes.size(), planePositions);
        if (materialPage < 0 || planePositions.size() != planes.size())
            return out;
    }
    const PackPages::Page& bc7 = bc7Pages_->pages[static_cast<std::size_t>(page)];
    Sprite sprite;
    sprite.texture = bc7.texture;
    sprite.width = result.sizes[0];
    sprite.height = result.sizes[1];
    sprite.offsetX = result.sizes[2];
    sprite.offsetY = result.sizes[3];
    sprite.hd = true;
    sprite.scaleMode = SDL_SCALEMODE_LINEAR;
    sprite.owner = this;
    sprite.sharedPage = true;
    sprite.bc7Page = page;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const SDL_FRect rect{static_cast<float>(positions[i].x), static_cast<float>(positions[i].y),
                             static_cast<float>(levels[i].width), static_cast<float>(levels[i].height)};
        if (i == 0) {
            sprite.source = rect;
            continue;
        }
        SpriteLevel l;
        l.texture = bc7.texture;
        l.rect = rect;
        if (material) {
            l.planeX = static_cast<float>(planePositions[i].x);
            l.planeY = static_cast<float>(planePositions[i].y);
        }
        sprite.levels.push_back(l);
    }
    if (material) {
        const PackPages::Page& classes = bc7Pages_->pages[static_cast<std::size_t>(materialPage)];
        sprite.planeState = classes.renderState;
        sprite.planeTexture = classes.gpuTexture;
        sprite.planeRect[0] = static_cast<float>(planePositions[0].x);
        sprite.planeRect[1] = static_cast<float>(planePositions[0].y);
        sprite.planeRect[2] = static_cast<float>(levels[0].width);
        sprite.planeRect[3] = static_cast<float>(levels[0].height);
    }
    out.sprite = sprite;
    out.bc7Page = page;
    out.materialPage = materialPage;
    ++imagesMade;
    ++hdLogged;
    if (hdLogged <= 3)
        SDL_Log("image pack: %d (%s) in high definition as BC7, %dx%d for %.0fx%.0f, %zu levels", result.slot,
                result.imageName.c_str(), levels[0].width, levels[0].height, static_cast<double>(result.sizes[0]),
                static_cast<double>(result.sizes[1]), levels.size());
    return out;
}

SpriteCache::PackImageEntry* SpriteCache::packImage(int slot) {
    if (!pack_ || slot < 0 || static_cast<std::size_t>(slot) >= pack_->entries().size())
        return nullptr;
    const std::uint64_t now = SDL_GetTicks();
    if (auto found = packImages.find(slot); found != packImages.end()) {
        found->second.lastUse = now;
        return &found->second;
    }
    PackImageEntry& entry = packImages[slot];
    if (hdScale(slot) > 1) {
        if (decoder_ && static_cast<std::size_t>(slot) < imageBag.entries.size()) {
            pendingRawSlots.insert(slot);
            requestRaw(slot);
        } else if (auto image = readPackSlot(slot, false)) {
            entry.image = std::make_shared<const qor::video::PackImage>(std::move(*image));
        }
    }
    entry.lastUse = now;
    return &entry;
}

std::shared_ptr<const qor::video::PackImage> SpriteCache::sharedPackImage(int slot) const {
    auto found = packImages.find(slot);
    return found == packImages.end() ? nullptr : found->second.image;
}

void SpriteCache::releaseSprite(Entry& entry) {
    if (!entry.sprite)
        return;
    Sprite& sprite = *entry.sprite;
    if (entry.atlasPage < 0 && entry.bc7Page < 0 && !sprite.sharedPage && entry.bytes > 0) {
        if (sprite.texture)
            SDL_DestroyTexture(sprite.texture);
        for (const SpriteLevel& l : sprite.levels)
            if (l.texture && l.texture != sprite.texture)
                SDL_DestroyTexture(l.texture);
        ownTextureBytes -= std::min(ownTextureBytes, entry.bytes);
        entry.bytes = 0;
    }
    entry.sprite.reset();
}

void SpriteCache::markLivePages() {
    if (!bc7Pages_)
        return;
    for (PackPages::Page& page : bc7Pages_->pages)
        page.inUse = false;
    auto mark = [&](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < bc7Pages_->pages.size())
            bc7Pages_->pages[static_cast<std::size_t>(index)].inUse = true;
    };
    for (auto* map : {&plainSprites, &materialSprites})
        for (const auto& [id, entry] : *map)
            if (entry.sprite && (entry.wantedByMap || entry.wantedBySession)) {
                mark(entry.bc7Page);
                mark(entry.materialPage);
            }
}

void SpriteCache::forgetColourSets(const std::set<int>& ids) {
    // GPU-recoloured sprites copy their material image's sprite: forgetting
    // one means forgetting them too, and whatever still points at them.
    bool any = false;
    for (auto it = colourSetSprites.begin(); it != colourSetSprites.end();) {
        if (ids.count(it->first.first)) {
            it = colourSetSprites.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    if (any) {
        newGeneration();
        recolouredIndex.clear();
    }
}

void SpriteCache::dropBc7Page(int page) {
    if (!bc7Pages_ || page < 0)
        return;
    auto onPage = [&](const Entry& e) { return e.bc7Page == page || e.materialPage == page; };
    std::set<int> materials;
    std::erase_if(plainSprites, [&](const auto& kv) { return onPage(kv.second); });
    for (auto it = materialSprites.begin(); it != materialSprites.end();) {
        if (onPage(it->second)) {
            materials.insert(it->first);
            it = materialSprites.erase(it);
        } else {
            ++it;
        }
    }
    forgetColourSets(materials);
    newGeneration();
    recolouredIndex.clear();
    bc7Pages_->freePage(page);
}

void SpriteCache::dropAtlasPage(int page) {
    if (page < 0 || static_cast<std::size_t>(page) >= atlasPages.size())
        return;
    auto onPage = [&](const Entry& e) { return e.sprite && e.atlasPage == page; };
    std::erase_if(plainSprites, [&](const auto& kv) { return onPage(kv.second); });
    std::erase_if(tintedSprites, [&](const auto& kv) { return onPage(kv.second); });
    std::set<int> materials;
    for (auto it = materialSprites.begin(); it != materialSprites.end();) {
        if (onPage(it->second)) {
            materials.insert(it->first);
            it = materialSprites.erase(it);
        } else {
            ++it;
        }
    }
    forgetColourSets(materials);
    const std::size_t before = namedSprites.size();
    std::erase_if(namedSprites, [&](const auto& kv) { return onPage(kv.second); });
    if (namedSprites.size() != before || !materials.empty()) {
        newGeneration();
        recolouredIndex.clear();
    }
    AtlasPage& p = atlasPages[static_cast<std::size_t>(page)];
    if (p.texture)
        SDL_DestroyTexture(p.texture);
    p = AtlasPage{};
    for (int& current : currentPage)
        if (current == page)
            current = -1;
}

std::string SpriteCache::memoryReport() const {
    std::uint64_t pages = 0;
    for (const AtlasPage& page : atlasPages)
        if (page.texture)
            ++pages;
    const std::uint64_t shared = bc7Pages_ ? bc7Pages_->pageBytes : 0;
    std::string text =
        fmt::format("{} MB: {} atlas pages, {} MB in textures of their own",
                    (ownTextureBytes + pages * kAtlasPageBytes + shared) >> 20, pages, ownTextureBytes >> 20);
    if (bc7Pages_) {
        const PackPages& p = *bc7Pages_;
        text += fmt::format(
            ", {} BC7 pages + {} material pages ({} MB, {} MB of it images; {} made in {:.1f} ms, "
            "worst {:.1f} ms; {} uploads, {} MB in {:.1f} ms)",
            p.pageCount(kBc7Kind), p.pageCount(kMaterialKind), p.pageBytes >> 20, p.imageBytes >> 20, p.pagesMade,
            p.makeMs, p.worstMakeMs, p.flushes, p.bytesUploaded >> 20, p.uploadMs);
    }
    return text;
}

void SpriteCache::prepareShared(const Sprite& sprite) {
    if (!bc7Pages_ || !sprite.sharedPage)
        return;
    if (sprite.bc7Page >= 0 && static_cast<std::size_t>(sprite.bc7Page) < bc7Pages_->pages.size())
        bc7Pages_->pages[static_cast<std::size_t>(sprite.bc7Page)].lastUse = SDL_GetTicks();
    // A failed upload is mended at the end of the frame, never under a draw
    // that still holds the sprite.
    if (!bc7Pages_->uploads.empty())
        bc7Pages_->flush();
}

void SpriteCache::dropFailedPages() {
    if (!bc7Pages_)
        return;
    for (std::size_t i = 0; i < bc7Pages_->pages.size(); ++i)
        if (bc7Pages_->pages[i].failed && bc7Pages_->pages[i].gpuTexture)
            dropBc7Page(static_cast<int>(i));
}

bool SpriteCache::hdAsync(int id) const {
    return hdPlaceholders && decoder_ && id >= 0 && static_cast<std::size_t>(id) < imageBag.entries.size();
}

const qor::video::PackEntry* SpriteCache::hdClaim(int id) const {
    if (!pack_ || id < 0 || static_cast<std::size_t>(id) >= pack_->entries().size() || contentImagePack(id))
        return nullptr;
    const qor::video::PackEntry& e = pack_->entries()[static_cast<std::size_t>(id)];
    // Floor tiles and edges are drawn from raw pack images by the floor.
    if (!e.present() || !(e.sourceWidth < static_cast<std::int32_t>(e.width)) || e.type <= 1)
        return nullptr;
    return &e;
}

const qor::video::PackEntry* SpriteCache::hdEntry(int id) {
    const qor::video::PackEntry* e = hdClaim(id);
    return e && hdSlotFitsBag(id) ? e : nullptr;
}

bool SpriteCache::hdSlotFitsBag(int id) {
    if (!pack_ || id < 0 || static_cast<std::size_t>(id) >= pack_->entries().size())
        return false;
    if (hdSlotFits_.size() != pack_->entries().size())
        hdSlotFits_.assign(pack_->entries().size(), 0);
    std::uint8_t& known = hdSlotFits_[static_cast<std::size_t>(id)];
    if (known != 0)
        return known == 1;
    const qor::video::PackEntry& e = pack_->entries()[static_cast<std::size_t>(id)];
    // A slot past the bag's last image is one only the pack adds (looked up
    // by its name, often by a mod's screen): there is no stock image for it
    // to stand in for, so its header alone bounds it. Decoded whole on the
    // caller's thread, a picture of thousands of pixels a side would hold the
    // frame for most of a second and take hundreds of megabytes.
    if (static_cast<std::size_t>(id) >= imageBag.entries.size()) {
        const auto most = [](std::int32_t stock) { return kPackOnlyMaxScale * std::max<std::int64_t>(stock, 0); };
        const bool fits =
            std::int64_t{e.width} <= most(e.sourceWidth) && std::int64_t{e.height} <= most(e.sourceHeight);
        known = fits ? 1 : 2;
        if (!fits && ++hdMisfits_ <= 3) {
            std::string name;
            try {
                name = std::string(pack_->name(static_cast<std::size_t>(id)));
            } catch (const std::exception&) {
            }
            SDL_Log(
                "image pack slot %d (%s): %ux%u for a %dx%d picture, more than %d times its size each way: "
                "not drawn",
                id, name.c_str(), static_cast<unsigned>(e.width), static_cast<unsigned>(e.height), e.sourceWidth,
                e.sourceHeight, static_cast<int>(kPackOnlyMaxScale));
        }
        return fits;
    }
    const qor::video::ImageBag::Entry& image = imageBag.entries[static_cast<std::size_t>(id)];
    std::optional<qor::video::SpriteSize> size;
    try {
        if (image.segment < imageBag.segments.size()) {
            const std::vector<std::uint8_t>& bytes = segmentBytes(image.segment);
            if (image.offset <= bytes.size() && bytes.size() - image.offset >= image.length)
                size = qor::video::spriteSize(std::span(bytes.data() + image.offset, image.length), image.type);
        }
    } catch (const std::exception&) {
        // Its size can't be read: the slot can't be known to fit.
    }
    known = size && *size == qor::video::SpriteSize{e.sourceWidth, e.sourceHeight} ? 1 : 2;
    if (known == 2 && ++hdMisfits_ <= 3)
        SDL_Log("image pack slot %d: made for a %dx%d image, where video.bag's is %s: video.bag's drawn", id,
                e.sourceWidth, e.sourceHeight,
                size ? fmt::format("{}x{}", size->width, size->height).c_str() : "of no size it can read");
    return known == 1;
}

int SpriteCache::hdScale(int slot) {
    if (!pack_ || slot < 0 || static_cast<std::size_t>(slot) >= pack_->entries().size() || contentImagePack(slot))
        return 1;
    const qor::video::PackEntry& e = pack_->entries()[static_cast<std::size_t>(slot)];
    const std::int32_t stored = static_cast<std::int32_t>(e.width);
    if (!e.present() || !(e.sourceWidth > 0 && e.sourceWidth < stored) || stored % e.sourceWidth != 0)
        return 1;
    const int ratio = stored / e.sourceWidth;
    if (!hdSlotFitsBag(slot))
        return 1;
    if (ratio > kMaxHdScale) {
        if (oversizeLogged_.insert(slot).second)
            SDL_Log("image pack slot %d: %d pixels wide for %d, more than %d times: drawn at the stock size", slot,
                    stored, e.sourceWidth, kMaxHdScale);
        return 1;
    }
    return ratio;
}

std::optional<qor::video::PackImage> SpriteCache::readPackSlot(int slot, bool keepBc7) {
    if (!pack_ || slot < 0 || static_cast<std::size_t>(slot) >= pack_->entries().size() ||
        !pack_->entries()[static_cast<std::size_t>(slot)].present())
        return std::nullopt;
    try {
        return pack_->read(static_cast<std::size_t>(slot), false, keepBc7);
    } catch (const std::exception& e) {
        SDL_Log("image pack slot %d: %s", slot, e.what());
        return std::nullopt;
    }
}

std::vector<int> SpriteCache::hdImageIds() const {
    // By the slots' claims: each is checked against video.bag when it is drawn.
    std::vector<int> ids;
    if (!pack_)
        return ids;
    const std::size_t count = std::min(imageBag.entries.size(), pack_->entries().size());
    for (std::size_t i = 0; i < count; ++i)
        if (hdClaim(static_cast<int>(i)))
            ids.push_back(static_cast<int>(i));
    return ids;
}

} // namespace qorsdl
