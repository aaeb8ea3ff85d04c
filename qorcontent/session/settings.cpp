#include "qorcontent/session/settings.h"

#include "qor/core/files.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

namespace videotools::gui {

void parseClamped(std::string_view text, int& out, int lo, int hi) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::int64_t value = 0;
    std::size_t digits = 0;
    constexpr std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        if (value > limit)
            return; // beyond any 32-bit int, whatever follows
    }
    if (digits == 0)
        return;
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return;
    out = static_cast<int>(std::clamp<std::int64_t>(value, lo, hi));
}

namespace {

void applyLine(std::string_view line, Settings& s) {
    const std::size_t eq = line.find('=');
    if (line.empty() || eq == std::string_view::npos)
        return;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    struct Text {
        std::string_view key;
        std::string Settings::*field;
    };
    static const Text texts[] = {
        {"gameDir", &Settings::gameDir}, {"packPath", &Settings::packPath},
        {"outDir", &Settings::outDir},   {"extractDir", &Settings::extractDir},
        {"saveDir", &Settings::saveDir}, {"theme", &Settings::theme},
        {"modsDir", &Settings::modsDir}, {"charactersDir", &Settings::charactersDir},
        {"packId", &Settings::packId},   {"packModsDir", &Settings::packModsDir},
    };
    for (const Text& t : texts)
        if (key == t.key) {
            s.*t.field = std::string(value);
            return;
        }
    struct Number {
        std::string_view key;
        int Settings::*field;
        int lo, hi;
    };
    static const Number numbers[] = {
        {"zoom", &Settings::zoom, 1, 16},         {"background", &Settings::background, 0, 4},
        {"speed", &Settings::speed, 0, 4},        {"compare", &Settings::compare, 0, 2},
        {"uiScale", &Settings::uiScale, 50, 300},
    };
    for (const Number& n : numbers)
        if (key == n.key) {
            parseClamped(value, s.*n.field, n.lo, n.hi);
            return;
        }
    if (key == "floating")
        s.floating = value == "1";
}

// What a string field is written as: as it is, unless reading it back would
// split it into lines of its own.
std::string_view safeValue(const std::string& value) {
    if (value.find('\n') != std::string::npos || value.find('\0') != std::string::npos)
        return {};
    return value;
}

} // namespace

// The most of the settings file that is read: its keys many times over.
constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t{1} << 20;

void loadSettings(const std::filesystem::path& path, Settings& s) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return; // a folder or a device reads as nothing, not as an error
    std::string text;
    try {
        // Opened without waiting, and no larger than a settings file can be.
        const std::vector<std::uint8_t> bytes = qor::readFile(path, kMaxSettingsFileBytes);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        applyLine(std::string_view(text).substr(start, end - start), s);
        start = end + 1;
    }
}

std::string settingsText(const Settings& s) {
    std::string out;
    const auto line = [&out](std::string_view key, std::string_view value) {
        out.append(key).append("=").append(value).append("\n");
    };
    line("gameDir", safeValue(s.gameDir));
    line("packPath", safeValue(s.packPath));
    line("outDir", safeValue(s.outDir));
    line("extractDir", safeValue(s.extractDir));
    line("saveDir", safeValue(s.saveDir));
    line("zoom", std::to_string(s.zoom));
    line("background", std::to_string(s.background));
    line("speed", std::to_string(s.speed));
    line("compare", std::to_string(s.compare));
    line("theme", safeValue(s.theme));
    line("uiScale", std::to_string(s.uiScale));
    line("floating", s.floating ? "1" : "0");
    line("modsDir", safeValue(s.modsDir));
    line("charactersDir", safeValue(s.charactersDir));
    line("packId", safeValue(s.packId));
    // The mods folder the pack was opened from is kept only while a pack is:
    // a default record stays its fifteen lines.
    if (const std::string_view packMods = safeValue(s.packModsDir); !packMods.empty())
        line("packModsDir", packMods);
    return out;
}

void saveSettings(const std::filesystem::path& path, const Settings& s) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return;
    const std::string text = settingsText(s);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace videotools::gui
