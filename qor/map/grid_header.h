#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>

namespace qor::map {

// The 18 bytes that open "WallMap" and "FloorMap": a version and the bounding
// box of the section's content. Kept as read and written back as they are.
struct GridHeader {
    std::uint16_t version = 0;
    std::uint32_t baseX = 0;
    std::uint32_t baseY = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

GridHeader readGridHeader(ByteReader& r);
// Five puts: the version, then the four words one by one.
void putGridHeader(ByteWriter& w, const GridHeader& h);

} // namespace qor::map
