#include "mapedit/selection/clip.h"

#include "mapedit/commands/wall_commands.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/selection/selection_queries.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace qor::mapedit {

WallChange ClipWall::placedAt(Cell at) const {
    WallChange c{at, state, -1, -1, -1, moreSecrets, moreDestructable, moreWindows};
    c.state->wall.x = c.state->secret.x = at.x;
    c.state->wall.y = c.state->secret.y = at.y;
    return c;
}

bool Clip::empty() const {
    return walls.empty() && tiles.empty() && objects.empty() && waypoints.empty();
}

WorldPoint Clip::centre() const {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool found = false;
    auto widen = [&](WorldPoint p) {
        // A position that is not a number can't be placed, so it has no say.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        if (!found) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            found = true;
            return;
        }
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    };
    for (const ObjectEntry& e : objects)
        if (e.object.carrier == 0)
            widen({e.object.header.x, e.object.header.y});
    for (const map::Waypoint& w : waypoints)
        widen({w.x, w.y});
    for (const ClipWall& w : walls)
        widen(wallCellCentre(w.cell));
    for (const ClipTile& t : tiles)
        widen(cellCentre(t.cell));
    if (!found)
        return wallCellCentre(Cell{anchorX, anchorY});
    return {(minX + maxX) * 0.5f, (minY + maxY) * 0.5f};
}

std::size_t Clip::objectCount() const {
    std::unordered_set<std::uint32_t> ids;
    for (const ObjectEntry& e : objects)
        ids.insert(e.id);
    return static_cast<std::size_t>(std::count_if(objects.begin(), objects.end(), [&](const ObjectEntry& e) {
        return e.object.carrier == 0 || e.object.carrier == e.id || !ids.contains(e.object.carrier);
    }));
}

bool hasSelectedContainer(const MapDocument& doc, std::uint32_t id, const std::set<std::uint32_t>& ids) {
    const auto start = doc.objects.find(id);
    if (start == doc.objects.end())
        return false;
    std::unordered_set<std::uint32_t> seen{id};
    for (std::uint32_t at = start->second.carrier; at != 0 && seen.insert(at).second;) {
        if (ids.contains(at))
            return true;
        const auto it = doc.objects.find(at);
        if (it == doc.objects.end())
            return false;
        at = it->second.carrier;
    }
    return false;
}

void copyWithContents(const MapDocument& doc, std::uint32_t id, std::vector<ObjectEntry>& list) {
    collectObject(doc, id, list);
}

Clip copySelection(const MapDocument& doc, const Selection& sel, bool walls, bool tiles, bool objects, bool waypoints) {
    Clip clip;
    Selection copied;
    if (walls)
        for (Cell c : sel.walls)
            if (auto state = doc.wallAt(c)) {
                WallChange further{c, state};
                carryFurtherEntries(doc, c, further);
                clip.walls.push_back({c, std::move(*state), std::move(further.moreSecrets),
                                      std::move(further.moreDestructable), std::move(further.moreWindows)});
                copied.walls.insert(c);
            }
    if (tiles)
        for (FloorCell c : sel.tiles)
            if (const map::FloorTile* t = doc.tileAt(c.x, c.y)) {
                clip.tiles.push_back({c, *t});
                copied.tiles.insert(c);
            }
    // Most objects carry nothing: those are copied without a walk.
    std::unordered_set<std::uint32_t> carriers;
    if (objects)
        for (const auto& [id, o] : doc.objects)
            if (o.carrier != 0)
                carriers.insert(o.carrier);
    if (objects)
        for (std::uint32_t id : sel.objects) {
            if (!doc.objects.contains(id) || hasSelectedContainer(doc, id, sel.objects))
                continue;
            const std::size_t top = clip.objects.size();
            if (carriers.contains(id))
                copyWithContents(doc, id, clip.objects);
            else
                clip.objects.push_back({id, doc.objects.at(id)});
            clip.objects[top].object.carrier = 0;
            copied.objects.insert(id);
        }
    if (waypoints)
        for (const map::Waypoint& w : doc.wayPoints.waypoints) {
            if (!sel.waypoints.contains(w.id))
                continue;
            map::Waypoint copy = w;
            std::erase_if(copy.links, [&](const map::WaypointLink& l) { return !sel.waypoints.contains(l.target); });
            clip.waypoints.push_back(std::move(copy));
            copied.waypoints.insert(w.id);
        }
    if (const auto bounds = selectionBounds(doc, copied)) {
        auto cellOf = [](float centre) -> std::uint8_t {
            if (!(centre >= 0)) // below 0, or not a number
                return 0;
            if (centre > 5887)
                return 255;
            return static_cast<std::uint8_t>(centre / cellSize);
        };
        clip.anchorX = cellOf((bounds->minX + bounds->maxX) * 0.5f);
        clip.anchorY = cellOf((bounds->minY + bounds->maxY) * 0.5f);
        if ((clip.anchorX + clip.anchorY) % 2 != 0)
            clip.anchorX = clip.anchorX < 254 ? clip.anchorX + 1 : clip.anchorX - 1;
    }
    return clip;
}

} // namespace qor::mapedit
