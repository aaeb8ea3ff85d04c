#pragma once

#include "qor/core/byte_writer.h"
#include "qor/video/decoded_image.h"

#include <cstdint>
#include <vector>

namespace qor::video {

// True for the types the bag's records are written in (0 to 8); images of
// any other type can only be shown.
constexpr bool isKnownImageType(std::uint8_t type) noexcept {
    return type <= 8;
}

// An 8-bit channel to the 5-, 6- or 4-bit code whose widened value is
// nearest, the lower code on a tie: a decoded channel keeps its code.
std::uint8_t quantize5(std::uint8_t v) noexcept;
std::uint8_t quantize6(std::uint8_t v) noexcept;
std::uint8_t quantize4(std::uint8_t v) noexcept;

// The operation byte a run-length sprite stores pixel (x, y) with (material
// slot in the high nibble); rgb565 for type 8. Throws FormatError for a
// material byte above 16.
std::uint8_t chooseRunOp(const DecodedImage& img, int x, int y, bool rgb565);

// Width, height, both offsets and the header byte: 17 bytes.
void writeSpriteHeader(const DecodedImage& img, ByteWriter& out);

// The image as one record of the bag in the encoding of its type, such that
// decodeSprite gives the same image back. Throws FormatError when the image
// cannot be written (type, size, planes that do not fit it).
std::vector<std::uint8_t> encodeSprite(const DecodedImage& img);

} // namespace qor::video
