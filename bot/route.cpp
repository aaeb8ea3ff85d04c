#include "bot/route.h"

#include "bot/brain_geometry.h"

namespace qor::bot {

namespace {
constexpr std::uint32_t kAvoidFrames = 900;
} // namespace

int Route::reset() {
    waypoints.clear();
    stuck = 0;
    sideStepping = false;
    return 0;
}

void Route::avoidAhead(const WorldView& v, std::uint8_t direction, std::uint32_t until) {
    auto [ux, uy] = unitVector(direction);
    const int cx = NavMap::cellOf(static_cast<std::int32_t>(v.position[0] + ux * 16));
    const int cy = NavMap::cellOf(static_cast<std::int32_t>(v.position[1] + uy * 16));
    const int ox = NavMap::cellOf(static_cast<std::int32_t>(v.position[0]));
    const int oy = NavMap::cellOf(static_cast<std::int32_t>(v.position[1]));
    if (cx != ox || cy != oy)
        avoidedCells[{cx, cy}] = until;
}

int Route::headFor(const WorldView& v, float x, float y) {
    const std::uint8_t d = directionByte(v.position[0], v.position[1], x, y);
    if (stuck == 30) {
        side = -side;
        return 0x100 | static_cast<std::uint8_t>(d + side * 64);
    }
    if (stuck >= 31 && stuck <= 49)
        return 0x100 | static_cast<std::uint8_t>(d + side * 64);
    return 0x100 | d;
}

int Route::waitAtLink(const WorldView& v, const NavLink& link) {
    if (v.frame - linkWaitStart > link.patience)
        return headFor(v, static_cast<float>(waypoints.front().x), static_cast<float>(waypoints.front().y));
    stuck = 0;
    checkpoint[0] = v.position[0];
    checkpoint[1] = v.position[1];
    plannedFrame = v.frame;
    if (!link.transporter)
        return 0;
    const std::uint32_t phase = (v.frame - linkWaitStart) % 30;
    const float ex = static_cast<float>(link.fromX), ey = static_cast<float>(link.fromY);
    if (phase <= 17)
        return 0;
    if (phase <= 20) {
        // Step off the transporter so that stepping on again sets it off.
        const float d = distanceTo(v, ex, ey);
        const std::uint8_t away = d <= 2 ? 0 : directionByte(ex, ey, v.position[0], v.position[1]);
        return 0x100 | away;
    }
    if (distanceTo(v, ex, ey) > 4)
        return 0x100 | directionByte(v.position[0], v.position[1], ex, ey);
    return 0;
}

int Route::nextMove(const WorldView& v, float gx, float gy, float stop) {
    if (!v.hasPosition || distanceTo(v, gx, gy) <= stop)
        return reset();
    const float px = v.position[0], py = v.position[1];
    const bool sideRunning = sideStepping && v.frame < sideStepUntil;
    if (!sideRunning) {
        if (stuck < 30 || stuck > 49) {
            if (distanceBetween(px, py, checkpoint[0], checkpoint[1]) > 8) {
                stuck = 0;
                checkpoint[0] = px;
                checkpoint[1] = py;
            } else {
                ++stuck;
            }
        } else {
            const bool was49 = stuck == 49;
            ++stuck;
            if (was49) {
                checkpoint[0] = px;
                checkpoint[1] = py;
            }
        }
    }
    for (auto it = avoidedCells.begin(); it != avoidedCells.end();)
        it = it->second <= v.frame ? avoidedCells.erase(it) : std::next(it);
    const bool grid = hasGrid(v);
    if (stuck == 45 && !waypoints.empty() && grid)
        avoidAhead(
            v, directionByte(px, py, static_cast<float>(waypoints.front().x), static_cast<float>(waypoints.front().y)),
            v.frame + kAvoidFrames);
    if (stuck == 55 && grid && !sideRunning) {
        const std::uint8_t d = waypoints.empty() ? directionByte(px, py, gx, gy)
                                                 : directionByte(px, py, static_cast<float>(waypoints.front().x),
                                                                 static_cast<float>(waypoints.front().y));
        avoidAhead(v, static_cast<std::uint8_t>(d + 64), v.frame + kAvoidFrames);
        avoidAhead(v, static_cast<std::uint8_t>(d - 64), v.frame + kAvoidFrames);
        auto back = static_cast<std::uint8_t>(d - 128);
        for (int k : {0, 32, -32, 64, -64}) {
            const auto candidate = static_cast<std::uint8_t>(d - 128 + side * k);
            if (probeClear(v, candidate, 48)) {
                back = candidate;
                break;
            }
        }
        sideStepping = true;
        sideStepUntil = v.frame + 20;
        sideStepDirection = back;
        waypoints.clear();
    }
    if (sideStepping) {
        if (v.frame < sideStepUntil)
            return 0x100 | sideStepDirection;
        sideStepping = false;
        stuck = 0;
        checkpoint[0] = px;
        checkpoint[1] = py;
    }
    avoidSet.clear();
    for (const auto& [cell, expiry] : avoidedCells)
        avoidSet.insert(cell);
    if ((waypoints.empty() && !unreachable) || distanceBetween(gx, gy, plannedGoal[0], plannedGoal[1]) > 32 ||
        v.frame - plannedFrame > 45 || stuck == 45) {
        if (grid) {
            bool reached = true;
            v.navMap->findPath({static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)},
                               {static_cast<std::int32_t>(gx), static_cast<std::int32_t>(gy)},
                               avoidSet.empty() ? nullptr : &avoidSet, &reached, waypoints);
            unreachable = !reached || waypoints.empty();
        } else {
            waypoints.assign(1, {static_cast<std::int32_t>(gx), static_cast<std::int32_t>(gy)});
            unreachable = false;
        }
        plannedGoal[0] = gx;
        plannedGoal[1] = gy;
        plannedFrame = v.frame;
    }
    if (waypoints.empty())
        return 0;
    std::size_t drop = 0;
    while (drop < waypoints.size() &&
           distanceTo(v, static_cast<float>(waypoints[drop].x), static_cast<float>(waypoints[drop].y)) <= 12)
        ++drop;
    waypoints.erase(waypoints.begin(), waypoints.begin() + static_cast<std::ptrdiff_t>(drop));
    if (waypoints.empty())
        return 0;
    const float wx = static_cast<float>(waypoints.front().x), wy = static_cast<float>(waypoints.front().y);

