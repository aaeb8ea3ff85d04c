// The map's wall records: made by the map load and the Wall spell, found by
// cell through the 256 x 256 index (cells outside it by the record map).

#include "server/world/world.h"

namespace qor::server {

namespace {

bool inWallGrid(std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < wallGridSize && y < wallGridSize;
}

} // namespace

std::pair<WallCell*, bool> World::makeWallCell(std::int32_t x, std::int32_t y) {
    auto [it, made] = wallRecords.try_emplace({x, y});
    if (made) {
        it->second.serial = wallRecordCount++;
        if (inWallGrid(x, y)) {
            if (wallIndex.empty()) {
                wallIndex.assign(wallGridSize * wallGridSize, nullptr);
                wallIndexBits.assign(wallGridSize * wallGridSize / 64, 0);
            }
            const std::size_t i = static_cast<std::size_t>(x) * wallGridSize + static_cast<std::size_t>(y);
            wallIndex[i] = &it->second;
            wallIndexBits[i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
    return {&it->second, made};
}

WallCell* World::wallCell(std::int32_t x, std::int32_t y) const {
    if (inWallGrid(x, y)) {
        if (wallIndex.empty())
            return nullptr;
        return wallIndex[static_cast<std::size_t>(x) * wallGridSize + static_cast<std::size_t>(y)];
    }
    auto it = wallRecords.find({x, y});
    return it == wallRecords.end() ? nullptr : const_cast<WallCell*>(&it->second);
}

} // namespace qor::server
