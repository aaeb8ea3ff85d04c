#include "qor/map/wall_map.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/grid_header.h"
#include "qor/map/map_file.h"

namespace qor::map {

namespace {
constexpr std::uint8_t endOfWalls = 0xFF;
}

WallMap readWallMap(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "WallMap");
    WallMap map;
    GridHeader h = readGridHeader(r);
    map.version = h.version;
    map.baseX = h.baseX;
    map.baseY = h.baseY;
    map.width = h.width;
    map.height = h.height;
    map.walls.reserve(r.remaining() / 7); // seven bytes a wall
    for (;;) {
        std::uint8_t x = r.u8();
        if (x == endOfWalls)
            break;
        auto b = r.take(6);
        map.walls.push_back(Wall{x, b[0], b[1], b[2], b[3], b[4], b[5]});
    }
    r.expectEnd();
    return map;
}

void putWallMap(ByteWriter& w, const WallMap& map) {
    for (const Wall& wall : map.walls)
        if (wall.x == endOfWalls)
            throw FormatError("WallMap: wall x of 0xFF would end the list");
    putGridHeader(w, {map.version, map.baseX, map.baseY, map.width, map.height});
    for (const Wall& wall : map.walls) {
        w.putU8(wall.x);
        w.putU8(wall.y);
        w.putU8(wall.facing);
        w.putU8(wall.material);
        w.putU8(wall.variant);
        w.putU8(wall.minimapGroup);
        w.putU8(wall.extra);
    }
    w.putU8(endOfWalls);
}

std::vector<std::uint8_t> writeWallMap(const WallMap& map) {
    ByteWriter w;
    putWallMap(w, map);
    return std::move(w.bytes);
}

WallMap MapFile::wallMap() const {
    return readSection("WallMap", readWallMap);
}

} // namespace qor::map
