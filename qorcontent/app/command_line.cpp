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

// An option that takes the next word as its value, and what it does with it.
struct ValueOption {
    std::string_view name;
    void (*apply)(CommandLine& c, Settings& settings, const std::string& value);
};

constexpr ValueOption kValueOptions[] = {
    {"--game-dir", [](CommandLine& c, Settings&, const std::string& v) { c.gameDir = v; }},
    {"--pack", [](CommandLine& c, Settings&, const std::string& v) { c.packFile = v; }},
    {"--out-dir", [](CommandLine&, Settings& s, const std::string& v) { s.outDir = v; }},
    {"--view", [](CommandLine& c, Settings&, const std::string& v) { c.view = v; }},
    {"--put", [](CommandLine& c, Settings&, const std::string& v) { c.putPath = v; }},
    {"--index",
     [](CommandLine& c, Settings&, const std::string& v) {
         if (const auto n = readInt(v))
             c.imageIndex = *n;
     }},
    {"--hd-view",
     [](CommandLine& c, Settings&, const std::string& v) { c.hdView = v == "sd"   ? 1
                                                                      : v == "hd" ? 2
                                                                                  : 0; }},
    {"--frame",
     [](CommandLine& c, Settings&, const std::string& v) {
         if (const auto n = readInt(v))
             c.frame = *n;
     }},
    {"--show", [](CommandLine& c, Settings&, const std::string& v) { c.showName = v; }},
    {"--search", [](CommandLine& c, Settings&, const std::string& v) { c.searchText = v; }},
    {"--theme", [](CommandLine& c, Settings&, const std::string& v) { c.themeName = v; }},
    {"--mods-dir", [](CommandLine&, Settings& s, const std::string& v) { s.modsDir = v; }},
    {"--content-pack",
     [](CommandLine&, Settings& s, const std::string& v) {
         s.packId = v;
         s.packModsDir.clear();
     }},
    {"--size",
     [](CommandLine& c, Settings&, const std::string& v) {
         if (!readSize(v, c.width, c.height))
             c.width = c.height = 0;
     }},
    {"--select", [](CommandLine& c, Settings&, const std::string& v) { c.selectSpec = v; }},
    {"--wait", [](CommandLine& c, Settings&, const std::string& v) { c.waitFrames = waitFramesOf(v); }},
    {"--screenshot", [](CommandLine& c, Settings&, const std::string& v) { c.screenshotPath = v; }},
};

const ValueOption* valueOption(std::string_view arg) {
    for (const ValueOption& option : kValueOptions)
        if (arg == option.name)
            return &option;
    return nullptr;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args, Settings& settings) {
    CommandLine c;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--no-pack") {
            c.noPack = true;
        } else if (arg == "--fill") {
            c.fill = true;
        } else if (arg == "--tint") {
            c.tint = true;
        } else if (arg == "--overlays") {
            c.overlays = true;
        } else if (const ValueOption* option = valueOption(arg)) {
            // A value option without its value is no option: skipped.
            if (i + 1 < args.size())
                option->apply(c, settings, args[++i]);
        } else if (arg.starts_with('-') && c.unknownOption.empty()) {
            c.unknownOption = arg;
        }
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
