#pragma once

#include "qor/video/decoded_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::video {

// One image of the HD image pack: RGBA pixels (empty when BC7 levels are kept
// undecoded), materials and edge mask (width x height bytes each, or empty),
// and for BC7 images the block data of each level, largest first.
struct PackImage {
    std::string name;
    std::uint8_t type = 0;
    std::uint8_t headerByte = 0;
    std::int32_t sourceWidth = 0; // of the stock image this one replaces
    std::int32_t sourceHeight = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> materials;
    std::vector<std::uint8_t> edgeMask;
    std::vector<std::vector<std::uint8_t>> bc7Levels;

    PackImage() = default;
    // A stock image as it stands: the pack image's size is the stock size.
    PackImage(const DecodedImage& image, std::string imageName);
};

// A pack image as the stock image it stands for: the stock size and
// offsets, its pixels and planes taken over (meant for an image at its stock
// size, whose pixels fill that size).
DecodedImage stockImage(PackImage&& image);

} // namespace qor::video
