#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qor::map {

// The edge of a neighbouring floor kind that laps over a tile.
struct TileEdge {
    std::uint8_t tile = 0;       // the floor kind whose edge this is
    std::uint16_t variation = 0; // its picture
    std::uint8_t edge = 0;       // index into the edge kinds
    std::uint8_t direction = 0;

    bool operator==(const TileEdge&) const = default;
};

struct FloorTile {
    std::uint8_t tile = 0;       // index into the floor kinds
    std::uint16_t variation = 0; // which picture of the kind
    std::uint8_t extra1 = 0;     // kept and written back
    std::uint8_t extra2 = 0;
    std::vector<TileEdge> edges; // at most 255 can be stored

    bool operator==(const FloorTile&) const = default;
};

// Two diamonds of the floor lattice stored together: `first` is the tile at
// lattice position (2x + 1, 2y - 1), `second` the one at (2x, 2y).
struct TilePair {
    std::uint8_t x = 0; // 0 to 127
    std::uint8_t y = 0; // 0 to 127
    std::optional<FloorTile> first;
    std::optional<FloorTile> second;

    bool operator==(const TilePair&) const = default;
};

// The "FloorMap" section: a grid header (the bounding box of the pairs, kept
// as stored) and the tile pairs in file order; one position may appear in
// several entries.
struct FloorMap {
    std::uint16_t version = floorMapVersion;
    std::uint32_t baseX = 0;
    std::uint32_t baseY = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<TilePair> pairs;

    static constexpr std::uint16_t floorMapVersion = 4;

    bool operator==(const FloorMap&) const = default;
};

// Only version 4 reads ("unsupported version N").
FloorMap readFloorMap(std::span<const std::uint8_t> bytes);
// Writes the stored version whatever it is. Throws FormatError for pair
// coordinates of 0x80 or more and for tiles with more than 255 edges.
void putFloorMap(ByteWriter& w, const FloorMap& map);
std::vector<std::uint8_t> writeFloorMap(const FloorMap& map);

// One entry per pair position, in the order of each position's first entry;
// for each half the last entry that carries it wins, and entries with neither
// half are left out.
std::vector<TilePair> floorCells(const FloorMap& map);

} // namespace qor::map
