#pragma once

// The commands behind the Polygon tool and the polygon windows: polygons
// drawn, reshaped corner by corner, reordered, moved and deleted. Each
// returns one edit of one SetPolygons op carrying the whole section, or the
// empty edit when nothing would change.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qor::mapedit {

// The most corners a polygon stores.
inline constexpr std::size_t maxPolygonCorners = 65535;

// A corner's place on the map.
struct CornerPosition {
    float x = 0;
    float y = 0;
    bool operator==(const CornerPosition&) const = default;
};

// The record the Polygon tool starts a drawing with: "Polygon N", lit with
// the map's ambient colour, no minimap group, empty handlers.
Polygon newPolygon(const MapDocument& doc);
Edit addPolygon(const MapDocument& doc, const std::vector<CornerPosition>& corners, const Polygon& record,
                std::uint32_t* outId = nullptr);
// Gives the polygon the record's fields other than its corners.
Edit editPolygon(const MapDocument& doc, std::uint32_t polygonId, const Polygon& record, std::string label = {});
// Moves the corner's point, in every polygon that shares it.
Edit moveCorner(const MapDocument& doc, std::uint32_t polygonId, std::size_t corner, float x, float y);
// Inserts a new corner after the given one (at the end past the last).
Edit addCorner(const MapDocument& doc, std::uint32_t polygonId, std::size_t corner, float x, float y);
Edit removeCorner(const MapDocument& doc, std::uint32_t polygonId, std::size_t corner);
// Moves the polygon to a place in the list (the earlier wins where they
// overlap); a place past the end is the last.
Edit reorderPolygon(const MapDocument& doc, std::uint32_t polygonId, std::size_t position);
Edit deletePolygons(const MapDocument& doc, const std::set<std::uint32_t>& ids);
// Moves the corner points of the polygons, clamped into the map; shared
// points move for every polygon that has them.
Edit movePolygons(const MapDocument& doc, const std::set<std::uint32_t>& ids, float dx, float dy);

// Removes the points no polygon names, keeping the others' order.
void dropUnusedPoints(map::Polygons& section);

} // namespace qor::mapedit
