#pragma once

// Tuning numbers of the game-data table as the rules use them: counts and
// frame counts, truncated, never negative, saturated where too large (a NaN
// gives 0).

#include <cstdint>
#include <string_view>

namespace qor::server {

class World;

// The number truncated toward zero, in 0 to INT32_MAX.
std::int32_t gameCount(const World& world, std::string_view name);
// The number truncated toward zero, signed, saturated to the i32 range.
std::int32_t gameInteger(const World& world, std::string_view name);
// A number of seconds as world frames (30 a second), in 0 to INT32_MAX.
std::uint32_t gameSecondsAsFrames(const World& world, std::string_view name);
// A value as a count in 0 to `max`: NaN and negatives give 0.
std::int64_t saturatedCount(double value, std::int64_t max);

} // namespace qor::server
