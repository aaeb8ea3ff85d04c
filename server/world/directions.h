#pragma once

// The direction tables and helpers of the game library under the names the
// host's rules use.

#include "qor/core/directions.h"

#include <cstdint>

namespace qor::server {

using qor::directionOf;
using qor::directionOffset;
using qor::directionStep;
using qor::DirectionStep;
using qor::directionStep16;
using qor::directionVector;
using qor::DirectionVector;
using qor::facingCode;

// The side code of point (x1, y1) seen from a unit at (x0, y0) facing
// `facing`: 1 in front, 2 behind, 4 the side at facing - 64, 8 at facing + 64,
// diagonal sectors combined (5, 9, 6, 10); 0 none.
std::uint8_t sideOfFacing(std::uint8_t facing, float x0, float y0, float x1, float y1);

} // namespace qor::server
