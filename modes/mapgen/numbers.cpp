#include "modes/mapgen/numbers.h"

#include <bit>
#include <cmath>

namespace qor::mapgen {

double roundToFloat(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const double sign = negative ? -1.0 : 1.0;
    if (biased == 0x7FF) {
        if (fraction == 0)
            return x;
        // A quiet NaN of the same sign.
        return std::bit_cast<double>(bits | (std::uint64_t{1} << 51));
    }
    // |x| = m * 2^e
    std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int e = biased == 0 ? -1074 : biased - 1075;
    if (m == 0)
        return x;
    const int length = 64 - std::countl_zero(m);
    const int top = e + length - 1; // the exponent of the leading bit
    if (top > 127)
        return sign * HUGE_VAL;
    int lsb = top - 23;
    if (lsb < -149)
        lsb = -149;
    const int shift = lsb - e;
    std::uint64_t r = m;
    if (shift > 0) {
        if (shift >= 64) {
            r = 0; // below half of the smallest step: m < 2^53
        } else {
            r = m >> shift;
            const std::uint64_t rest = m & ((std::uint64_t{1} << shift) - 1);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            if (rest > half || (rest == half && (r & 1) != 0))
                ++r;
        }
    } else {
        lsb = e;
    }
    if (r == 0)
        return sign * 0.0;
    const int rLength = 64 - std::countl_zero(r);
    if (lsb + rLength - 1 > 127)
        return sign * HUGE_VAL;
    return sign * std::ldexp(static_cast<double>(r), lsb);
}

bool isWhole(double x) {
    return std::isfinite(x) && std::floor(x) == x;
}

} // namespace qor::mapgen
