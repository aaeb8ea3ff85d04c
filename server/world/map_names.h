#pragma once

// Map names as maps, saves and peers give them (a level exit's target, an
// entry waypoint): names only, never paths.

#include <string_view>

namespace qor::server {

// A name that can stand for one file name: not empty, no separator or drive
// mark, no NUL, not "." or "..".
inline bool isPlainMapName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return false;
    return true;
}

} // namespace qor::server
