#pragma once

// Palette files (default.pal) for tests: named sections in the order given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::testdata {

struct PaletteSectionSpec {
    // Written as given, without a length or terminator ("PALETTE",
    // "SHADEMAP", or any other bytes).
    std::string name;
    std::vector<std::uint8_t> data;
};

// A section of the size its name fixes (768, 32768, 8192 or 65536 bytes; 0
// for another name), byte i being (i * 7 + seed) modulo 256.
PaletteSectionSpec paletteSection(std::string name, std::uint8_t seed = 0);

std::vector<std::uint8_t> paletteFileBytes(const std::vector<PaletteSectionSpec>& sections);

} // namespace qor::testdata
