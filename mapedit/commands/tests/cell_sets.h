#pragma once

// Cell sets the edge tests build their cases from.

#include "mapedit/commands/edge_pieces.h"

#include <set>

namespace qor::mapedit::testing {

// The cells and each one's eight neighbours that lie on the map, as the
// floor brush re-edges around what it changed.
inline std::set<FloorCell> withNeighbours(const std::set<FloorCell>& cells) {
    std::set<FloorCell> out = cells;
    for (FloorCell c : cells)
        for (auto [dx, dy] : floorNeighbours) {
            const int x = c.x + dx, y = c.y + dy;
            if (isTileCell(x, y))
                out.insert(FloorCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
        }
    return out;
}

} // namespace qor::mapedit::testing
