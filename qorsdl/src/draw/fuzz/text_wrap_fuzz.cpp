// Random bytes and widths through nextCodePoint and the three wraps: every
// wrap ends, its lines are byte ranges of the text in order, and the shop's
// wrap keeps to its line limit. Byte 0 gives the width, byte 1 the advances
// (each code point's advance a function of it and the code point), byte 2
// the line limit; the rest is the text.

#include "qorsdl/src/draw/text_wrap.h"
#include "qorsdl/src/draw/utf8_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The lines must be found in the text one after another.
void checkInOrder(std::string_view text, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = text.find(line, at);
        if (found == std::string_view::npos)
            __builtin_trap();
        at = found + line.size();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const float width = static_cast<float>(static_cast<std::int8_t>(data[0])) / 4;
    const unsigned mix = data[1];
    const std::size_t maxLines = data[2];
    const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
    const qorsdl::AdvanceFunction advance = [mix](char32_t c) {
        return static_cast<float>((static_cast<unsigned>(c) * 2654435761u + mix) >> 29) * (mix & 1 ? 1.0f : 0.5f);
    };

    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        const std::size_t before = at;
        const std::uint32_t cp = qorsdl::nextCodePoint(text, at);
        if (at <= before || at > before + 4 || at > text.size() || cp > 0x1FFFFF)
            __builtin_trap();
    }
    const qorsdl::Utf8Text decoded(text);
    if (decoded.codePoints.size() != count || decoded.offsets.size() != count + 1 ||
        decoded.offsets.back() != text.size())
        __builtin_trap();

    const auto general = qorsdl::wrapText(text, advance, width);
    if (general.empty())
        __builtin_trap();
    checkInOrder(text, general);
    const auto words = qorsdl::wrapWords(text, advance, width);
    if (words.empty())
        __builtin_trap();
    checkInOrder(text, words);
    const auto paragraphs = qorsdl::wrapParagraphs(text, maxLines, advance, width);
    if (paragraphs.size() > maxLines)
        __builtin_trap();
    checkInOrder(text, paragraphs);
    return 0;
}
