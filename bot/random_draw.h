#pragma once

// The bots' draws from a standard Mersenne Twister, the same on every
// standard library (no std::uniform_*_distribution): a seed replays a game
// anywhere.

#include <cstdint>
#include <random>

namespace qor::bot {

// An index below n (n > 0) by multiply-and-reject over 32-bit draws.
inline std::uint32_t drawIndex(std::mt19937& random, std::uint32_t n) {
    std::uint64_t x = static_cast<std::uint64_t>(n) * static_cast<std::uint32_t>(random());
    const std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
    while (static_cast<std::uint32_t>(x) < threshold)
        x = static_cast<std::uint64_t>(n) * static_cast<std::uint32_t>(random());
    return static_cast<std::uint32_t>(x >> 32);
}

// A uniform integer in [a, b] (b >= a).
inline std::int64_t drawBetween(std::mt19937& random, std::int64_t a, std::int64_t b) {
    return a + drawIndex(random, static_cast<std::uint32_t>(b - a + 1));
}

// A float in [0, 1) from the top 24 bits of one draw.
inline float drawUnit(std::mt19937& random) {
    return static_cast<float>(static_cast<std::uint32_t>(random()) >> 8) * (1.0f / 16777216.0f);
}

} // namespace qor::bot
