#include "qor/strings/one_line.h"

#include <cstdint>

namespace qor::strings {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendHex(std::string& out, std::uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i)
        out.push_back(kHex[(value >> (4 * i)) & 0xF]);
}

} // namespace

std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            appendHex(out, b, 2);
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) >= 0x80 &&
                   static_cast<std::uint8_t>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, NEL among them.
            out += "\\u00";
            appendHex(out, static_cast<std::uint8_t>(text[i + 1]), 2);
            ++i;
        } else if (b == 0xE2 && i + 2 < text.size() && static_cast<std::uint8_t>(text[i + 1]) == 0x80 &&
                   (static_cast<std::uint8_t>(text[i + 2]) == 0xA8 || static_cast<std::uint8_t>(text[i + 2]) == 0xA9)) {
            out += static_cast<std::uint8_t>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace qor::strings
