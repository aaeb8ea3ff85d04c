#pragma once

// Per-renderer copies of textures. An SDL texture belongs to the renderer
// that made it; a panel drawn with another renderer needs a copy of its own.
// A mirror remembers, per texture, its size, a content version, for the
// program's own textures a CPU copy of the pixels, and each renderer's copy
// with what it still lacks. Copies are made once per renderer and content
// version, then updated by dirty rectangle. Main thread only.

#include <SDL3/SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qorsdl::editor {

// What a copy is made from.
struct PixelView {
    const void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;            // bytes per row
    int bytesPerPixel = 4;    // 4 RGBA, 1 alpha only
    std::uint32_t format = 0; // an SDL pixel format; 0 is RGBA32
};

// A rectangle in texture pixels; empty when its width or height is not above 0.
struct TextureRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
};

// The union of two rectangles, an empty one counting as nothing.
TextureRect unite(const TextureRect& a, const TextureRect& b);

// Makes, updates and destroys copies.
class TextureUploader {
public:
    virtual ~TextureUploader() = default;
    // Null when the copy cannot be made.
    virtual SDL_Texture* create(SDL_Renderer* renderer, const PixelView& view) = 0;
    // Uploads the rectangle of the view (its coordinates in the view's pixels).
    virtual void update(SDL_Renderer* renderer, SDL_Texture* texture, const PixelView& view,
                        const TextureRect& rect) = 0;
    virtual void destroy(SDL_Renderer* renderer, SDL_Texture* texture) = 0;
};

class TextureMirror {
public:
    struct Copy {
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        std::uint64_t failedVersion = 0;
        TextureRect dirty;
    };
    struct Entry {
        int width = 0;
        int height = 0;
        // The pixels live in Dear ImGui's texture; the entry holds none.
        bool fromImGui = false;
        std::uint64_t version = 0;
        std::vector<std::uint8_t> pixels;
        int bytesPerPixel = 4;
        std::uint32_t pixelFormat = 0;
        std::vector<Copy> copies;
    };

    TextureMirror() = default;
    TextureMirror(const TextureMirror&) = delete;
    TextureMirror& operator=(const TextureMirror&) = delete;
    // Destroys no copies: the uploader may be gone by then.
    ~TextureMirror() = default;

    // Without an uploader no copy is made, updated or destroyed.
    void setUploader(TextureUploader* uploader) { uploader_ = uploader; }
    TextureUploader* uploader() const { return uploader_; }

    // A Dear ImGui texture of this size: a new version when it is new, was a
    // program texture or changed size.
    void track(const void* key, int width, int height);
    void bumpVersion(const void* key);
    // Clipped to the entry, united into every copy's dirty rectangle.
    void markDirty(const void* key, const TextureRect& rect);
    // Keeps width × 4 bytes of each row (rows pitch bytes apart); no pixels or
    // no size keeps an empty 0 × 0 entry.
    void keep(const void* key, const void* pixels, int width, int height, int pitch, std::uint32_t format);
    // Copies the rectangle (clipped) in from rows pitch bytes apart that
    // start at the rectangle's corner; kept program textures only.
    void update(const void* key, const TextureRect& rect, const void* pixels, int pitch);
    void erase(const void* key);

    // The renderer's copy of the texture, made or brought up to date first;
    // null when there is none. A Dear ImGui texture needs a view of exactly
    // its tracked size. A failed copy is not tried again until the content
    // changes.
    SDL_Texture* copyFor(SDL_Renderer* renderer, const void* key, const PixelView* view);

    void forgetRenderer(SDL_Renderer* renderer);
    void clear();

    const Entry* entry(const void* key) const;
    std::size_t size() const { return entries_.size(); }

private:
    void destroyCopies(Entry& entry);

    std::unordered_map<const void*, Entry> entries_;
    TextureUploader* uploader_ = nullptr;
    std::uint64_t nextVersion_ = 1;
};

// The program's kept textures: made on first use, destroyed at exit.
TextureMirror& keptTextures();

// Called by every editor part that makes a texture for its panels, right
// after it uploads the pixels to the main renderer. Null is ignored.
void keepTexturePixels(SDL_Texture* texture, const void* pixels, int width, int height, int pitch,
                       SDL_PixelFormat format);
// After a partial upload.
void updateTexturePixels(SDL_Texture* texture, const SDL_Rect& rect, const void* pixels, int pitch);
// Before the program destroys such a texture.
void dropTexturePixels(SDL_Texture* texture);

} // namespace qorsdl::editor
