#pragma once

// The label pieces the marker commands compose their labels from, and an
// edit of one op.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor::mapedit {

// "waypoint 12".
std::string waypointLabel(std::uint32_t id);
// "polygon " and the stored name, or its place counted from 1 when unnamed.
std::string polygonLabel(const MapDocument& doc, std::size_t index);
// The count and its noun, singular for one: "1 object", "0 objects".
std::string countedNoun(std::size_t n, std::string_view one, std::string_view many);
// An edit of the label and one copy of the op.
Edit makeEdit(std::string label, const Op& op);

} // namespace qor::mapedit
