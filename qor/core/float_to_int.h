#pragma once

// Float to integer conversion with the x86 answer for values that do not fit:
// NaN, infinities and anything outside the target's range give the "integer
// indefinite" value (the most negative integer), never undefined behaviour.
// Inline: the world's physics and searches convert coordinates to cells
// millions of times a second.

#include <cstdint>
#include <limits>

namespace qor {

// Truncates toward zero; NaN or out of the i32 range gives INT32_MIN
// (0x80000000).
inline std::int32_t floatToInt32(double value) noexcept {
    // The exact bounds: anything whose truncation is below -2^31 or at or
    // above 2^31 does not fit (NaN fails both comparisons). Within them the
    // conversion itself truncates toward zero.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Truncates toward zero; NaN or out of the i64 range gives INT64_MIN.
inline std::int64_t floatToInt64(double value) noexcept {
    // -2^63 itself fits; 2^63 does not. No double lies strictly between
    // -2^63 - 1 and -2^63, so the lower test is inclusive of -2^63.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace qor
