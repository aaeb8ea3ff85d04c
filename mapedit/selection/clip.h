#pragma once

// Copied map content: walls, floor tiles, objects with everything they
// carry, and waypoints, with the anchor cell a paste is measured from.
// Polygons and groups are never copied.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/grid/grid_geometry.h"
#include "mapedit/grid/selection.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace qor::mapedit {

struct ClipWall {
    Cell cell;
    WallState state;
    // The cell's entries past the first of each list the state joins (a map
    // may name a cell more than once), as a wall change carries them.
    std::vector<WallChange::PlacedSecret> moreSecrets{};
    std::vector<std::int32_t> moreDestructable{};
    std::vector<std::int32_t> moreWindows{};

    // The change that puts the wall, every entry with it, at the cell.
    WallChange placedAt(Cell at) const;

    bool operator==(const ClipWall&) const = default;
};

struct ClipTile {
    FloorCell cell;
    map::FloorTile tile; // with its edges

    bool operator==(const ClipTile&) const = default;
};

struct Clip {
    // On the floor lattice (x + y even) when copied.
    std::uint8_t anchorX = 0;
    std::uint8_t anchorY = 0;
    std::vector<ClipWall> walls;
    std::vector<ClipTile> tiles;
    // Each object followed by everything it carries, depth first by order.
    std::vector<ObjectEntry> objects;
    std::vector<map::Waypoint> waypoints;

    bool empty() const;
    // The middle of the box around the top-level objects, waypoints, wall
    // centres and tile centres (positions that are not finite numbers left
    // out); without any, the anchor's wall-cell centre.
    WorldPoint centre() const;
    // The objects no other object of the clip carries.
    std::size_t objectCount() const;

    bool operator==(const Clip&) const = default;
};

// The selection's content of the kinds switched on (walls, floor tiles,
// objects, waypoints). An item whose container is selected too comes once,
// with its container; waypoint links leaving the selection are cut.
Clip copySelection(const MapDocument& doc, const Selection& sel, bool walls, bool tiles, bool objects, bool waypoints);

// Whether a container up the object's chain of carriers is in the set. The
// walk ends at the map, at a carrier the document lacks, or where the chain
// comes back round: each object is visited once.
bool hasSelectedContainer(const MapDocument& doc, std::uint32_t id, const std::set<std::uint32_t>& ids);

// Appends the object and then, depth first by order number and id,
// everything it carries; a carrying circle is walked once.
void copyWithContents(const MapDocument& doc, std::uint32_t id, std::vector<ObjectEntry>& list);

} // namespace qor::mapedit
