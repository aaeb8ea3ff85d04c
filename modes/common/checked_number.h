#pragma once

// A number from a script as a director keeps it: cut toward zero into the
// field's range, NaN 0 and anything beyond the range its nearest end.

#include <cmath>
#include <concepts>
#include <limits>

namespace qor::modes {

template <std::integral T>
constexpr T checkedNumber(double value) noexcept {
    if (std::isnan(value))
        return 0;
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<T>::max());
    if (value <= low)
        return std::numeric_limits<T>::min();
    if (value >= high)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

template <std::floating_point T>
constexpr T checkedNumber(double value) noexcept {
    if (std::isnan(value))
        return 0;
    constexpr double high = static_cast<double>(std::numeric_limits<T>::max());
    if (value >= high)
        return std::numeric_limits<T>::max();
    if (value <= -high)
        return std::numeric_limits<T>::lowest();
    return static_cast<T>(value);
}

} // namespace qor::modes
