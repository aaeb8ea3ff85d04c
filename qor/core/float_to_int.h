#pragma once

// Float to integer conversion with the x86 answer for values that do not fit:
// NaN, infinities and anything outside the target's range give the "integer
// indefinite" value (the most negative integer), never undefined behaviour.

#include <cstdint>

namespace qor {

// Truncates toward zero; NaN or out of the i32 range gives INT32_MIN
// (0x80000000).
std::int32_t floatToInt32(double value) noexcept;
// Truncates toward zero; NaN or out of the i64 range gives INT64_MIN.
std::int64_t floatToInt64(double value) noexcept;

} // namespace qor
