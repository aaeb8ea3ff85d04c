#include "mapedit/session/polygon_merge.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace qor::mapedit {

namespace {

const map::PolygonPoint* findPoint(const std::vector<map::PolygonPoint>& points, std::uint32_t id) {
    for (const map::PolygonPoint& p : points)
        if (p.id == id)
            return &p;
    return nullptr;
}

template <class Keys>
bool distinctNonZero(const Keys& keys) {
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t k : keys)
        if (k == 0 || !seen.insert(k).second)
            return false;
    return true;
}

} // namespace

ResolvedPolygons resolvePolygons(const map::Polygons& section, const std::vector<std::uint32_t>& keys) {
    ResolvedPolygons out;
    out.keys = keys;
    out.polygons.reserve(section.polygons.size());
    // The first point with each id, as a search from the start finds it.
    std::unordered_map<std::uint32_t, std::pair<float, float>> places;
    for (const map::PolygonPoint& p : section.points)
        places.try_emplace(p.id, p.x, p.y);
    for (const Polygon& polygon : section.polygons) {
        ResolvedPolygon r{polygon, {}};
        r.corners.reserve(polygon.corners.size());
        for (std::uint32_t id : polygon.corners) {
            const auto it = places.find(id);
            r.corners.push_back(it == places.end() ? std::pair{-1.0f, -1.0f} : it->second);
        }
        out.polygons.push_back(std::move(r));
    }
    return out;
}

bool samePolygon(const ResolvedPolygon& a, const ResolvedPolygon& b) {
    const Polygon& x = a.record;
    const Polygon& y = b.record;
    if (x.name != y.name || x.ambient != y.ambient || x.minimapGroup != y.minimapGroup ||
        x.playerEnter != y.playerEnter || x.monsterEnter != y.monsterEnter || x.flags != y.flags)
        return false;
    if (a.corners.size() != b.corners.size())
        return false;
    for (std::size_t i = 0; i < a.corners.size(); ++i)
        if (!(a.corners[i].first == b.corners[i].first && a.corners[i].second == b.corners[i].second))
            return false;
    return true;
}

bool keysValid(const ResolvedPolygons& polygons) {
    return polygons.keys.size() == polygons.polygons.size() && distinctNonZero(polygons.keys);
}

bool keysValid(const map::GroupData& groups, const std::vector<std::uint32_t>& keys) {
    return keys.size() == groups.groups.size() && distinctNonZero(keys);
}

std::optional<std::size_t> keyPosition(const std::vector<std::uint32_t>& keys, std::uint32_t key) {
    const auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - keys.begin());
}

map::Polygons mergePolygons(const map::Polygons& current, const map::Polygons& edit, const MergePlan& plan) {
    map::Polygons out;
    out.version = current.version;
    out.points = current.points;
    std::unordered_set<std::uint32_t> held;
    std::uint64_t largest = 0;
    for (const map::PolygonPoint& p : current.points) {
        held.insert(p.id);
        largest = std::max<std::uint64_t>(largest, p.id);
    }
    // Counted in 64 bits: one above 0xFFFFFFFF starts again at 1, and ids
    // the list holds are passed over, so a new point never takes one in use.
    std::uint64_t next = largest + 1 > 0xFFFFFFFFu ? 1 : largest + 1;
    const auto freeId = [&] {
        while (held.contains(static_cast<std::uint32_t>(next)))
            next = next == 0xFFFFFFFFu ? 1 : next + 1;
        const auto id = static_cast<std::uint32_t>(next);
        held.insert(id);
        next = next == 0xFFFFFFFFu ? 1 : next + 1;
        return id;
    };
    std::unordered_map<std::uint32_t, std::uint32_t> mapped;
    const std::size_t n = plan.resultKeys.size();
    for (std::size_t i = 0; i < n; ++i) {
        const bool fromEdit = i < plan.fromEdit.size() && plan.fromEdit[i];
        const std::uint64_t at = i < plan.sourcePositions.size() ? plan.sourcePositions[i] : 0;
        const auto& source = fromEdit ? edit.polygons : current.polygons;
        if (at >= source.size())
            continue;
        Polygon polygon = source[static_cast<std::size_t>(at)];
        if (fromEdit) {
            for (std::uint32_t& f : polygon.corners) {
                if (const auto m = mapped.find(f); m != mapped.end()) {
                    f = m->second;
                    continue;
                }
                const map::PolygonPoint* p = findPoint(edit.points, f);
                const float x = p ? p->x : 0.0f;
                const float y = p ? p->y : 0.0f;
                const map::PolygonPoint* here = findPoint(current.points, f);
                if (here && here->x == x && here->y == y) {
                    mapped[f] = f;
                    continue;
                }
                const std::uint32_t id = freeId();
                out.points.push_back({id, x, y});
                mapped[f] = id;
                f = id;
            }
        }
        out.polygons.push_back(std::move(polygon));
    }
    std::unordered_set<std::uint32_t> usedNow;
    for (const Polygon& p : out.polygons)
        usedNow.insert(p.corners.begin(), p.corners.end());
    std::unordered_set<std::uint32_t> usedBefore;
    for (const Polygon& p : current.polygons)
        usedBefore.insert(p.corners.begin(), p.corners.end());
    std::erase_if(out.points,
                  [&](const map::PolygonPoint& p) { return !usedNow.contains(p.id) && usedBefore.contains(p.id); });
    return out;
}

} // namespace qor::mapedit
