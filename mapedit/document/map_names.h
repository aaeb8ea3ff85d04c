#pragma once

// The names the stock game lists and loads: at most 8 printable bytes that
// make a Windows file name, not a device, not a shipped map and not what the
// game's lists take for a solo map.

#include <optional>
#include <string>
#include <string_view>

namespace qor::mapedit {

// None when the name is usable; otherwise why not (the first rule it breaks).
std::optional<std::string> checkMapName(std::string_view name);

// A usable name made from the given one ("_ed" after it, else "ed_" before
// its first 5 bytes, both in lower case), or "newmap".
std::string suggestMapName(std::string_view name);

} // namespace qor::mapedit
