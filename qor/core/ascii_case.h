#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor {

// Letter case as the stock game's names know it: only 'A' to 'Z' and 'a' to
// 'z' pair up; every other byte (also each byte of a multi-byte character)
// must be equal as it is.
constexpr unsigned char asciiLower(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
}

// The text with 'A' to 'Z' lowered, every other byte kept.
inline std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
    return out;
}

// True when `part` is empty or stands in `text`, letter case as above.
constexpr bool containsIgnoringCase(std::string_view text, std::string_view part) noexcept {
    if (part.size() > text.size())
        return false;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < part.size() &&
               asciiLower(static_cast<unsigned char>(text[at + i])) == asciiLower(static_cast<unsigned char>(part[i])))
            ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(static_cast<unsigned char>(a[i])) != asciiLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// True when `a` sorts before `b` once both are lowered as above: bytes
// compared as unsigned, a prefix before the longer text, equal texts not
// less. The order names are listed in, the same whatever their case.
constexpr bool lessIgnoringCase(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = asciiLower(static_cast<unsigned char>(a[i]));
        const unsigned char y = asciiLower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// FNV-1a over the lowered bytes: equal for names that equalsIgnoringCase.
constexpr std::size_t hashIgnoringCase(std::string_view name) noexcept {
    unsigned long long h = 0xcbf29ce484222325ull;
    for (char c : name) {
        h ^= asciiLower(static_cast<unsigned char>(c));
        h *= 0x100000001b3ull;
    }
    return static_cast<std::size_t>(h);
}

// Hash and equality for case-free indexes keyed by views, so that a lookup
// converts and allocates nothing.
struct CaseFreeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return hashIgnoringCase(name); }
};
struct CaseFreeEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return equalsIgnoringCase(a, b); }
};

} // namespace qor
