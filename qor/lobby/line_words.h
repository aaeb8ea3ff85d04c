#pragma once

#include <cstdint>
#include <string_view>

// Taking a server line apart: words separated by spaces, numbers, the text
// after a colon, and names compared without regard to letter case.
namespace qor::lobby {

// The next word of `text`: leading spaces are skipped, the word runs to the
// next space, and `text` continues after that one space (empty when the word
// took the rest).
std::string_view nextToken(std::string_view& text);

// An optional '-' and the leading decimal digits; 0 when there is no digit or
// the value does not fit a signed 32-bit number.
std::int32_t parseInt(std::string_view text);

// The bytes after the first ':' of `text`; empty when it holds none.
std::string_view afterColon(std::string_view text);

// `text` less one leading `c`, when it starts with one.
std::string_view withoutLeading(std::string_view text, char c);

} // namespace qor::lobby
