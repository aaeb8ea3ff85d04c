// Any bytes as a bitmap font: no crash, every failure one of the reader's
// texts; a font that decodes holds exactly its ranges' glyphs, and every
// character's lookup, every width and every pixel over each glyph's box (and
// one step outside it) stay inside the font.

#include "qorcontent/gamefiles/bitmap_font.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace {

bool knownFailure(std::string_view text) {
    return text.starts_with("cut short at ") || text == "implausible range count" ||
           text == "not a font (more than 8 ranges in the old layout)" || text.starts_with("glyph size ") ||
           text == "a range ends before it starts";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    videotools::content::BitmapFont font;
    try {
        font = videotools::content::parseBitmapFont(data, size);
    } catch (const std::runtime_error& e) {
        if (!knownFailure(e.what()))
            std::abort();
        return 0;
    }
    std::uint64_t total = 0;
    for (const auto& r : font.ranges)
        total += std::uint64_t{r.last} - r.first + 1;
    if (font.glyphSize != 1 + std::uint64_t{font.bytesPerRow} * font.height ||
        font.glyphs.size() != total * font.glyphSize || font.glyphCount() != total)
        std::abort();
    // Every code for a font of few ranges; else each range's ends and the
    // codes either side, the lookup being a walk over the ranges.
    auto lookup = [&](std::uint32_t code) {
        if (code > 0xFFFF)
            return;
        const auto glyph = font.glyphIndex(static_cast<std::uint16_t>(code));
        if (glyph && *glyph >= total)
            std::abort();
    };
    if (font.ranges.size() <= 8) {
        for (std::uint32_t code = 0; code <= 0xFFFF; ++code)
            lookup(code);
    } else {
        for (const auto& r : font.ranges)
            for (std::uint32_t code : {r.first - 1u, std::uint32_t{r.first}, std::uint32_t{r.last}, r.last + 1u})
                lookup(code);
    }
    std::uint64_t ink = 0;
    for (std::uint32_t g = 0; g < font.glyphCount(); ++g) {
        const int width = font.glyphWidth(g);
        for (int y = -1; y <= static_cast<int>(font.height); ++y)
            for (int x = -1; x <= width; ++x)
                ink += font.pixel(g, x, y);
    }
    if (ink > font.glyphs.size() * 8)
        std::abort();
    const auto past = static_cast<std::uint32_t>(font.glyphCount());
    if (font.glyphWidth(past) != 0 || font.pixel(past, 0, 0))
        std::abort();
    return 0;
}
