#pragma once

#include "qor/video/decoded_image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qor::video {

// The side of floor tiles and tile edges, and the diamond they cover: row r
// spans diamondSpan(r).width pixels from column diamondSpan(r).start.
inline constexpr int kTileSide = 46;
struct DiamondSpan {
    int start;
    int width;
};
constexpr DiamondSpan diamondSpan(int row) noexcept {
    return row <= 22 ? DiamondSpan{23 - row, 2 * row + 1} : DiamondSpan{row - 22, 91 - 2 * row};
}

// Colour channels widened to 8 bits by repeating their high bits, so that full
// scale stays full scale. The encoder quantises to the nearest of these.
constexpr std::uint8_t expand5(unsigned c) noexcept {
    return static_cast<std::uint8_t>((c << 3) | (c >> 2));
}
constexpr std::uint8_t expand6(unsigned c) noexcept {
    return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}
constexpr std::uint8_t expand4(unsigned c) noexcept {
    return static_cast<std::uint8_t>(c * 17);
}

// Largest width and height of the images with a header.
inline constexpr std::uint32_t kMaxSpriteSide = 1024;

// The width and height an image record of the given type decodes to, read
// from its header alone: nothing for a type above 8, a record too short for
// its header, or a header past kMaxSpriteSide.
struct SpriteSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const SpriteSize&) const = default;
};
std::optional<SpriteSize> spriteSize(std::span<const std::uint8_t> bytes, std::uint8_t type);

// Decodes one image record as the given type. Throws FormatError: "unsupported
// image type N" for a type above 8, else "image: <problem> at offset N".
DecodedImage decodeSprite(const std::uint8_t* data, std::size_t size, std::uint8_t type);
inline DecodedImage decodeSprite(std::span<const std::uint8_t> bytes, std::uint8_t type) {
    return decodeSprite(bytes.data(), bytes.size(), type);
}

} // namespace qor::video
