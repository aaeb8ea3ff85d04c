#include "mapedit/commands/marker_ids.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace qor::mapedit {
namespace {

std::vector<std::uint32_t> completeIds(const std::vector<std::uint32_t>& stored, std::size_t records,
                                       std::uint32_t next) {
    std::vector<std::uint32_t> ids(stored.begin(),
                                   stored.begin() + static_cast<std::ptrdiff_t>(std::min(records, stored.size())));
    std::unordered_set<std::uint32_t> taken(ids.begin(), ids.end());
    std::uint32_t candidate = next;
    while (ids.size() < records) {
        while (candidate == 0 || taken.contains(candidate))
            ++candidate;
        ids.push_back(candidate);
        taken.insert(candidate);
        ++candidate;
    }
    return ids;
}

} // namespace

std::vector<std::uint32_t> groupIds(const MapDocument& doc) {
    return completeIds(doc.groupIds, doc.groupData.groups.size(), doc.nextGroupId);
}

std::vector<std::uint32_t> polygonIds(const MapDocument& doc) {
    return completeIds(doc.polygonIds, doc.polygons.polygons.size(), doc.nextPolygonId);
}

std::optional<std::size_t> idPosition(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    const auto at = std::find(ids.begin(), ids.end(), id);
    if (at == ids.end())
        return std::nullopt;
    return static_cast<std::size_t>(at - ids.begin());
}

const map::Waypoint* findWaypoint(const MapDocument& doc, std::uint32_t id) {
    for (const map::Waypoint& w : doc.wayPoints.waypoints)
        if (w.id == id)
            return &w;
    return nullptr;
}

std::uint32_t nextWaypointId(const MapDocument& doc, const std::set<std::uint32_t>& reserved) {
    std::unordered_set<std::uint32_t> used;
    for (const map::Waypoint& w : doc.wayPoints.waypoints)
        used.insert(w.id);
    std::uint32_t id = 1;
    while (reserved.contains(id) || used.contains(id))
        ++id;
    return id;
}

std::uint8_t offeredClasses(const MapDocument& doc, std::uint32_t id) {
    std::uint8_t classes = 0;
    for (const map::Waypoint& w : doc.wayPoints.waypoints)
        for (const map::WaypointLink& l : w.links)
            if (w.id == id || l.target == id)
                classes |= l.classes;
    return classes;
}

std::vector<IncomingLink> linksInto(const MapDocument& doc, std::uint32_t id) {
    std::vector<IncomingLink> out;
    for (const map::Waypoint& w : doc.wayPoints.waypoints)
        for (const map::WaypointLink& l : w.links)
            if (l.target == id)
                out.push_back({w.id, l.classes});
    return out;
}

const map::Group* findGroup(const MapDocument& doc, std::uint32_t number) {
    const auto& groups = doc.groupData.groups;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        if (it->id == number)
            return &*it;
    return nullptr;
}

std::uint32_t nextGroupNumber(const MapDocument& doc) {
    const auto& groups = doc.groupData.groups;
    std::int32_t largest = 0;
    for (const map::Group& g : groups)
        largest = std::max(largest, static_cast<std::int32_t>(g.id));
    if (largest < std::numeric_limits<std::int32_t>::max())
        return static_cast<std::uint32_t>(largest + 1);
    std::unordered_set<std::uint32_t> used;
    for (const map::Group& g : groups)
        used.insert(g.id);
    std::uint32_t number = 1;
    while (used.contains(number))
        ++number;
    return number;
}

float clampCoordinate(float v) {
    if (std::isnan(v))
        return 0;
    return std::clamp(v, 0.0f, 5887.0f);
}

std::vector<std::uint32_t> soundIds(std::vector<std::uint32_t> ids, std::uint32_t next) {
    std::unordered_set<std::uint32_t> all(ids.begin(), ids.end());
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t candidate = next;
    for (std::uint32_t& id : ids) {
        if (id != 0 && seen.insert(id).second)
            continue;
        while (candidate == 0 || all.contains(candidate))
            ++candidate;
        id = candidate;
        all.insert(id);
        seen.insert(id);
    }
    return ids;
}

} // namespace qor::mapedit
