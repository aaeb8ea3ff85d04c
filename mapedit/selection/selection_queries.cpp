#include "mapedit/selection/selection_queries.h"

#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/polygon_queries.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qor::mapedit {

namespace {

// Calls `visit` with every stored tile's cell, row by row.
template <class Visit>
void eachTile(const MapDocument& doc, Visit visit) {
    for (std::size_t row = 0; row < TileGrid::side; ++row)
        for (std::size_t col = 0; col < TileGrid::side; ++col) {
            const TileCell& pair = doc.tiles[row * TileGrid::side + col];
            const auto c = static_cast<int>(col), r = static_cast<int>(row);
            if (pair.odd)
                visit(FloorCell{static_cast<std::int16_t>(2 * c + 1), static_cast<std::int16_t>(2 * r - 1)});
            if (pair.even)
                visit(FloorCell{static_cast<std::int16_t>(2 * c), static_cast<std::int16_t>(2 * r)});
        }
}

struct Box {
    WorldBounds b{1e9f, 1e9f, -1e9f, -1e9f};
    bool found = false;

    void widen(float minX, float minY, float maxX, float maxY) {
        b.minX = std::min(b.minX, minX);
        b.minY = std::min(b.minY, minY);
        b.maxX = std::max(b.maxX, maxX);
        b.maxY = std::max(b.maxY, maxY);
        found = true;
    }
};

// regionContains for points that come row by row (walls, tiles). A lasso's
// crossings depend on the row alone, so those of the last row are kept and
// a point of the same row only counts the crossings right of it: the same
// expressions, the same answer.
class RegionTest {
public:
    explicit RegionTest(const Region& region) : region_(region) {}

    bool contains(WorldPoint p) {
        if (region_.kind == Region::box || region_.kind == Region::box45 || region_.points.empty())
            return regionContains(region_, p);
        if (!haveRow_ || p.y != rowY_) {
            crossings_.clear();
            const auto& pts = region_.points;
            for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                const WorldPoint pi = pts[i], pj = pts[j];
                if ((pi.y > p.y) != (pj.y > p.y)) {
                    const float xc = (p.y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y) + pi.x;
                    if (!std::isnan(xc)) // never right of a point
                        crossings_.push_back(xc);
                }
            }
            std::sort(crossings_.begin(), crossings_.end());
            rowY_ = p.y;
            haveRow_ = true;
        }
        const auto right = crossings_.end() - std::upper_bound(crossings_.begin(), crossings_.end(), p.x);
        return right % 2 != 0;
    }

private:
    const Region& region_;
    std::vector<float> crossings_;
    float rowY_ = 0;
    bool haveRow_ = false;
};

double squared(float ax, float ay, WorldPoint p) {
    const double dx = double{ax} - p.x, dy = double{ay} - p.y;
    return dx * dx + dy * dy;
}

} // namespace

std::optional<WorldBounds> selectionBounds(const MapDocument& doc, const Selection& sel) {
    Box box;
    for (std::uint32_t id : sel.objects)
        if (auto it = doc.objects.find(id); it != doc.objects.end())
            box.widen(it->second.header.x, it->second.header.y, it->second.header.x, it->second.header.y);
    if (!sel.waypoints.empty())
        for (const map::Waypoint& w : doc.wayPoints.waypoints)
            if (sel.waypoints.contains(w.id))
                box.widen(w.x, w.y, w.x, w.y);
    for (Cell c : sel.walls)
        box.widen(c.x * cellSize, c.y * cellSize, (c.x + 1) * cellSize, (c.y + 1) * cellSize);
    for (FloorCell c : sel.tiles) {
        const WorldPoint m = cellCentre(c);
        box.widen(m.x - cellSize, m.y - cellSize, m.x + cellSize, m.y + cellSize);
    }
    if (!sel.polygons.empty()) {
        const std::vector<std::uint32_t> ids = polygonIds(doc);
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (sel.polygons.contains(ids[i]))
                for (const CornerPosition& c : cornerPositions(doc, i))
                    box.widen(c.x, c.y, c.x, c.y);
    }
    if (!box.found)
        return std::nullopt;
    return box.b;
}

Selection pickAt(const MapDocument& doc, const KindFilter& filter, WorldPoint p, float radius) {
    Selection out;
    const double limit = double{radius} * radius;
    if (filter.waypoints) {
        const map::Waypoint* best = nullptr;
        double bestDistance = 0;
        for (const map::Waypoint& w : doc.wayPoints.waypoints) {
            const double d = squared(w.x, w.y, p);
            if (d <= limit && (!best || d <= bestDistance)) {
                best = &w;
                bestDistance = d;
            }
        }
        if (best) {
            out.waypoints.insert(best->id);
            return out;
        }
    }
    if (filter.objects) {
        std::optional<std::uint32_t> best;
        double bestDistance = 0;
        for (const auto& [id, o] : doc.objects) {
            if (o.carrier != 0)
                continue;
            const double d = squared(o.header.x, o.header.y, p);
            if (d <= limit && (!best || d <= bestDistance)) {
                best = id;
                bestDistance = d;
            }
        }
        if (best) {
            out.objects.insert(*best);
            return out;
        }
    }
    if (filter.walls)
        if (auto cell = wallCellUnder(p); cell && doc.walls.contains(*cell)) {
            out.walls.insert(*cell);
            return out;
        }
    if (filter.tiles)
        if (auto cell = tileAt(p); cell && doc.tileAt(cell->x, cell->y))
            out.tiles.insert(*cell);
    return out;
}

Selection selectInRegion(const MapDocument& doc, const Region& region, const KindFilter& filter) {
    Selection out;
    if (region.points.empty())
        return out;
    RegionTest test(region);
    if (filter.objects)
        for (const auto& [id, o] : doc.objects)
            if (o.carrier == 0 && regionContains(region, {o.header.x, o.header.y}))
                out.objects.insert(out.objects.end(), id);
    if (filter.waypoints)
        for (const map::Waypoint& w : doc.wayPoints.waypoints)
            if (regionContains(region, {w.x, w.y}))
                out.waypoints.insert(w.id);
    if (filter.walls)
        for (const auto& [cell, wall] : doc.walls)
            if (test.contains(wallCellCentre(cell)))
                out.walls.insert(out.walls.end(), cell);
    if (filter.tiles)
        // Row by row, so that a lasso's crossings serve a whole row.
        for (int y = -1; y <= 254; ++y)
            for (int x = (y + 2) % 2; x <= 255; x += 2)
                if (doc.tileAt(x, y)) {
                    const FloorCell c{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
                    if (test.contains(cellCentre(c)))
                        out.tiles.insert(out.tiles.end(), c);
                }
    return out;
}

Selection selectAll(const MapDocument& doc, const KindFilter& filter) {
    Selection out;
    if (filter.objects)
        for (const auto& [id, o] : doc.objects)
            if (o.carrier == 0)
                out.objects.insert(out.objects.end(), id);
    if (filter.walls)
        for (const auto& [cell, wall] : doc.walls)
            out.walls.insert(out.walls.end(), cell);
    if (filter.tiles)
        eachTile(doc, [&](FloorCell c) { out.tiles.insert(c); });
    if (filter.waypoints)
        for (const map::Waypoint& w : doc.wayPoints.waypoints)
            out.waypoints.insert(w.id);
    return out;
}

Selection selectOfType(const MapDocument& doc, std::string_view typeName) {
    Selection out;
    for (const auto& [id, o] : doc.objects)
        if (o.carrier == 0 && o.typeName == typeName)
            out.objects.insert(out.objects.end(), id);
    return out;
}

} // namespace qor::mapedit
