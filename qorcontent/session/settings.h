#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace videotools::gui {

// The tool's remembered folders and view choices (settings.txt: one
// "key=value" line each, the keys being the field names, in this order).
struct Settings {
    std::string gameDir;
    std::string packPath;
    std::string outDir;
    std::string extractDir;
    std::string saveDir;
    int zoom = 3;       // 1..16
    int background = 0; // 0..4
    int speed = 2;      // 0..4
    int compare = 0;    // 0 side by side, 1 video.bag only, 2 HD only
    std::string theme = "dark";
    int uiScale = 100; // percent, 50..300
    bool floating = true;
    std::string modsDir;
    std::string charactersDir;
    std::string packId;
    // The mods folder the remembered pack is in: a pack belongs to its mods
    // folder, so another one doesn't open it. Empty: wherever it is opened.
    std::string packModsDir;

    bool operator==(const Settings&) const = default;
};

// An optional minus sign and decimal digits (anything after them ignored),
// clamped to lo..hi; empty text, no digit or a number beyond a 32-bit int
// leave `out` as it was.
void parseClamped(std::string_view text, int& out, int lo, int hi);

// Reads the file's valid lines into s; fields without one keep their values.
// A missing or unreadable file changes nothing. Any bytes are safe.
void loadSettings(const std::filesystem::path& path, Settings& s);

// The sixteen lines of s. A string holding a line feed or a NUL would read
// back as other keys, so it is written empty. Failures are silent.
void saveSettings(const std::filesystem::path& path, const Settings& s);
std::string settingsText(const Settings& s);

} // namespace videotools::gui
