// The generator's two exact random engines and the shuffle both share: the
// same seed gives the same draws on every machine.
#pragma once

#include <array>
#include <cstdint>

namespace qor::mapgen {

// The minimal standard engine: multiplier 48271, modulus 2^31 - 1.
struct Minstd {
    std::uint64_t x = 1;

    void seed(std::uint64_t s) {
        x = s % 2147483647;
        if (x == 0)
            x = 1;
    }
    std::uint64_t next() {
        x = x * 48271 % 2147483647;
        return x;
    }
    // A shuffle's chunk: 30 bits, drawn again while past them.
    static constexpr int kChunkBits = 30;
    std::uint64_t chunk() {
        for (;;) {
            const std::uint64_t v = next() - 1;
            if (v <= 1073741823)
                return v;
        }
    }
};

// The standard 32-bit Mersenne Twister.
struct Mt19937 {
    static constexpr int kWords = 624;
    std::array<std::uint64_t, kWords> words{};
    std::uint64_t index = kWords;

    void seed(std::uint64_t s);
    std::uint64_t next();
    static constexpr int kChunkBits = 32;
    std::uint64_t chunk() { return next(); }
};

// The values scripts hold: 8 bytes, and 624 words and an index.
static_assert(sizeof(Minstd) == 8);
static_assert(sizeof(Mt19937) == 5000);

// A uniform draw from 0 to i (i >= 1) out of whole chunks.
template <class Engine>
std::uint64_t drawUpTo(Engine& engine, std::uint64_t i) {
    constexpr std::uint64_t kChunkMask = (std::uint64_t{1} << Engine::kChunkBits) - 1;
    const std::uint64_t n = i + 1;
    for (;;) {
        std::uint64_t value = 0;
        std::uint64_t mask = 0;
        while (mask < i) {
            value = (value << Engine::kChunkBits) | engine.chunk();
            mask = (mask << Engine::kChunkBits) | kChunkMask;
        }
        if (value / n < mask / n || mask % n == i)
            return value % n;
    }
}

} // namespace qor::mapgen