    bool nearLift = false;
    for (const LiftSpot& lift : v.lifts) {
        if (lift.atRest)
            continue;
        const float toLift = distanceTo(v, lift.x, lift.y);
        if (distanceBetween(wx, wy, lift.x, lift.y) <= 24 && toLift > 20 && toLift < 80) {
            nearLift = true;
            if (!liftWaiting) {
                liftWaiting = true;
                liftWaitStart = v.frame;
            }
            if (v.frame - liftWaitStart > 300) {
                avoidedCells[{NavMap::cellOf(static_cast<std::int32_t>(lift.x)),
                              NavMap::cellOf(static_cast<std::int32_t>(lift.y))}] = v.frame + kAvoidFrames;
                liftWaiting = false;
                waypoints.clear();
            } else {
                stuck = 0;
                checkpoint[0] = px;
                checkpoint[1] = py;
                plannedFrame = v.frame;
            }
            return 0;
        }
    }
    if (!nearLift)
        liftWaiting = false;

    if (grid) {
        const NavLink* link = v.navMap->linkAt({static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)});
        if (link && distanceBetween(static_cast<float>(link->toX), static_cast<float>(link->toY), wx, wy) <= 30) {
            if (!linkWaiting) {
                linkWaiting = true;
                linkWaitStart = v.frame;
                rememberedLink = *link;
            }
            return waitAtLink(v, *link);
        }
        if (link) {
            linkWaiting = false;
            rememberedLink.reset();
        } else if (rememberedLink && linkWaiting) {
            const NavLink& k = *rememberedLink;
            if (distanceTo(v, static_cast<float>(k.fromX), static_cast<float>(k.fromY)) <= 30 &&
                distanceBetween(static_cast<float>(k.toX), static_cast<float>(k.toY), wx, wy) <= 30) {
                const NavLink copy = k;
                return waitAtLink(v, copy);
            }
            linkWaiting = false;
            rememberedLink.reset();
        } else {
            rememberedLink.reset();
            linkWaiting = false;
        }
    }
    return headFor(v, wx, wy);
}

} // namespace qor::bot
