#pragma once

#include <string>
#include <string_view>
#include <vector>

// Chat text on the lobby's lines: one byte a character when every character
// fits a byte, else 0xF0 and the UTF-16 text packed seven bits to a byte.
namespace qor::lobby {

// The bytes to put in a chat line. CR and LF become spaces and NUL is left
// out, so the result can never end the line it goes in.
std::string encodeChatText(std::u16string_view text);

// The text of a received chat line. Control characters are left out: the
// result is for showing.
std::u16string decodeChatText(std::string_view bytes);

// The nicks with one ',' between neighbours.
std::string joinNicks(const std::vector<std::string>& nicks);

} // namespace qor::lobby
