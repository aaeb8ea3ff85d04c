#pragma once

// The map cycle: one list of maps per classic mode, read from the cycle file,
// and a cursor per list that says which map comes next.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server {

struct MapCycleSection {
    std::string_view header;
    std::uint32_t modeBit;
};

// In table order: the first whose bit a game has gives its list.
inline constexpr std::array<MapCycleSection, 6> kMapCycleSections{{
    {"[ELIMINATION]", 0x400},
    {"[DEATHMATCH]", 0x100},
    {"[CAPTURE THE FLAG]", 0x20},
    {"[KING OF THE REALM]", 0x10},
    {"[FLAGBALL]", 0x40},
    {"[QUEST]", 0x1000},
}};

struct MapCycle {
    static constexpr std::size_t kMaxNames = 25;

    std::array<std::vector<std::string>, 6> sections{};
    std::array<std::int32_t, 6> cursors{};

    // The next name of the game's list; advances its cursor.
    std::optional<std::string> take(std::uint32_t modeFlags);
    // As take, but a name equal to the current map's (ignoring letter case)
    // is passed over once.
    std::optional<std::string> pickNext(std::uint32_t modeFlags, std::string_view currentMap);
};

// The section index 0-5 of a header line (whole line, letter case ignored), or -1.
int cycleSectionIndex(std::string_view line);

using MapModesOf = std::function<std::uint32_t(const std::string&)>;

// The most of a map cycle file that is read: its sections of names many
// times over.
inline constexpr std::uint64_t kMaxMapCycleBytes = std::uint64_t{1} << 20;

// Empties the lists (the cursors stay) and reads the file into them; a line
// names a map of its section's mode (by `modesOf`), at most 25 a section.
// False when the file could not be opened.
bool loadMapCycle(MapCycle& cycle, const std::filesystem::path& path, const MapModesOf& modesOf);
// The same from the file's bytes.
void parseMapCycle(MapCycle& cycle, std::string_view text, const MapModesOf& modesOf);

} // namespace qor::server
