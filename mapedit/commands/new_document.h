#pragma once

// The document of a new map: a title, a square of floor in the middle, a
// player start and the usual ambient light, as the options ask.

#include "mapedit/document/map_document.h"

#include "qor/things/things_fwd.h"

#include <cstdint>
#include <string>

namespace qor::mapedit {

struct NewMapOptions {
    std::string title = "Untitled"; // UTF-8
    std::int32_t flooredArea = 64;  // side of the floor square in tile cells; 0 or less: none
    std::uint8_t baseFloor = 0;     // index into the thing database's floors
    std::uint32_t gameTypes = 0x4;  // the map info's game-type flags
    bool playerStart = true;
    bool defaultAmbient = true;

    bool operator==(const NewMapOptions&) const = default;
};

// The options a new map starts from: the defaults with the first floor whose
// name holds "Grass" (else floor 0).
NewMapOptions newMapOptions(const things::ThingDb& things);

// A map of the 16 standard sections built as the options say. A PlayerStart
// is left out when the database has no such type, so that the map saves.
MapDocument newDocument(const things::ThingDb& things, const NewMapOptions& options);

// The variation of a tile of the floor at tile cell (x, y): the floor's
// texture block repeats along both diagonals of the lattice.
std::int32_t tileVariation(const things::ThingDb& things, std::size_t floor, int x, int y);

} // namespace qor::mapedit
