#include "mapedit/edits/apply_edit.h"

#include "mapedit/edits/overload.h"
#include "qor/core/format_error.h"
#include "qor/map/object_nesting.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace qor::mapedit {

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw FormatError("map editor op: " + message);
}

std::string objectText(std::uint32_t id) {
    return "object " + std::to_string(id);
}

// Applies one element after another; when one fails, the elements applied
// so far are taken back through their inverses, newest first. The inverse
// elements come back newest first too.
template <class Element, class Change>
std::vector<Element> applyElements(const std::vector<Element>& elements, Change change) {
    std::vector<Element> inverse;
    inverse.reserve(elements.size());
    try {
        for (const Element& e : elements)
            inverse.push_back(change(e));
    } catch (...) {
        for (auto it = inverse.rbegin(); it != inverse.rend(); ++it)
            change(*it);
        throw;
    }
    std::reverse(inverse.begin(), inverse.end());
    return inverse;
}

// The places of the list's entries at the cell, in rising order.
template <class List>
std::vector<std::int32_t> placesAt(const List& list, Cell cell) {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].x == cell.x && list[i].y == cell.y)
            out.push_back(static_cast<std::int32_t>(i));
    return out;
}

template <class List, class Entry>
void insertAt(List& list, std::int64_t index, Entry entry) {
    const auto at =
        index < 0 || static_cast<std::uint64_t>(index) >= list.size() ? list.size() : static_cast<std::size_t>(index);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

// The first place into `first`, the others into `more`.
void splitPlaces(const std::vector<std::int32_t>& places, std::int32_t& first, std::vector<std::int32_t>& more) {
    first = places.empty() ? -1 : places.front();
    more.assign(places.begin() + (places.empty() ? 0 : 1), places.end());
}

WallChange changeWall(MapDocument& doc, const WallChange& c) {
    if (c.cell.x == 255)
        fail("wall x 255 ends the wall list");
    WallChange inverse;
    inverse.cell = c.cell;
    inverse.state = doc.wallAt(c.cell);
    if (inverse.state) {
        // Every secret, breakable and window entry of the cell goes with its
        // wall: a second entry a map carried for one cell would otherwise
        // outlive the wall and name a cell with none. The inverse keeps them
        // all with their places, so that it gives the lists back as they were.
        splitPlaces(placesAt(doc.destructableWalls.walls, c.cell), inverse.destructableIndex, inverse.moreDestructable);
        splitPlaces(placesAt(doc.windowWalls.walls, c.cell), inverse.windowIndex, inverse.moreWindows);
        std::vector<std::int32_t> moreSecrets;
        splitPlaces(placesAt(doc.secretWalls.walls, c.cell), inverse.secretIndex, moreSecrets);
        for (std::int32_t at : moreSecrets)
            inverse.moreSecrets.push_back({at, doc.secretWalls.walls[static_cast<std::size_t>(at)]});
        doc.removeWall(c.cell);
    }
    if (c.state) {
        map::Wall wall = c.state->wall;
        wall.x = c.cell.x;
        wall.y = c.cell.y;
        doc.setWall(wall);
        if (c.state->hasSecret) {
            map::SecretWall s = c.state->secret;
            s.x = c.cell.x;
            s.y = c.cell.y;
            insertAt(doc.secretWalls.walls, c.secretIndex, s);
            for (const WallChange::PlacedSecret& more : c.moreSecrets) {
                s = more.secret;
                s.x = c.cell.x;
                s.y = c.cell.y;
                insertAt(doc.secretWalls.walls, more.index, s);
            }
            doc.useSection("SecretWalls");
        }
        if (c.state->destructable) {
            insertAt(doc.destructableWalls.walls, c.destructableIndex, map::WallCell{c.cell.x, c.cell.y});
            for (std::int32_t at : c.moreDestructable)
                insertAt(doc.destructableWalls.walls, at, map::WallCell{c.cell.x, c.cell.y});
            doc.useSection("DestructableWalls");
        }
        if (c.state->window) {
            insertAt(doc.windowWalls.walls, c.windowIndex, map::WallCell{c.cell.x, c.cell.y});
            for (std::int32_t at : c.moreWindows)
                insertAt(doc.windowWalls.walls, at, map::WallCell{c.cell.x, c.cell.y});
            doc.useSection("WindowWalls");
        }
    }
    return inverse;
}

TileChange changeTile(MapDocument& doc, const TileChange& c) {
    TileChange inverse{c.x, c.y, std::nullopt};
    if (const map::FloorTile* old = doc.tileAt(c.x, c.y))
        inverse.tile = *old;
    if (!doc.setTile(c.x, c.y, c.tile))
        fail("no floor tile can be at " + std::to_string(c.x) + "," + std::to_string(c.y));
    if (c.tile)
        doc.useSection("FloorMap");
    return inverse;
}

// The depth an item of the object would lie at: 1 for an item of an object
// on the map. None when the object's chain of carriers doesn't end at the
// map (a circle, a carrier that is gone) or `avoid` is on it.
std::optional<std::size_t> depthOf(const MapDocument& doc, std::uint32_t id, std::uint32_t avoid = 0) {
    std::size_t depth = 0;
    for (std::uint32_t at = id; at != 0; ++depth) {
        if ((avoid != 0 && at == avoid) || depth > doc.objects.size())
            return std::nullopt;
        const auto it = doc.objects.find(at);
        if (it == doc.objects.end())
            return std::nullopt;
        at = it->second.carrier;
    }
    return depth;
}

// Whether the object can hold an inventory: the map record keeps an item
// count only in its header details, so items under an object without them
// would make a map that can't be written.
bool canCarry(const MapDocument& doc, std::uint32_t id) {
    const auto it = doc.objects.find(id);
    return it != doc.objects.end() && it->second.header.details.has_value();
}

bool carriesItems(const MapDocument& doc, std::uint32_t id) {
    for (const auto& [key, o] : doc.objects)
        if (o.carrier == id && key != id)
            return true;
    return false;
}

// How far the object's inventory reaches below it (0 when it carries nothing).
std::size_t inventoryHeight(const MapDocument& doc, std::uint32_t id) {
    std::unordered_multimap<std::uint32_t, std::uint32_t> carried;
    for (const auto& [key, o] : doc.objects)
        if (o.carrier != 0)
            carried.emplace(o.carrier, key);
    std::size_t height = 0;
    std::unordered_set<std::uint32_t> seen{id};
    std::vector<std::pair<std::uint32_t, std::size_t>> stack{{id, 0}};
    while (!stack.empty()) {
        const auto [at, depth] = stack.back();
        stack.pop_back();
        height = std::max(height, depth);
        auto [from, to] = carried.equal_range(at);
        for (auto it = from; it != to; ++it)
            if (seen.insert(it->second).second)
                stack.push_back({it->second, depth + 1});
    }
    return height;
}

Op applyAddObjects(MapDocument& doc, const AddObjectsOp& op) {
    const std::uint32_t nextBefore = doc.nextObjectId;
    std::vector<std::uint32_t> stored;
    try {
        for (const ObjectEntry& e : op.objects) {
            // The last id would leave no next id for the counter.
            if (e.id == 0 || e.id == 0xFFFFFFFFu || doc.objects.contains(e.id))
                fail("object id " + std::to_string(e.id) + " is in use");
            if (e.object.carrier != 0) {
                const auto depth = depthOf(doc, e.object.carrier);
                if (!depth || *depth > map::maxInventoryDepth)
                    fail(objectText(e.id) + "'s owner doesn't exist");
                if (!canCarry(doc, e.object.carrier))
                    fail(objectText(e.id) + "'s owner has no header details to carry it");
            }
            doc.objects.emplace(e.id, e.object);
            stored.push_back(e.id);
            doc.nextObjectId = std::max(doc.nextObjectId, e.id + 1);
        }
    } catch (...) {
        for (std::uint32_t id : stored)
            doc.objects.erase(id);
        doc.nextObjectId = nextBefore;
        throw;
    }
    if (!op.objects.empty()) {
        doc.useSection("ObjectTOC");
        doc.useSection("ObjectData");
    }
    std::unordered_set<std::uint32_t> ids;
    for (const ObjectEntry& e : op.objects)
        ids.insert(e.id);
    RemoveObjectsOp inverse;
    for (auto it = op.objects.rbegin(); it != op.objects.rend(); ++it)
        if (!ids.contains(it->object.carrier))
            inverse.ids.push_back(it->id);
    return inverse;
}

// The carried objects of each carrier, by order key and id once sorted.
using CarriedIndex = std::unordered_map<std::uint32_t, std::vector<std::pair<std::uint64_t, std::uint32_t>>>;

CarriedIndex carriedIndex(const MapDocument& doc) {
    CarriedIndex carried;
    for (const auto& [key, o] : doc.objects)
        if (o.carrier != 0)
            carried[o.carrier].emplace_back(o.order, key);
    return carried;
}

// collectObject with an index made before; what the index lists but the
// document no longer holds is passed over.
void collectWith(const MapDocument& doc, std::uint32_t id, CarriedIndex& carried, std::vector<ObjectEntry>& list) {
    // Preorder without recursion; a carrying circle is walked once.
    std::unordered_set<std::uint32_t> seen{id};
    std::vector<std::uint32_t> stack{id};
    while (!stack.empty()) {
        const std::uint32_t at = stack.back();
        stack.pop_back();
        list.push_back({at, doc.objects.at(at)});
        auto items = carried.find(at);
        if (items == carried.end())
            continue;
        std::sort(items->second.begin(), items->second.end());
        for (auto it = items->second.rbegin(); it != items->second.rend(); ++it)
            if (doc.objects.contains(it->second) && seen.insert(it->second).second)
                stack.push_back(it->second);
    }
}

Op applyRemoveObjects(MapDocument& doc, const RemoveObjectsOp& op) {
    // One group per id: the object and what it carries, carriers first. The
    // carriers' index is made once for all the ids.
    std::vector<std::vector<ObjectEntry>> groups;
    std::optional<CarriedIndex> carried;
    auto restore = [&] {
        for (auto g = groups.rbegin(); g != groups.rend(); ++g)
            for (ObjectEntry& e : *g)
                doc.objects.emplace(e.id, std::move(e.object));
    };
    try {
        for (std::uint32_t id : op.ids) {
            if (!doc.objects.contains(id))
                fail(objectText(id) + " doesn't exist");
            std::vector<ObjectEntry> group;
            if (!carried)
                carried = carriedIndex(doc);
            collectWith(doc, id, *carried, group);
            for (const ObjectEntry& e : group)
                doc.objects.erase(e.id);
            groups.push_back(std::move(group));
        }
    } catch (...) {
        restore();
        throw;
    }
    // A later id's group may hold the carrier of an earlier one (a chest
    // removed after one of its items), never the reverse: the groups go back
    // last first, so every carrier returns before its items.
    AddObjectsOp inverse;
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
        for (ObjectEntry& e : *g)
            inverse.objects.push_back(std::move(e));
    return inverse;
}

ObjectEntry replaceObject(MapDocument& doc, const ObjectEntry& e) {
    const auto it = doc.objects.find(e.id);
    if (it == doc.objects.end())
        fail(objectText(e.id) + " doesn't exist");
    const std::uint32_t carrier = e.object.carrier;
    if (carrier != 0 && carrier != it->second.carrier) {
        // A new carrier must lie outside the object's own inventory, and the
        // inventory must stay within the depth the map reader takes.
        const auto depth = depthOf(doc, carrier, e.id);
        if (!depth || *depth + inventoryHeight(doc, e.id) > map::maxInventoryDepth)
            fail(objectText(e.id) + "'s owner doesn't exist");
    } else if (carrier == e.id) {
        fail(objectText(e.id) + "'s owner doesn't exist");
    }
    if (carrier != 0 && carrier != it->second.carrier && !canCarry(doc, carrier))
        fail(objectText(e.id) + "'s owner has no header details to carry it");
    if (!e.object.header.details && it->second.header.details && carriesItems(doc, e.id))
        fail(objectText(e.id) + " carries items and can't lose its header details");
    ObjectEntry inverse{e.id, std::move(it->second)};
    it->second = e.object;
    return inverse;
}

ObjectMove moveObject(MapDocument& doc, const ObjectMove& m) {
    const auto it = doc.objects.find(m.id);
    if (it == doc.objects.end())
        fail(objectText(m.id) + " doesn't exist");
    ObjectMove inverse{m.id, it->second.header.x, it->second.header.y};
    it->second.header.x = m.x;
    it->second.header.y = m.y;
    return inverse;
}

WaypointChange changeWaypoint(MapDocument& doc, const WaypointChange& c) {
    auto& list = doc.wayPoints.waypoints;
    WaypointChange inverse;
    inverse.id = c.id;
    std::optional<std::size_t> stood;
    if (auto it = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.id == c.id; });
        it != list.end()) {
        stood = static_cast<std::size_t>(it - list.begin());
        inverse.waypoint = std::move(*it);
        inverse.index = static_cast<std::int32_t>(*stood);
        list.erase(it);
    }
    if (c.waypoint) {
        // Stored under the id the change is about, so that its inverse finds it.
        map::Waypoint w = *c.waypoint;
        w.id = c.id;
        const std::int64_t at = c.index >= 0 ? c.index : stood ? static_cast<std::int64_t>(*stood) : -1;
        insertAt(list, at, std::move(w));
        doc.useSection("WayPoints");
    }
    return inverse;
}

