#include "qorcontent/gamefiles/bitmap_font.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace videotools::content {

namespace {

constexpr std::uint8_t kMagic[4] = {0x74, 0x4E, 0x6F, 0x46}; // "tNoF"
constexpr std::size_t kNewRangesAt = 28;
constexpr std::size_t kOldRangesAt = 8;
constexpr std::size_t kOldGlyphSizeAt = 72;
constexpr std::size_t kOldGlyphsAt = 76;

[[noreturn]] void cutShort(std::uint64_t at, std::uint64_t missing) {
    throw std::runtime_error(fmt::format("cut short at {} (needs {} more bytes)", at, missing));
}

// Little-endian fields, each checked to lie wholly inside the data.
struct Fields {
    const std::uint8_t* data;
    std::size_t size;

    std::uint32_t read(std::size_t at, std::size_t bytes) const {
        if (std::uint64_t{at} + bytes > size)
            cutShort(at, std::uint64_t{at} + bytes - size);
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v |= std::uint32_t{data[at + i]} << (8 * i);
        return v;
    }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(read(at, 2)); }
    std::uint32_t u32(std::size_t at) const { return read(at, 4); }

    GlyphRange range(std::size_t at) const {
        GlyphRange r;
        r.firstGlyph = u32(at);
        r.first = u16(at + 4);
        r.last = u16(at + 6);
        return r;
    }
};

} // namespace

BitmapFont parseBitmapFont(const std::uint8_t* data, std::size_t size) {
    const Fields f{data, size};
    BitmapFont font;
    const std::uint16_t word0 = f.u16(0);
    const std::uint16_t word1 = f.u16(2);
    std::size_t glyphsAt = 0;
    if (size >= 4 && std::equal(kMagic, kMagic + 4, data)) {
        font.newLayout = true;
        (void)f.u32(4);
        font.lineSpacing = f.u32(8);
        font.bytesPerRow = f.u32(12);
        font.height = f.u32(16);
        const std::uint32_t count = f.u32(20);
        font.glyphSize = f.u32(24);
        if (count > kMaxFontRanges)
            throw std::runtime_error("implausible range count");
        font.ranges.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            font.ranges.push_back(f.range(kNewRangesAt + std::size_t{i} * 8));
        glyphsAt = kNewRangesAt + std::size_t{count} * 8;
    } else {
        font.lineSpacing = word0;
        font.bytesPerRow = word1;
        font.height = f.u16(4);
        const std::uint16_t count = f.u16(6);
        if (count > kMaxOldFontRanges)
            throw std::runtime_error("not a font (more than 8 ranges in the old layout)");
        for (std::uint32_t i = 0; i < kMaxOldFontRanges; ++i) {
            const GlyphRange r = f.range(kOldRangesAt + std::size_t{i} * 8);
            if (i < count)
                font.ranges.push_back(r);
        }
        font.glyphSize = f.u32(kOldGlyphSizeAt);
        glyphsAt = kOldGlyphsAt;
    }

    // In 64 bits: both factors may be near 2^32.
    const std::uint64_t expected = 1 + std::uint64_t{font.bytesPerRow} * font.height;
    if (font.bytesPerRow == 0 || font.height == 0 || font.glyphSize != expected)
        throw std::runtime_error(
            fmt::format("glyph size {} isn't 1 + {} x {}", font.glyphSize, font.bytesPerRow, font.height));

    std::uint64_t total = 0;
    for (const GlyphRange& r : font.ranges) {
        if (r.last < r.first)
            throw std::runtime_error("a range ends before it starts");
        total += std::uint64_t{r.last} - r.first + 1;
    }
    // At most 4096 ranges of 65536 characters, each under 2^32 bytes: no
    // overflow in 64 bits.
    const std::uint64_t needed = std::uint64_t{font.glyphSize} * total;
    const std::uint64_t available = size - glyphsAt;
    if (needed > available)
        cutShort(glyphsAt, needed - available);
    font.glyphs.assign(data + glyphsAt, data + glyphsAt + needed);
    return font;
}

std::optional<std::uint32_t> BitmapFont::glyphIndex(std::uint16_t code) const {
    for (const GlyphRange& r : ranges) {
        if (code < r.first || code > r.last)
            continue;
        if (glyphSize == 0)
            return std::nullopt;
        const std::uint64_t index = std::uint64_t{r.firstGlyph} + (code - r.first);
        if (index < glyphCount())
            return static_cast<std::uint32_t>(index);
        return std::nullopt;
    }
    return std::nullopt;
}

std::uint8_t BitmapFont::glyphWidth(std::uint32_t glyph) const {
    if (glyphSize == 0 || glyph >= glyphCount())
        return 0;
    return glyphs[std::size_t{glyph} * glyphSize];
}

bool BitmapFont::pixel(std::uint32_t glyph, int x, int y) const {
    if (glyphSize == 0 || glyph >= glyphCount() || x < 0 || y < 0)
        return false;
    const std::size_t start = std::size_t{glyph} * glyphSize;
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    if (ux >= glyphs[start] || uy >= height || ux / 8 >= bytesPerRow)
        return false;
    const std::uint64_t at = start + 1 + std::uint64_t{uy} * bytesPerRow + ux / 8;
    return (glyphs[at] >> (7 - ux % 8)) & 1;
}

} // namespace videotools::content
