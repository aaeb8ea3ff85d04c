#pragma once

#include <array>
#include <cstdint>

namespace qorsdl {

// 16 x the unit vector of each of 256 directions, rounded: entry 0 points
// east (+x), entry 64 south (+y).
const std::array<std::array<std::int32_t, 2>, 256>& circleTable();

// The table's entry for an angle in 1/256 turns (taken mod 256).
std::array<std::int32_t, 2> unitVector16(int angle);
// radius x the unit vector / 16 for an angle in 1/256 turns, truncated toward zero.
std::array<std::int32_t, 2> polarOffset(int angle, int radius);

} // namespace qorsdl
