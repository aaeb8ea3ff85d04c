#pragma once

// The integer directions of the line of sight: a circle of 75000 steps from
// +x clockwise on screen (18750 points down), found through a table of
// arctangents, and the sine and tangent on a circle of 25736 steps that the
// polygon's rays use. All exact integer work, so a frame's sight is the same
// on every machine.

#include <array>
#include <cstdint>

namespace qor::client {

inline constexpr std::int32_t kSightTurn = 75000;
inline constexpr std::int32_t kSightHalfTurn = 37500;
inline constexpr std::int32_t kRayTurn = 25736;
inline constexpr std::int32_t kRayQuarter = 6434;

// 100000 entries: atan(i / 1000) in sight steps, built once (thread-safe).
const std::array<std::int16_t, 100000>& atanTable();
// 4096 entries: 4096 × sin(2πi / 4096), the quarter turns held at ±4095.
const std::array<std::int32_t, 4096>& sineTable();

// The direction of (dx, dy) for dx ≠ 0; a result of 75000 means 0.
std::int32_t pseudoAngle(std::int64_t dy, std::int64_t dx);
// The direction of (dx, dy); straight up (and the zero vector) is 56250.
std::int32_t angleOf(std::int64_t dy, std::int64_t dx);
// Any integer folded into [0, 75000).
std::int32_t normaliseDirection(std::int64_t d);

// A sight direction in ray steps (25736 a turn).
std::int32_t toRaySteps(std::int32_t direction);
std::int32_t sinT(std::int32_t a);
std::int32_t cosT(std::int32_t a);
// tan × 4096 of a ray-step angle; ±the i32 limit at the quarter turns.
std::int32_t tanOf(std::int32_t a);

} // namespace qor::client
