#pragma once
// default.pal: the game's 256 colours and the tables its 8-bit drawing uses,
// as named sections of fixed sizes one after the other, PALETTE first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace videotools::content {

inline constexpr std::size_t kPaletteBytes = 768;
inline constexpr std::size_t kLookupTableBytes = 32768;
inline constexpr std::size_t kShadeMapBytes = 8192;
inline constexpr std::size_t kBlendTableBytes = 65536;

struct Palette {
    // 256 colours of red, green, blue.
    std::array<std::uint8_t, kPaletteBytes> colours{};
    // LOOKUPTABLE; empty when the file has none.
    std::vector<std::uint8_t> lookupTable;
    // SHADEMAP: 256 rows of 32 light levels, each a colour index.
    std::vector<std::uint8_t> shadeMap;
    // TRANSMAP: entry a * 256 + b is the colour index of a and b mixed.
    std::vector<std::uint8_t> blendTable;
    // Every section's name in file order, repeats included.
    std::vector<std::string> sections;
};

// A later section of a kind replaces an earlier one. std::runtime_error: "an
// unknown section at {}", "{} cut short" (the section's name), "no PALETTE
// section first".
Palette parsePalette(const std::uint8_t* data, std::size_t size);
inline Palette parsePalette(const std::vector<std::uint8_t>& bytes) {
    return parsePalette(bytes.data(), bytes.size());
}

} // namespace videotools::content
