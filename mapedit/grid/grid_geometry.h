#pragma once

// Where wall cells and floor tiles lie in world units, and which of them lie
// under a world point. The map is 256 by 256 cells of 23 units; floor tiles
// sit on a diamond lattice (x + y even) whose tiles are diamonds of
// half-diagonal 23 around their centres.

#include "mapedit/document/map_document.h"

#include <compare>
#include <cstdint>
#include <optional>

namespace qor::mapedit {

// A map position in world units: x to the right, y downwards.
struct WorldPoint {
    float x = 0;
    float y = 0;

    bool operator==(const WorldPoint&) const = default;
};

// A floor tile's place on the lattice: x 0..255, y -1..254, x + y even.
// Ordered by y, then x, both signed.
struct FloorCell {
    std::int16_t x = 0;
    std::int16_t y = 0;

    // x in the low 16 bits, y in the high 16 bits.
    constexpr std::uint32_t packed() const {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
               (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
    }

    bool operator==(const FloorCell&) const = default;
    std::strong_ordering operator<=>(const FloorCell& o) const {
        if (auto c = y <=> o.y; c != 0)
            return c;
        return x <=> o.x;
    }
};

inline constexpr float cellSize = 23.0f;

// The centre of a wall cell's square.
WorldPoint wallCellCentre(Cell cell);
// The centre of a floor tile's diamond.
WorldPoint cellCentre(FloorCell cell);
// Whether a floor tile can exist at (x, y).
bool isTileCell(int x, int y);
// The wall cell whose square holds the point; none left of or above the map,
// past cell 255, or for a coordinate that is not a finite number.
std::optional<Cell> wallCellAt(WorldPoint p);
// The wall cell a point stands for, the one rule of the editor's tools, its
// status bar and the check: the grid cell, or from a cell off the wall
// lattice (x + y odd, where no wall can be) the neighbour toward the larger
// offset (vertically on a tie); none off the map.
std::optional<Cell> wallCellUnder(WorldPoint p);
// The floor tile whose diamond holds the point (halves rounded away from
// zero), whether or not one is stored there; none off the lattice or for a
// coordinate that is not a finite number.
std::optional<FloorCell> tileAt(WorldPoint p);

} // namespace qor::mapedit
