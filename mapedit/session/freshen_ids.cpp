#include "mapedit/session/freshen_ids.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <map>
#include <set>
#include <variant>

namespace qor::mapedit {

namespace {

constexpr std::uint64_t lastNumber = 0xFFFFFFFFu;

template <class Table>
void through(const Table& table, std::uint32_t& value) {
    if (const auto it = table.find(value); it != table.end())
        value = it->second;
}

void freshenWaypoints(const MapDocument& doc, Edit& edit, IdRemap* remap) {
    std::set<std::uint32_t> w, x, wa;
    std::map<std::uint32_t, std::uint32_t> wr;
    for (const map::Waypoint& p : doc.wayPoints.waypoints)
        w.insert(p.id);
    for (const Op& op : edit.ops)
        if (const auto* o = std::get_if<WaypointsOp>(&op))
            for (const WaypointChange& c : o->changes) {
                x.insert(c.id);
                if (c.waypoint)
                    for (const map::WaypointLink& l : c.waypoint->links)
                        x.insert(l.target);
            }
    std::uint32_t from = 1;
    for (const Op& op : edit.ops) {
        const auto* o = std::get_if<WaypointsOp>(&op);
        if (!o)
            continue;
        for (const WaypointChange& c : o->changes) {
            if (!c.created || !c.waypoint || wr.contains(c.id))
                continue;
            if (!w.contains(c.id) && !wa.contains(c.id)) {
                wa.insert(c.id);
                continue;
            }
            // The smallest free number only grows within one call.
            while (w.contains(from) || wa.contains(from) || x.contains(from))
                ++from;
            wr[c.id] = from;
            wa.insert(from);
        }
    }
    if (wr.empty())
        return;
    for (Op& op : edit.ops) {
        if (auto* o = std::get_if<WaypointsOp>(&op)) {
            for (WaypointChange& c : o->changes) {
                through(wr, c.id);
                if (c.waypoint) {
                    c.waypoint->id = c.id;
                    for (map::WaypointLink& l : c.waypoint->links)
                        through(wr, l.target);
                }
            }
        } else if (auto* g = std::get_if<GroupsOp>(&op)) {
            for (map::Group& group : g->groups)
                if (group.kind == 1)
                    for (std::uint32_t& m : group.members)
                        through(wr, m);
        }
    }
    if (remap)
        for (const auto& [k, v] : wr)
            remap->waypoints[k] = v;
}

[[noreturn]] void noFree(const char* what) {
    throw FormatError(std::string("map editor session: no free ") + what);
}

void freshenObjects(const MapDocument& doc, Edit& edit, IdRemap* remap) {
    std::set<std::uint32_t> o;
    std::map<std::uint32_t, std::uint32_t> orn, er;
    std::set<std::uint32_t> e;
    for (const auto& [id, object] : doc.objects) {
        o.insert(id);
        if (object.carrier == 0 && object.header.extent != 0)
            e.insert(object.header.extent);
    }
    // Kept wide so that a counter past the last number is seen, not wrapped.
    std::uint64_t next = std::max<std::uint64_t>(doc.nextObjectId, 1);
    std::uint64_t nextExtent = e.empty() ? 1 : std::uint64_t{*e.rbegin()} + 1;
    for (Op& op : edit.ops) {
        if (auto* a = std::get_if<AddObjectsOp>(&op)) {
            for (ObjectEntry& entry : a->objects) {
                const std::uint32_t t = entry.id;
                if (o.contains(t) || orn.contains(t)) {
                    while (next <= lastNumber && o.contains(static_cast<std::uint32_t>(next)))
                        ++next;
                    if (next > lastNumber)
                        noFree("object id");
                    const auto i = static_cast<std::uint32_t>(next);
                    orn[t] = i;
                    if (remap)
                        remap->objects[t] = i;
                    entry.id = i;
                    o.insert(i);
                    next = std::uint64_t{i} + 1;
                } else {
                    o.insert(t);
                }
                through(orn, entry.object.carrier);
                std::uint32_t& x = entry.object.header.extent;
                if (entry.object.carrier == 0 && x != 0) {
                    if (e.contains(x)) {
                        if (nextExtent > lastNumber)
                            noFree("extent");
                        const auto fresh = static_cast<std::uint32_t>(nextExtent);
                        er[x] = fresh;
                        if (remap)
                            remap->extents[entry.id] = {x, fresh};
                        x = fresh;
                        ++nextExtent;
                    }
                    e.insert(x);
                    nextExtent = std::max(nextExtent, std::uint64_t{x} + 1);
                }
            }
        } else if (auto* g = std::get_if<GroupsOp>(&op)) {
            if (!er.empty())
                for (map::Group& group : g->groups)
                    if (group.kind == map::groupOfObjects)
                        for (std::uint32_t& m : group.members)
                            through(er, m);
        } else if (orn.empty()) {
            continue;
        } else if (auto* r = std::get_if<RemoveObjectsOp>(&op)) {
            for (std::uint32_t& id : r->ids)
                through(orn, id);
        } else if (auto* rp = std::get_if<ReplaceObjectsOp>(&op)) {
            for (ObjectEntry& entry : rp->objects) {
                through(orn, entry.id);
                through(orn, entry.object.carrier);
            }
        } else if (auto* m = std::get_if<MoveObjectsOp>(&op)) {
            for (ObjectMove& move : m->moves)
                through(orn, move.id);
        }
    }
}

} // namespace

void freshenIds(const MapDocument& doc, Edit& edit, IdRemap* remap) {
    freshenWaypoints(doc, edit, remap);
    freshenObjects(doc, edit, remap);
}

} // namespace qor::mapedit
