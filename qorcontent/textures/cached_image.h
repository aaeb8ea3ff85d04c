#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace videotools::gui {

// One game image as the views draw it: its textures (owned: destroyed, kept
// pixels first, when the entry goes) and what its decoder said of it.
struct CachedImage {
    SDL_Texture* texture = nullptr;       // the RGBA pixels; null when none was made
    SDL_Texture* tintedTexture = nullptr; // material pixels shaded; null without material values
    std::int32_t width = 0;               // pixels
    std::int32_t height = 0;
    std::int32_t drawWidth = 0; // the second size the decoder reports (an HD image's stock size)
    std::int32_t drawHeight = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::uint8_t type = 0;
    std::uint8_t headerByte = 0;
    std::vector<std::int32_t> slots; // material slots present, ascending
    bool hasEdgeMask = false;
    bool empty = false;   // width or height not above 0: draws nothing
    bool missing = false; // no such image
    std::string note;     // how the image is stored, where the decoder says
    std::string error;    // why it couldn't be loaded; empty when it could
    std::uint64_t lastUsed = 0;

    CachedImage() = default;
    ~CachedImage();
    CachedImage(const CachedImage&) = delete;
    CachedImage& operator=(const CachedImage&) = delete;
    CachedImage(CachedImage&& other) noexcept;
    CachedImage& operator=(CachedImage&& other) noexcept;

    // Destroys both textures (the plain one first) and leaves them null.
    void releaseTextures();
};

} // namespace videotools::gui
