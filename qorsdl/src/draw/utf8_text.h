#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qorsdl {

inline constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

// The code point at `position`, which moves past it. A byte that cannot start
// a code point, or a sequence cut short (by the end or by a byte that is not
// a continuation), gives U+FFFD; only the bytes taken so far are consumed.
// Overlong forms, surrogates and values above U+10FFFF are not checked.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& position);

// A text decoded whole: its code points and where each starts, with the
// text's length at the end.
struct Utf8Text {
    std::string_view text;
    std::vector<std::uint32_t> codePoints;
    std::vector<std::size_t> offsets;

    explicit Utf8Text(std::string_view text);
};

} // namespace qorsdl
