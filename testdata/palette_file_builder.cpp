#include "testdata/palette_file_builder.h"

namespace qor::testdata {

PaletteSectionSpec paletteSection(std::string name, std::uint8_t seed) {
    std::size_t size = 0;
    if (name == "PALETTE")
        size = 768;
    else if (name == "LOOKUPTABLE")
        size = 32768;
    else if (name == "SHADEMAP")
        size = 8192;
    else if (name == "TRANSMAP")
        size = 65536;
    PaletteSectionSpec s{std::move(name), std::vector<std::uint8_t>(size)};
    for (std::size_t i = 0; i < size; ++i)
        s.data[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return s;
}

std::vector<std::uint8_t> paletteFileBytes(const std::vector<PaletteSectionSpec>& sections) {
    std::vector<std::uint8_t> out;
    for (const PaletteSectionSpec& s : sections) {
        out.insert(out.end(), s.name.begin(), s.name.end());
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    return out;
}

} // namespace qor::testdata
