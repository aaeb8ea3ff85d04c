#include "qorcontent/texture_cache/texture_cache.h"

#include "qorcontent/textures/textures.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace videotools::gui {
namespace {

std::int32_t clampedBudget(std::uint32_t budget) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(budget, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

TextureCache::TextureCache(SDL_Renderer* renderer, std::uint32_t loadsPerFrame)
    : renderer_(renderer), budget_(loadsPerFrame), loadsLeft_(clampedBudget(loadsPerFrame)) {}

TextureCache::~TextureCache() {
    clear();
}

void TextureCache::newFrame() {
    ++frame_;
    loadsLeft_ = clampedBudget(budget_);
    trim();
}

CachedImage* TextureCache::cached(std::int32_t index) {
    auto it = entries_.find(index);
    if (it == entries_.end())
        return nullptr;
    it->second.lastUsed = frame_;
    return &it->second;
}

CachedImage* TextureCache::get(std::int32_t index) {
    if (index < 0 || !decoder_)
        return nullptr;
    if (CachedImage* entry = cached(index))
        return entry;
    if (loadsLeft_ <= 0)
        return nullptr;
    --loadsLeft_;
    return load(index);
}

CachedImage* TextureCache::getNow(std::int32_t index) {
    if (index < 0 || !decoder_)
        return nullptr;
    if (CachedImage* entry = cached(index))
        return entry;
    return load(index);
}

const CachedImage* TextureCache::peek(std::int32_t index) const {
    auto it = entries_.find(index);
    return it == entries_.end() ? nullptr : &it->second;
}

CachedImage* TextureCache::load(std::int32_t index) {
    CachedImage entry;
    try {
        std::optional<SourceImage> image = decoder_(index);
        if (!image) {
            entry.missing = true;
        } else {
            entry.drawWidth = image->drawWidth;
            entry.drawHeight = image->drawHeight;
            entry.offsetX = image->offsetX;
            entry.offsetY = image->offsetY;
            entry.type = image->type;
            entry.headerByte = image->headerByte;
            entry.hasEdgeMask = image->hasEdgeMask;
            entry.note = image->note;
            if (image->width <= 0 || image->height <= 0) {
                entry.empty = true;
            } else {
                entry.width = image->width;
                entry.height = image->height;
                std::array<bool, 256> present{};
                for (std::uint8_t v : image->materialMask)
                    present[v] = true;
                for (int v = 1; v < 256; ++v)
                    if (present[static_cast<std::size_t>(v)])
                        entry.slots.push_back(v - 1);
                entry.texture = makeTexture(renderer_, image->rgba, image->width, image->height);
                if (!entry.slots.empty())
                    entry.tintedTexture = makeTexture(renderer_, tintByMask(image->rgba, image->materialMask),
                                                      image->width, image->height);
            }
        }
    } catch (const std::exception& e) {
        entry.error = e.what();
    }
    entry.lastUsed = frame_;
    auto [it, inserted] = entries_.insert_or_assign(index, std::move(entry));
    (void)inserted;
    return &it->second;
}

void TextureCache::forget(std::int32_t index) {
    entries_.erase(index);
}

void TextureCache::clear() {
    for (auto& [index, entry] : entries_)
        entry.releaseTextures();
    entries_.clear();
}

void TextureCache::trim() {
    if (entries_.size() <= kTrimAbove)
        return;
    std::vector<std::pair<std::uint64_t, std::int32_t>> candidates;
    for (const auto& [index, entry] : entries_)
        if (entry.lastUsed + 1 < frame_)
            candidates.emplace_back(entry.lastUsed, index);
    std::sort(candidates.begin(), candidates.end());
    for (const auto& candidate : candidates) {
        if (entries_.size() <= kTrimTo)
            break;
        entries_.erase(candidate.second);
    }
}

} // namespace videotools::gui
