#pragma once

// Texts a peer chose (names, notes) on their way into the session log or
// to every member: control bytes become "?", and a text is cut to a byte
// limit without splitting a UTF-8 character.

#include <cstddef>
#include <string>
#include <string_view>

namespace qor::server {

inline constexpr std::size_t logNameBytes = 64;
inline constexpr std::size_t noteBytes = 200;

// At most `limit` bytes of the text, ending before a character that would
// not fit whole.
std::string cutUtf8(std::string_view text, std::size_t limit);
// Bytes below 0x20 and 0x7F replaced with "?", then cut.
std::string logText(std::string_view text, std::size_t limit);

} // namespace qor::server
