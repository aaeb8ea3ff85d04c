#pragma once

// A floor tile's edges computed from its eight neighbours and the edge
// rules: for one tile, for a set of tiles of the live document (inside a
// floor stroke), as an edit, and for the tiles round the walls of a wall
// edit.

#include "mapedit/commands/edge_rules.h"
#include "mapedit/commands/floor_variants.h"
#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/grid/grid_geometry.h"

#include "qor/map/floor_map.h"
#include "qor/things/thing_db.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qor::mapedit {

struct EdgeOptions {
    bool wallBlock = true;                    // no lap across a border a wall stands on
    std::optional<std::int32_t> paintedOnTop; // laps over every neighbour
    std::optional<std::int32_t> exclude;      // tiles of this floor keep their edges
    std::optional<std::int32_t> onlyLap;      // only this floor's laps are computed
    std::optional<std::int32_t> cover;        // blend edges show this floor
    std::optional<std::int32_t> holeTrim;     // the edge set an empty neighbour trims with
    std::uint32_t sideSeed = 0;               // picks the pieces' variations

    bool operator==(const EdgeOptions&) const = default;
};

// One floor (-1: the hole) lapping over the tile being computed.
struct Lap {
    std::int32_t floor = 0;
    LapKind kind = LapKind::Blend;
    std::int32_t edge = -1;
    std::uint8_t sides = 0;   // side bits of the neighbours it laps from
    std::uint8_t corners = 0; // corner bits
    std::int32_t priority = 0;
};

// "1 tile", "N tiles".
std::string tilesText(std::size_t count);

// The most edges a stored tile holds.
inline constexpr std::size_t maxTileEdges = 255;

// The edges the tile at the cell should carry; empty without a tile.
std::vector<map::TileEdge> computeEdges(const MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules,
                                        const EdgeOptions& options, const FloorAlignment& alignment, FloorCell cell);
// Writes the new edges of the cells into the document where they differ
// and returns those cells in order. Hand-edited cells are left alone.
std::vector<FloorCell> recomputeEdges(MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules,
                                      const EdgeOptions& options, const FloorAlignment& alignment,
                                      const std::set<FloorCell>& cells, const std::set<FloorCell>& handEdited);
// The same over cells in cell order, each once.
std::vector<FloorCell> recomputeEdges(MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules,
                                      const EdgeOptions& options, const FloorAlignment& alignment,
                                      const std::vector<FloorCell>& cells, const std::set<FloorCell>& handEdited);
// The same as an edit labelled "Auto-edge N tiles"; the document is read
// only.
Edit autoEdge(const MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules, const EdgeOptions& options,
              const std::set<FloorCell>& cells, const std::set<FloorCell>& handEdited);
// The wall edit with the edge changes its walls cause appended, computed
// with the walls already standing.
Edit wallEdgeEdit(const MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules,
                  const EdgeOptions& options, const Edit& wallEdit, const std::set<FloorCell>& handEdited);

} // namespace qor::mapedit
