#pragma once
// Texts taken from the game's files into what the record views show: names
// and values are bytes as stored, so each is made valid UTF-8 before it is
// shown, and a long one is cut between characters, never inside one.

#include <cstddef>
#include <string>
#include <string_view>

namespace videotools::content {

// True when `text` is well-formed UTF-8 (no over-long forms, no encoded
// surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

// `text` with every byte that does not begin or continue a well-formed
// sequence replaced by U+FFFD; valid text comes back unchanged.
std::string validUtf8(std::string_view text);

// The longest start of valid UTF-8 `text` that ends on a character boundary
// and holds at most `maxBytes` bytes.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// `text` whole when it holds at most `maxBytes` bytes, else its start cut on
// a character boundary at or before maxBytes - 3 bytes, followed by "...".
std::string shortenedText(std::string_view text, std::size_t maxBytes);

} // namespace videotools::content
