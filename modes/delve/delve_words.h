#pragma once

// Small texts the Vadov director hands on: a rule's UTF-8 text as a chat
// line, and a thing type's name spaced for players.

#include <string>
#include <string_view>

namespace qor::server {

// UTF-8 decoded (a bad byte U+FFFD), at most 250 units, a surrogate pair
// never split.
std::u16string widenText(std::string_view text);
// One space before each capital that follows a small letter.
std::string spacedName(std::string_view name);

} // namespace qor::server