void raiseNext(std::uint32_t& next, const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    for (const auto* ids : {&a, &b})
        for (std::uint32_t id : *ids)
            if (id != 0xFFFFFFFFu)
                next = std::max(next, id + 1);
}

Op applyPolygons(MapDocument& doc, const PolygonsOp& op) {
    std::vector<std::uint32_t> ids = keysFor(op.ids, doc.polygonIds, op.polygons.size(), doc.nextPolygonId);
    PolygonsOp inverse;
    inverse.version = doc.polygons.version;
    inverse.ids = keysFor({}, doc.polygonIds, doc.polygons.polygons.size(), doc.nextPolygonId);
    inverse.points = std::move(doc.polygons.points);
    inverse.polygons = std::move(doc.polygons.polygons);
    doc.polygons.version = op.version;
    doc.polygons.points = op.points;
    doc.polygons.polygons = op.polygons;
    doc.polygonIds = std::move(ids);
    raiseNext(doc.nextPolygonId, doc.polygonIds, inverse.ids);
    return inverse;
}

Op applyGroups(MapDocument& doc, const GroupsOp& op) {
    std::vector<std::uint32_t> ids = keysFor(op.ids, doc.groupIds, op.groups.size(), doc.nextGroupId);
    GroupsOp inverse;
    inverse.version = doc.groupData.version;
    inverse.ids = keysFor({}, doc.groupIds, doc.groupData.groups.size(), doc.nextGroupId);
    inverse.groups = std::move(doc.groupData.groups);
    doc.groupData.version = op.version;
    doc.groupData.groups = op.groups;
    doc.groupIds = std::move(ids);
    raiseNext(doc.nextGroupId, doc.groupIds, inverse.ids);
    return inverse;
}

