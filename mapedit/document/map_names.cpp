#include "mapedit/document/map_names.h"

#include "mapedit/document/stock_maps.h"
#include "qor/core/ascii_case.h"

#include <array>

namespace qor::mapedit {

namespace {

constexpr std::size_t longestName = 8;
constexpr std::string_view forbidden = "\\/:*?\"<>|";
constexpr std::array<std::string_view, 22> deviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
    return out;
}

bool isDeviceName(std::string_view name) {
    const std::string_view stem = name.substr(0, name.find('.'));
    for (std::string_view device : deviceNames)
        if (equalsIgnoringCase(device, stem))
            return true;
    return false;
}

// The game's map lists leave out "wiz", "war" and "con" followed by a digit.
bool looksLikeSoloMap(std::string_view name) {
    if (name.size() < 4 || name[3] < '0' || name[3] > '9')
        return false;
    const std::string prefix = lowered(name.substr(0, 3));
    return prefix == "wiz" || prefix == "war" || prefix == "con";
}

} // namespace

std::optional<std::string> checkMapName(std::string_view name) {
    if (name.empty())
        return "a map needs a name";
    if (name.size() > longestName)
        return "map names are at most 8 characters, as the game's: its map lists cut a longer name short and don't "
               "find the map";
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E)
            return "map names use printable ASCII characters without spaces";
        if (forbidden.find(c) != std::string_view::npos)
            return "map names can't hold \\ / : * ? \" < > |";
    }
    if (name.front() == '.' || name.back() == '.')
        return "a map name can't start or end with '.'";
    if (isDeviceName(name))
        return std::string(name) + " is a name Windows keeps for a device";
    if (isStockMap(name))
        return std::string(name) + " is a map that ships with the game: save your edits under a new name";
    if (looksLikeSoloMap(name))
        return "wiz, war or con followed by a digit names a solo map: the game's map lists leave it out";
    return std::nullopt;
}

std::string suggestMapName(std::string_view name) {
    const std::string lower = lowered(name);
    if (std::string a = lower + "_ed"; !checkMapName(a))
        return a;
    if (std::string b = "ed_" + lower.substr(0, 5); !checkMapName(b))
        return b;
    return "newmap";
}

} // namespace qor::mapedit
