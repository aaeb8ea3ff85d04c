#include "qorsdl/src/draw/degrees_to_turns.h"

#include <cmath>

namespace qorsdl {

std::int64_t degreesToTurns(std::int64_t degrees) {
    const double f = static_cast<double>(1.0f / 360.0f);
    const double value = std::trunc(static_cast<double>(degrees) * f * 65536.0 + 0.5);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    return static_cast<std::int64_t>(value);
}

} // namespace qorsdl