Op applyKind(MapDocument& doc, const Op& op) {
    return std::visit(
        Overload{
            [&](const WallsOp& o) -> Op {
                return WallsOp{applyElements(o.changes, [&](const WallChange& c) { return changeWall(doc, c); })};
            },
            [&](const TilesOp& o) -> Op {
                return TilesOp{applyElements(o.changes, [&](const TileChange& c) { return changeTile(doc, c); })};
            },
            [&](const AddObjectsOp& o) -> Op { return applyAddObjects(doc, o); },
            [&](const RemoveObjectsOp& o) -> Op { return applyRemoveObjects(doc, o); },
            [&](const ReplaceObjectsOp& o) -> Op {
                return ReplaceObjectsOp{
                    applyElements(o.objects, [&](const ObjectEntry& e) { return replaceObject(doc, e); })};
            },
            [&](const MoveObjectsOp& o) -> Op {
                return MoveObjectsOp{applyElements(o.moves, [&](const ObjectMove& m) { return moveObject(doc, m); })};
            },
            [&](const WaypointsOp& o) -> Op {
                return WaypointsOp{
                    applyElements(o.changes, [&](const WaypointChange& c) { return changeWaypoint(doc, c); })};
            },
            [&](const MapInfoOp& o) -> Op {
                MapInfoOp inverse{std::exchange(doc.info, o.info)};
                doc.useSection("MapInfo");
                return inverse;
            },
            [&](const AmbientOp& o) -> Op {
                AmbientOp inverse{std::exchange(doc.ambientData, o.ambient)};
                doc.useSection("AmbientData");
                return inverse;
            },
            [&](const MapIntroOp& o) -> Op { return MapIntroOp{std::exchange(doc.mapIntro, o.intro)}; },
            [&](const DebugDataOp& o) -> Op { return DebugDataOp{std::exchange(doc.debugData, o.debugData)}; },
            [&](const PolygonsOp& o) -> Op { return applyPolygons(doc, o); },
            [&](const GroupsOp& o) -> Op { return applyGroups(doc, o); },
            [&](const ScriptObjectOp& o) -> Op {
                ScriptObjectOp inverse{std::exchange(doc.scriptObject, o.script)};
                doc.useSection("ScriptObject");
                return inverse;
            },
            [&](const SectionsOp& o) -> Op { return SectionsOp{std::exchange(doc.sections, o.names)}; },
            [&](const ScriptSourceOp& o) -> Op { return ScriptSourceOp{std::exchange(doc.scriptSource, o.source)}; },
        },
        op);
}

