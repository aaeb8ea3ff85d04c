#pragma once

// The maps folder as the editor lists it: one folder per map holding the
// map file of the folder's name.

#include <filesystem>
#include <string>
#include <vector>

namespace qor::mapedit {

struct MapListEntry {
    std::string name;           // the folder's name as spelled on disk
    std::filesystem::path path; // the map file found in it
    bool stock = false;         // one of the game's own maps
};

// Own maps before stock ones, each by name with ASCII letters lowered.
bool mapListOrder(const MapListEntry& a, const MapListEntry& b);

// The folders of the maps folder (links followed to folders only) holding
// a file named like the folder with ".map", any ASCII case; in list order.
// An error while listing ends the listing with what was found.
std::vector<MapListEntry> scanMaps(const std::filesystem::path& mapsFolder);

} // namespace qor::mapedit
