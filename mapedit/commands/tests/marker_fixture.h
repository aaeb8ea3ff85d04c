#pragma once

// Small marker sections for the marker command tests.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::mapedit::testing {

inline map::Waypoint& addWaypoint(MapDocument& doc, std::uint32_t id, float x = 0, float y = 0,
                                  std::vector<map::WaypointLink> links = {}, std::uint32_t flags = 0) {
    map::Waypoint w;
    w.id = id;
    w.x = x;
    w.y = y;
    w.flags = flags;
    w.links = std::move(links);
    return doc.wayPoints.waypoints.emplace_back(std::move(w));
}

inline map::Group& addGroupRecord(MapDocument& doc, std::string name, std::uint8_t kind, std::uint32_t number,
                                  std::vector<std::uint32_t> members = {}) {
    map::Group g;
    g.name = std::move(name);
    g.kind = kind;
    g.id = number;
    g.members = std::move(members);
    return doc.groupData.groups.emplace_back(std::move(g));
}

// The changes of an edit's one waypoint op.
inline const std::vector<WaypointChange>& waypointChanges(const Edit& edit) {
    return std::get<WaypointsOp>(edit.ops.at(0)).changes;
}
inline const GroupsOp& groupsOp(const Edit& edit) {
    return std::get<GroupsOp>(edit.ops.at(0));
}
inline const PolygonsOp& polygonsOp(const Edit& edit) {
    return std::get<PolygonsOp>(edit.ops.at(0));
}

} // namespace qor::mapedit::testing
