// Random font files through the glyph sheet and sample builders, and random
// layers through the doll's composition, without a renderer: no crash, and
// every picture within its cap.
//
// Input: a byte saying how long the font part is (times 16), the font file,
// then the sample text (UTF-16 units, two bytes each) up to a 0xFFFF unit,
// then pieces of 9 bytes each: x and y (signed 16-bit), width and height
// (one byte each, and a scale byte multiplying both).
#include "qorcontent/views/record_forms.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace videotools;

void withinCap(const gui::Picture& p, std::uint64_t cap) {
    if (p.width < 0 || p.height < 0 || static_cast<std::uint64_t>(p.width) > cap ||
        static_cast<std::uint64_t>(p.height) > cap ||
        p.rgba.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 65536)
        return 0;
    const std::size_t fontBytes = std::min<std::size_t>(size - 1, std::size_t{data[0]} * 16);
    const std::uint8_t* at = data + 1;
    try {
        const content::BitmapFont font = content::parseBitmapFont(at, fontBytes);
        withinCap(gui::glyphSheet(font), gui::kMaxPicture);
        std::u16string text;
        std::size_t i = 1 + fontBytes;
        for (; i + 1 < size && text.size() < 128; i += 2) {
            const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            if (unit == 0xFFFF)
                break;
            text.push_back(unit);
        }
        withinCap(gui::fontSample(font, text), gui::kMaxPicture);
    } catch (const std::exception&) {
        // A file the reader refuses.
    }
    std::vector<gui::DollPiece> pieces;
    for (std::size_t i = 1 + fontBytes; i + 9 <= size && pieces.size() < 16; i += 9) {
        gui::DollPiece piece;
        piece.x = static_cast<std::int16_t>(data[i] | (data[i + 1] << 8)) * static_cast<std::int32_t>(data[i + 6]);
        piece.y = static_cast<std::int16_t>(data[i + 2] | (data[i + 3] << 8)) * static_cast<std::int32_t>(data[i + 7]);
        piece.width = data[i + 4];
        piece.height = data[i + 5];
        piece.rgba.assign(static_cast<std::size_t>(piece.width) * piece.height * 4, data[i + 8]);
        pieces.push_back(std::move(piece));
    }
    withinCap(gui::composePieces(pieces), static_cast<std::uint64_t>(gui::kMaxDoll));
    return 0;
}
