// Tuning numbers as counts and frames.

#include "server/host/game_numbers.h"

#include "server/world/world.h"

#include "qor/core/float_to_int.h"

#include <cmath>
#include <limits>

namespace qor::server {

std::int64_t saturatedCount(double value, std::int64_t max) {
    if (std::isnan(value) || value <= 0)
        return 0;
    if (value >= static_cast<double>(max))
        return max;
    return qor::floatToInt64(value);
}

std::int32_t gameCount(const World& world, std::string_view name) {
    return static_cast<std::int32_t>(saturatedCount(world.gameNumber(name), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t gameInteger(const World& world, std::string_view name) {
    const double v = world.gameNumber(name);
    if (v < 0)
        return static_cast<std::int32_t>(-saturatedCount(-v, std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(saturatedCount(v, std::numeric_limits<std::int32_t>::max()));
}

std::uint32_t gameSecondsAsFrames(const World& world, std::string_view name) {
    const std::int64_t seconds = gameCount(world, name);
    return static_cast<std::uint32_t>(std::min<std::int64_t>(seconds * 30, std::numeric_limits<std::int32_t>::max()));
}

} // namespace qor::server
