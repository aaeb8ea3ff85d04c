#pragma once

// Bitmap font files (.fnt) of either layout for tests, laid out byte by byte
// from the ranges and glyph rows a test names, so that the reader is checked
// against the layouts themselves.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::testdata {

struct FontRangeSpec {
    std::uint32_t firstGlyph = 0;
    std::uint16_t first = 0;
    std::uint16_t last = 0;
};

struct FontGlyphSpec {
    std::uint8_t width = 0;
    // Pixel rows from the top, '#' for ink and anything else for none;
    // missing rows and pixels are blank.
    std::vector<std::string> rows;
};

struct FontSpec {
    // The "tNoF" layout; else the older one with eight range slots.
    bool newLayout = true;
    std::uint32_t lineSpacing = 12;
    std::uint32_t bytesPerRow = 1;
    std::uint32_t height = 8;
    // Written as given; 1 + bytesPerRow * height when unset.
    std::optional<std::uint32_t> glyphSize;
    // Written as given; the number of ranges when unset. The older layout
    // writes the first eight ranges into its slots whatever the count.
    std::optional<std::uint32_t> rangeCount;
    std::vector<FontRangeSpec> ranges;
    // Written one after the other, each glyphSize bytes (as computed from
    // bytesPerRow and height).
    std::vector<FontGlyphSpec> glyphs;
};

std::vector<std::uint8_t> bitmapFontBytes(const FontSpec& font);

} // namespace qor::testdata
