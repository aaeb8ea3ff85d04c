#include "mapedit/commands/polygon_queries.h"

#include "mapedit/commands/marker_ids.h"

#include <algorithm>
#include <unordered_map>

namespace qor::mapedit {
namespace {

// The last point of each id, as the game resolves corners. Ids are mostly
// dense (new points take the next one), so a table by id serves them; sparse
// ids go to a hash map.
class PointIndex {
public:
    explicit PointIndex(const std::vector<map::PolygonPoint>& points) {
        std::uint32_t largest = 0;
        for (const map::PolygonPoint& p : points)
            largest = std::max(largest, p.id);
        if (largest <= 4 * points.size() + 64) {
            dense_.assign(std::size_t{largest} + 1, none);
            for (std::size_t i = 0; i < points.size(); ++i)
                dense_[points[i].id] = static_cast<std::uint32_t>(i);
        } else {
            sparse_.reserve(points.size());
            for (std::size_t i = 0; i < points.size(); ++i)
                sparse_[points[i].id] = static_cast<std::uint32_t>(i);
        }
        points_ = &points;
    }

    const map::PolygonPoint* find(std::uint32_t id) const {
        std::uint32_t at = none;
        if (!sparse_.empty()) {
            if (auto it = sparse_.find(id); it != sparse_.end())
                at = it->second;
        } else if (id < dense_.size()) {
            at = dense_[id];
        }
        return at == none ? nullptr : &(*points_)[at];
    }

private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    std::vector<std::uint32_t> dense_;
    std::unordered_map<std::uint32_t, std::uint32_t> sparse_;
    const std::vector<map::PolygonPoint>* points_ = nullptr;
};

PointIndex pointIndex(const MapDocument& doc) {
    return PointIndex(doc.polygons.points);
}

void resolveInto(const PointIndex& index, const Polygon& polygon, std::vector<CornerPosition>& out) {
    out.clear();
    out.reserve(polygon.corners.size());
    for (std::uint32_t id : polygon.corners)
        if (const map::PolygonPoint* p = index.find(id))
            out.push_back({p->x, p->y});
}

std::vector<CornerPosition> resolve(const PointIndex& index, const Polygon& polygon) {
    std::vector<CornerPosition> out;
    resolveInto(index, polygon, out);
    return out;
}

// The resolved corners with the place each has in the polygon's corner
// list, which a corner without a point leaves a gap in.
struct IndexedCorners {
    std::vector<CornerPosition> positions;
    std::vector<std::size_t> places;
};

IndexedCorners resolveIndexed(const PointIndex& index, const Polygon& polygon) {
    IndexedCorners out;
    for (std::size_t k = 0; k < polygon.corners.size(); ++k)
        if (const map::PolygonPoint* p = index.find(polygon.corners[k])) {
            out.positions.push_back({p->x, p->y});
            out.places.push_back(k);
        }
    return out;
}

bool contains(const std::vector<CornerPosition>& c, float x, float y) {
    if (c.size() < 3)
        return false;
    bool inside = false;
    std::size_t prev = c.size() - 1;
    for (std::size_t i = 0; i < c.size(); prev = i++) {
        if ((c[i].y > y) != (c[prev].y > y)) {
            const float cross = (y - c[i].y) * (c[prev].x - c[i].x) / (c[prev].y - c[i].y) + c[i].x;
            if (cross > x)
                inside = !inside;
        }
    }
    return inside;
}

double squared(double ax, double ay, double bx, double by) {
    const double dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

// Walks the polygons a search looks at, with their ids and resolved corners.
template <class F>
void eachPolygon(const MapDocument& doc, std::optional<std::uint32_t> only, std::optional<std::uint32_t> except,
                 F&& f) {
    const PointIndex index = pointIndex(doc);
    const std::vector<std::uint32_t> ids = polygonIds(doc);
    const auto& polygons = doc.polygons.polygons;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if ((only && ids[i] != *only) || (except && ids[i] == *except))
            continue;
        f(ids[i], resolveIndexed(index, polygons[i]));
    }
}

} // namespace

std::vector<CornerPosition> cornerPositions(const MapDocument& doc, std::size_t position) {
    if (position >= doc.polygons.polygons.size())
        return {};
    return resolve(pointIndex(doc), doc.polygons.polygons[position]);
}

std::vector<std::vector<CornerPosition>> allCornerPositions(const MapDocument& doc) {
    const PointIndex index = pointIndex(doc);
    std::vector<std::vector<CornerPosition>> out;
    out.reserve(doc.polygons.polygons.size());
    for (const Polygon& polygon : doc.polygons.polygons)
        out.push_back(resolve(index, polygon));
    return out;
}

std::vector<std::optional<CornerPosition>> cornerSlots(const MapDocument& doc, std::size_t position) {
    std::vector<std::optional<CornerPosition>> out;
    if (position >= doc.polygons.polygons.size())
        return out;
    const PointIndex index = pointIndex(doc);
    for (std::uint32_t id : doc.polygons.polygons[position].corners) {
        const map::PolygonPoint* p = index.find(id);
        out.push_back(p ? std::optional<CornerPosition>(CornerPosition{p->x, p->y}) : std::nullopt);
    }
    return out;
}

bool polygonContains(const MapDocument& doc, std::size_t position, float x, float y) {
    return contains(cornerPositions(doc, position), x, y);
}

std::optional<std::uint32_t> polygonAt(const MapDocument& doc, float x, float y) {
    const auto& polygons = doc.polygons.polygons;
    if (polygons.empty())
        return std::nullopt;
    const PointIndex index = pointIndex(doc);
    std::vector<CornerPosition> corners;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        resolveInto(index, polygons[i], corners);
        if (contains(corners, x, y))
            return polygonIds(doc)[i];
    }
    return std::nullopt;
}

