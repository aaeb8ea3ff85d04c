// The frame's build of the line of sight, and the questions the drawing code
// asks it: points, stretches of a line, sprites and blockers.

#include "client/sight_map.h"

#include "qor/core/float_to_int.h"
#include "qor/map/wall_map.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace qor::client {

namespace {

// A camera centre farther out than this is no view of any map.
constexpr float kCentreLimit = 1 << 20;

float floorSmall(float v) {
    return std::fabs(v) < 8388608.0f ? std::floor(v) : v;
}
float ceilSmall(float v) {
    return std::fabs(v) < 8388608.0f ? std::ceil(v) : v;
}

using Wide = __int128;

Wide cross(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    return static_cast<Wide>(ax) * by - static_cast<Wide>(ay) * bx;
}

// Whether num / den lies in [0, 1] (den ≠ 0).
bool unitFraction(Wide num, Wide den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return num >= 0 && num <= den;
}

} // namespace

bool segmentsCross(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx, std::int64_t cy,
                   std::int64_t dx, std::int64_t dy) {
    if (std::max(ax, bx) < std::min(cx, dx) || std::max(cx, dx) < std::min(ax, bx) ||
        std::max(ay, by) < std::min(cy, dy) || std::max(cy, dy) < std::min(ay, by))
        return false;
    const std::int64_t rx = bx - ax, ry = by - ay, sx = dx - cx, sy = dy - cy;
    const Wide den = cross(rx, ry, sx, sy);
    const std::int64_t qx = cx - ax, qy = cy - ay;
    if (den == 0) {
        // A segment of no length (a sprite standing on the eye) meets
        // another only when it lies on it; every line passes through it.
        if (rx == 0 && ry == 0)
            return cross(qx, qy, sx, sy) == 0;
        return cross(qx, qy, rx, ry) == 0; // parallel: only collinear ones meet
    }
    return unitFraction(cross(qx, qy, sx, sy), den) && unitFraction(cross(qx, qy, rx, ry), den);
}

ViewRect SightMap::viewRect(const SightCamera& camera, std::int32_t eyeOffset) {
    const std::int32_t W = std::clamp(camera.width, 0, 1 << 16), H = std::clamp(camera.height, 0, 1 << 16);
    // No zoom may show more than the whole map a side; a zoom of 0 or below
    // (or not a number) takes that smallest one.
    const float least = std::max({static_cast<float>(W) / kMapSide, static_cast<float>(H) / kMapSide, 1e-6f});
    float z = camera.zoom;
    if (!(z >= least) || !std::isfinite(z))
        z = std::isfinite(z) && z > 0 ? least : std::max(1.0f, least);
    const float cx = std::isfinite(camera.x) ? std::clamp(camera.x, -kCentreLimit, kCentreLimit) : 0.0f;
    const float cy = std::isfinite(camera.y) ? std::clamp(camera.y, -kCentreLimit, kCentreLimit) : 0.0f;
    const float hw = static_cast<float>(W) / (2 * z), hh = static_cast<float>(H) / (2 * z);
    const std::int32_t L = floatToInt32(floorSmall(cx - hw)), T = floatToInt32(floorSmall(cy - hh));
    const std::int32_t R = floatToInt32(ceilSmall(cx + hw)), B = floatToInt32(ceilSmall(cy + hh));
    return {L, T, R - L, B - T, std::clamp(eyeOffset, -4096, 4096)};
}

ViewRect SightMap::grownRect(const ViewRect& v) {
    return {v.x - 46, v.y - 92, v.w + 92, v.h + 184, v.eyeOffset};
}

