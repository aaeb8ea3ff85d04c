#include "mapedit/selection/move_selection.h"

#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/polygon_commands.h"
#include "mapedit/commands/polygon_queries.h"
#include "mapedit/commands/wall_commands.h"
#include "mapedit/selection/paste.h"

#include <algorithm>
#include <cmath>

namespace qor::mapedit {

std::pair<int, int> snapMoveOffset(const Selection& sel, float dx, float dy) {
    // Offsets past the map's span snap the same as the span itself; this
    // keeps the integer conversions in range.
    auto cells = [](float v) { return std::isfinite(v) ? std::clamp(v / cellSize, -2000.0f, 2000.0f) : 0.0f; };
    const float a = cells(dx), b = cells(dy);
    int c = static_cast<int>(std::round(a)), d = static_cast<int>(std::round(b));
    if ((c + d) % 2 != 0) {
        if (std::fabs(a - c) >= std::fabs(b - d))
            c += a - c >= 0 ? 1 : -1;
        else
            d += b - d >= 0 ? 1 : -1;
    }
    int loX = -1000, hiX = 1000, loY = -1000, hiY = 1000;
    for (Cell w : sel.walls) {
        loX = std::max(loX, -w.x);
        hiX = std::min(hiX, 254 - w.x);
        loY = std::max(loY, -w.y);
        hiY = std::min(hiY, 255 - w.y);
    }
    for (FloorCell t : sel.tiles) {
        loX = std::max(loX, -t.x);
        hiX = std::min(hiX, 255 - t.x);
        loY = std::max(loY, -t.y - 1);
        hiY = std::min(hiY, 254 - t.y);
    }
    int cx = std::clamp(c, loX, std::max(loX, hiX)), cy = std::clamp(d, loY, std::max(loY, hiY));
    if ((cx != c || cy != d) && (cx + cy) % 2 != 0) {
        if (cx != 0)
            cx += cx > 0 ? -1 : 1;
        else
            cy += cy > 0 ? -1 : 1;
    }
    return {cx, cy};
}

Edit moveSelection(const MapDocument& doc, const Selection& sel, Selection* out, float dx, float dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy))
        dx = dy = 0;
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    auto widen = [&](float x, float y) {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    };
    for (std::uint32_t id : sel.objects)
        if (auto it = doc.objects.find(id); it != doc.objects.end())
            widen(it->second.header.x, it->second.header.y);
    for (const map::Waypoint& w : doc.wayPoints.waypoints)
        if (sel.waypoints.contains(w.id))
            widen(w.x, w.y);
    if (!sel.polygons.empty()) {
        const std::vector<std::uint32_t> ids = polygonIds(doc);
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (sel.polygons.contains(ids[i]))
                for (const CornerPosition& c : cornerPositions(doc, i))
                    widen(c.x, c.y);
    }
    if (maxX >= minX) {
        dx = std::min(5887 - maxX, std::max(-minX, dx));
        dy = std::min(5887 - maxY, std::max(-minY, dy));
    }

    MoveObjectsOp moves;
    for (std::uint32_t id : sel.objects)
        if (auto it = doc.objects.find(id); it != doc.objects.end())
            moves.moves.push_back({id, it->second.header.x + dx, it->second.header.y + dy});
    WaypointsOp waypoints;
    for (const map::Waypoint& w : doc.wayPoints.waypoints)
        if (sel.waypoints.contains(w.id)) {
            map::Waypoint moved = w;
            moved.x += dx;
            moved.y += dy;
            waypoints.changes.push_back({w.id, std::move(moved), -1, false});
        }

    Selection after;
    after.objects = sel.objects;
    after.waypoints = sel.waypoints;
    after.polygons = sel.polygons;

    const auto [cx, cy] = snapMoveOffset(sel, dx, dy);
    WallsOp walls;
    TilesOp tiles;
    if (cx != 0 || cy != 0) {
        std::vector<std::pair<Cell, WallState>> lifted;
        for (Cell c : sel.walls)
            if (auto state = doc.wallAt(c)) {
                walls.changes.push_back({c, std::nullopt, -1, -1, -1});
                lifted.emplace_back(c, std::move(*state));
            }
        for (auto& [c, state] : lifted) {
            const Cell to{static_cast<std::uint8_t>(c.x + cx), static_cast<std::uint8_t>(c.y + cy)};
            state.wall.x = state.secret.x = to.x;
            state.wall.y = state.secret.y = to.y;
            WallChange placed{to, std::move(state), -1, -1, -1};
            carryFurtherEntries(doc, c, placed);
            walls.changes.push_back(std::move(placed));
            after.walls.insert(to);
        }
        std::vector<std::pair<FloorCell, map::FloorTile>> raised;
        for (FloorCell c : sel.tiles)
            if (const map::FloorTile* t = doc.tileAt(c.x, c.y)) {
                tiles.changes.push_back({c.x, c.y, std::nullopt});
                raised.emplace_back(c, *t);
            }
        for (auto& [c, tile] : raised) {
            const FloorCell to{static_cast<std::int16_t>(c.x + cx), static_cast<std::int16_t>(c.y + cy)};
            tiles.changes.push_back({to.x, to.y, std::move(tile)});
            after.tiles.insert(to);
        }
    } else {
        after.walls = sel.walls;
        after.tiles = sel.tiles;
    }

    Edit edit;
    edit.label = countLabel("Move", sel.size());
    if (dx != 0 || dy != 0) {
        if (!moves.moves.empty())
            edit.ops.emplace_back(std::move(moves));
        if (!waypoints.changes.empty())
            edit.ops.emplace_back(std::move(waypoints));
    }
    if (!walls.changes.empty())
        edit.ops.emplace_back(std::move(walls));
    if (!tiles.changes.empty())
        edit.ops.emplace_back(std::move(tiles));
    for (Op& op : movePolygons(doc, sel.polygons, dx, dy).ops)
        edit.ops.push_back(std::move(op));
    if (out)
        *out = std::move(after);
    return edit;
}

} // namespace qor::mapedit
