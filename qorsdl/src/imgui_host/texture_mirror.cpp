#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <algorithm>
#include <cstring>

namespace qorsdl::editor {

namespace {

TextureRect intersect(const TextureRect& a, const TextureRect& b) {
    const int x0 = std::max(a.x, b.x);
    const int y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w);
    const int y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

TextureRect wholeOf(const TextureMirror::Entry& entry) {
    return {0, 0, entry.width, entry.height};
}

void uniteIntoCopies(TextureMirror::Entry& entry, const TextureRect& rect) {
    for (TextureMirror::Copy& copy : entry.copies)
        copy.dirty = unite(copy.dirty, rect);
}

} // namespace

TextureRect unite(const TextureRect& a, const TextureRect& b) {
    if (a.empty())
        return b.empty() ? TextureRect{} : b;
    if (b.empty())
        return a;
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w);
    const int y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

void TextureMirror::track(const void* key, int width, int height) {
    if (!key)
        return;
    const auto [it, added] = entries_.try_emplace(key);
    Entry& entry = it->second;
    if (!added && entry.fromImGui && entry.width == width && entry.height == height)
        return;
    entry.fromImGui = true;
    entry.width = width;
    entry.height = height;
    entry.pixels.clear();
    entry.pixels.shrink_to_fit();
    entry.version = nextVersion_++;
}

void TextureMirror::bumpVersion(const void* key) {
    const auto it = entries_.find(key);
    if (it != entries_.end())
        it->second.version = nextVersion_++;
}

void TextureMirror::markDirty(const void* key, const TextureRect& rect) {
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    const TextureRect clipped = intersect(rect, wholeOf(it->second));
    if (!clipped.empty())
        uniteIntoCopies(it->second, clipped);
}

void TextureMirror::keep(const void* key, const void* pixels, int width, int height, int pitch, std::uint32_t format) {
    Entry& entry = entries_[key];
    if (pixels && width > 0 && height > 0) {
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        entry.pixels.resize(row * static_cast<std::size_t>(height));
        const auto* source = static_cast<const std::uint8_t*>(pixels);
        for (int y = 0; y < height; ++y)
            std::memcpy(entry.pixels.data() + row * static_cast<std::size_t>(y),
                        source + static_cast<std::ptrdiff_t>(pitch) * y, row);
        entry.width = width;
        entry.height = height;
    } else {
        entry.pixels.clear();
        entry.width = 0;
        entry.height = 0;
    }
    entry.bytesPerPixel = 4;
    entry.fromImGui = false;
    entry.pixelFormat = format;
    entry.version = nextVersion_++;
}

void TextureMirror::update(const void* key, const TextureRect& rect, const void* pixels, int pitch) {
    const auto it = entries_.find(key);
    if (it == entries_.end() || !pixels)
        return;
    Entry& entry = it->second;
    if (entry.fromImGui || entry.pixels.empty())
        return;
    const TextureRect clipped = intersect(rect, wholeOf(entry));
    if (clipped.empty())
        return;
    const auto* source = static_cast<const std::uint8_t*>(pixels);
    const std::size_t bytes = static_cast<std::size_t>(entry.bytesPerPixel);
    const std::size_t row = static_cast<std::size_t>(entry.width) * bytes;
    for (int y = 0; y < clipped.h; ++y) {
        const std::uint8_t* from = source + static_cast<std::ptrdiff_t>(pitch) * (clipped.y - rect.y + y) +
                                   static_cast<std::ptrdiff_t>(bytes) * (clipped.x - rect.x);
        std::uint8_t* to = entry.pixels.data() + row * static_cast<std::size_t>(clipped.y + y) +
                           bytes * static_cast<std::size_t>(clipped.x);
        std::memcpy(to, from, bytes * static_cast<std::size_t>(clipped.w));
    }
    uniteIntoCopies(entry, clipped);
}

void TextureMirror::destroyCopies(Entry& entry) {
    for (Copy& copy : entry.copies)
        if (copy.texture && uploader_)
            uploader_->destroy(copy.renderer, copy.texture);
    entry.copies.clear();
}

void TextureMirror::erase(const void* key) {
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    destroyCopies(it->second);
    entries_.erase(it);
}

SDL_Texture* TextureMirror::copyFor(SDL_Renderer* renderer, const void* key, const PixelView* view) {
    const auto it = entries_.find(key);
    if (it == entries_.end() || !renderer)
        return nullptr;
    Entry& entry = it->second;
    PixelView source;
    if (entry.fromImGui) {
        if (!view || !view->pixels || view->width != entry.width || view->height != entry.height)
            return nullptr;
        source = *view;
    } else {
        if (entry.pixels.empty())
            return nullptr;
        source = PixelView{entry.pixels.data(), entry.width,      entry.height, entry.width * entry.bytesPerPixel,
                           entry.bytesPerPixel, entry.pixelFormat};
    }
    auto copy =
        std::find_if(entry.copies.begin(), entry.copies.end(), [&](const Copy& c) { return c.renderer == renderer; });
    if (copy == entry.copies.end()) {
        Copy fresh;
        fresh.renderer = renderer;
        entry.copies.push_back(fresh);
        copy = entry.copies.end() - 1;
    }
    if (copy->texture) {
        if (copy->version == entry.version) {
            if (!copy->dirty.empty() && uploader_)
                uploader_->update(renderer, copy->texture, source, copy->dirty);
            copy->dirty = {};
            return copy->texture;
        }
        if (uploader_)
            uploader_->destroy(renderer, copy->texture);
        copy->texture = nullptr;
    }
    if (entry.version == copy->failedVersion || !uploader_)
        return nullptr;
    copy->texture = uploader_->create(renderer, source);
    copy->dirty = {};
    if (copy->texture)
        copy->version = entry.version;
    else
        copy->failedVersion = entry.version;
    return copy->texture;
}

void TextureMirror::forgetRenderer(SDL_Renderer* renderer) {
    for (auto& [key, entry] : entries_)
        std::erase_if(entry.copies, [&](const Copy& copy) {
            if (copy.renderer != renderer)
                return false;
            if (copy.texture && uploader_)
                uploader_->destroy(copy.renderer, copy.texture);
            return true;
        });
}

void TextureMirror::clear() {
    for (auto& [key, entry] : entries_)
        destroyCopies(entry);
    entries_.clear();
}

const TextureMirror::Entry* TextureMirror::entry(const void* key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

TextureMirror& keptTextures() {
    static TextureMirror mirror;
    return mirror;
}

void keepTexturePixels(SDL_Texture* texture, const void* pixels, int width, int height, int pitch,
                       SDL_PixelFormat format) {
    if (texture)
        keptTextures().keep(texture, pixels, width, height, pitch, static_cast<std::uint32_t>(format));
}

void updateTexturePixels(SDL_Texture* texture, const SDL_Rect& rect, const void* pixels, int pitch) {
    if (texture)
        keptTextures().update(texture, TextureRect{rect.x, rect.y, rect.w, rect.h}, pixels, pitch);
}

void dropTexturePixels(SDL_Texture* texture) {
    if (texture)
        keptTextures().erase(texture);
}

} // namespace qorsdl::editor
