#pragma once

// Text rules of the menus that need no windows: filling a text's
// placeholders, cleaning a typed character name and the file-name prefix
// made from it.

#include <cstddef>
#include <string>
#include <string_view>

namespace qorsdl {

// "%s", "%S", "%ls" and "%lS" take the next argument (nothing once they run
// out); "%%" is one '%'; any other '%' stays as it is.
std::string fillPlaceholders(std::string_view text, const std::string* args, std::size_t count);

// Leading blanks removed (all blanks: the default name), a first character
// that a file name cannot hold made '-', trailing blanks removed.
std::u16string cleanCharacterName(std::u16string name, const std::u16string& defaultName);

// The prefix of a character's file name: the name's UTF-16 bytes in memory
// order up to the first zero byte and at most six, keeping only ASCII
// letters, digits and spaces; "Player" when none is left.
std::string characterFilePrefix(const std::u16string& name);

} // namespace qorsdl