void SightMap::build(const SightCamera& camera, const qor::map::Wall* mapWalls, std::size_t wallCount,
                     const std::set<std::uint16_t>& windowWalls, const qor::things::ThingDb* things,
                     const SightBlocker* blockers, std::size_t blockerCount, std::int32_t eyeOffset) {
    const ViewRect view = viewRect(camera, eyeOffset);
    const ViewRect grown = grownRect(view);

    walls.clear();
    const std::int32_t minX = grown.x / 23 - 1, maxX = (grown.x + grown.w) / 23 + 1;
    const std::int32_t minY = grown.y / 23 - 1, maxY = (grown.y + grown.h) / 23 + 1;
    for (std::size_t i = 0; i < wallCount; ++i) {
        const qor::map::Wall& w = mapWalls[i];
        if (w.x < minX || w.x > maxX || w.y < minY || w.y > maxY)
            continue;
        WallEntry e;
        e.x = w.x;
        e.y = w.y;
        e.facing = w.facing & 0x7F;
        e.blocksSight = things && w.material < things->walls.size() && (things->walls[w.material].flags & 1) ? 1 : 0;
        e.window = windowWalls.contains(static_cast<std::uint16_t>(w.x << 8 | w.y)) ? 1 : 0;
        walls.push_back(e);
    }

    objects.clear();
    blockerIndex.clear();
    for (std::size_t i = 0; i < blockerCount; ++i) {
        const SightBlocker& b = blockers[i];
        SightObject o;
        o.x = floatToInt32(b.x);
        o.y = floatToInt32(b.y);
        o.x2 = floatToInt32(b.x2);
        o.y2 = floatToInt32(b.y2);
        o.radius = b.radius;
        if (!(b.radius > 0) && b.boxA > 0) {
            o.hasBox = 1;
            o.corners = boxCorners(b.boxA, b.boxB);
        }
        if (b.id != 0)
            blockerIndex.emplace_back(b.id, objects.size());
        objects.push_back(o);
    }

    // By id, then by place: the last entry of an id is the later blocker.
    std::sort(blockerIndex.begin(), blockerIndex.end());

    viewPass.compute(view, walls.data(), walls.size(), objects.data(), objects.size());
    if (!classicCulling) {
        extendedPass.extended = 1;
        extendedPass.compute(grown, walls.data(), walls.size(), objects.data(), objects.size());
    }
    polygon.clear();
    for (const SightPoint& p : viewPass.points) {
        polygon.push_back(static_cast<float>(p.x + view.x));
        polygon.push_back(static_cast<float>(p.y + view.y));
    }
}

bool SightPass::pointInRows(std::int64_t x, std::int64_t y) const {
    const std::int64_t r = y - rect.y;
    if (r < 0 || r >= static_cast<std::int64_t>(rowCounts.size()))
        return false;
    const std::int64_t vx = x - rect.x;
    std::size_t count = 0;
    const std::int32_t* c = row(static_cast<std::size_t>(r), count);
    for (std::size_t k = 0; k + 1 < count; k += 2)
        if (c[k] <= vx && vx <= c[k + 1])
            return true;
    return false;
}

bool SightPass::segmentClear(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) const {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const SightPoint& p = points[(i + n - 1) % n];
        const SightPoint& q = points[i];
        if (segmentsCross(ax, ay, bx, by, p.x, p.y, q.x, q.y))
            return false;
    }
    return true;
}

bool SightPass::pointInPolygon(std::int64_t x, std::int64_t y) const {
    const std::size_t n = points.size();
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const SightPoint& a = points[(i + n - 1) % n]; // first end
        const SightPoint& b = points[i];               // second end
        if ((a.y > y) == (b.y > y))
            continue;
        const std::int64_t at =
            b.x + (static_cast<std::int64_t>(a.x) - b.x) * (y - b.y) / (static_cast<std::int64_t>(a.y) - b.y);
        if (x < at)
            inside = !inside;
    }
    return inside;
}

bool SightPass::spriteVisible(const SightProbe& probe) const {
    const std::int64_t w = rect.w, h = rect.h;
    const std::int64_t ex = w / 2, ey = h / 2 + rect.eyeOffset;
    const std::int64_t ax = static_cast<std::int64_t>(probe.x) - rect.x;
    const std::int64_t ay = static_cast<std::int64_t>(probe.y) - rect.y;
    if (segmentClear(ex, ey, ax, ay))
        return true;
    std::int64_t X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
    const std::int64_t t = floatToInt32(probe.topHeight), b = floatToInt32(probe.bottomHeight);
    if (probe.isRound) {
        const std::int64_t r = floatToInt32(probe.radius);
        Y2 = ay + probe.zOffset + r - b;
        if (probe.hasSize) {
            X1 = ax - probe.frameW / 2;
            X2 = X1 + probe.frameW;
            Y1 = Y2 - probe.frameH;
        } else {
            X1 = ax - r;
            X2 = ax + r;
            Y1 = ay - r - t;
        }
    } else {
        std::array<std::int64_t, 8> c{};
        for (std::size_t i = 0; i < 8; ++i)
            c[i] = floatToInt32(probe.corners[i]);
        Y2 = ay + probe.zOffset + c[7];
        if (probe.hasSize) {
            X1 = ax - probe.frameW / 2;
            X2 = X1 + probe.frameW;
            Y1 = Y2 - probe.frameH;
        } else {
            X1 = ax + c[2];
            X2 = ax + c[4];
            Y1 = ay + c[1] - t;
        }
    }
    if (X1 >= 0 && Y1 >= 0 && X2 <= w - 1 && Y2 <= h - 1)
        return false;
    const int side = Y1 < 0 ? 0 : Y2 > h - 1 ? 1 : X1 < 0 ? 2 : 3;
    if (probe.hasSize) {
        if (X2 - X1 > 6)
            X1 += 3, X2 -= 3;
        if (Y2 - Y1 > 21)
            Y1 += 11, Y2 -= 11;
    }
    std::int64_t p1x = 0, p1y = 0, p2x = 0, p2y = 0;
    switch (side) {
        case 0: // the bottom side
            p1x = X1, p1y = Y2, p2x = X2, p2y = Y2;
            break;
        case 1: // the top side
            p1x = X1, p1y = Y1, p2x = X2, p2y = Y1;
            break;
        case 2: // the right side
            p1x = X2, p1y = Y1, p2x = X2, p2y = Y2;
            break;
        default: // the left side
            p1x = X1, p1y = Y1, p2x = X1, p2y = Y2;
            break;
    }
    return segmentClear(ex, ey, p1x, p1y) && segmentClear(ex, ey, p2x, p2y);
}

