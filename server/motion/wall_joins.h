#pragma once

// The shape a standing wall takes when a new piece joins it: the world's
// table of 13 x 13 wall facings (0 and 1 straight, 2 the cross, 3 to 6 the T
// pieces, 7 to 10 the corners, 11 and 12 the windows).

#include <cstdint>

namespace qor::server {

inline constexpr int wallFacingCount = 13;

// The facing of a wall of facing `standing` after a piece of facing `added`
// joins it; `standing` itself when either is beyond 12.
std::uint8_t joinedWallFacing(std::uint8_t standing, std::uint8_t added) noexcept;

} // namespace qor::server
