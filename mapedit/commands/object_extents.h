#pragma once

// The commands that change extents, the map's numbers for its objects. Both
// go through one renumbering that rewrites the kind data and object-group
// members naming an old number, so that no reference breaks.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qor::mapedit {

// The ids of the objects with that extent, in id order.
std::vector<std::uint32_t> objectsWithExtent(const MapDocument& doc, std::uint32_t extent);

// The edit that gives objects new extents (by id) and points links and
// object-group members at new numbers (by old extent). It carries the label
// even when it changes nothing.
Edit renumberExtents(const MapDocument& doc, const std::map<std::uint32_t, std::uint32_t>& newExtents,
                     const std::map<std::uint32_t, std::uint32_t>& rewrites, std::string label);

// Gives one object a new extent. FormatError for 0 and for a number in use.
Edit setExtent(const MapDocument& doc, std::uint32_t id, std::uint32_t extent);

// Numbers every object reached from the map from `start` (0 counts as 1):
// each top-level object, then its load depth first. The objects no
// top-level object reaches follow in id order. FormatError when the numbers
// would run past 4294967295.
Edit reorderExtents(const MapDocument& doc, std::uint32_t start);

} // namespace qor::mapedit
