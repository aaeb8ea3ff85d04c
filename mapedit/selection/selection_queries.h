#pragma once

// What a click, a drag, select-all and select-same-type take from the
// document, and where a selection lies. All read the document only.

#include "mapedit/document/map_document.h"
#include "mapedit/grid/kind_filter.h"
#include "mapedit/grid/selection.h"
#include "mapedit/selection/region.h"

#include <optional>
#include <string_view>

namespace qor::mapedit {

// A box of world units.
struct WorldBounds {
    float minX = 0;
    float minY = 0;
    float maxX = 0;
    float maxY = 0;

    bool operator==(const WorldBounds&) const = default;
};

// Where the selection's members lie: object and waypoint positions (carried
// objects included), whole wall squares, tile diamonds' boxes, polygons'
// corners. Members the document lacks count only for walls and tiles, whose
// place is their key.
std::optional<WorldBounds> selectionBounds(const MapDocument& doc, const Selection& sel);

// At most one member: the nearest waypoint within the radius, else the
// nearest top-level object within it, else the wall under the point, else
// the tile under it. Ties go to the later waypoint and the higher object id.
Selection pickAt(const MapDocument& doc, const KindFilter& filter, WorldPoint p, float radius);

// Every member of the filtered kinds inside the region: top-level objects
// and waypoints by position, walls and tiles by their centres.
Selection selectInRegion(const MapDocument& doc, const Region& region, const KindFilter& filter);

// Every top-level object, wall, tile and waypoint of the filtered kinds.
Selection selectAll(const MapDocument& doc, const KindFilter& filter);

// Every top-level object of the type, the name compared byte for byte.
Selection selectOfType(const MapDocument& doc, std::string_view typeName);

} // namespace qor::mapedit
