#pragma once

// Polygons compared and merged by the places of their corners, not by the
// point ids: editors number new points each their own way, so two polygons
// with the same corners are the same polygon whatever ids they use, and a
// merged section gives the operation's new corners ids of its own.

#include "mapedit/document/map_document.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qor::mapedit {

struct ResolvedPolygon {
    Polygon record;
    std::vector<std::pair<float, float>> corners; // one per point id, in order
};

struct ResolvedPolygons {
    std::vector<std::uint32_t> keys;
    std::vector<ResolvedPolygon> polygons;
};

// The result of a three-way merge of a keyed list, one entry per result
// record.
struct MergePlan {
    std::vector<std::uint32_t> resultKeys;
    std::vector<bool> fromEdit;                        // else from the current list
    std::vector<std::uint64_t> sourcePositions;        // in the list it comes from
    std::map<std::uint32_t, std::uint32_t> renumbered; // edit key to result key
    std::vector<std::uint32_t> conflicts;              // keys, in the order found

    bool operator==(const MergePlan&) const = default;
};

// Corners through the section's point list; (-1, -1) for an id it lacks.
ResolvedPolygons resolvePolygons(const map::Polygons& section, const std::vector<std::uint32_t>& keys);

// Every field but the point ids, and the corners' places as numbers (a NaN
// is never equal, 0 equals -0).
bool samePolygon(const ResolvedPolygon& a, const ResolvedPolygon& b);

// One key per record, none repeated, none 0.
bool keysValid(const ResolvedPolygons& polygons);
bool keysValid(const map::GroupData& groups, const std::vector<std::uint32_t>& keys);

std::optional<std::size_t> keyPosition(const std::vector<std::uint32_t>& keys, std::uint32_t key);

// The current section's version and points with the plan's records: those
// of the edit take the current point where one with their id stands at the
// same place, else a new point under the lowest id the result lacks, from
// one above the current largest upward. Points only dropped polygons used
// are removed.
map::Polygons mergePolygons(const map::Polygons& current, const map::Polygons& edit, const MergePlan& plan);

} // namespace qor::mapedit
