#include "qorsdl/src/draw/utf8_text.h"

namespace qorsdl {

std::uint32_t nextCodePoint(std::string_view text, std::size_t& position) {
    const auto lead = static_cast<std::uint8_t>(text[position++]);
    if (lead < 0x80)
        return lead;
    int more = 0;
    std::uint32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        value = lead & 0x07;
    } else {
        return kReplacementCharacter;
    }
    for (; more > 0; --more) {
        if (position >= text.size())
            return kReplacementCharacter;
        const auto next = static_cast<std::uint8_t>(text[position]);
        if ((next & 0xC0) != 0x80)
            return kReplacementCharacter;
        value = (value << 6) | (next & 0x3F);
        ++position;
    }
    return value;
}

Utf8Text::Utf8Text(std::string_view text_) : text(text_) {
    codePoints.reserve(text.size());
    offsets.reserve(text.size() + 1);
    for (std::size_t at = 0; at < text.size();) {
        offsets.push_back(at);
        codePoints.push_back(nextCodePoint(text, at));
    }
    offsets.push_back(text.size());
}

} // namespace qorsdl
