#include "modes/script/data_text.h"

#include <algorithm>
#include <stdexcept>

namespace qor::modes {

namespace {

bool nameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The length of the placeholder's name when text[at] opens one, else 0.
std::size_t nameAt(std::string_view text, std::size_t at) {
    if (text[at] != '{')
        return 0;
    std::size_t end = at + 1;
    while (end < text.size() && nameByte(text[end]))
        ++end;
    if (end == at + 1 || end >= text.size() || text[end] != '}')
        return 0;
    return end - at - 1;
}

} // namespace

std::vector<std::string> placeholders(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (const std::size_t n = nameAt(text, i)) {
            out.emplace_back(text.substr(i + 1, n));
            i += n + 1;
        }
    return out;
}

std::string fillText(std::string_view text, std::span<const TextField> pairs) {
    std::string out;
    out.reserve(text.size() + 32);
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t n = nameAt(text, i)) {
            const std::string_view name = text.substr(i + 1, n);
            auto it = std::find_if(pairs.begin(), pairs.end(), [&](const TextField& p) { return p.first == name; });
            if (it != pairs.end()) {
                out.append(it->second);
                i += n + 2;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::string fillText(std::string_view text, std::initializer_list<TextField> pairs) {
    return fillText(text, std::span<const TextField>(pairs.begin(), pairs.size()));
}

} // namespace qor::modes