EdgeHit nearestEdge(const MapDocument& doc, std::optional<std::uint32_t> only, float x, float y, float radius) {
    EdgeHit hit;
    double best = double{radius} * radius;
    eachPolygon(doc, only, std::nullopt, [&](std::uint32_t id, const IndexedCorners& corners) {
        const std::vector<CornerPosition>& c = corners.positions;
        if (c.size() < 2)
            return;
        for (std::size_t j = 0; j < c.size(); ++j) {
            const CornerPosition a = c[j], b = c[(j + 1) % c.size()];
            const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
            const double len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((double{x} - a.x) * dx + (double{y} - a.y) * dy) / len2 : 0;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            const double qx = a.x + t * dx, qy = a.y + t * dy;
            const double d = squared(qx, qy, x, y);
            if (d <= best) {
                best = d;
                hit = EdgeHit{id, corners.places[j], static_cast<float>(qx), static_cast<float>(qy), true};
            }
        }
    });
    return hit;
}

CornerHit nearestCorner(const MapDocument& doc, std::optional<std::uint32_t> only, float x, float y, float radius) {
    CornerHit hit;
    double best = double{radius} * radius;
    eachPolygon(doc, only, std::nullopt, [&](std::uint32_t id, const IndexedCorners& corners) {
        const std::vector<CornerPosition>& c = corners.positions;
        for (std::size_t j = 0; j < c.size(); ++j) {
            const double d = squared(c[j].x, c[j].y, x, y);
            if (d <= best) {
                best = d;
                hit = CornerHit{id, corners.places[j], true};
            }
        }
    });
    return hit;
}

CornerPosition snapToCorner(const MapDocument& doc, float x, float y, float radius,
                            std::optional<std::uint32_t> except) {
    CornerPosition out{x, y};
    double best = double{radius} * radius;
    eachPolygon(doc, std::nullopt, except, [&](std::uint32_t, const IndexedCorners& corners) {
        for (const CornerPosition& p : corners.positions) {
            const double d = squared(p.x, p.y, x, y);
            if (d <= best) {
                best = d;
                out = p;
            }
        }
    });
    return out;
}

} // namespace qor::mapedit
