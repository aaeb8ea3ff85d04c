// Which picture of a wall cell the map view draws and where it cuts it: the
// wall's drawn segments walked row by row against the pass's visible runs
// (and, in the grown pass, against the nearest occluder of each direction,
// so walls just past the view's edge and corner pieces are not cut through).

#include "client/sight_map.h"

#include "qor/core/float_to_int.h"

#include <algorithm>

namespace qor::client {

namespace {

struct Segment {
    std::int32_t x1, y1, x2, y2;
};

// The drawn segment of each facing, cell-relative; a corner's second leg is
// the entry four places on.
constexpr std::array<Segment, 15> kWallSegments{{
    {0, 23, 23, 0},
    {0, 0, 23, 23},
    {0, 11, 23, 11},
    {0, 23, 23, 0},
    {0, 0, 23, 23},
    {0, 23, 23, 0},
    {0, 0, 23, 23},
    {0, 0, 10, 10},
    {13, 10, 23, 0},
    {0, 23, 10, 13},
    {0, 0, 10, 10},
    {13, 10, 23, 0},
    {13, 13, 23, 23},
    {13, 13, 23, 23},
    {0, 23, 10, 13},
}};

} // namespace

const SightSpan* SightPass::spanAt(std::int32_t d) const {
    auto it = std::partition_point(visible.begin(), visible.end(), [&](const SightSpan& s) { return s.lo <= d; });
    if (it == visible.begin())
        return nullptr;
    --it;
    return it->hi >= d ? &*it : nullptr;
}

bool SightPass::wallSeenAt(std::int32_t r, const WallProbe& probe, float x) const {
    const std::int64_t dx = static_cast<std::int64_t>(floatToInt32(x)) - rect.w / 2;
    const std::int64_t dy = static_cast<std::int64_t>(r) - rect.h / 2 - rect.eyeOffset;
    const SightSpan* s = spanAt(normaliseDirection(angleOf(dy, dx)));
    if (!s)
        return false;
    if (s->kind == 0)
        return s->cellX == probe.cellX && s->cellY == probe.cellY;
    return probe.seeThrough && s->object >= 0;
}

bool SightPass::inRun(std::int32_t r, std::int64_t x) const {
    if (r < 0 || static_cast<std::size_t>(r) >= rowCounts.size())
        return false;
    std::size_t count = 0;
    const std::int32_t* c = row(static_cast<std::size_t>(r), count);
    for (std::size_t k = 0; k + 1 < count; k += 2)
        if (c[k] <= x && x <= static_cast<std::int64_t>(c[k + 1]) + 2)
            return true;
    return false;
}

bool SightPass::positionSeen(std::int32_t r, float x, const WallProbe& probe) const {
    if (inRun(r, floatToInt32(x)))
        return true;
    return extended && r < rect.h && wallSeenAt(r, probe, x);
}

bool SightPass::visibleRun(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t& lo,
                           std::int32_t& hi, const WallProbe& probe) const {
    const std::int32_t w = rect.w, h = rect.h;
    if (y1 == y2) {
        if (extended) {
            if (y1 < 0 || y1 >= h)
                return false;
            const std::int32_t from = std::max(std::min(x1, x2), 0), to = std::min(std::max(x1, x2), w - 1);
            if (from > to)
                return false;
            std::int32_t first = -1, last = -1;
            for (std::int32_t x = from; x <= to; ++x) {
                const bool seen = positionSeen(y1, static_cast<float>(x), probe);
                if (first < 0) {
                    if (seen)
                        first = last = x;
                } else if (seen) {
                    last = x;
                } else {
                    break;
                }
            }
            if (first < 0)
                return false;
            if (first > from)
                lo = std::max(lo, first);
            if (last < to)
                hi = std::min(hi, last + 1);
            return true;
        }
        if (y1 < 0 || static_cast<std::size_t>(y1) >= rowCounts.size())
            return false;
        std::size_t count = 0;
        const std::int32_t* c = row(static_cast<std::size_t>(y1), count);
        if (count == 0)
            return false;
        const std::int32_t g = std::min(w, std::max(0, std::min(x1, x2))), m = std::max(x1, x2);
        for (std::size_t k = 0; k + 1 < count; k += 2) {
            const std::int32_t a = c[k], b = c[k + 1];
            if (g < a) {
                lo = std::max(lo, a);
                if (b < m && b < hi)
                    hi = b;
                return true;
            }
            if (g <= b && b < m) {
                hi = std::min(hi, b);
                return true;
            }
            if (b >= m)
                return true;
        }
        hi = 0;
        return true;
    }

    const bool firstStarts = x1 <= x2;
    const std::int32_t sx = firstStarts ? x1 : x2, sy = firstStarts ? y1 : y2;
    const std::int32_t ex = firstStarts ? x2 : x1, ey = firstStarts ? y2 : y1;
    const std::int32_t n = std::abs(ey - sy);
    const std::int32_t step = ey > sy ? 1 : -1;
    const float t = static_cast<float>(ex - sx) / static_cast<float>(n);
    float x = static_cast<float>(sx);
    std::int32_t left = n;
    std::int32_t r = 0;
    bool startBelow = false;
    if (sy < 0) {
        x -= static_cast<float>(sy) * t;
        r = 0;
    } else if (sy >= h) {
        if (ey >= h)
            return false;
        x += static_cast<float>(sy - h + 1) * t;
        lo = std::max(lo, floatToInt32(x));
        r = h - 1;
        startBelow = true;
    } else {
        r = sy;
    }
    if (ey < 0) {
        left += ey;
    } else if (!startBelow && ey >= h) {
        left = n + h - ey - 1;
        hi = std::min(hi, floatToInt32(x + static_cast<float>(left) * t));
    }
    x = std::max(x, 0.0f);
    if (ex > w)
        left -= ex - w;
    left -= 1;

    const bool startSeen = r >= 0 && positionSeen(r, x, probe);
    x += t;
    r += step;
    auto follow = [&]() {
        for (;;) {
            if (r == -1 || !positionSeen(r, x, probe)) {
                hi = std::min(hi, floatToInt32(x));
                return true;
            }
            x += t;
            r += step;
            if (--left == 0)
                return true;
        }
    };
    if (startSeen) {
        if (left <= 0)
            return true;
        return follow();
    }
    if (left <= 0)
        return left < 0;
    for (;;) {
        if (r >= 0 && positionSeen(r, x, probe)) {
            lo = std::max(lo, floatToInt32(x) - 1);
            return follow();
        }
        x += t;
        r += step;
        if (--left == 0)
            return false;
    }
}

WallPieceView SightPass::wallPiece(std::int32_t cellX, std::int32_t cellY, std::uint8_t wallFacing, bool window) const {
    WallPieceView out;
    const SightCell* cell = cellAt(cellX, cellY);
    if (!cell || !cell->seen)
        return out;
    std::int32_t facing = armsToFacing(cell->arms);
    if (facing < 0)
        facing = wallFacing & 0x7F;
    if (facing > 14)
        return out;
    out.facing = facing;
    out.drawFacing = window && facing == 0 ? 11 : window && facing == 1 ? 12 : facing;
    const WallProbe probe{cellX, cellY, cell->seeThrough};
    const std::int32_t u = 23 * cellX - rect.x, v = 23 * cellY - rect.y;
    const Segment& a = kWallSegments[static_cast<std::size_t>(facing)];
    const Segment S1{a.x1 + u, a.y1 + v, a.x2 + u, a.y2 + v};
    Segment S2{};
    if (facing >= 7 && facing <= 10) {
        const Segment& b = kWallSegments[static_cast<std::size_t>(facing + 4)];
        S2 = {b.x1 + u, b.y1 + v, b.x2 + u, b.y2 + v};
    }
    const std::int32_t w = rect.w;
    std::int32_t lo = 0, hi = w;
    bool noLeftCut = false;
    if (facing == 7 || facing == 9) {
        if (visibleRun(S1.x1, S1.y1, S1.x2, S1.y2, lo, hi, probe)) {
            if (!visibleRun(S2.x1, S2.y1, S2.x2, S2.y2, lo, hi, probe))
                hi = std::min(hi, S2.x1);
        } else {
            lo = S1.x2;
            if (!visibleRun(S2.x1, S2.y1, S2.x2, S2.y2, lo, hi, probe))
                return out;
        }
    } else if (facing == 8 || facing == 10) {
        std::int32_t lo1 = S1.x1, hi1 = S1.x2, lo2 = S2.x1, hi2 = S2.x2;
        const bool seen1 = visibleRun(S1.x1, S1.y1, S1.x2, S1.y2, lo1, hi1, probe);
        const bool seen2 = visibleRun(S2.x1, S2.y1, S2.x2, S2.y2, lo2, hi2, probe);
        const bool wide = seen2 && hi2 - lo2 > 2;
        if (!seen1 || (hi1 - lo1 < 3 && wide)) {
            if (!wide)
                return out;
            out.drawFacing = facing == 8 ? 13 : 14;
            hi = hi2 == S2.x2 ? w : hi2;
            if (lo2 == S2.x1) {
                noLeftCut = true;
                if (hi < 1)
                    return out;
            } else {
                lo = lo2;
            }
        } else if (wide) {
            const std::int32_t g = std::min(lo2, lo1);
            lo = S2.x1 < g ? g : 0;
            hi = std::max(hi1, hi2);
            if (hi >= S2.x2)
                hi = w;
        } else {
            if (hi1 - lo1 < 3)
                return out;
            lo = lo1;
            hi = hi1;
            if (facing == 8) {
                out.drawFacing = 0;
                if (hi1 == S2.x2)
                    hi = w;
            } else {
                out.drawFacing = 1;
                if (lo1 == S2.x1)
                    noLeftCut = true;
            }
        }
    } else if (!visibleRun(S1.x1, S1.y1, S1.x2, S1.y2, lo, hi, probe)) {
        return out;
    }
    if (!noLeftCut && lo >= hi)
        return out;
    if (!noLeftCut && lo >= 1) {
        out.left = lo + rect.x;
        out.hasLeft = true;
    }
    if (hi < w) {
        out.right = hi + rect.x;
        out.hasRight = true;
    }
    out.south = cell->south;
    out.valid = true;
    return out;
}

} // namespace qor::client
