#include "qorcontent/app/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

namespace videotools::gui {
namespace {

// A decimal integer as strtol reads it (leading text that is no number
// gives 0); nothing when it lies beyond an int.
std::optional<int> readInt(const std::string& text) {
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

int waitFramesOf(const std::string& text) {
    const double frames = std::strtod(text.c_str(), nullptr) * 60.0;
    if (!(frames >= 1.0)) // below 1, or no number at all
        return 1;
    if (frames >= CommandLine::kMaxWaitFrames)
        return CommandLine::kMaxWaitFrames;
    return static_cast<int>(frames);
}

// "WxH" as "%dx%d" reads it; false for a size out of bounds.
bool readSize(const std::string& text, int& width, int& height) {
    const char* at = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long w = std::strtol(at, &end, 10);
    if (end == at || errno == ERANGE || *end != 'x')
        return false;
    at = end + 1;
    // "%d" skips white space before a number, and so does strtol.
    const long h = std::strtol(at, &end, 10);
    if (end == at || errno == ERANGE)
        return false;
    if (w < 320 || h < 240 || w > CommandLine::kMaxWindowSide || h > CommandLine::kMaxWindowSide)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args, Settings& settings) {
    CommandLine c;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--no-pack") {
            c.noPack = true;
            continue;
        }
        if (arg == "--fill") {
            c.fill = true;
            continue;
        }
        if (arg == "--tint") {
            c.tint = true;
            continue;
        }
        if (arg == "--overlays") {
            c.overlays = true;
            continue;
        }
        if (i + 1 >= args.size())
            continue; // a value option without its value is no option
        const std::string& value = args[i + 1];
        bool known = true;
        if (arg == "--game-dir")
            c.gameDir = value;
        else if (arg == "--pack")
            c.packFile = value;
        else if (arg == "--out-dir")
            settings.outDir = value;
        else if (arg == "--view")
            c.view = value;
        else if (arg == "--put")
            c.putPath = value;
        else if (arg == "--index") {
            if (const auto n = readInt(value))
                c.imageIndex = *n;
        } else if (arg == "--hd-view")
            c.hdView = value == "sd" ? 1 : value == "hd" ? 2 : 0;
        else if (arg == "--frame") {
            if (const auto n = readInt(value))
                c.frame = *n;
        } else if (arg == "--show")
            c.showName = value;
        else if (arg == "--search")
            c.searchText = value;
        else if (arg == "--theme")
            c.themeName = value;
        else if (arg == "--mods-dir")
            settings.modsDir = value;
        else if (arg == "--content-pack")
            settings.packId = value;
        else if (arg == "--size") {
            if (!readSize(value, c.width, c.height))
                c.width = c.height = 0;
        } else if (arg == "--select")
            c.selectSpec = value;
        else if (arg == "--wait")
            c.waitFrames = waitFramesOf(value);
        else if (arg == "--screenshot")
            c.screenshotPath = value;
        else
            known = false;
        if (known)
            ++i;
    }
    return c;
}

SelectSpec splitSelectSpec(const std::string& spec) {
    SelectSpec out;
    const std::size_t first = spec.find(':');
    if (first == std::string::npos) {
        out.category = spec;
        return out;
    }
    out.category = spec.substr(0, first);
    const std::size_t second = spec.find(':', first + 1);
    if (second == std::string::npos) {
        out.group = spec.substr(first + 1);
        return out;
    }
    out.group = spec.substr(first + 1, second - first - 1);
    out.name = spec.substr(second + 1);
    return out;
}

} // namespace videotools::gui
