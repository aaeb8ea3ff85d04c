// The fixture folder's generated map, "GenArena": a winding Dungeon level
// with a gate to the Crypt, built by the map generator from the fixture's
// own thing.bin.
#pragma once

#include <filesystem>

namespace qor::testdata {

// Builds it and writes folder/maps/GenArena/GenArena.map and .qxz (the
// fixture key table); returns the ".map" path.
std::filesystem::path writeGenArena(const std::filesystem::path& folder);

} // namespace qor::testdata
