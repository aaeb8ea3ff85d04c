#pragma once

// What the floor tools keep per map, saved in the sidecar's "paint" field:
// the tiles whose edges were set by hand, the side seed of the edge pieces
// and the user's changes to the edge rules as their text.

#include "qorsdl/src/editor/grid/grid_geometry.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace qor::mapedit {

struct FloorToolState {
    std::set<FloorCell> handEdited;
    std::uint32_t seed = 0;
    std::string rulesText; // lines ending in a line feed

    bool operator==(const FloorToolState&) const = default;
};

// "seed N", a "custom x,y ..." line when cells are hand-edited, and an
// "r " line per non-empty rules line.
std::string writeFloorToolState(const FloorToolState& state);
// Never fails: lines and tokens that do not fit are skipped, cells that can
// hold no tile dropped.
FloorToolState readFloorToolState(std::string_view text);

} // namespace qor::mapedit