bool SightMap::visibleFraction(float x, float y) const {
    const ViewRect& r = viewPass.rect;
    if (r.w <= 0 || r.h <= 0)
        return true;
    const auto left = static_cast<float>(r.x), right = static_cast<float>(r.x + r.w - 1);
    const auto top = static_cast<float>(r.y), bottom = static_cast<float>(r.y + r.h - 1);
    const auto ex = static_cast<float>(viewPass.eyeX()), ey = static_cast<float>(viewPass.eyeY());
    auto ratio = [](float side, float e, float v) { return v != e ? (side - e) / (v - e) : 1.0f; };
    const bool xOut = x < left || x > right, yOut = y < top || y > bottom;
    if (xOut || yOut) {
        float t = 1;
        if (xOut)
            t = std::min(ratio(x < left ? left : right, ex, x), 1.0f);
        if (y < top)
            t = std::min(t, ratio(top, ey, y));
        else if (y > bottom)
            t = std::min(t, ratio(bottom, ey, y));
        x = ex + (x - ex) * t;
        y = ey + (y - ey) * t;
    }
    if (viewPass.pointInRows(floatToInt32(std::floor(x)), floatToInt32(std::floor(y))))
        return true;
    const float d = std::sqrt((x - ex) * (x - ex) + (y - ey) * (y - ey));
    if (d < 1)
        return true;
    const float mx = x + (ex - x) / d * 2, my = y + (ey - y) / d * 2;
    return viewPass.pointInRows(floatToInt32(std::floor(mx)), floatToInt32(std::floor(my)));
}

std::int32_t SightMap::blockerSeen(std::int32_t id) const {
    auto it = std::upper_bound(blockerIndex.begin(), blockerIndex.end(), id,
                               [](std::int32_t v, const auto& e) { return v < e.first; });
    if (it == blockerIndex.begin() || (--it)->first != id)
        return 0;
    return 0x100 | (viewPass.objectSeen(it->second) ? 1 : 0);
}

std::int32_t SightMap::drawableVisibility(const SightType& type, std::int32_t id,
                                          std::array<std::int32_t, 2> doorOffset, SpriteSize size, float x, float y,
                                          float zOffset) const {
    const bool door = (type.classFlags & 0x80) != 0;
    const bool openDoor = door && (type.doorFlags & 4) != 0;
    if ((door && !openDoor) || type.blocksSight)
        return blockerSeen(id);
    SightProbe probe;
    probe.x = floatToInt32(std::floor(x));
    probe.y = floatToInt32(std::floor(y));
    if (openDoor) {
        probe.x = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(probe.x) + doorOffset[0] / 2, INT32_MIN, INT32_MAX));
        probe.y = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(probe.y) + doorOffset[1] / 2, INT32_MIN, INT32_MAX));
    }
    probe.zOffset = floatToInt32(zOffset);
    if (type.hasBox) {
        probe.corners = boxCorners(type.boxA, type.boxB);
    } else if (type.radius > 0) {
        probe.isRound = 1;
        probe.radius = type.radius;
    }
    probe.bottomHeight = type.bottomHeight;
    probe.topHeight = type.topHeight;
    probe.hasSize = size.hasSize;
    probe.frameW = size.frameW;
    probe.frameH = size.frameH;
    return viewPass.spriteVisible(probe) ? 1 : 0;
}

} // namespace qor::client
