#include "testdata/font_file_builder.h"

#include <cstddef>

namespace qor::testdata {

namespace {

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putRange(std::vector<std::uint8_t>& out, const FontRangeSpec& r) {
    put(out, r.firstGlyph, 4);
    put(out, r.first, 2);
    put(out, r.last, 2);
}

} // namespace

std::vector<std::uint8_t> bitmapFontBytes(const FontSpec& font) {
    std::vector<std::uint8_t> out;
    const std::uint32_t glyphSize = font.glyphSize.value_or(1 + font.bytesPerRow * font.height);
    const auto count = font.rangeCount.value_or(static_cast<std::uint32_t>(font.ranges.size()));
    if (font.newLayout) {
        for (std::uint8_t b : {0x74, 0x4E, 0x6F, 0x46})
            out.push_back(b);
        put(out, 0, 4);
        put(out, font.lineSpacing, 4);
        put(out, font.bytesPerRow, 4);
        put(out, font.height, 4);
        put(out, count, 4);
        put(out, glyphSize, 4);
        for (const FontRangeSpec& r : font.ranges)
            putRange(out, r);
    } else {
        put(out, font.lineSpacing, 2);
        put(out, font.bytesPerRow, 2);
        put(out, font.height, 2);
        put(out, count, 2);
        for (std::size_t i = 0; i < 8; ++i)
            putRange(out, i < font.ranges.size() ? font.ranges[i] : FontRangeSpec{});
        put(out, glyphSize, 4);
    }
    const std::size_t rowBytes = font.bytesPerRow;
    for (const FontGlyphSpec& g : font.glyphs) {
        std::vector<std::uint8_t> glyph(1 + rowBytes * font.height, 0);
        glyph[0] = g.width;
        for (std::size_t y = 0; y < g.rows.size() && y < font.height; ++y)
            for (std::size_t x = 0; x < g.rows[y].size() && x / 8 < rowBytes; ++x)
                if (g.rows[y][x] == '#')
                    glyph[1 + y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), glyph.begin(), glyph.end());
    }
    return out;
}

} // namespace qor::testdata
