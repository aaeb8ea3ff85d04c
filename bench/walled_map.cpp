#include "bench/walled_map.h"

namespace qor::bench {

void addWalledGrid(testdata::MapBuilder& b) {
    for (int i = 0; i < 255; ++i) {
        b.addWall(static_cast<std::uint8_t>(i), 0, 0);
        b.addWall(0, static_cast<std::uint8_t>(i), 1);
        b.addWall(static_cast<std::uint8_t>(i), 254, 0);
        b.addWall(254, static_cast<std::uint8_t>(i), 1);
    }
    for (int y = 8; y < 254; y += 8)
        for (int x = 2; x < 253; ++x)
            if (x % 16 != 0)
                b.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0);
}

std::uint32_t addGapDoors(testdata::MapBuilder& b, std::uint32_t extent) {
    for (int y = 8; y < 254; y += 32)
        for (int x = 16; x < 253; x += 64)
            b.addObject("Door", extent++, static_cast<float>(x * 23), static_cast<float>(y * 23));
    return extent;
}

} // namespace qor::bench
