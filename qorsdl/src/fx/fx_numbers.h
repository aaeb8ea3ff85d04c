#pragma once

// Whole world pixels from floats that come from outside (drawn objects,
// content): truncated toward zero, NaN as 0, kept well inside int range.

#include <cmath>
#include <cstdint>

namespace qorsdl {

inline int worldInt(float v) {
    if (!(v == v))
        return 0;
    constexpr float limit = 1 << 20;
    return static_cast<int>(v < -limit ? -limit : v > limit ? limit : v);
}

inline int worldFloor(float v) {
    return worldInt(std::floor(v));
}

} // namespace qorsdl
