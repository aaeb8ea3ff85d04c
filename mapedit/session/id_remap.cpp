#include "mapedit/session/id_remap.h"

#include "mapedit/edits/overload.h"

#include <set>
#include <variant>

namespace qor::mapedit {

namespace {

template <class Table, class Key>
void through(const Table& table, Key& value) {
    if (const auto it = table.find(value); it != table.end())
        value = it->second;
}

void throughSigned(const std::map<std::int32_t, std::int32_t>& table, std::uint32_t& value) {
    if (const auto it = table.find(static_cast<std::int32_t>(value)); it != table.end())
        value = static_cast<std::uint32_t>(it->second);
}

struct Tables {
    const IdRemap& all;
    std::map<std::uint32_t, std::uint32_t> objects;   // less the ids the edit adds
    std::map<std::uint32_t, std::uint32_t> waypoints; // less the ids the edit creates
    std::map<std::uint32_t, std::uint32_t> extents;   // old extent to new
    std::set<std::uint32_t> added;
};

void remapGroups(std::vector<map::Group>& groups, const Tables& t) {
    for (map::Group& g : groups) {
        throughSigned(t.all.groupIds, g.id);
        for (std::uint32_t& m : g.members) {
            if (g.kind == map::groupOfObjects)
                through(t.extents, m);
            else if (g.kind == 1)
                through(t.waypoints, m);
            else if (g.kind == 3)
                throughSigned(t.all.groupIds, m);
        }
    }
}

void remapOp(Op& op, const Tables& t) {
    std::visit(Overload{
                   [&](AddObjectsOp& o) {
                       for (ObjectEntry& e : o.objects)
                           if (e.object.carrier != 0 && !t.added.contains(e.object.carrier))
                               through(t.objects, e.object.carrier);
                   },
                   [&](RemoveObjectsOp& o) {
                       for (std::uint32_t& id : o.ids)
                           through(t.objects, id);
                   },
                   [&](ReplaceObjectsOp& o) {
                       for (ObjectEntry& e : o.objects) {
                           through(t.objects, e.id);
                           through(t.objects, e.object.carrier);
                           if (const auto it = t.all.extents.find(e.id);
                               it != t.all.extents.end() && e.object.header.extent == it->second.first)
                               e.object.header.extent = it->second.second;
                       }
                   },
                   [&](MoveObjectsOp& o) {
                       for (ObjectMove& m : o.moves)
                           through(t.objects, m.id);
                   },
                   [&](WaypointsOp& o) {
                       for (WaypointChange& c : o.changes) {
                           through(t.waypoints, c.id);
                           if (c.waypoint) {
                               c.waypoint->id = c.id;
                               for (map::WaypointLink& l : c.waypoint->links)
                                   through(t.waypoints, l.target);
                           }
                       }
                   },
                   [&](PolygonsOp& o) {
                       for (std::uint32_t& k : o.ids)
                           through(t.all.polygonKeys, k);
                       for (std::uint32_t& k : o.baseIds)
                           through(t.all.polygonKeys, k);
                   },
                   [&](GroupsOp& o) {
                       for (std::uint32_t& k : o.ids)
                           through(t.all.groupKeys, k);
                       for (std::uint32_t& k : o.baseIds)
                           through(t.all.groupKeys, k);
                       remapGroups(o.groups, t);
                       if (o.base)
                           remapGroups(o.base->groups, t);
                   },
                   [](auto&) {},
               },
               op);
}

} // namespace

bool IdRemap::empty() const {
    return objects.empty() && extents.empty() && waypoints.empty() && polygonKeys.empty() && groupKeys.empty() &&
           groupIds.empty();
}

void IdRemap::absorb(const IdRemap& later) {
    for (const auto& [k, v] : later.objects)
        objects[k] = v;
    for (const auto& [k, v] : later.extents)
        extents[k] = v;
    for (const auto& [k, v] : later.waypoints)
        waypoints[k] = v;
    for (const auto& [k, v] : later.polygonKeys)
        polygonKeys[k] = v;
    for (const auto& [k, v] : later.groupKeys)
        groupKeys[k] = v;
    for (const auto& [k, v] : later.groupIds)
        groupIds[k] = v;
}

Edit stripAnnotations(Edit edit) {
    for (Op& op : edit.ops)
        std::visit(Overload{
                       [](WaypointsOp& o) {
                           for (WaypointChange& c : o.changes)
                               c.created = false;
                       },
                       [](PolygonsOp& o) {
                           o.base.reset();
                           o.baseIds.clear();
                       },
                       [](GroupsOp& o) {
                           o.base.reset();
                           o.baseIds.clear();
                       },
                       [](auto&) {},
                   },
                   op);
    Edit out;
    out.label = std::move(edit.label);
    out.ops = std::move(edit.ops);
    return out;
}

IdRemap remapFromCommit(const Edit& sent, const Edit& committed) {
    IdRemap r;
    if (sent.ops.size() != committed.ops.size())
        return r;
    for (std::size_t i = 0; i < sent.ops.size(); ++i) {
        if (const auto* s = std::get_if<AddObjectsOp>(&sent.ops[i])) {
            const auto* c = std::get_if<AddObjectsOp>(&committed.ops[i]);
            if (!c || c->objects.size() != s->objects.size())
                continue;
            for (std::size_t j = 0; j < s->objects.size(); ++j) {
                const ObjectEntry& a = s->objects[j];
                const ObjectEntry& b = c->objects[j];
                if (a.id != b.id)
                    r.objects[a.id] = b.id;
                if (a.object.carrier == 0 && a.object.header.extent != b.object.header.extent)
                    r.extents[b.id] = {a.object.header.extent, b.object.header.extent};
            }
        } else if (const auto* sw = std::get_if<WaypointsOp>(&sent.ops[i])) {
            const auto* cw = std::get_if<WaypointsOp>(&committed.ops[i]);
            if (!cw || cw->changes.size() != sw->changes.size())
                continue;
            for (std::size_t j = 0; j < sw->changes.size(); ++j)
                if (sw->changes[j].created && cw->changes[j].id != sw->changes[j].id)
                    r.waypoints[sw->changes[j].id] = cw->changes[j].id;
        }
    }
    return r;
}

void remapIds(Edit& edit, const IdRemap& remap) {
    if (remap.empty())
        return;
    Tables t{remap, remap.objects, remap.waypoints, {}, {}};
    std::set<std::uint32_t> created;
    for (const Op& op : edit.ops) {
        if (const auto* a = std::get_if<AddObjectsOp>(&op))
            for (const ObjectEntry& e : a->objects)
                t.added.insert(e.id);
        else if (const auto* w = std::get_if<WaypointsOp>(&op))
            for (const WaypointChange& c : w->changes)
                if (c.created)
                    created.insert(c.id);
    }
    for (std::uint32_t id : t.added)
        t.objects.erase(id);
    for (std::uint32_t id : created)
        t.waypoints.erase(id);
    for (const auto& [id, pair] : remap.extents)
        t.extents[pair.first] = pair.second;
    for (Op& op : edit.ops)
        remapOp(op, t);
}

} // namespace qor::mapedit
