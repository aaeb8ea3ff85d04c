#pragma once

// The small geometric tests and measures every brain shares, all over the
// world view and its navigation map. Without a grid every line is clear and
// every cell open.

#include "bot/world_view.h"
#include "qor/nav/nav_map.h"

#include <optional>
#include <utility>
#include <vector>

namespace qor::bot {

struct Point {
    float x = 0, y = 0;
};

// A direction byte from the bot's position to a point.
std::uint8_t directionByte(float x1, float y1, float x2, float y2);
std::pair<float, float> unitVector(std::uint8_t direction);
float distanceBetween(float x1, float y1, float x2, float y2);
inline float distanceTo(const WorldView& v, float x, float y) {
    return distanceBetween(v.position[0], v.position[1], x, y);
}
bool hasGrid(const WorldView& v);
bool lineClearTo(const WorldView& v, bool sight, bool avoidDanger, float x, float y);
bool seenClear(const WorldView& v, float x, float y);
bool dangerAt(const WorldView& v, float x, float y);
bool blockedAt(const WorldView& v, float x, float y);
// Whether the way from the bot is free for `distance` along `direction`.
bool probeClear(const WorldView& v, std::uint8_t direction, float distance);
// d + k walking when that way is free for 72, else d - k, else 0.
int sideStep(const WorldView& v, std::uint8_t direction, int offset);
float polylineLength(const std::vector<qor::bot::PathPoint>& points, float startX, float startY);
float routeLength(const WorldView& v, const std::vector<qor::bot::PathPoint>& points);
// The longest dangerous stretch walking from the bot through the points.
float dangerLength(const WorldView& v, const std::vector<qor::bot::PathPoint>& points);
std::optional<Point> farthestStandPoint(const WorldView& v, const std::vector<qor::bot::PathPoint>& points,
                                        float reach);
// Of the 16 points around the centre, the free one nearest the bot.
std::optional<Point> freeSpotAround(const WorldView& v, float cx, float cy, float radius);

} // namespace qor::bot
