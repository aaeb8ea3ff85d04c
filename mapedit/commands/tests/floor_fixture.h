#pragma once

// Floors, edge sets and small documents for the floor tool tests.

#include "mapedit/document/map_document.h"
#include "mapedit/grid/grid_geometry.h"

#include "qor/map/floor_map.h"
#include "qor/things/thing_db.h"

#include <cstdint>
#include <string>

namespace qor::mapedit::testing {

// Floors of the stock order, lowest first: GrassNorm 0, DirtDark 1, Water 2
// and Lava 3 (all 1 x 1), and Checker 4 (3 x 2, in no order). Edge sets:
// BlendEdge 0 and DenseGrassEdge 1 (3 x 3, twelve images each), Short 2 (a
// 4 x 2 set with only its first six images).
inline things::ThingDb floorThings() {
    things::ThingDb db;
    auto floor = [&](const char* name, std::uint8_t columns, std::uint8_t rows) {
        things::FloorRecord& f = db.floors.emplace_back();
        f.name = name;
        f.columns = columns;
        f.rows = rows;
        f.images.resize(std::size_t{columns} * rows);
    };
    floor("GrassNorm", 1, 1);
    floor("DirtDark", 1, 1);
    floor("Water", 1, 1);
    floor("Lava", 1, 1);
    floor("Checker", 3, 2);
    auto edge = [&](const char* name, std::uint8_t h, std::uint8_t w, std::size_t images) {
        things::EdgeRecord& e = db.edges.emplace_back();
        e.name = name;
        e.columns = h;
        e.rows = w;
        e.images.resize(images);
    };
    edge("BlendEdge", 3, 3, 12);
    edge("DenseGrassEdge", 3, 3, 12);
    edge("Short", 2, 4, 6);
    return db;
}

inline FloorCell at(int x, int y) {
    return FloorCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

inline map::FloorTile tileOf(std::uint8_t floor, std::uint16_t variation = 0) {
    map::FloorTile t;
    t.tile = floor;
    t.variation = variation;
    return t;
}

// Every floor cell with x and y in the box gets a tile of the floor.
inline void floorBox(MapDocument& doc, std::uint8_t floor, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (isTileCell(x, y))
                doc.setTile(x, y, tileOf(floor));
}

inline void wallAt(MapDocument& doc, std::uint8_t x, std::uint8_t y, std::uint8_t facing) {
    map::Wall w;
    w.x = x;
    w.y = y;
    w.facing = facing;
    w.minimapGroup = 100;
    doc.setWall(w);
}

} // namespace qor::mapedit::testing
