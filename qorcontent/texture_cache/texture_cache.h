#pragma once

#include "qorcontent/textures/cached_image.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace videotools::gui {

// What a cache's decoder gives for one image.
struct SourceImage {
    std::int32_t width = 0; // pixels
    std::int32_t height = 0;
    std::int32_t drawWidth = 0; // the second size (the bag repeats the pixel size)
    std::int32_t drawHeight = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::uint8_t type = 0;
    std::uint8_t headerByte = 0;
    std::vector<std::uint8_t> rgba;         // width x height x 4, rows without padding
    std::vector<std::uint8_t> materialMask; // a byte a pixel: 0 plain, n material slot n - 1; may be empty
    bool hasEdgeMask = false;
    std::string note;
};

// Nothing for no such image; may throw, and the text becomes the entry's error.
using ImageDecoder = std::function<std::optional<SourceImage>(std::int32_t index)>;

// Textures of game images by image index, made on demand from the decoder
// and rationed per frame, so that a long list scrolls without a stalled
// frame: a view asks for image n every frame and draws it once it comes.
// Above 6000 entries it trims itself down to 4500, never evicting what was
// drawn in this frame or the last. Main thread only. Entries stay valid
// until forgotten, trimmed or cleared; use them within the frame.
class TextureCache {
public:
    static constexpr std::size_t kTrimAbove = 6000;
    static constexpr std::size_t kTrimTo = 4500;

    TextureCache(SDL_Renderer* renderer, std::uint32_t loadsPerFrame);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Nothing loads while no decoder is set.
    void setDecoder(ImageDecoder decoder) { decoder_ = std::move(decoder); }

    // At the start of each GUI frame: a new frame's budget, then trim().
    void newFrame();
    // The entry of image n, loading it when the frame's budget allows; null
    // for a negative index, no decoder, or no loads left (ask again).
    CachedImage* get(std::int32_t index);
    // The same, loading at once whatever the budget.
    CachedImage* getNow(std::int32_t index);
    // Drops image n's entry (after it was replaced or reverted).
    void forget(std::int32_t index);
    // Destroys every entry's textures and empties the cache.
    void clear();
    void trim();

    std::size_t size() const { return entries_.size(); }
    std::uint64_t frame() const { return frame_; }
    std::int32_t loadsLeft() const { return loadsLeft_; }
    const CachedImage* peek(std::int32_t index) const;

private:
    CachedImage* cached(std::int32_t index);
    CachedImage* load(std::int32_t index);

    SDL_Renderer* renderer_;
    std::uint32_t budget_;
    ImageDecoder decoder_;
    std::unordered_map<std::int32_t, CachedImage> entries_;
    std::uint64_t frame_ = 0;
    std::int32_t loadsLeft_;
};

} // namespace videotools::gui
