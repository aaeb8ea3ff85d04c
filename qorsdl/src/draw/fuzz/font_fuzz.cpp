// Font bytes into Font on the software renderer over a surface, then glyphs
// of code points and sizes taken from the input, measure and wrap. Byte 0
// chooses the font: even, the rest of the input is the font file; odd, the
// built-in font with 5-byte patches (offset, value) from the input, so that
// the bytes reach deep into a font that nearly parses. Bytes 1 to 8 give
// sizes and code points.

#include "qorsdl/src/draw/builtin_font.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/utf8_text.h"

#include <SDL3/SDL.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

SDL_Renderer* softwareRenderer() {
    static SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    static SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    return renderer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9)
        return 0;
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* rest = data + 9;
    const std::size_t restSize = size - 9;
    if (data[0] % 2 == 0) {
        bytes.assign(rest, rest + restSize);
    } else {
        const auto builtin = qorsdl::builtinFontBytes();
        bytes.assign(builtin.begin(), builtin.end());
        for (std::size_t i = 0; i + 5 <= restSize; i += 5) {
            std::uint32_t offset;
            std::memcpy(&offset, rest + i, 4);
            bytes[offset % bytes.size()] = rest[i + 4];
        }
    }
    std::unique_ptr<qorsdl::Font> font;
    try {
        font = std::make_unique<qorsdl::Font>(softwareRenderer(), std::move(bytes), "fuzz");
    } catch (const std::runtime_error&) {
        return 0;
    }
    const int sizes[] = {data[1] % 64 - 4, data[2], 1 + data[3] % 16};
    std::string text;
    for (std::size_t i = 4; i < 9; ++i) {
        const std::uint32_t cp = (std::uint32_t(data[i]) << (data[i] % 3 * 7)) ^ data[(i + 1) % 9];
        // A code point as UTF-8 (surrogates and all: the decoder takes them).
        if (cp < 0x80) {
            text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text += static_cast<char>(0xC0 | (cp >> 6));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
            text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
        text += ' ';
    }
    for (int s : sizes) {
        qorsdl::Font::Face& face = font->face(s);
        if (!(face.scale > 0) || !std::isfinite(face.lineHeight))
            __builtin_trap();
        for (std::size_t at = 0; at < text.size();) {
            const std::uint32_t cp = qorsdl::nextCodePoint(text, at);
            const qorsdl::Font::Glyph& g = font->glyph(face, cp);
            if (!(g.advance >= 0) || g.page >= static_cast<int>(qorsdl::Font::kMaxPages) ||
                (g.page >= 0 && (g.width < 1 || g.height < 1 || g.x + g.width > qorsdl::Font::kPageSide ||
                                 g.y + g.height > qorsdl::Font::kPageSide)))
                __builtin_trap();
        }
        const float width = font->measure(text, s);
        if (!(width >= 0))
            __builtin_trap();
        font->draw(text, s, 0xFFFFFFFFu, 1, 2);
        font->wrap(text, s, width / 2);
    }
    font->sizeForCapHeight(1.5f);
    font->sizeForHeight(8, 11, 1);
    if (font->pages().size() > qorsdl::Font::kMaxPages)
        __builtin_trap();
    return 0;
}
