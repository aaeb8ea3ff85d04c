#include "bot/brain_geometry.h"

#include "bot/item_kinds.h"
#include "qor/core/float_to_int.h"

#include <cmath>
#include <numbers>

namespace qor::bot {

namespace {

int cellOfFloat(float v) {
    return qor::bot::NavMap::cellOf(qor::floatToInt32(v));
}
std::int32_t toInt(float v) {
    return qor::floatToInt32(v);
}

} // namespace

std::uint8_t directionByte(float x1, float y1, float x2, float y2) {
    return static_cast<std::uint8_t>(directionTo(x1, y1, x2, y2) & 0xFF);
}

std::pair<float, float> unitVector(std::uint8_t direction) {
    const double angle = direction * 2 * std::numbers::pi / 256;
    return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
}

float distanceBetween(float x1, float y1, float x2, float y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

bool hasGrid(const WorldView& v) {
    return v.navMap && v.navMap->hasGrid();
}

bool lineClearTo(const WorldView& v, bool sight, bool avoidDanger, float x, float y) {
    if (!hasGrid(v))
        return true;
    return v.navMap->lineClear({toInt(v.position[0]), toInt(v.position[1])}, {toInt(x), toInt(y)}, sight, avoidDanger);
}

bool seenClear(const WorldView& v, float x, float y) {
    return std::fabs(x - v.position[0]) <= v.halfView[0] && std::fabs(y - v.position[1]) <= v.halfView[1] &&
           lineClearTo(v, true, false, x, y);
}

bool dangerAt(const WorldView& v, float x, float y) {
    return v.navMap && v.navMap->hasGrid() && x >= 0 && y >= 0 && v.navMap->isDangerous(cellOfFloat(x), cellOfFloat(y));
}

bool blockedAt(const WorldView& v, float x, float y) {
    if (!hasGrid(v))
        return false;
    if (x < 0 || y < 0)
        return true;
    return v.navMap->walkBlocked(cellOfFloat(x), cellOfFloat(y));
}

bool probeClear(const WorldView& v, std::uint8_t direction, float distance) {
    if (distance < 12)
        return true;
    if (!hasGrid(v))
        return true;
    auto [ux, uy] = unitVector(direction);
    for (float t = 12; t <= distance; t += 12) {
        const float x = v.position[0] + ux * t, y = v.position[1] + uy * t;
        if (x < 0 || y < 0)
            return false;
        const int cx = cellOfFloat(x), cy = cellOfFloat(y);
        if (v.navMap->isDangerous(cx, cy) || v.navMap->walkBlocked(cx, cy))
            return false;
    }
    return true;
}

int sideStep(const WorldView& v, std::uint8_t direction, int offset) {
    const auto plus = static_cast<std::uint8_t>(direction + offset),
               minus = static_cast<std::uint8_t>(direction - offset);
    if (probeClear(v, plus, 72))
        return 0x100 | plus;
    if (probeClear(v, minus, 72))
        return 0x100 | minus;
    return 0;
}

float polylineLength(const std::vector<qor::bot::PathPoint>& points, float startX, float startY) {
    float total = 0, x = startX, y = startY;
    for (const qor::bot::PathPoint& p : points) {
        total += distanceBetween(x, y, static_cast<float>(p.x), static_cast<float>(p.y));
        x = static_cast<float>(p.x);
        y = static_cast<float>(p.y);
    }
    return total;
}

float routeLength(const WorldView& v, const std::vector<qor::bot::PathPoint>& points) {
    return polylineLength(points, v.position[0], v.position[1]);
}

float dangerLength(const WorldView& v, const std::vector<qor::bot::PathPoint>& points) {
    if (!hasGrid(v))
        return 0;
    float run = 0, longest = 0, x = v.position[0], y = v.position[1];
    for (const qor::bot::PathPoint& p : points) {
        const float px = static_cast<float>(p.x), py = static_cast<float>(p.y);
        const float length = distanceBetween(x, y, px, py);
        for (float t = 0; t < length; t += 4) {
            const float sx = x + (px - x) * t / length, sy = y + (py - y) * t / length;
            if (dangerAt(v, sx, sy)) {
                run += 4;
                longest = std::max(longest, run);
            } else {
                run = 0;
            }
        }
        x = px;
        y = py;
    }
    return longest;
}

std::optional<Point> farthestStandPoint(const WorldView& v, const std::vector<qor::bot::PathPoint>& points,
                                        float reach) {
    std::optional<Point> best;
    float x = v.position[0], y = v.position[1];
    for (const qor::bot::PathPoint& p : points) {
        const float px = static_cast<float>(p.x), py = static_cast<float>(p.y);
        const float length = distanceBetween(x, y, px, py);
        if (length >= 16) {
            for (float t = 16; t <= length; t += 16) {
                const float sx = x + (px - x) * t / length, sy = y + (py - y) * t / length;
                if (distanceTo(v, sx, sy) > reach)
                    return best;
                if (std::fabs(sx - v.position[0]) <= v.halfView[0] && std::fabs(sy - v.position[1]) <= v.halfView[1] &&
                    lineClearTo(v, true, false, sx, sy) && !dangerAt(v, sx, sy) && !blockedAt(v, sx, sy))
                    best = Point{sx, sy};
            }
        }
        x = px;
        y = py;
    }
    return best;
}

std::optional<Point> freeSpotAround(const WorldView& v, float cx, float cy, float radius) {
    std::optional<Point> best;
    float bestDistance = 0;
    for (int d = 0; d < 256; d += 16) {
        auto [ux, uy] = unitVector(static_cast<std::uint8_t>(d));
        const float x = cx + ux * radius, y = cy + uy * radius;
        if (dangerAt(v, x, y) || blockedAt(v, x, y))
            continue;
        const float distance = distanceTo(v, x, y);
        if (!best || distance < bestDistance) {
            best = Point{x, y};
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace qor::bot
