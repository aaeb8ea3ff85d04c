#pragma once

#include <array>
#include <compare>
#include <cstdint>

namespace qorsdl {

// Seven RGB colours, slots 0 to 6, red first; a new set is all white. An
// image's colour class k (1 to 7) takes slot k - 1, higher classes slot 6.
struct ColourSet {
    std::array<std::uint8_t, 21> bytes;

    ColourSet() { bytes.fill(255); }

    void set(int slot, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        bytes[static_cast<std::size_t>(slot) * 3] = r;
        bytes[static_cast<std::size_t>(slot) * 3 + 1] = g;
        bytes[static_cast<std::size_t>(slot) * 3 + 2] = b;
    }
    const std::uint8_t* colour(int slot) const { return bytes.data() + static_cast<std::size_t>(slot) * 3; }

    auto operator<=>(const ColourSet&) const = default;
    bool operator==(const ColourSet&) const = default;
};

} // namespace qorsdl
