#include "mapedit/session/undo_check.h"

#include "mapedit/edits/overload.h"
#include "mapedit/session/change_tracking.h"
#include "mapedit/session/section_merge.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace qor::mapedit {

namespace {

ElementKey objectConflictKey(std::uint32_t id) {
    return elementKey(ElementKind::Object, static_cast<std::int32_t>(id));
}

class Checker {
public:
    Checker(const MapDocument& doc, const EffectSummary& summary, std::vector<Conflict>& conflicts)
        : doc_(doc), summary_(summary), conflicts_(conflicts) {}

    void check(const Op& op, Edit& out) {
        std::visit(
            Overload{
                [&](const WallsOp& o) { keep(out, walls(o)); },
                [&](const TilesOp& o) { keep(out, tiles(o)); },
                [&](const AddObjectsOp& o) { keep(out, addObjects(o)); },
                [&](const RemoveObjectsOp& o) { keep(out, removeObjects(o)); },
                [&](const ReplaceObjectsOp& o) { keep(out, replaceObjects(o)); },
                [&](const MoveObjectsOp& o) { keep(out, moveObjects(o)); },
                [&](const WaypointsOp& o) { keep(out, waypoints(o)); },
                [&](const MapInfoOp& o) { section(out, o, summary_.mapInfo, doc_.info, sameMapInfo, mapInfoKey()); },
                [&](const AmbientOp& o) {
                    section(out, o, summary_.ambient, doc_.ambientData, sameAmbientData, mapInfoKey());
                },
                [&](const MapIntroOp& o) {
                    section(out, o, summary_.intro, doc_.mapIntro, sameMapIntro, mapInfoKey());
                },
                [&](const DebugDataOp& o) {
                    section(out, o, summary_.debugData, doc_.debugData, sameDebugData, mapInfoKey());
                },
                [&](const ScriptObjectOp& o) {
                    section(out, o, summary_.scriptObject, doc_.scriptObject, sameScriptObject, wholeScriptKey());
                },
                [&](const ScriptSourceOp& o) {
                    if (summary_.scriptData && *summary_.scriptData != doc_.scriptSource)
                        addConflict(&conflicts_, wholeScriptKey(), "changed since");
                    else
                        out.ops.push_back(o);
                },
                [&](const PolygonsOp& o) {
                    PolygonsOp copy = o;
                    if (summary_.polygons) {
                        copy.base = summary_.polygons->section;
                        copy.baseIds = summary_.polygons->keys;
                    }
                    out.ops.push_back(std::move(copy));
                },
                [&](const GroupsOp& o) {
                    GroupsOp copy = o;
                    if (summary_.groups) {
                        copy.base = summary_.groups->section;
                        copy.baseIds = summary_.groups->keys;
                    }
                    out.ops.push_back(std::move(copy));
                },
                [](const SectionsOp&) {},
            },
            op);
    }

private:
    static ElementKey mapInfoKey() { return elementKey(ElementKind::MapInfo); }

    template <class O>
    static void keep(Edit& out, O op) {
        if (!Edit{{}, {op}}.empty())
            out.ops.push_back(std::move(op));
    }

    template <class O, class Value, class Same>
    void section(Edit& out, const O& op, const std::optional<Value>& recorded, const Value& now, Same same,
                 const ElementKey& key) {
        if (recorded && !same(*recorded, now))
            addConflict(&conflicts_, key, "changed since");
        else
            out.ops.push_back(op);
    }

    void conflict(const ElementKey& key, const char* reason) { addConflict(&conflicts_, key, reason); }
    void conflict(const ElementKey& key, const std::string& reason) { addConflict(&conflicts_, key, reason); }

    const DocObject* object(std::uint32_t id) const {
        const auto it = doc_.objects.find(id);
        return it == doc_.objects.end() ? nullptr : &it->second;
    }

    // Recorded present and not what the document holds now.
    bool changedSince(std::uint32_t id, const DocObject& now) const {
        const auto it = summary_.objects.find(id);
        return it != summary_.objects.end() && it->second && !(*it->second == now);
    }

    WallsOp walls(const WallsOp& o) {
        WallsOp kept;
        for (const WallChange& c : o.changes) {
            const auto it = summary_.walls.find(c.cell);
            if (it != summary_.walls.end() && !sameWallState(it->second, doc_.wallAt(c.cell)))
                conflict(elementKey(ElementKind::Wall, c.cell.x, c.cell.y), "changed since");
            else
                kept.changes.push_back(c);
        }
        return kept;
    }

