#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor::mapedit {

// True when a text can name a file inside a mod's folder on every system the
// game runs on: 1 to 128 bytes of well-formed UTF-8 split by '/' into at
// most 8 parts, none empty, "." or "..", none ending in '.' or ' ', none a
// Windows device name, none holding control characters or < > : " \ | ? *,
// and not a temporary ".saving" file.
bool isModFileName(std::string_view name);

// Whether two different names would collide in one folder: equal when ASCII
// letters are folded, or one names a folder holding the other ("ui" and
// "UI/main.luau"). A name doesn't clash with itself.
bool modNamesClash(std::string_view a, std::string_view b);

// A copy with A-Z folded to a-z; every other byte as it is.
std::string lowerAscii(std::string_view text);

// At most the first `limit` bytes of a text, cut after the last whole UTF-8
// character that fits (the bytes of a broken sequence count as whole).
std::string cutWholeCharacters(std::string_view text, std::size_t limit);

} // namespace qor::mapedit
