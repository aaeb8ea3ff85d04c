#pragma once

// The wall lattice: cells 23 units apart whose neighbours lie along the
// diagonals, the four arm directions, the arms of each facing and the
// facing of a set of arms.

#include "mapedit/document/map_document.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qor::mapedit {

// Arm directions, one bit each; always tried in this order.
inline constexpr std::uint8_t armNw = 1;
inline constexpr std::uint8_t armNe = 2;
inline constexpr std::uint8_t armSw = 4;
inline constexpr std::uint8_t armSe = 8;
inline constexpr std::array<std::uint8_t, 4> armDirections = {armNw, armNe, armSw, armSe};

// The direction pointing back (NW and SE, NE and SW).
constexpr std::uint8_t oppositeArm(std::uint8_t direction) {
    switch (direction) {
        case armNw:
            return armSe;
        case armNe:
            return armSw;
        case armSw:
            return armNe;
        case armSe:
            return armNw;
        default:
            return 0;
    }
}

// A cell as one 16-bit value: x in the low byte, y in the high byte.
constexpr std::uint16_t cellValue(Cell cell) {
    return static_cast<std::uint16_t>(cell.x | (cell.y << 8));
}
constexpr Cell cellOfValue(std::uint32_t value) {
    return Cell{static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF)};
}

// Whether the cell can hold a wall: x + y even, x 0..254 (255 ends the
// stored list).
constexpr bool isWallCell(Cell cell) {
    return cell.x != 255 && (cell.x + cell.y) % 2 == 0;
}

// The neighbour in a direction: bit 16 set when it lies on the lattice,
// with the cell in the low 16 bits; 0 when it falls outside.
std::uint32_t wallNeighbour(std::uint16_t cell, std::uint8_t direction);
// The same as an optional cell.
std::optional<Cell> neighbourCell(Cell cell, std::uint8_t direction);

// The arms of a facing byte's code (bit 7 ignored); 0 for codes above 12.
std::uint8_t wallArms(std::uint8_t facing);
// The facing code of a set of arms: a lone arm makes a straight piece;
// none for no arm.
std::optional<std::uint8_t> facingForArms(std::uint8_t arms);
// The directions in which the document has a wall at the neighbour.
std::uint8_t wallNeighbours(const MapDocument& doc, Cell cell);

} // namespace qor::mapedit
