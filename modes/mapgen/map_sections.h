// A filled map writer as a map file's sections, in the order and with the
// fixed values the stock game's own maps carry.
#pragma once

#include "modes/mapgen/map_writer.h"

#include "qor/map/map_file.h"

#include <cstdint>
#include <string>

namespace qor::mapgen {

struct MapHeader {
    std::string title;
    std::string author;
    std::uint32_t gameFlags = 0;
    std::uint8_t minPlayers = 0;
    std::uint8_t maxPlayers = 0;
};

// Throws FormatError for a teleporter leading to no teleporter of the map
// and what the section writers refuse, std::runtime_error ("script: ...")
// when the map script doesn't assemble.
map::MapFile mapSections(const MapWriter& writer, const MapHeader& header);

} // namespace qor::mapgen
