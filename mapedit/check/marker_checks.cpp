// The map check's pass over waypoints, polygons, map information, DebugData
// entries and groups.

#include "mapedit/check/map_checker.h"
#include "mapedit/document/map_document.h"

#include <map>
#include <set>

namespace qor::mapedit {

namespace {

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

} // namespace

void MapChecker::checkMarkers() {
    std::set<std::uint32_t> waypointIds;
    for (const map::Waypoint& w : doc_.wayPoints.waypoints)
        if (!waypointIds.insert(w.id).second)
            addError("WayPoints #" + number(w.id), "two waypoints share the id");
    for (const map::Waypoint& w : doc_.wayPoints.waypoints) {
        const std::string where = "WayPoints #" + number(w.id);
        if (w.links.size() > 255)
            addError(where, "more than 255 links");
        if (w.flags & 0x2u)
            addWarning(where, "flag bit 1 is set: the game never files it in the map grid (searches miss it)");
        for (const map::WaypointLink& link : w.links)
            if (!waypointIds.contains(link.target))
                addError(where, "link to missing waypoint " + number(link.target));
    }

    std::set<std::uint32_t> pointIds;
    for (const map::PolygonPoint& p : doc_.polygons.points)
        pointIds.insert(p.id);
    for (const auto& polygon : doc_.polygons.polygons)
        for (std::uint32_t corner : polygon.corners)
            if (!pointIds.contains(corner))
                addWarning("polygon " + polygon.name, "corner " + number(corner) + " is not a point");

    // The quest intro's title and picture go into 32-byte buffers of the game.
    if (doc_.info.version > 2) {
        if (doc_.info.questTitle.size() > 31)
            addError("MapInfo", "the quest intro's title is longer than 31 bytes");
        if (doc_.info.questPicture.size() > 31)
            addError("MapInfo", "the quest intro's picture is longer than 31 bytes");
    }

    for (const auto& [key, value] : doc_.debugData.pairs) {
        if (key.size() > 79)
            addError("DebugData " + key, "key longer than 79 bytes");
        if (value.size() > 255)
            addError("DebugData " + key, "value longer than 255 bytes");
    }

    std::set<std::uint32_t> extents;
    for (const auto& [id, o] : doc_.objects)
        extents.insert(o.header.extent);
    std::map<std::uint32_t, std::size_t> groupsPerId;
    for (const map::Group& g : doc_.groupData.groups)
        ++groupsPerId[g.id];
    for (const map::Group& g : doc_.groupData.groups) {
        const std::string where = "group " + g.name;
        if (groupsPerId[g.id] > 1)
            addWarning(where,
                       "its id " + signedNumber(g.id) + " is another group's too: scripts reach only one of them");
        if (g.kind == map::groupOfGroups) {
            if (g.members.empty())
                addWarning(where, "an empty group of groups: the game's for-each on it crashes");
            for (std::uint32_t m : g.members)
                if (!groupsPerId.contains(m))
                    addWarning(where, "member group id " + signedNumber(m) + " is no group");
        }
        if (g.name.size() + (g.nameHasNul ? 1 : 0) > 76)
            addError(where, "name longer than 75 bytes");
        if (!g.nameHasNul)
            addWarning(where,
                       "name stored without its NUL (an old editor's group): the game reads whatever follows it in "
                       "its buffer; renaming the group stores it properly");
        if (g.kind == map::groupOfObjects)
            for (std::uint32_t m : g.members)
                if (!extents.contains(m))
                    addWarning(where, "member extent " + signedNumber(m) + " is no object");
        if (g.kind == map::groupOfWaypoints)
            for (std::uint32_t m : g.members)
                if (!waypointIds.contains(m))
                    addWarning(where, "member " + signedNumber(m) + " is no waypoint");
        for (const map::GroupWall& w : g.wallMembers)
            if (w.x < 0 || w.y < 0 || w.x > 255 || w.y > 255 ||
                !doc_.walls.contains(Cell{static_cast<std::uint8_t>(w.x), static_cast<std::uint8_t>(w.y)}))
                addWarning(where, "member wall " + std::to_string(w.x) + "," + std::to_string(w.y) + " has no wall");
    }
}

} // namespace qor::mapedit
