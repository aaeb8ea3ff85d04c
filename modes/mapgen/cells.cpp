#include "modes/mapgen/cells.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qor::mapgen {

double keyOf(std::int64_t x, std::int64_t y) {
    return static_cast<double>(x * 4096 + y + 2048);
}

Cell cellOf(double key) {
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    constexpr Cell kPast{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
    if (!(key > -kLimit && key < kLimit))
        return kPast;
    const auto k = static_cast<std::int64_t>(key);
    std::int64_t x = k / 4096;
    if (k % 4096 < 0)
        --x;
    if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max())
        return kPast;
    const auto y = static_cast<std::int32_t>((k - 2048) - x * 4096);
    return {static_cast<std::int32_t>(x), y};
}

std::string pastGridText(std::int64_t x, std::int64_t y) {
    return fmt::format("mapgen: a cell past the grid ({}, {})", x, y);
}

void requireInGrid(std::int64_t x, std::int64_t y) {
    if (!inGrid(x, y))
        throw std::out_of_range(pastGridText(x, y));
}

} // namespace qor::mapgen
