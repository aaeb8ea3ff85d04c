#include "qor/core/random.h"

#include <cstdint>

namespace qor {

namespace {

// 30 random bits: the state moved on until state - 1 lies below 2^30.
std::uint32_t draw30(std::minstd_rand& state) {
    for (;;) {
        const std::uint32_t v = static_cast<std::uint32_t>(state()) - 1u;
        if (v < (1u << 30))
            return v;
    }
}

std::uint32_t draw32(std::minstd_rand& state) {
    const std::uint32_t high = draw30(state);
    const std::uint32_t low = draw30(state);
    return (high << 30) | low;
}

} // namespace

int uniformInt(std::minstd_rand& state, int lo, int hi) {
    const std::uint32_t range = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo);
    if (range == 0xFFFFFFFFu)
        return static_cast<int>(static_cast<std::uint32_t>(lo) + draw32(state));
    const std::uint64_t s = static_cast<std::uint64_t>(range) + 1u;
    const bool narrow = range < (1u << 30);
    const unsigned k = narrow ? 30u : 32u;
    const std::uint64_t modulus = std::uint64_t{1} << k;
    std::uint64_t x = narrow ? draw30(state) : draw32(state);
    std::uint64_t m = x * s;
    std::uint64_t low = m & (modulus - 1u);
    if (low < s) {
        const std::uint64_t t = (modulus - s) % s;
        while (low < t) {
            x = narrow ? draw30(state) : draw32(state);
            m = x * s;
            low = m & (modulus - 1u);
        }
    }
    return static_cast<int>(static_cast<std::uint32_t>(lo) + static_cast<std::uint32_t>(m >> k));
}

} // namespace qor
