#include "modes/mapgen/random.h"

namespace qor::mapgen {

void Mt19937::seed(std::uint64_t s) {
    words[0] = s & 0xFFFFFFFFu;
    for (int i = 1; i < kWords; ++i) {
        const std::uint64_t prev = words[i - 1];
        words[i] = (1812433253u * (prev ^ (prev >> 30)) + static_cast<std::uint64_t>(i)) & 0xFFFFFFFFu;
    }
    index = kWords;
}

std::uint64_t Mt19937::next() {
    if (index >= kWords) {
        constexpr int kShift = 397;
        for (int i = 0; i < kWords; ++i) {
            const std::uint64_t y = (words[i] & 0x80000000u) | (words[(i + 1) % kWords] & 0x7FFFFFFFu);
            std::uint64_t v = words[(i + kShift) % kWords] ^ (y >> 1);
            if (y & 1)
                v ^= 0x9908B0DFu;
            words[i] = v & 0xFFFFFFFFu;
        }
        index = 0;
    }
    std::uint64_t y = words[index++] & 0xFFFFFFFFu;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y & 0xFFFFFFFFu;
}

} // namespace qor::mapgen