    TilesOp tiles(const TilesOp& o) {
        TilesOp kept;
        for (const TileChange& c : o.changes) {
            const auto it = summary_.tiles.find({c.x, c.y});
            if (it != summary_.tiles.end()) {
                const map::FloorTile* now = doc_.tileAt(c.x, c.y);
                const bool same = it->second.has_value() == (now != nullptr) && (!now || *it->second == *now);
                if (!same) {
                    conflict(elementKey(ElementKind::Tile, c.x, c.y), "changed since");
                    continue;
                }
            }
            kept.changes.push_back(c);
        }
        return kept;
    }

    AddObjectsOp addObjects(const AddObjectsOp& o) {
        std::unordered_set<std::uint32_t> extents;
        for (const auto& [id, obj] : doc_.objects)
            if (obj.carrier == 0 && obj.header.extent != 0)
                extents.insert(obj.header.extent);
        AddObjectsOp kept;
        std::unordered_set<std::uint32_t> keptIds;
        for (const ObjectEntry& e : o.objects) {
            const std::uint32_t carrier = e.object.carrier;
            if (doc_.objects.contains(e.id)) {
                if (carrier == 0)
                    conflict(objectConflictKey(e.id), "made again since");
                continue;
            }
            if (carrier == 0) {
                if (e.object.header.extent != 0 && extents.contains(e.object.header.extent)) {
                    conflict(objectConflictKey(e.id), "its extent is another object's now");
                    continue;
                }
            } else if (!doc_.objects.contains(carrier) && !keptIds.contains(carrier)) {
                if (!summary_.objects.contains(carrier))
                    conflict(objectConflictKey(e.id), "its owner was deleted since");
                continue;
            }
            kept.objects.push_back(e);
            keptIds.insert(e.id);
        }
        return kept;
    }

    RemoveObjectsOp removeObjects(const RemoveObjectsOp& o) {
        std::unordered_multimap<std::uint32_t, std::uint32_t> carried;
        for (const auto& [id, obj] : doc_.objects)
            if (obj.carrier != 0)
                carried.emplace(obj.carrier, id);
        RemoveObjectsOp kept;
        for (std::uint32_t id : o.ids) {
            const DocObject* now = object(id);
            if (!now) {
                conflict(objectConflictKey(id), "deleted since");
                continue;
            }
            if (changedSince(id, *now)) {
                conflict(objectConflictKey(id), "changed since");
                continue;
            }
            if (grewSince(id, carried)) {
                conflict(objectConflictKey(id), "has items put in it since");
                continue;
            }
            if (const map::Group* g = groupSince(*now)) {
                conflict(objectConflictKey(id), "is in group " + g->name + " since");
                continue;
            }
            kept.ids.push_back(id);
        }
        return kept;
    }

    // Whether something the step did not leave there is in the object's
    // inventory now. Each object is visited once, so a carrying circle ends.
    bool grewSince(std::uint32_t id, const std::unordered_multimap<std::uint32_t, std::uint32_t>& carried) const {
        std::unordered_set<std::uint32_t> seen{id};
        std::vector<std::uint32_t> stack{id};
        while (!stack.empty()) {
            const std::uint32_t at = stack.back();
            stack.pop_back();
            auto [from, to] = carried.equal_range(at);
            for (auto it = from; it != to; ++it) {
                const std::uint32_t item = it->second;
                if (!seen.insert(item).second)
                    continue;
                const auto rec = summary_.objects.find(item);
                if (rec == summary_.objects.end() || !rec->second || !(*rec->second == doc_.objects.at(item)))
                    return true;
                stack.push_back(item);
            }
        }
        return false;
    }

    // The first object group holding the object that the step did not leave
    // as the document has it now.
    const map::Group* groupSince(const DocObject& now) const {
        const std::uint32_t extent = now.header.extent;
        if (now.carrier != 0 || extent == 0 || doc_.groupData.groups.empty())
            return nullptr;
        const auto& groups = doc_.groupData.groups;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const map::Group& g = groups[i];
            if (g.kind != map::groupOfObjects ||
                std::find(g.members.begin(), g.members.end(), extent) == g.members.end())
                continue;
            bool passes = false;
            if (summary_.groups && i < doc_.groupIds.size()) {
                const auto& rec = *summary_.groups;
                const std::optional<std::size_t> pos = keyPosition(rec.keys, doc_.groupIds[i]);
                passes = pos && *pos < rec.section.groups.size() && rec.section.groups[*pos] == g;
            }
            if (!passes)
                return &g;
        }
        return nullptr;
    }

