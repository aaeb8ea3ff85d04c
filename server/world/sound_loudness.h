#pragma once

// The arithmetic of what a listener hears, in the quick forms the choice of a
// client's sounds runs thousands of times a frame: the loudness of a sound at
// a distance and the pan byte of its offset from the view's centre.

#include "qor/core/float_to_int.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qor::server::loudness {

// The truncated extent a listener's pan divides by, at least 1.
inline std::int64_t panDivisor(float panExtent) {
    const std::int64_t extent = qor::floatToInt32(panExtent);
    return extent < 1 ? 1 : extent;
}

// The multiplier that divides a 32-bit number by r exactly (the high word of
// its product with the number; 0 where r is 1 or 100 r does not fit): a
// choice divides by the same few ranges thousands of times a frame, and the
// division is the slowest step of the loudness.
inline std::uint64_t reciprocalOf(std::int32_t r) {
    return r >= 2 && r <= 42949672 ? std::numeric_limits<std::uint64_t>::max() / static_cast<std::uint64_t>(r) + 1 : 0;
}

// The pan of a whole offset, `extent` the divisor panDivisor gives: fifty
// times any 32-bit offset is a whole number below 2^53, so its quotient by a
// whole extent of at most 2^31, rounded once, lies closer to the true
// quotient than the true quotient lies to any other whole number, and
// truncates as the integer division does.
inline std::int8_t panOfNear(std::int32_t offset, double extent) {
    const double pan = static_cast<double>(offset) * 50 / extent;
    // The bounds are whole: held to them before or after the truncation alike.
    return static_cast<std::int8_t>(static_cast<std::int32_t>(std::clamp(pan, -128.0, 127.0)));
}

// The pan byte of a sound dx units right of the view centre: its offset
// truncated (a place on a map as the plain cast does, anything else as the
// x86 conversion would), times 50, divided by the extent, held to the signed
// byte range so that a sound far to one side stays there.
inline std::int8_t panFor(float dx, double extent) {
    return panOfNear(std::fabs(dx) < 1e9f ? static_cast<std::int32_t>(dx) : qor::floatToInt32(dx), extent);
}

// The loudness at `squared` units squared from a sound of range r, for a
// positive r and a square short of r's; `reciprocal` is reciprocalOf(r) or 0.
inline std::int32_t loudnessWithin(std::int32_t r, double squared, std::uint64_t reciprocal = 0) {
    const double d = std::sqrt(squared);
    // The whole part of d reaches r exactly when d does (r is whole); NaN is out of reach.
    if (!(d < static_cast<double>(r)))
        return 0;
    const std::int64_t whole = static_cast<std::int64_t>(d);
    // 0 <= whole < r: the 32-bit division gives the same quotient when
    // 100 r fits, and costs a fraction of the 64-bit one.
    if (r <= 42949672) {
        const auto n = static_cast<std::uint32_t>(r - static_cast<std::int32_t>(whole)) * 100u;
        const auto v = reciprocal != 0
                           ? static_cast<std::uint32_t>((static_cast<unsigned __int128>(reciprocal) * n) >> 64)
                           : n / static_cast<std::uint32_t>(r);
        return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 100));
    }
    const std::int64_t v = (static_cast<std::int64_t>(r) - whole) * 100 / r;
    return static_cast<std::int32_t>(std::min<std::int64_t>(v, 100));
}

// The square of the distance from a sound to a listener, with the 0.1 the
// loudness adds before its root.
inline double squaredDistance(float sx, float sy, double lx, double ly) {
    const double dx = static_cast<double>(sx) - lx;
    const double dy = static_cast<double>(sy) - ly;
    return dx * dx + dy * dy + 0.1;
}

} // namespace qor::server::loudness
