#pragma once

// The commands behind the Waypoint tool and the waypoint panels: links made
// and removed, route classes and flags set, waypoints placed and edited.
// Each returns one edit of one SetWaypoints op, or the empty edit when
// nothing would change; what the map format can't hold is refused with a
// FormatError before any edit exists.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qor::mapedit {

// The most links a waypoint stores, and the longest name.
inline constexpr std::size_t maxWaypointLinks = 255;
inline constexpr std::size_t maxWaypointName = 255;

// The record with a link to the target carrying the classes: an existing
// link to it takes the classes, else one is appended (refused past 255).
map::Waypoint withLink(const map::Waypoint& record, std::uint32_t target, std::uint8_t classes);

Edit linkWaypoints(const MapDocument& doc, std::uint32_t from, std::uint32_t to, bool bothWays, std::uint8_t classes);
Edit unlinkWaypoints(const MapDocument& doc, std::uint32_t a, std::uint32_t b, bool bothWays);
// Sets the classes of the existing links from one waypoint to another.
Edit setLinkFlags(const MapDocument& doc, std::uint32_t from, std::uint32_t to, std::uint8_t classes);
Edit enableWaypoints(const MapDocument& doc, const std::set<std::uint32_t>& ids, bool enable);
Edit setWaypointFlag(const MapDocument& doc, const std::set<std::uint32_t>& ids, std::uint32_t bits, bool set);
// Stores the records that differ from the waypoints with their ids.
Edit updateWaypoints(const MapDocument& doc, const std::vector<map::Waypoint>& records, std::string label);
// A new enabled waypoint under the first free id.
Edit placeWaypoint(const MapDocument& doc, std::string name, std::uint32_t* outId, float x, float y);
// A new enabled waypoint that the from waypoint links to (and, both ways,
// that links back).
Edit placeLinkedWaypoint(const MapDocument& doc, std::uint32_t from, bool bothWays, std::uint8_t classes,
                         std::uint32_t* outId, float x, float y);
// Replaces the waypoint with the record's id; an empty label becomes "Edit
// waypoint N".
Edit editWaypoint(const MapDocument& doc, const map::Waypoint& record, std::string label = {});

} // namespace qor::mapedit
