#include "qor/core/rounding.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <xmmintrin.h>
#else
#error "the rounding helpers drive the SSE control register"
#endif

namespace qor {

namespace {

constexpr unsigned kRoundingBits = 0x6000;

} // namespace

int setTruncation(bool on) {
    const unsigned old = _mm_getcsr();
    const unsigned next = (old & ~kRoundingBits) | (on ? kRoundingBits : 0u);
    if (next == old)
        return -1;
    _mm_setcsr(next);
    return static_cast<int>(old);
}

void restoreRounding(int saved) {
    _mm_setcsr(static_cast<unsigned>(saved));
}

double sinNearest(double x) {
    const unsigned word = _mm_getcsr();
    if ((word & kRoundingBits) == 0)
        return std::sin(x);
    _mm_setcsr(word & ~kRoundingBits);
    const double result = std::sin(x);
    _mm_setcsr(word);
    return result;
}

double cosNearest(double x) {
    const unsigned word = _mm_getcsr();
    if ((word & kRoundingBits) == 0)
        return std::cos(x);
    _mm_setcsr(word & ~kRoundingBits);
    const double result = std::cos(x);
    _mm_setcsr(word);
    return result;
}

} // namespace qor
