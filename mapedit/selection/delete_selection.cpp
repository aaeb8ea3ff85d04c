#include "mapedit/selection/delete_selection.h"

#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/polygon_commands.h"
#include "mapedit/commands/wall_commands.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/selection/clip.h"
#include "mapedit/selection/paste.h"

#include <algorithm>
#include <unordered_set>

namespace qor::mapedit {
namespace {

// The groups without the members the deletion leaves nothing to name: the
// extents of the removed objects (with what they carry) that no object left
// has, and the removed waypoints' ids. Empty when no group loses a member.
std::optional<GroupsOp> groupsWithout(const MapDocument& doc, const std::vector<std::uint32_t>& removedObjects,
                                      const std::set<std::uint32_t>& removedWaypoints) {
    if (doc.groupData.groups.empty())
        return std::nullopt;
    std::vector<ObjectEntry> removed;
    for (std::uint32_t id : removedObjects)
        collectObject(doc, id, removed);
    std::unordered_set<std::uint32_t> removedIds, extents;
    for (const ObjectEntry& e : removed) {
        removedIds.insert(e.id);
        if (e.object.header.extent != 0)
            extents.insert(e.object.header.extent);
    }
    if (!extents.empty())
        for (const auto& [id, o] : doc.objects)
            if (!removedIds.contains(id))
                extents.erase(o.header.extent);
    if (extents.empty() && removedWaypoints.empty())
        return std::nullopt;
    std::vector<map::Group> groups = doc.groupData.groups;
    bool changed = false;
    for (map::Group& g : groups) {
        std::size_t lost = 0;
        if (g.kind == map::groupOfObjects)
            lost = std::erase_if(g.members, [&](std::uint32_t m) { return extents.contains(m); });
        else if (g.kind == map::groupOfWaypoints)
            lost = std::erase_if(g.members, [&](std::uint32_t m) { return removedWaypoints.contains(m); });
        changed = changed || lost != 0;
    }
    if (!changed)
        return std::nullopt;
    GroupsOp op;
    op.version = doc.groupData.version;
    op.groups = std::move(groups);
    op.ids = soundIds(groupIds(doc), doc.nextGroupId);
    return op;
}

// With a thing database the walls go as the wall tool erases them, their
// neighbours re-faced when `reface` is set.
Edit deleteWith(const MapDocument& doc, const Selection& sel, const things::ThingDb* things, bool reface) {
    std::set<std::uint32_t> present;
    for (std::uint32_t id : sel.objects)
        if (doc.objects.contains(id))
            present.insert(id);
    RemoveObjectsOp removal;
    for (std::uint32_t id : present)
        if (!hasSelectedContainer(doc, id, present))
            removal.ids.push_back(id);

    WallsOp walls;
    std::size_t wallsRemoved = 0;
    for (Cell c : sel.walls)
        if (doc.walls.contains(c)) {
            walls.changes.push_back({c, std::nullopt, -1, -1, -1});
            ++wallsRemoved;
        }
    if (things != nullptr && wallsRemoved != 0) {
        Edit erase = removeWalls(doc, *things, std::vector<Cell>(sel.walls.begin(), sel.walls.end()), reface);
        walls = std::get<WallsOp>(erase.ops.at(0));
    }
    TilesOp tiles;
    for (FloorCell c : sel.tiles)
        if (doc.tileAt(c.x, c.y))
            tiles.changes.push_back({c.x, c.y, std::nullopt});

    std::set<std::uint32_t> gone;
    for (const map::Waypoint& w : doc.wayPoints.waypoints)
        if (sel.waypoints.contains(w.id))
            gone.insert(w.id);
    WaypointsOp waypoints;
    if (!gone.empty()) {
        auto into = [&](const map::WaypointLink& l) { return gone.contains(l.target); };
        for (const map::Waypoint& w : doc.wayPoints.waypoints) {
            if (gone.contains(w.id) || std::none_of(w.links.begin(), w.links.end(), into))
                continue;
            map::Waypoint copy = w;
            std::erase_if(copy.links, into);
            waypoints.changes.push_back({w.id, std::move(copy), -1, false});
        }
        for (std::uint32_t id : gone)
            waypoints.changes.push_back({id, std::nullopt, -1, false});
    }

    Edit polygons = deletePolygons(doc, sel.polygons);
    const std::size_t polygonsRemoved = polygons.empty() ? 0 : sel.polygons.size();

    std::optional<GroupsOp> groups = groupsWithout(doc, removal.ids, gone);

    Edit edit;
    edit.label =
        countLabel("Delete", removal.ids.size() + gone.size() + wallsRemoved + tiles.changes.size() + polygonsRemoved);
    if (!removal.ids.empty())
        edit.ops.emplace_back(std::move(removal));
    if (!walls.changes.empty())
        edit.ops.emplace_back(std::move(walls));
    if (!tiles.changes.empty())
        edit.ops.emplace_back(std::move(tiles));
    if (!waypoints.changes.empty())
        edit.ops.emplace_back(std::move(waypoints));
    for (Op& op : polygons.ops)
        edit.ops.push_back(std::move(op));
    if (groups)
        edit.ops.emplace_back(std::move(*groups));
    return edit;
}

} // namespace

Edit deleteSelection(const MapDocument& doc, const Selection& sel) {
    return deleteWith(doc, sel, nullptr, false);
}

Edit deleteSelection(const MapDocument& doc, const Selection& sel, const things::ThingDb& things, bool reface) {
    return deleteWith(doc, sel, &things, reface);
}

} // namespace qor::mapedit
