#include "mapedit/selection/region.h"

#include <algorithm>

namespace qor::mapedit {

namespace {

bool between(float v, float a, float b) {
    return std::min(a, b) <= v && v <= std::max(a, b);
}

} // namespace

bool regionContains(const Region& region, WorldPoint p) {
    const auto& pts = region.points;
    if (pts.empty())
        return false;
    const WorldPoint a = pts.front(), b = pts.back();
    if (region.kind == Region::box)
        return between(p.x, a.x, b.x) && between(p.y, a.y, b.y);
    if (region.kind == Region::box45)
        return between(p.x + p.y, a.x + a.y, b.x + b.y) && between(p.x - p.y, a.x - a.y, b.x - b.y);
    bool inside = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const WorldPoint pi = pts[i], pj = pts[j];
        if ((pi.y > p.y) != (pj.y > p.y)) {
            const float xc = (p.y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y) + pi.x;
            if (xc > p.x)
                inside = !inside;
        }
    }
    return inside;
}

std::vector<WorldPoint> regionOutline(const Region& region) {
    const auto& pts = region.points;
    if (pts.empty())
        return {};
    if (region.kind != Region::box && region.kind != Region::box45)
        return pts;
    const WorldPoint a = pts.front(), b = pts.back();
    if (region.kind == Region::box)
        return {a, {b.x, a.y}, b, {a.x, b.y}};
    const float sA = a.x + a.y, dA = a.x - a.y, sB = b.x + b.y, dB = b.x - b.y;
    return {a, {(sA + dB) / 2, (sA - dB) / 2}, b, {(sB + dA) / 2, (sB - dA) / 2}};
}

} // namespace qor::mapedit
