#pragma once

// What the floor tools keep per map, saved in the sidecar's "paint" field:
// the tiles whose edges were set by hand, the side seed of the edge pieces
// and the user's changes to the edge rules as their text.

#include "mapedit/commands/edge_rules.h"
#include "mapedit/grid/grid_geometry.h"

#include "qor/things/thing_db.h"

#include <cstdint>
#include <optional>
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

// What the floor tools hold for an open map.
struct FloorTools {
    EdgeRules rules;
    FloorToolState state;
};
// On opening a map: the stock rules and a cleared state, then the map's
// "paint" text, when it has one, read into the state and its rules text
// applied to the rules.
FloorTools openFloorTools(const things::ThingDb& things, const std::optional<std::string>& paint);
// On saving: the state's rules text becomes the rules' text; the "paint"
// text to store, or none when the field is to be removed (stock rules, no
// hand-edited cells, seed 0).
std::optional<std::string> savePaint(FloorTools& tools, const things::ThingDb& things);

} // namespace qor::mapedit
