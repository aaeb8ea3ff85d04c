#pragma once

#include <string_view>

namespace qor::mapedit {

// True when a text can name a file inside a mod's folder on every system the
// game runs on: 1 to 128 bytes of well-formed UTF-8 split by '/' into at
// most 8 parts, none empty, "." or "..", none ending in '.' or ' ', none a
// Windows device name, none holding control characters or < > : " \ | ? *,
// and not a temporary ".saving" file.
bool isModFileName(std::string_view name);

} // namespace qor::mapedit
