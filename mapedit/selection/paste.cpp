#include "mapedit/selection/paste.h"

#include "mapedit/edits/overload.h"
#include "mapedit/selection/script_names.h"
#include "qor/core/format_error.h"

#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace qor::mapedit {

namespace {

constexpr float mapSpan = 5888.0f;

bool onMap(float x, float y) {
    return std::isfinite(x) && std::isfinite(y) && x >= 0 && x < mapSpan && y >= 0 && y < mapSpan;
}

// The counters a paste hands out: each refuses to wrap past the last value.
class Counter {
public:
    Counter(std::uint64_t first, std::uint64_t last, const char* what) : next_(first), last_(last), what_(what) {}
    std::uint32_t take() {
        if (next_ > last_)
            throw FormatError(std::string("map editor: no free ") + what_);
        return static_cast<std::uint32_t>(next_++);
    }
    // The first value from here on that `used` lacks, taken.
    template <class Used>
    std::uint32_t takeFree(const Used& used) {
        while (next_ <= last_ && used.contains(static_cast<std::uint32_t>(next_)))
            ++next_;
        return take();
    }

private:
    std::uint64_t next_;
    std::uint64_t last_;
    const char* what_;
};

void remapExtent(std::uint32_t& extent, const std::unordered_map<std::uint32_t, std::uint32_t>& extents) {
    if (extent == 0)
        return;
    if (auto it = extents.find(extent); it != extents.end())
        extent = it->second;
}

void remapExtents(DocObject& o, const std::unordered_map<std::uint32_t, std::uint32_t>& extents) {
    std::visit(Overload{
                   [&](map::xfer::Transporter& t) { remapExtent(t.target, extents); },
                   [&](map::xfer::Elevator& e) { remapExtent(e.link, extents); },
                   [&](map::xfer::ElevatorShaft& s) { remapExtent(s.link, extents); },
                   [&](map::xfer::Mover& m) { remapExtent(m.carries, extents); },
                   [&](map::xfer::InvisibleLight& l) { remapExtent(l.target, extents); },
                   [](auto&) {},
               },
               o.xfer);
}

} // namespace

std::string countLabel(const std::string& verb, std::size_t count) {
    return verb + " " + std::to_string(count) + (count == 1 ? " item" : " items");
}

PastedContent placePasted(const MapDocument& doc, const Clip& clip, float ox, float oy, Selection* out) {
    PastedContent pasted;
    Selection chosen;

    std::uint64_t highestExtent = 0, highestOrder = 0;
    bool anyTop = false;
    for (const auto& [id, o] : doc.objects) {
        highestExtent = std::max<std::uint64_t>(highestExtent, o.header.extent);
        if (o.carrier == 0) {
            highestOrder = anyTop ? std::max(highestOrder, o.order) : o.order;
            anyTop = true;
        }
    }
    // The last id is refused by the document: it would leave no next id.
    Counter ids(std::max<std::uint32_t>(doc.nextObjectId, 1), 0xFFFFFFFEu, "object id");
    Counter extents(highestExtent + 1, 0xFFFFFFFFu, "extent");
    std::uint64_t nextOrder = anyTop ? highestOrder + 1 : 0;

    std::unordered_map<std::uint32_t, std::uint32_t> newIds, newExtents;
    for (const ObjectEntry& e : clip.objects) {
        DocObject o = e.object;
        if (o.carrier != 0) {
            const auto container = newIds.find(o.carrier);
            if (container == newIds.end())
                continue;
            o.carrier = container->second;
            o.header.x += ox;
            o.header.y += oy;
        } else {
            o.header.x += ox;
            o.header.y += oy;
            if (!onMap(o.header.x, o.header.y))
                continue;
            o.order = nextOrder++;
        }
        const std::uint32_t extent = extents.take();
        newExtents[o.header.extent] = extent;
        o.header.extent = extent;
        o.header.scriptId = 0;
        o.pad.clear();
        o.sizeHigh = 0;
        o.tocId = 0;
        const std::uint32_t id = ids.take();
        newIds[e.id] = id;
        if (e.object.carrier == 0)
            chosen.objects.insert(id);
        pasted.objects.push_back({id, std::move(o)});
    }

    for (ObjectEntry& e : pasted.objects)
        remapExtents(e.object, newExtents);

    std::set<std::string> usedNames;
    for (const auto& [id, o] : doc.objects)
        if (o.header.details && !o.header.details->scriptName.empty())
            usedNames.emplace(nameKey(o.header.details->scriptName));
    std::set<std::string> kept;
    std::map<std::string, std::string> renamings;
    for (ObjectEntry& e : pasted.objects) {
        if (!e.object.header.details || e.object.header.details->scriptName.empty())
            continue;
        std::string& name = e.object.header.details->scriptName;
        std::string fresh = uniqueName(name, usedNames);
        usedNames.emplace(nameKey(fresh));
        if (fresh == name)
            kept.insert(name);
        else if (!kept.contains(name))
            renamings.emplace(name, fresh);
        name = std::move(fresh);
    }
    if (!renamings.empty())
        for (ObjectEntry& e : pasted.objects)
            std::visit(Overload{
                           [&](map::xfer::Monster& m) { renameReference(m.escort, renamings); },
                           [&](map::xfer::Npc& n) { renameReference(n.escort, renamings); },
                           [](auto&) {},
                       },
                       e.object.xfer);

    std::unordered_set<std::uint32_t> usedWaypoints;
    std::set<std::string> usedWaypointNames;
    for (const map::Waypoint& w : doc.wayPoints.waypoints) {
        usedWaypoints.insert(w.id);
        if (!w.name.empty())
            usedWaypointNames.emplace(nameKey(w.name));
    }
    Counter waypointIds(1, 0xFFFFFFFFu, "waypoint id");
    std::unordered_map<std::uint32_t, std::uint32_t> newWaypoints;
    std::vector<map::Waypoint> placed;
    for (const map::Waypoint& w : clip.waypoints) {
        map::Waypoint p = w;
        p.x += ox;
        p.y += oy;
        if (!onMap(p.x, p.y))
            continue;
        p.id = waypointIds.takeFree(usedWaypoints);
        usedWaypoints.insert(p.id);
        newWaypoints[w.id] = p.id;
        if (!p.name.empty()) {
            p.name = uniqueName(p.name, usedWaypointNames);
            usedWaypointNames.emplace(nameKey(p.name));
        }
        placed.push_back(std::move(p));
    }
    for (map::Waypoint& p : placed) {
        // Only links among the pasted waypoints survive: a link to one left
        // behind, or one a crafted clip aims outside itself, would point
        // into the target map.
        std::erase_if(p.links, [&](const map::WaypointLink& l) { return !newWaypoints.contains(l.target); });
        for (map::WaypointLink& l : p.links)
            l.target = newWaypoints.at(l.target);
        chosen.waypoints.insert(p.id);
        const std::uint32_t id = p.id;
        pasted.waypoints.push_back({id, std::move(p), -1, false});
    }

    auto remapWaypoint = [&](std::uint32_t& id) {
        if (id == 0)
            return;
        if (auto it = newWaypoints.find(id); it != newWaypoints.end())
            id = it->second;
    };
    for (ObjectEntry& e : pasted.objects)
        if (auto* m = std::get_if<map::xfer::Mover>(&e.object.xfer)) {
            remapWaypoint(m->waypoint);
            remapWaypoint(m->target);
            remapWaypoint(m->previous);
        }

    if (out)
        out->add(chosen);
    return pasted;
}

