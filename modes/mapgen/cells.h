// Cells as the generator's native code holds them: the key a script names a
// cell by, the fixed grid every native store covers, and the neighbour steps.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

namespace qor::mapgen {

struct Cell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    auto operator<=>(const Cell&) const = default;
};

// The grid of every native store: x and y from kGridMin to kGridMax.
inline constexpr std::int64_t kGridMin = -128;
inline constexpr std::int64_t kGridMax = 383;
inline constexpr std::int64_t kGridSide = kGridMax - kGridMin + 1;

// Coordinates are taken in 64 bits, so that a cell plus a step or a radius
// given by a script can't overflow before it is tested.
constexpr bool inGrid(std::int64_t x, std::int64_t y) {
    return x >= kGridMin && x <= kGridMax && y >= kGridMin && y <= kGridMax;
}
constexpr bool inGrid(Cell c) {
    return inGrid(c.x, c.y);
}

// x * 4096 + y + 2048, in 64-bit integers.
double keyOf(std::int64_t x, std::int64_t y);
inline double keyOf(Cell c) {
    return keyOf(c.x, c.y);
}
// The cell a key names: the key truncated toward zero, x by floor division.
// A key that is no number of 64-bit range (NaN, an infinity, 2^63 or more in
// magnitude) names a cell past the grid; so does one whose x is past 32 bits.
Cell cellOf(double key);

// The side steps NE, SE, SW, NW (the bit order of wall shapes) and the corner
// steps N, E, S, W.
struct Step {
    std::int32_t dx;
    std::int32_t dy;
};
inline constexpr std::array<Step, 4> kSides{{{1, -1}, {1, 1}, {-1, 1}, {-1, -1}}};
inline constexpr std::array<Step, 4> kCorners{{{0, -2}, {2, 0}, {0, 2}, {-2, 0}}};

// "mapgen: a cell past the grid (x, y)"
std::string pastGridText(std::int64_t x, std::int64_t y);
// Throws std::out_of_range with pastGridText unless (x, y) is in the grid.
void requireInGrid(std::int64_t x, std::int64_t y);

} // namespace qor::mapgen
