#pragma once

#include <string>
#include <string_view>

// What may go into a line we send, and what a server's text may keep when it
// is shown.
namespace qor::lobby {

// No CR, LF or NUL: the text cannot end the line or start another command.
bool isLineSafe(std::string_view text);
// Line-safe and without a space: one word of a command (a channel name).
bool isWordSafe(std::string_view text);
// A nick: a non-empty word without ',' (which would name a second target).
bool isNickSafe(std::string_view text);

// The text less its CR, LF and NUL bytes.
std::string withoutLineBreaks(std::string_view text);

// A server's text as it may be shown or logged: control characters (bytes
// below 0x20 and 0x7F) are left out.
std::string printableText(std::string_view text);

// Overwrites the string's bytes before it lets them go, so that a secret does
// not linger in freed memory.
void wipe(std::string& secret) noexcept;

} // namespace qor::lobby
