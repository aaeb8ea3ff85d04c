#include "qor/core/float_to_int.h"

#include <cmath>
#include <limits>

namespace qor {

std::int32_t floatToInt32(double value) noexcept {
    // The exact bounds: anything whose truncation is below -2^31 or at or
    // above 2^31 does not fit (NaN fails both comparisons).
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::trunc(value));
}

std::int64_t floatToInt64(double value) noexcept {
    // -2^63 itself fits; 2^63 does not. No double lies strictly between
    // -2^63 - 1 and -2^63, so the lower test is inclusive of -2^63.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

} // namespace qor
