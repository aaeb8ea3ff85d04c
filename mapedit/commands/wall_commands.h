#pragma once

// The commands behind the wall tool, the delete of walls and the wall
// panel. Each reads the document and returns one edit holding one SetWalls
// op with only the cells whose wall really changes.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include "qor/map/wall_lists.h"
#include "qor/things/thing_db.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::mapedit {

// The settings a placement is made with, as the wall tool's panel fills it.
struct WallPlacement {
    std::uint8_t material = 0;
    std::uint8_t facing = 0; // kept by a wall auto-facing leaves alone
    bool autoFacing = true;
    bool smartDraw = false; // only walls of this call count as neighbours
    bool autoVariation = false;
    std::int32_t variationFrom = 0;
    std::int32_t variationTo = 0;
    std::optional<std::uint8_t> minimapGroup; // none: from the polygons
    bool window = false;
    bool breakable = false;
    std::optional<map::SecretWall> secret;
    bool replaceExisting = false;
    std::uint32_t seed = 0; // changed by the tool for every stroke
};

// What each touched cell is to hold (none: no wall), in cell order.
using WallTargets = std::map<Cell, std::optional<WallState>>;
// The arms each cell of an outline is to join.
using ArmMap = std::map<Cell, std::uint8_t>;

Edit placeWalls(const MapDocument& doc, const things::ThingDb& things, const std::vector<Cell>& cells,
                const WallPlacement& placement, const ArmMap* arms = nullptr);
Edit removeWalls(const MapDocument& doc, const things::ThingDb& things, const std::vector<Cell>& cells,
                 bool refaceNeighbours);
// Gives each cell that has a wall the given state (its own cell set in it).
Edit setWallStates(const MapDocument& doc, const things::ThingDb& things, const std::map<Cell, WallState>& states,
                   std::string label);
// The edit of the targets that differ from the document's walls.
Edit wallEdit(const MapDocument& doc, const WallTargets& targets, std::string label);
// Gives a change that sets the state of the wall at `from` (standing there
// still, or just taken up to be put elsewhere) that cell's secret records
// past the first and its further breakable and window entries, for each
// list the change's state joins, each put after the first at the list's
// end: a map may name a cell more than once, and the state holds one of
// each.
void carryFurtherEntries(const MapDocument& doc, Cell from, WallChange& change);

// The material's pictures at a facing code, at least 1.
int wallVariationCount(const things::ThingDb& things, int material, int facing);
// The material's own variation count; 0 for an unknown material.
int declaredVariationCount(const things::ThingDb& things, int material);
// A seeded variation in lowest..highest.
std::int32_t pickVariation(std::uint16_t cell, std::uint32_t seed, std::int32_t lowest, std::int32_t highest);
// The minimap group a new wall at the cell takes from the polygons; 100 for
// none.
std::uint8_t minimapGroupAt(const MapDocument& doc, Cell cell);

} // namespace qor::mapedit
