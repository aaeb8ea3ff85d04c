#pragma once

// The hash the world tests record answers with: FNV-1a over each value's
// eight bytes, low byte first, and a float by its bits. Recorded hashes in
// the tests depend on it byte for byte.

#include <bit>
#include <cstdint>

namespace qor::server::test {

struct ValueHash {
    std::uint64_t h = 1469598103934665603ull;
    void add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (i * 8)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    void add(float f) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(f))); }
};

} // namespace qor::server::test