    ReplaceObjectsOp replaceObjects(const ReplaceObjectsOp& o) {
        ReplaceObjectsOp kept;
        for (const ObjectEntry& e : o.objects) {
            const DocObject* now = object(e.id);
            if (!now)
                conflict(objectConflictKey(e.id), "deleted since");
            else if (changedSince(e.id, *now))
                conflict(objectConflictKey(e.id), "changed since");
            else if (e.object.carrier != 0 && !doc_.objects.contains(e.object.carrier))
                conflict(objectConflictKey(e.id), "its owner was deleted since");
            else
                kept.objects.push_back(e);
        }
        return kept;
    }

    MoveObjectsOp moveObjects(const MoveObjectsOp& o) {
        MoveObjectsOp kept;
        for (const ObjectMove& m : o.moves) {
            const DocObject* now = object(m.id);
            if (!now) {
                conflict(objectConflictKey(m.id), "deleted since");
                continue;
            }
            const auto rec = summary_.objects.find(m.id);
            if (rec != summary_.objects.end() && rec->second &&
                !(rec->second->header.x == now->header.x && rec->second->header.y == now->header.y)) {
                conflict(objectConflictKey(m.id), "moved since");
                continue;
            }
            kept.moves.push_back(m);
        }
        return kept;
    }

    WaypointsOp waypoints(const WaypointsOp& o) {
        const auto& list = doc_.wayPoints.waypoints;
        std::unordered_map<std::uint32_t, std::size_t> at;
        for (std::size_t i = 0; i < list.size(); ++i)
            at.try_emplace(list[i].id, i);
        std::unordered_set<std::uint32_t> named;
        for (const WaypointChange& c : o.changes)
            named.insert(c.id);
        const auto key = [](std::uint32_t id) {
            return elementKey(ElementKind::Waypoint, static_cast<std::int32_t>(id));
        };
        WaypointsOp kept;
        for (const WaypointChange& c : o.changes) {
            const auto here = at.find(c.id);
            const map::Waypoint* now = here == at.end() ? nullptr : &list[here->second];
            if (const auto rec = summary_.waypoints.find(c.id); rec != summary_.waypoints.end()) {
                if (rec->second.has_value() != (now != nullptr)) {
                    conflict(key(c.id), now ? "changed since" : "deleted since");
                    continue;
                }
                if (now && !(*rec->second == *now)) {
                    conflict(key(c.id), "changed since");
                    continue;
                }
            }
            if (c.waypoint) {
                const bool gone = std::any_of(c.waypoint->links.begin(), c.waypoint->links.end(), [&](const auto& l) {
                    return !named.contains(l.target) && !at.contains(l.target);
                });
                if (gone) {
                    conflict(key(c.id), "a waypoint it links to was deleted since");
                    continue;
                }
            } else if (now) {
                const auto linker = std::find_if(list.begin(), list.end(), [&](const map::Waypoint& w) {
                    return !named.contains(w.id) &&
                           std::any_of(w.links.begin(), w.links.end(), [&](const auto& l) { return l.target == c.id; });
                });
                if (linker != list.end()) {
                    conflict(key(c.id), "waypoint " + std::to_string(linker->id) + " links to it since");
                    continue;
                }
            }
            kept.changes.push_back(c);
        }
        return kept;
    }

    const MapDocument& doc_;
    const EffectSummary& summary_;
    std::vector<Conflict>& conflicts_;
};

} // namespace

Edit checkUndoStep(const MapDocument& doc, const Edit& edit, const Edit& prior, std::vector<Conflict>& conflicts) {
    EffectSummary summary(doc);
    for (const Op& op : prior.ops)
        summary.add(op);
    Edit out;
    out.label = edit.label;
    Checker checker(doc, summary, conflicts);
    for (const Op& op : edit.ops)
        checker.check(op, out);
    map::Polygons polygons = doc.polygons;
    std::vector<std::uint32_t> polygonKeys = doc.polygonIds;
    map::GroupData groups = doc.groupData;
    std::vector<std::uint32_t> groupKeys = doc.groupIds;
    mergeSectionOps(polygons, polygonKeys, doc.nextPolygonId, groups, groupKeys, doc.nextGroupId, out, MergeMode::Undo,
                    nullptr, &conflicts);
    std::erase_if(out.ops, [&](const Op& op) { return alreadyHolds(doc, op); });
    return out;
}

} // namespace qor::mapedit
