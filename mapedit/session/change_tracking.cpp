#include "mapedit/session/change_tracking.h"

#include "mapedit/document/write_document.h"
#include "mapedit/edits/overload.h"

#include <variant>

namespace qor::mapedit {

map::Polygons sectionOf(const PolygonsOp& o) {
    return map::Polygons{o.version, o.points, o.polygons};
}

map::GroupData sectionOf(const GroupsOp& o) {
    map::GroupData g;
    g.version = o.version;
    g.groups = o.groups;
    return g;
}

void EffectSummary::add(const Op& op) {
    std::visit(Overload{
                   [&](const WallsOp& o) {
                       for (const WallChange& c : o.changes) {
                           std::optional<WallState> state = c.state;
                           if (state) {
                               state->wall.x = c.cell.x;
                               state->wall.y = c.cell.y;
                               if (state->hasSecret) {
                                   state->secret.x = c.cell.x;
                                   state->secret.y = c.cell.y;
                               }
                           }
                           walls[c.cell] = std::move(state);
                       }
                   },
                   [&](const TilesOp& o) {
                       for (const TileChange& c : o.changes)
                           tiles[{c.x, c.y}] = c.tile;
                   },
                   [&](const AddObjectsOp& o) {
                       for (const ObjectEntry& e : o.objects)
                           objects[e.id] = e.object;
                   },
                   [&](const RemoveObjectsOp& o) {
                       for (std::uint32_t id : o.ids)
                           objects[id].reset();
                   },
                   [&](const ReplaceObjectsOp& o) {
                       for (const ObjectEntry& e : o.objects)
                           objects[e.id] = e.object;
                   },
                   [&](const MoveObjectsOp& o) {
                       for (const ObjectMove& m : o.moves) {
                           std::optional<DocObject>& state = objects[m.id];
                           if (!state) {
                               const auto it = base_->objects.find(m.id);
                               if (it == base_->objects.end())
                                   continue;
                               state = it->second;
                           }
                           state->header.x = m.x;
                           state->header.y = m.y;
                       }
                   },
                   [&](const WaypointsOp& o) {
                       for (const WaypointChange& c : o.changes) {
                           std::optional<map::Waypoint> w = c.waypoint;
                           if (w)
                               w->id = c.id;
                           waypoints[c.id] = std::move(w);
                       }
                   },
                   [&](const MapInfoOp& o) { mapInfo = o.info; },
                   [&](const AmbientOp& o) { ambient = o.ambient; },
                   [&](const MapIntroOp& o) { intro = o.intro; },
                   [&](const DebugDataOp& o) { debugData = o.debugData; },
                   [&](const PolygonsOp& o) {
                       polygons = RecordedPolygons{sectionOf(o), o.ids.empty() ? base_->polygonIds : o.ids};
                   },
                   [&](const GroupsOp& o) {
                       groups = RecordedGroups{sectionOf(o), o.ids.empty() ? base_->groupIds : o.ids};
                   },
                   [&](const ScriptObjectOp& o) { scriptObject = o.script; },
                   [](const SectionsOp&) {},
                   [&](const ScriptSourceOp& o) { scriptData = o.source; },
               },
               op);
}

bool sameMapInfo(const map::MapInfo& a, const map::MapInfo& b) {
    return map::writeMapInfo(a) == map::writeMapInfo(b);
}
bool sameAmbientData(const map::AmbientData& a, const map::AmbientData& b) {
    return map::writeAmbientData(a) == map::writeAmbientData(b);
}
bool sameMapIntro(const map::MapIntro& a, const map::MapIntro& b) {
    return map::writeMapIntro(a) == map::writeMapIntro(b);
}
bool sameDebugData(const map::DebugData& a, const map::DebugData& b) {
    return map::writeDebugData(a) == map::writeDebugData(b);
}
bool samePolygons(const map::Polygons& a, const map::Polygons& b) {
    return map::writePolygons(a) == map::writePolygons(b);
}
bool sameGroups(const map::GroupData& a, const map::GroupData& b) {
    return map::writeGroupData(a) == map::writeGroupData(b);
}
bool sameScriptObject(const map::ScriptObject& a, const map::ScriptObject& b) {
    return map::writeScriptObject(a) == map::writeScriptObject(b);
}

bool sameWallState(const std::optional<WallState>& a, const std::optional<WallState>& b) {
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return a->wall == b->wall && a->hasSecret == b->hasSecret && (!a->hasSecret || a->secret == b->secret) &&
           a->destructable == b->destructable && a->window == b->window;
}

bool alreadyHolds(const MapDocument& doc, const Op& op) {
    if (const auto* p = std::get_if<PolygonsOp>(&op))
        return samePolygons(sectionOf(*p), doc.polygons) && p->ids == doc.polygonIds;
    if (const auto* g = std::get_if<GroupsOp>(&op))
        return sameGroups(sectionOf(*g), doc.groupData) && g->ids == doc.groupIds;
    return false;
}

bool sameDocument(const MapDocument& a, const MapDocument& b, const things::ThingDb& things) {
    if (a.objects.size() != b.objects.size())
        return false;
    for (auto i = a.objects.begin(), j = b.objects.begin(); i != a.objects.end(); ++i, ++j)
        if (i->first != j->first || !(i->second == j->second))
            return false;
    if (a.nextObjectId != b.nextObjectId)
        return false;
    if (a.polygonIds != b.polygonIds || a.groupIds != b.groupIds)
        return false;
    if (a.nextPolygonId != b.nextPolygonId || a.nextGroupId != b.nextGroupId)
        return false;
    if (a.scriptSource != b.scriptSource)
        return false;
    if (a.sections != b.sections)
        return false;
    return mapBytes(a, things) == mapBytes(b, things);
}

std::int32_t wallListPosition(const std::set<Cell>& placed, const std::vector<Cell>& list, Cell cell) {
    std::int32_t count = 0;
    for (const Cell& c : list) {
        if (c == cell)
            return count;
        if (placed.contains(c))
            ++count;
    }
    return -1;
}

} // namespace qor::mapedit
