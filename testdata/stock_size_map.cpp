#include "testdata/stock_size_map.h"

#include "qor/things/thing_db.h"

#include <stdexcept>

namespace qor::testdata {

std::vector<WallCell> stockSizeWallCells() {
    std::vector<WallCell> cells;
    cells.reserve(kStockSizeWalls);
    // Only cells whose x + y is even hold walls in the game's wall grid.
    for (int y = 4; y < 250 && cells.size() < kStockSizeWalls; y += 4)
        for (int x = 4; x < 250 && cells.size() < kStockSizeWalls; x += 2)
            cells.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
    return cells;
}

namespace {

std::uint8_t firstGrass(const qor::things::ThingDb& things) {
    for (std::size_t i = 0; i < things.floors.size() && i <= 255; ++i)
        if (things.floors[i].name.find("Grass") != std::string::npos)
            return static_cast<std::uint8_t>(i);
    throw std::logic_error("stock-size map: no grass floor");
}

// Whether the tile of cell (x, y) lies in the 254 cells a side round the
// map's middle, as a new map of that floored area has them.
bool floored(int x, int y) {
    constexpr int lo = 23, hi = 255 * 23;
    const int cx = 23 * x + 12, cy = 23 * y + 35;
    return cx >= lo && cx < hi && cy >= lo && cy < hi;
}

} // namespace

MapBuilder stockSizeMap(const qor::things::ThingDb& things) {
    MapBuilder b;
    b.writeEmptySections = true;
    const std::uint8_t grass = firstGrass(things);
    // A floor map's pair (px, py) holds the tiles of cells (2px + 1, 2py - 1)
    // and (2px, 2py).
    for (int py = 0; py < 128; ++py)
        for (int px = 0; px < 128; ++px) {
            qor::map::FloorTile tile;
            tile.tile = grass;
            qor::map::TilePair pair;
            pair.x = static_cast<std::uint8_t>(px);
            pair.y = static_cast<std::uint8_t>(py);
            if (floored(2 * px + 1, 2 * py - 1))
                pair.first = tile;
            if (floored(2 * px, 2 * py))
                pair.second = tile;
            if (pair.first || pair.second)
                b.floor.pairs.push_back(std::move(pair));
        }
    for (const WallCell& c : stockSizeWallCells())
        b.addWall(c.x, c.y, 1);
    for (std::uint32_t i = 0; i < kStockSizeCrates; ++i) {
        const CrateSpot at = stockSizeCrateSpot(i);
        b.addObject("Crate", i + 1, at.x, at.y).version = 60; // the plain record's version
    }
    b.addObject("PlayerStart", kStockSizeCrates + 1, 2944, 2944).version = 60;
    qor::map::MapInfo info;
    info.gameTypes = 0;
    b.info = info;
    b.ambient = qor::map::AmbientData{1, 150, 150, 150};
    return b;
}

} // namespace qor::testdata
