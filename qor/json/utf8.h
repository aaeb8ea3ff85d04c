#pragma once

#include <cstdint>
#include <string>

namespace qor::json {

// UTF-16 surrogate ranges, as \u escapes may carry them.
inline constexpr std::uint32_t kHighSurrogateFirst = 0xD800;
inline constexpr std::uint32_t kHighSurrogateLast = 0xDBFF;
inline constexpr std::uint32_t kLowSurrogateFirst = 0xDC00;
inline constexpr std::uint32_t kLowSurrogateLast = 0xDFFF;
// What stands in for a surrogate that has no partner.
inline constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

inline bool isHighSurrogate(std::uint32_t unit) {
    return unit >= kHighSurrogateFirst && unit <= kHighSurrogateLast;
}
inline bool isLowSurrogate(std::uint32_t unit) {
    return unit >= kLowSurrogateFirst && unit <= kLowSurrogateLast;
}
// The code point of a high and a low surrogate.
inline std::uint32_t joinSurrogates(std::uint32_t high, std::uint32_t low) {
    return 0x10000 + ((high - kHighSurrogateFirst) << 10) + (low - kLowSurrogateFirst);
}

// The value of one hexadecimal digit (either case), or -1.
int hexDigitValue(char c);

// Appends the UTF-8 form of a code point (at most U+10FFFF): one to four bytes.
void appendUtf8(std::string& out, std::uint32_t codePoint);

} // namespace qor::json
