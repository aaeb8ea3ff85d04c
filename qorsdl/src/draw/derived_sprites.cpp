// The sprite cache's derived sprites: images recoloured in a colour set,
// grey-tinted images and the pending-edit variants of images.
#include "qorsdl/src/draw/recolouring.h"
#include "qorsdl/src/draw/sprite_cache.h"

#include <fmt/format.h>

#include <algorithm>

namespace qorsdl {

Sprite* SpriteCache::recoloured(const qor::things::ImageRef& image, const ColourSet& colours) {
    return recolouredById(indexOf(image), colours);
}

Sprite* SpriteCache::recolouredOnGpu(int id, const ColourSet& colours) {
    const ImageDecoder::Request request = makeRequest(ImageDecoder::Material, id);
    auto [slot, inserted] = materialSprites.try_emplace(id);
    Entry& material = slot->second;
    const bool hd = inserted && hdEntry(id) != nullptr;
    // The HD material image at once, unless the decoder brings it later.
    if (hd && !hdAsync(id))
        material = decodeHd(request);
    if (inserted && !material.sprite) {
        const qor::video::DecodedImage* decoded = decodeImage(id);
        const std::size_t count =
            decoded ? std::size_t(std::max(decoded->width, 0)) * std::size_t(std::max(decoded->height, 0)) : 0;
        if (decoded && count > 0 && decoded->pixels.size() >= count * 4 && decoded->materials.size() >= count) {
            const std::vector<std::uint8_t> doubled =
                materialImage(decoded->pixels.data(), decoded->materials.data(), decoded->width, decoded->height);
            material = makeSprite(doubled, decoded->width * 2, decoded->height, true,
                                  static_cast<float>(decoded->offsetX), static_cast<float>(decoded->offsetY), false);
            if (material.sprite) {
                // Drawn at the stock image's size, though its region is twice as wide.
                material.sprite->width = static_cast<float>(decoded->width);
                material.sprite->height = static_cast<float>(decoded->height);
            }
            material.hdPending = hd && hdAsync(id);
        }
    }
    if (!material.sprite || !material.sprite->texture)
        return get(id);
    if (material.hdPending)
        requestHd(material, request);
    touch(material);
    const auto key = std::make_pair(id, colours);
    if (auto found = colourSetSprites.find(key); found != colourSetSprites.end())
        return &*found->second.sprite;
    Entry& entry = colourSetSprites[key];
    entry.sprite = material.sprite;
    entry.sprite->colours = colours;
    entry.atlasPage = material.atlasPage;
    entry.lastUsed = material.lastUsed;
    return &*entry.sprite;
}

Sprite* SpriteCache::recolouredById(int id, const ColourSet& colours) {
    if (materialState)
        return recolouredOnGpu(id, colours);
    // The CPU path: one sprite per image and colour set, under a readable key.
    Sprite* plain = get(id);
    if (!plain)
        return nullptr;
    const auto indexKey = std::make_pair(id, colours);
    const auto request = [&] {
        ImageDecoder::Request r = makeRequest(ImageDecoder::Recoloured, id);
        r.colourSet = colours;
        r.name = recolouredKey(id, colours);
        return r;
    };
    if (auto found = recolouredIndex.find(indexKey); found != recolouredIndex.end()) {
        Entry& entry = *found->second;
        if (entry.sprite && entry.hdPending)
            requestHd(entry, request());
        return serve(entry);
    }
    const ImageDecoder::Request asked = request();
    auto [slot, inserted] = namedSprites.try_emplace(asked.name);
    Entry& entry = slot->second;
    const bool hd = inserted && hdEntry(id) != nullptr;
    if (hd && !hdAsync(id)) {
        // The HD image recoloured at once; without it the stock one serves.
        entry = decodeHd(asked);
        if (!entry.sprite) {
            namedSprites.erase(slot);
            return plain;
        }
    } else if (inserted) {
        const qor::video::DecodedImage* decoded = decodeImage(id);
        if (!decoded || decoded->pixels.empty() || decoded->materials.empty()) {
            namedSprites.erase(slot); // cannot be recoloured
            return plain;
        }
        const std::size_t count = std::size_t(decoded->width) * std::size_t(decoded->height);
        if (decoded->pixels.size() < count * 4 || decoded->materials.size() < count) {
            namedSprites.erase(slot);
            return plain;
        }
        std::vector<std::uint8_t> pixels(decoded->pixels.begin(), decoded->pixels.begin() + std::ptrdiff_t(count * 4));
        tintPixels(pixels.data(), decoded->materials.data(), count, colours);
        const float offsetX = plain->offsetX, offsetY = plain->offsetY, width = plain->width, height = plain->height;
        entry = makeSprite(pixels, decoded->width, decoded->height, true, offsetX, offsetY, false);
        if (entry.sprite) {
            entry.sprite->width = width;
            entry.sprite->height = height;
        }
        entry.hdPending = hd;
    }
    recolouredIndex.emplace(indexKey, &entry);
    return serve(entry, asked);
}

std::string SpriteCache::recolouredKey(int id, const ColourSet& colours) {
    std::string key = fmt::format("t{}", id);
    for (int slot = 0; slot < 7; ++slot) {
        const std::uint8_t* c = colours.colour(slot);
        key += fmt::format(":{:02x}{:02x}{:02x}", c[0], c[1], c[2]);
    }
    return key;
}

Sprite* SpriteCache::tinted(const qor::things::ImageRef& image, std::uint32_t colour) {
    const int id = indexOf(image);
    const std::uint8_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    const std::uint32_t packed = (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue;
    const auto key = std::make_pair(id, packed);
    ImageDecoder::Request request = makeRequest(ImageDecoder::Tinted, id);
    request.colour = packed;
    if (auto found = tintedSprites.find(key); found != tintedSprites.end())
        return serve(found->second, request);
    tintedSprites.try_emplace(key);
    Sprite* plain = get(id);
    if (!plain)
        return nullptr;
    const bool hd = hdEntry(id) != nullptr;
    if (hd && !hdAsync(id)) {
        // The HD image tinted at once.
        Entry& entry = tintedSprites[key];
        entry = decodeHd(request);
        return serve(entry);
    }
    const qor::video::DecodedImage* decoded = decodeImage(id);
    if (!decoded || decoded->pixels.empty())
        return nullptr;
    const std::size_t count = std::size_t(decoded->width) * std::size_t(decoded->height);
    if (decoded->pixels.size() < count * 4)
        return nullptr;
    std::vector<std::uint8_t> pixels(decoded->pixels.begin(), decoded->pixels.begin() + std::ptrdiff_t(count * 4));
    greyTintPixels(pixels.data(), count, red, green, blue);
    const float offsetX = plain->offsetX, offsetY = plain->offsetY, width = plain->width, height = plain->height;
    Entry& entry = tintedSprites[key];
    entry = makeSprite(pixels, decoded->width, decoded->height, true, offsetX, offsetY, false);
    if (!entry.sprite)
        return nullptr;
    entry.sprite->width = width;
    entry.sprite->height = height;
    // The stock picture stands in until the decoder brings the HD one.
    entry.hdPending = hd;
    return serve(entry, request);
}

Sprite* SpriteCache::ghost(int id, std::uint8_t tintKind) {
    const std::string key = fmt::format("pending:{}:{}", id, tintKind);
    if (auto found = namedSprites.find(key); found != namedSprites.end())
        return serve(found->second);
    Sprite* plain = get(id);
    const qor::video::DecodedImage* decoded = plain ? decodeImage(id) : nullptr;
    namedSprites.try_emplace(key);
    if (!plain || !decoded || decoded->pixels.empty())
        return nullptr;
    const std::size_t count = std::size_t(decoded->width) * std::size_t(decoded->height);
    if (decoded->pixels.size() < count * 4)
        return nullptr;
    std::vector<std::uint8_t> pixels(decoded->pixels.begin(), decoded->pixels.begin() + std::ptrdiff_t(count * 4));
    pendingEditPixels(pixels.data(), count, decoded->width, tintKind);
    const float offsetX = plain->offsetX, offsetY = plain->offsetY, width = plain->width, height = plain->height;
    Entry& entry = namedSprites[key];
    entry = makeSprite(pixels, decoded->width, decoded->height, true, offsetX, offsetY, false);
    if (!entry.sprite)
        return nullptr;
    entry.sprite->width = width;
    entry.sprite->height = height;
    return serve(entry);
}

} // namespace qorsdl
