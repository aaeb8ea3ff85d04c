#pragma once

// What the tests ask of the calling thread's SSE rounding mode.

#include <xmmintrin.h>

namespace qor {

// True when the thread rounds toward zero (both rounding-control bits set).
inline bool truncationOn() {
    constexpr unsigned kRoundingBits = 0x6000;
    return (_mm_getcsr() & kRoundingBits) == kRoundingBits;
}

} // namespace qor