// Whether applying the op would list a section name missing from `names`.
bool listsMissing(const Op& op, const std::vector<std::string>& names) {
    auto missing = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) == names.end(); };
    return std::visit(
        Overload{
            [&](const WallsOp& o) {
                return std::any_of(o.changes.begin(), o.changes.end(), [&](const WallChange& c) {
                    return c.state && (missing("WallMap") || (c.state->hasSecret && missing("SecretWalls")) ||
                                       (c.state->destructable && missing("DestructableWalls")) ||
                                       (c.state->window && missing("WindowWalls")));
                });
            },
            [&](const TilesOp& o) {
                return missing("FloorMap") && std::any_of(o.changes.begin(), o.changes.end(),
                                                          [](const TileChange& c) { return c.tile.has_value(); });
            },
            [&](const AddObjectsOp& o) {
                return !o.objects.empty() && (missing("ObjectTOC") || missing("ObjectData"));
            },
            [&](const WaypointsOp& o) {
                return missing("WayPoints") &&
                       std::any_of(o.changes.begin(), o.changes.end(),
                                   [](const WaypointChange& c) { return c.waypoint.has_value(); });
            },
            [&](const MapInfoOp&) { return missing("MapInfo"); },
            [&](const AmbientOp&) { return missing("AmbientData"); },
            [&](const ScriptObjectOp&) { return missing("ScriptObject"); },
            [](const auto&) { return false; },
        },
        op);
}

} // namespace

