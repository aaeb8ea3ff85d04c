#pragma once

#include <array>
#include <cstdint>

namespace qorsdl {

// 16 x the unit vector of each of 256 directions, rounded: entry 0 points
// east (+x), entry 64 south (+y).
const std::array<std::array<std::int32_t, 2>, 256>& circleTable();

} // namespace qorsdl
