#pragma once

// A floor's texture block laid along the map's diagonals: the variation a
// new tile takes so that it continues its floor's picture, how a document's
// tiles of each floor are lined up, and the one hash behind every seeded
// choice of the floor tools.

#include "mapedit/document/map_document.h"

#include "qor/things/thing_db.h"

#include <cstdint>
#include <map>
#include <utility>

namespace qor::mapedit {

// Seeds of the floor tools' hash, one per use.
inline constexpr std::uint32_t randomVariantUse = 0xA11CE;
inline constexpr std::uint32_t brushNoiseUse = 0x51ED27;

// Mixes four numbers into one. The floor tools pass a cell's x and y as a
// and b (negatives as their two's complement), a seed as c and the use as d.
std::uint32_t cellHash(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);

// Per floor, the (column, row) offset of its block on the map's diagonals.
struct FloorAlignment {
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> offsets;

    // (0, 0) for a floor without an entry.
    std::pair<std::int32_t, std::int32_t> offset(std::int32_t floor) const;

    bool operator==(const FloorAlignment&) const = default;
};

// The variation of the floor's block that lines up at the cell; 0 for an
// unknown floor or a block without columns or rows.
std::int32_t alignedVariant(const FloorAlignment& alignment, const things::ThingDb& things, std::int32_t floor, int x,
                            int y);

// The offsets most of the document's tiles of each floor agree on. Tiles of
// unknown floors, of 1 x 1 blocks and with variations outside their block do
// not vote; a tie goes to the smaller column offset, then row offset.
FloorAlignment floorAlignment(const MapDocument& doc, const things::ThingDb& things);

} // namespace qor::mapedit
