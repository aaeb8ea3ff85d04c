#include "qor/lobby/chat_text.h"

#include "qor/lobby/seven_bit.h"

#include <algorithm>
#include <cstdint>

namespace qor::lobby {

namespace {

constexpr std::uint8_t kPackedMark = 0xF0;

bool isControl(char16_t unit) {
    return unit < 0x20 || unit == 0x7F;
}

} // namespace

std::string encodeChatText(std::u16string_view text) {
    std::u16string clean;
    clean.reserve(text.size());
    for (char16_t unit : text) {
        if (unit == u'\r' || unit == u'\n')
            clean += u' ';
        else if (unit != 0)
            clean += unit;
    }
    std::string out;
    if (std::all_of(clean.begin(), clean.end(), [](char16_t unit) { return unit <= 0xFF; })) {
        out.reserve(clean.size());
        for (char16_t unit : clean)
            out += static_cast<char>(unit);
        return out;
    }
    std::vector<std::uint8_t> laid;
    laid.reserve(clean.size() * 2 + 2);
    for (char16_t unit : clean) {
        laid.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        laid.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    laid.push_back(0);
    laid.push_back(0);
    out += static_cast<char>(kPackedMark);
    for (std::uint8_t b : packSevenBit(laid.data(), laid.size())) {
        if (b == 0)
            break;
        out += static_cast<char>(b);
    }
    return out;
}

std::u16string decodeChatText(std::string_view bytes) {
    std::u16string text;
    if (bytes.empty())
        return text;
    if (static_cast<std::uint8_t>(bytes.front()) == kPackedMark) {
        const std::size_t n = bytes.size() - 1;
        const auto laid = unpackSevenBit(reinterpret_cast<const std::uint8_t*>(bytes.data() + 1), n, n * 7 / 8);
        for (std::size_t i = 0; i + 1 < laid.size(); i += 2) {
            const auto unit = static_cast<char16_t>(laid[i] | (laid[i + 1] << 8));
            if (unit == 0)
                break;
            if (!isControl(unit))
                text += unit;
        }
        return text;
    }
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto unit = static_cast<char16_t>(static_cast<std::uint8_t>(c));
        if (!isControl(unit))
            text += unit;
    }
    return text;
}

std::string joinNicks(const std::vector<std::string>& nicks) {
    std::string out;
    for (std::size_t i = 0; i < nicks.size(); ++i) {
        if (i > 0)
            out += ',';
        out += nicks[i];
    }
    return out;
}

} // namespace qor::lobby
