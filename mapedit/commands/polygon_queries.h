#pragma once

// The Polygon tool's hit tests in map units: the polygon under a point, the
// corner or edge under the pointer, the corner a new one snaps to. Distances
// compare squared against the squared radius.

#include "mapedit/commands/polygon_commands.h"
#include "mapedit/document/map_document.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qor::mapedit {

// Corner and edge numbers are places in the polygon's corner list, so that
// the corner edits act on the corner hit even where a corner before it has
// no point.
struct EdgeHit {
    std::uint32_t polygonId = 0;
    std::size_t edge = 0; // from corner `edge` to the next with a point, the last back to the first
    float x = 0;          // the nearest point on the edge
    float y = 0;
    bool found = false;
    bool operator==(const EdgeHit&) const = default;
};

struct CornerHit {
    std::uint32_t polygonId = 0;
    std::size_t corner = 0;
    bool found = false;
    bool operator==(const CornerHit&) const = default;
};

// The polygon's corners in order, each at the last point with its id; a
// corner without a point is left out.
std::vector<CornerPosition> cornerPositions(const MapDocument& doc, std::size_t position);
// One entry per corner of the polygon, in its list's order: the corner's
// position, or none for a corner whose id has no point.
std::vector<std::optional<CornerPosition>> cornerSlots(const MapDocument& doc, std::size_t position);
// Every polygon's corners in list order, resolved through one index.
std::vector<std::vector<CornerPosition>> allCornerPositions(const MapDocument& doc);
// Even-odd rule over the resolved corners.
bool polygonContains(const MapDocument& doc, std::size_t position, float x, float y);
// The id of the first polygon in list order that holds the point.
std::optional<std::uint32_t> polygonAt(const MapDocument& doc, float x, float y);
// The nearest edge within the radius (of one polygon when given); ties go to
// the later edge.
EdgeHit nearestEdge(const MapDocument& doc, std::optional<std::uint32_t> only, float x, float y, float radius);
// The nearest corner within the radius; ties go to the later corner.
CornerHit nearestCorner(const MapDocument& doc, std::optional<std::uint32_t> only, float x, float y, float radius);
// The nearest corner of the other polygons within the radius, else the point.
CornerPosition snapToCorner(const MapDocument& doc, float x, float y, float radius,
                            std::optional<std::uint32_t> except = std::nullopt);

} // namespace qor::mapedit
