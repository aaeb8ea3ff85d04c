#pragma once
// The game's bitmap fonts (.fnt): character ranges that map codes to glyphs,
// and glyphs of one bit a pixel, each led by its width. Two layouts: a newer
// one that starts with "tNoF", and an older one without a magic that holds at
// most eight ranges.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace videotools::content {

struct GlyphRange {
    // The glyph of the range's first character.
    std::uint32_t firstGlyph = 0;
    std::uint16_t first = 0;
    // Inclusive.
    std::uint16_t last = 0;

    bool operator==(const GlyphRange&) const = default;
};

// The newer layout holds at most this many ranges, the older one eight.
inline constexpr std::uint32_t kMaxFontRanges = 4096;
inline constexpr std::uint32_t kMaxOldFontRanges = 8;

struct BitmapFont {
    bool newLayout = false;
    std::uint32_t lineSpacing = 0;
    std::uint32_t bytesPerRow = 0;
    std::uint32_t height = 0;
    // 1 + bytesPerRow * height.
    std::uint32_t glyphSize = 0;
    // In file order.
    std::vector<GlyphRange> ranges;
    // glyphSize bytes a glyph: the width, then height rows of bytesPerRow
    // bytes, the leftmost pixel in each byte's top bit.
    std::vector<std::uint8_t> glyphs;

    std::size_t glyphCount() const { return glyphSize == 0 ? 0 : glyphs.size() / glyphSize; }

    // The glyph of a character: the first range holding it decides, and an
    // index past the glyphs is no glyph.
    std::optional<std::uint32_t> glyphIndex(std::uint16_t code) const;
    // The glyph's width byte; 0 for an index out of range.
    std::uint8_t glyphWidth(std::uint32_t glyph) const;
    // Whether pixel (x, y) of the glyph is ink; false outside the glyph's
    // width, its height or its row bytes.
    bool pixel(std::uint32_t glyph, int x, int y) const;
};

// std::runtime_error: "cut short at {} (needs {} more bytes)", "implausible
// range count", "not a font (more than 8 ranges in the old layout)", "glyph
// size {} isn't 1 + {} x {}", "a range ends before it starts".
BitmapFont parseBitmapFont(const std::uint8_t* data, std::size_t size);
inline BitmapFont parseBitmapFont(const std::vector<std::uint8_t>& bytes) {
    return parseBitmapFont(bytes.data(), bytes.size());
}

} // namespace videotools::content