std::vector<std::uint32_t> keysFor(const std::vector<std::uint32_t>& ids, const std::vector<std::uint32_t>& current,
                                   std::size_t n, std::uint32_t next) {
    if (!ids.empty()) {
        if (ids.size() != n)
            fail(std::to_string(ids.size()) + " keys for " + std::to_string(n) + " entries");
        std::unordered_set<std::uint32_t> seen;
        for (std::uint32_t id : ids)
            if (id == 0 || !seen.insert(id).second)
                fail("keys repeated or zero");
        return ids;
    }
    std::vector<std::uint32_t> out(current.begin(),
                                   current.begin() + static_cast<std::ptrdiff_t>(std::min(n, current.size())));
    std::unordered_set<std::uint32_t> taken(out.begin(), out.end());
    std::uint32_t candidate = next;
    while (out.size() < n) {
        if (candidate == 0)
            candidate = 1;
        while (taken.contains(candidate))
            candidate = candidate == 0xFFFFFFFFu ? 1 : candidate + 1;
        out.push_back(candidate);
        taken.insert(candidate);
        candidate = candidate + 1;
    }
    return out;
}

void collectObject(const MapDocument& doc, std::uint32_t id, std::vector<ObjectEntry>& list) {
    const auto root = doc.objects.find(id);
    if (root == doc.objects.end())
        return;
    CarriedIndex carried = carriedIndex(doc);
    collectWith(doc, id, carried, list);
}

Op applyOp(MapDocument& doc, const Op& op) {
    std::vector<std::string> sections = doc.sections;
    try {
        return applyKind(doc, op);
    } catch (...) {
        doc.sections = std::move(sections);
        throw;
    }
}

Edit apply(MapDocument& doc, const Edit& edit) {
    const std::vector<std::string> sections = doc.sections;
    const std::uint32_t nextObject = doc.nextObjectId, nextPolygon = doc.nextPolygonId, nextGroup = doc.nextGroupId;
    Edit inverse;
    inverse.label = edit.label;
    inverse.ops.reserve(edit.ops.size() + 1);
    try {
        for (const Op& op : edit.ops)
            inverse.ops.push_back(applyOp(doc, op));
    } catch (...) {
        for (auto it = inverse.ops.rbegin(); it != inverse.ops.rend(); ++it)
            applyOp(doc, *it);
        doc.sections = sections;
        doc.nextObjectId = nextObject;
        doc.nextPolygonId = nextPolygon;
        doc.nextGroupId = nextGroup;
        throw;
    }
    std::reverse(inverse.ops.begin(), inverse.ops.end());
    // The inverse ends with the section list as it was, unless its last op
    // already sets exactly that list. It is needed when the list changed, and
    // also when it ends as it began but may not stay so through the inverse:
    // an op before a SectionsOp of the edit may have listed a name that the
    // SectionsOp's inverse brings back, and an inverse op may list a name the
    // list lacked (content whose section an earlier edit unlisted).
    const auto* last = inverse.ops.empty() ? nullptr : std::get_if<SectionsOp>(&inverse.ops.back());
    if (last && last->names == sections)
        return inverse;
    const bool setsSections = std::any_of(edit.ops.begin(), edit.ops.end(),
                                          [](const Op& op) { return std::holds_alternative<SectionsOp>(op); });
    if (setsSections || doc.sections != sections ||
        std::any_of(inverse.ops.begin(), inverse.ops.end(), [&](const Op& op) { return listsMissing(op, sections); }))
        inverse.ops.push_back(SectionsOp{sections});
    return inverse;
}

} // namespace qor::mapedit
