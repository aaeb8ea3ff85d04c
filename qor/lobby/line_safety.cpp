#include "qor/lobby/line_safety.h"

#include <algorithm>

namespace qor::lobby {

namespace {

bool isBreak(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

} // namespace

bool isLineSafe(std::string_view text) {
    return std::none_of(text.begin(), text.end(), isBreak);
}

bool isWordSafe(std::string_view text) {
    return isLineSafe(text) && text.find(' ') == std::string_view::npos;
}

bool isNickSafe(std::string_view text) {
    return !text.empty() && isWordSafe(text) && text.find(',') == std::string_view::npos;
}

std::string withoutLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!isBreak(c))
            out += c;
    return out;
}

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F)
            out += c;
    }
    return out;
}

void wipe(std::string& secret) noexcept {
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        bytes[i] = 0;
    secret.clear();
    secret.shrink_to_fit();
}

} // namespace qor::lobby
