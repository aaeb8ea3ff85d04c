#pragma once

// One press-drag-release of the floor brush. While it lasts it paints
// straight into the live document, so that the map view shows it, and saves
// every touched tile as it was; finish turns the net change into one edit
// and puts the saved tiles back, so that the edit goes through the one apply
// path like any other.

#include "mapedit/commands/auto_edge.h"
#include "mapedit/commands/brush_footprint.h"
#include "mapedit/commands/edge_rules.h"
#include "mapedit/commands/floor_variants.h"
#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/grid/grid_geometry.h"

#include "qor/map/floor_map.h"
#include "qor/things/thing_db.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qor::mapedit {

enum class FloorMode : std::uint8_t { Paint = 0, Erase = 1, Replace = 2, Fill = 3, Smooth = 4, Edges = 5 };
// How a new tile's variation is chosen.
enum class VariantMode : std::uint8_t { Aligned = 0, Random = 1, Fixed = 2 };

// Every place of the floor lattice: 256 rows of 128 tiles.
inline constexpr std::size_t floorCellCount = 256 * 128;
// A lattice cell's place in row order (y, then x), 0..floorCellCount - 1.
constexpr std::size_t latticeIndex(FloorCell c) {
    return static_cast<std::size_t>(c.y + 1) * 128 + static_cast<std::size_t>(c.x / 2);
}

// The brush's settings, copied into a stroke when it starts; the floor
// tool's initial settings.
struct StrokeSettings {
    BrushShape shape = BrushShape::Round;
    std::int32_t size = 3; // tiles, used clamped to 1..16
    float hardness = 1.0f; // below 1: a soft rim
    float noise = 0.0f;    // how ragged a soft rim is
    FloorMode mode = FloorMode::Paint;
    std::uint8_t floor = 0; // the brush floor
    VariantMode variantMode = VariantMode::Aligned;
    std::int32_t fixedVariant = 0;
    std::uint8_t replaceFloor = 0; // what Replace paints over
    bool autoEdge = true;          // re-edge round the tiles a dab changed
    // The largest region one Fill changes, in tiles: by default every tile
    // the floor can hold, so that a fill always takes its whole region.
    std::uint64_t fillLimit = floorCellCount;
    EdgeOptions edgeOptions;
    std::uint32_t seed = 1; // Random variations and the brush noise
};

// The tiles of a dab or of a stroke's saved list, marked on a flat grid of
// the lattice so that a region of the whole floor costs no allocation per
// tile; read back in cell order.
class CellMarks {
public:
    // Marks the cell; false when it was marked already or is off the lattice.
    bool insert(FloorCell cell);
    bool contains(FloorCell cell) const;
    std::size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    // The marked cells, in cell order (y, then x).
    std::vector<FloorCell> sorted() const;
    void clear();

private:
    std::vector<std::uint8_t> marks_; // made on the first insert
    std::vector<FloorCell> cells_;    // in the order marked
};

class FloorStroke {
public:
    // The document, database and rules are the caller's and outlive the
    // stroke. Measures the floor alignment once.
    FloorStroke(MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules, StrokeSettings settings,
                std::set<FloorCell> handEdited);

    // One dab at the point: the cells whose tile it wrote or whose edges it
    // changed, each once, in cell order.
    std::vector<FloorCell> dab(WorldPoint p);
    // The stroke's edit (empty when nothing changed); the document is back
    // as it was before the stroke, and the cells put back go to `restored`.
    Edit finish(std::vector<FloorCell>* restored = nullptr);
    // Puts the saved tiles back and returns the cells that changed.
    std::vector<FloorCell> restore();

    // Saves the cell's current tile unless it is saved already.
    void remember(FloorCell cell);
    // Saves, writes and notes the cell in both sets of the dab.
    void put(FloorCell cell, std::optional<map::FloorTile> tile, CellMarks& changed, CellMarks& touched);
    // The tile that painting the floor at the cell gives; none for an
    // unknown floor.
    std::optional<map::FloorTile> makeTile(std::int32_t floor, FloorCell cell) const;

    const StrokeSettings& settings() const { return settings_; }
    const FloorAlignment& alignment() const { return alignment_; }
    // When the stroke's Fill changed nothing because its region passed the
    // fill limit: the limit; none otherwise.
    std::optional<std::uint64_t> fillRefusedAt() const { return fillRefusedAt_; }

private:
    void fill(WorldPoint p, CellMarks& changed, CellMarks& touched);
    void smooth(WorldPoint p, CellMarks& changed, CellMarks& touched);
    void paint(WorldPoint p, CellMarks& changed, CellMarks& touched);
    std::vector<FloorCell> footprint(WorldPoint p) const;
    std::vector<FloorCell> reEdge(const std::vector<FloorCell>& cells);
    // The saved slot of a lattice cell.
    std::optional<map::FloorTile>& savedSlot(FloorCell cell);

    MapDocument& doc_;
    const things::ThingDb& things_;
    const EdgeRules& rules_;
    StrokeSettings settings_;
    std::set<FloorCell> handEdited_;
    FloorAlignment alignment_;
    // The tiles as they were before the stroke: a slot per lattice cell
    // (made on the first save), and which cells have one.
    std::vector<std::optional<map::FloorTile>> saved_;
    CellMarks savedCells_;
    bool fillDone_ = false;
    std::optional<std::uint64_t> fillRefusedAt_;
};

} // namespace qor::mapedit
