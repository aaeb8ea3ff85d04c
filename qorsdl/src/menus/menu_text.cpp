#include "qorsdl/src/menus/menu_text.h"

#include <array>

namespace qorsdl {

std::string fillPlaceholders(std::string_view text, const std::string* args, std::size_t count) {
    std::string out;
    std::size_t used = 0;
    auto take = [&] {
        if (used < count)
            out += args[used];
        ++used;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '%' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char n = text[i + 1];
        if (n == 's' || n == 'S') {
            take();
            ++i;
        } else if (n == 'l' && i + 2 < text.size() && (text[i + 2] == 's' || text[i + 2] == 'S')) {
            take();
            i += 2;
        } else if (n == '%') {
            out += '%';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\u3000' || (c >= 0x09 && c <= 0x0D);
}

} // namespace

std::u16string cleanCharacterName(std::u16string name, const std::u16string& defaultName) {
    std::size_t start = 0;
    while (start < name.size() && isBlank(name[start]))
        ++start;
    name.erase(0, start);
    if (name.empty())
        return defaultName;
    static constexpr std::u16string_view kBad = u"*?<>\\/:\"|";
    if (kBad.find(name.front()) != std::u16string_view::npos)
        name.front() = u'-';
    while (!name.empty() && isBlank(name.back()))
        name.pop_back();
    return name;
}

std::string characterFilePrefix(const std::u16string& name) {
    std::string prefix;
    std::size_t bytes = 0;
    for (const char16_t unit : name) {
        const std::array<unsigned char, 2> pair{static_cast<unsigned char>(unit & 0xFF),
                                                static_cast<unsigned char>(unit >> 8)};
        bool end = false;
        for (const unsigned char b : pair) {
            if (b == 0 || bytes == 6) {
                end = true;
                break;
            }
            ++bytes;
            const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == ' ';
            if (keep)
                prefix += static_cast<char>(b);
        }
        if (end)
            break;
    }
    return prefix.empty() ? "Player" : prefix;
}

} // namespace qorsdl