Edit pasteClip(const MapDocument& doc, const Clip& clip, std::uint8_t x, std::uint8_t y, Selection* out) {
    if ((x + y) % 2 != 0)
        x = x < 254 ? static_cast<std::uint8_t>(x + 1) : static_cast<std::uint8_t>(x - 1);
    const int dx = x - clip.anchorX, dy = y - clip.anchorY;
    Selection chosen;
    WallsOp walls;
    for (const ClipWall& w : clip.walls) {
        const int nx = w.cell.x + dx, ny = w.cell.y + dy;
        if (nx < 0 || nx > 254 || ny < 0 || ny > 255)
            continue;
        const Cell cell{static_cast<std::uint8_t>(nx), static_cast<std::uint8_t>(ny)};
        walls.changes.push_back(w.placedAt(cell));
        chosen.walls.insert(cell);
    }
    TilesOp tiles;
    for (const ClipTile& t : clip.tiles) {
        const int nx = t.cell.x + dx, ny = t.cell.y + dy;
        if (!isTileCell(nx, ny))
            continue;
        const FloorCell cell{static_cast<std::int16_t>(nx), static_cast<std::int16_t>(ny)};
        tiles.changes.push_back({cell.x, cell.y, t.tile});
        chosen.tiles.insert(cell);
    }
    PastedContent pasted =
        placePasted(doc, clip, static_cast<float>(dx) * cellSize, static_cast<float>(dy) * cellSize, &chosen);
    Edit edit;
    edit.label = countLabel("Paste", chosen.size());
    if (!walls.changes.empty())
        edit.ops.emplace_back(std::move(walls));
    if (!tiles.changes.empty())
        edit.ops.emplace_back(std::move(tiles));
    if (!pasted.objects.empty())
        edit.ops.emplace_back(AddObjectsOp{std::move(pasted.objects)});
    if (!pasted.waypoints.empty())
        edit.ops.emplace_back(WaypointsOp{std::move(pasted.waypoints)});
    if (out)
        *out = std::move(chosen);
    return edit;
}

Edit pasteClipAt(const MapDocument& doc, const Clip& clip, float dx, float dy, Selection* out) {
    Selection chosen;
    PastedContent pasted = placePasted(doc, clip, dx, dy, &chosen);
    Edit edit;
    edit.label = countLabel("Paste", chosen.size());
    if (!pasted.objects.empty())
        edit.ops.emplace_back(AddObjectsOp{std::move(pasted.objects)});
    if (!pasted.waypoints.empty())
        edit.ops.emplace_back(WaypointsOp{std::move(pasted.waypoints)});
    if (out)
        *out = std::move(chosen);
    return edit;
}

} // namespace qor::mapedit
