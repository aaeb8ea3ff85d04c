#pragma once

// The check-box lists of the marker windows: each entry a bit, a label and
// a help text. Built once on first use and kept; never changed.

#include "mapedit/fields/field_desc.h"

#include <vector>

namespace qor::mapedit {

// The route classes of a waypoint link.
const std::vector<NamedValue>& routeClassOptions();
// The flags of a polygon.
const std::vector<NamedValue>& polygonFlagOptions();
// The flags of a waypoint.
const std::vector<NamedValue>& waypointFlagOptions();
// The game types a map offers.
const std::vector<NamedValue>& gameTypeOptions();

} // namespace qor::mapedit
