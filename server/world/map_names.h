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

// The map's name as saves keep it: without a ".map" ending (any letter
// case), which the host's name for the map file carries.
inline std::string_view mapStem(std::string_view name) {
    if (name.size() > 4) {
        const std::string_view end = name.substr(name.size() - 4);
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (end[0] == '.' && lower(end[1]) == 'm' && lower(end[2]) == 'a' && lower(end[3]) == 'p')
            return name.substr(0, name.size() - 4);
    }
    return name;
}

} // namespace qor::server
