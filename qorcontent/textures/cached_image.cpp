#include "qorcontent/textures/cached_image.h"

#include "qorcontent/textures/textures.h"

#include <utility>

namespace videotools::gui {

CachedImage::~CachedImage() {
    releaseTextures();
}

CachedImage::CachedImage(CachedImage&& other) noexcept
    : texture(std::exchange(other.texture, nullptr)),
      tintedTexture(std::exchange(other.tintedTexture, nullptr)),
      width(other.width),
      height(other.height),
      drawWidth(other.drawWidth),
      drawHeight(other.drawHeight),
      offsetX(other.offsetX),
      offsetY(other.offsetY),
      type(other.type),
      headerByte(other.headerByte),
      slots(std::move(other.slots)),
      hasEdgeMask(other.hasEdgeMask),
      empty(other.empty),
      missing(other.missing),
      note(std::move(other.note)),
      error(std::move(other.error)),
      lastUsed(other.lastUsed) {}

CachedImage& CachedImage::operator=(CachedImage&& other) noexcept {
    if (this != &other) {
        releaseTextures();
        texture = std::exchange(other.texture, nullptr);
        tintedTexture = std::exchange(other.tintedTexture, nullptr);
        width = other.width;
        height = other.height;
        drawWidth = other.drawWidth;
        drawHeight = other.drawHeight;
        offsetX = other.offsetX;
        offsetY = other.offsetY;
        type = other.type;
        headerByte = other.headerByte;
        slots = std::move(other.slots);
        hasEdgeMask = other.hasEdgeMask;
        empty = other.empty;
        missing = other.missing;
        note = std::move(other.note);
        error = std::move(other.error);
        lastUsed = other.lastUsed;
    }
    return *this;
}

void CachedImage::releaseTextures() {
    destroyTexture(std::exchange(texture, nullptr));
    destroyTexture(std::exchange(tintedTexture, nullptr));
}

} // namespace videotools::gui
