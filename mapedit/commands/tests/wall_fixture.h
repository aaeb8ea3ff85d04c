#pragma once

// Wall materials and small documents for the wall command tests.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include "qor/things/thing_db.h"

#include <cstdint>
#include <vector>

namespace qor::mapedit::testing {

// Material 0 "Stone" has four pictures at the straight facings and one at
// the others; material 1 "Brick" has one picture everywhere.
inline things::ThingDb wallThings() {
    things::ThingDb db;
    things::WallRecord& stone = db.walls.emplace_back();
    stone.name = "Stone";
    stone.randomVariations = 4;
    for (std::size_t f = 0; f < stone.directions.size(); ++f)
        stone.directions[f].resize(f <= 1 ? 4 : 1);
    things::WallRecord& brick = db.walls.emplace_back();
    brick.name = "Brick";
    brick.randomVariations = 1;
    for (auto& pictures : brick.directions)
        pictures.resize(1);
    return db;
}

inline void putWall(MapDocument& doc, std::uint8_t x, std::uint8_t y, std::uint8_t facing, std::uint8_t material = 0,
                    std::uint8_t variant = 0) {
    map::Wall w;
    w.x = x;
    w.y = y;
    w.facing = facing;
    w.material = material;
    w.variant = variant;
    w.minimapGroup = 100;
    doc.setWall(w);
}

// The cells an edit's wall op changes, with their new facings (-1: removed).
struct Changed {
    Cell cell;
    int facing;
    bool operator==(const Changed&) const = default;
};

inline std::vector<Changed> changed(const Edit& edit) {
    std::vector<Changed> out;
    for (const Op& op : edit.ops)
        if (const auto* walls = std::get_if<WallsOp>(&op))
            for (const WallChange& c : walls->changes)
                out.push_back(Changed{c.cell, c.state ? int{c.state->wall.facing} : -1});
    return out;
}

} // namespace qor::mapedit::testing
