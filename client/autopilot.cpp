// The autopilot: walking the player to a point or after an object over the
// navigation map, by setting the movement input on each tick, re-planning
// when no progress is made; and the navigation map kept in step with the
// map's transporters and elevators and with the walls that change in play.

#include "client/headless_client.h"

#include "qor/core/endian.h"
#include "qor/things/thing_db.h"

#include <cmath>
#include <numbers>

namespace qor::client {

namespace {

constexpr std::uint32_t kEnabled = 0x01000000;

double distance(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    const auto dx = static_cast<double>(bx - ax), dy = static_cast<double>(by - ay);
    return std::sqrt(dx * dx + dy * dy);
}

// The wire direction (256 steps a turn, 0 = +x, 64 = +y) from a to b.
std::uint8_t directionTo(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    const double a = std::atan2(static_cast<double>(by - ay), static_cast<double>(bx - ax));
    return static_cast<std::uint8_t>(std::lround(a / (2 * std::numbers::pi) * 256) & 0xFF);
}

} // namespace

void HeadlessClient::goTo(std::int32_t x, std::int32_t y) {
    autopilot = true;
    gotoX = x;
    gotoY = y;
    path.clear();
}

void HeadlessClient::hunt(std::optional<std::uint16_t> target) {
    huntTarget = target;
    repathTime = 0;
    if (!target) {
        autopilot = false;
        moving = 0;
    }
}

void HeadlessClient::followPath(std::uint32_t t) {
    if (!world.viewKnown)
        return;
    const std::int32_t px = world.viewPosition[0], py = world.viewPosition[1];
    bool plan = path.empty(), stuck = false;
    if (!path.empty()) {
        if (t - progressTime <= 1500) {
            if (distance(px, py, progressX, progressY) > 8) {
                progressTime = t;
                progressX = px;
                progressY = py;
            }
        } else if (distance(px, py, gotoX, gotoY) <= 40) {
            path.clear();
            autopilot = false;
            moving = 0;
            note(ClientEvent::Log, "arrived (as close as it gets)");
            return;
        } else {
            plan = stuck = true;
        }
    }
    if (plan) {
        if (navMap.hasGrid())
            navMap.findPath({px, py}, {gotoX, gotoY}, nullptr, nullptr, path);
        else
            path.assign(1, qor::bot::PathPoint{gotoX, gotoY});
        if (stuck)
            note(ClientEvent::Log, "stuck; re-planned");
        if (path.empty()) {
            autopilot = false;
            moving = 0;
            note(ClientEvent::Log, "no path there");
            return;
        }
        progressTime = t;
        progressX = px;
        progressY = py;
    }
    std::size_t reached = 0;
    while (reached < path.size() && distance(px, py, path[reached].x, path[reached].y) <= 12)
        ++reached;
    path.erase(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(reached));
    if (path.empty()) {
        autopilot = false;
        moving = 0;
        note(ClientEvent::Log, "arrived");
        return;
    }
    moving = 1;
    moveDirection = directionTo(px, py, path.front().x, path.front().y);
}

bool HeadlessClient::huntStep(std::uint32_t t) {
    const auto me = world.players.find(localPlayerId);
    if (me != world.players.end() && me->second.dead) {
        autopilot = false;
        moving = 0;
        if (hostFrame % 30 == 0) {
            actionOnce = true;
            return false;
        }
        if (actionOnce)
            return false;
    } else if (actionOnce) {
        if (autopilot)
            followPath(t);
        return false;
    }
    const Drawable* target = world.find(*huntTarget);
    if (!target || !world.viewKnown) {
        note(ClientEvent::Log, "hunt target lost");
        huntTarget.reset();
        repathTime = 0;
        autopilot = false;
        moving = 0;
        return false;
    }
    const std::int32_t px = world.viewPosition[0], py = world.viewPosition[1];
    const auto dx = static_cast<double>(target->x) - px, dy = static_cast<double>(target->y) - py;
    if (dx * dx + dy * dy <= 1600) {
        autopilot = false;
        path.clear();
        moving = 0;
        facing = directionTo(px, py, target->x, target->y);
        return true;
    }
    if (autopilot && static_cast<std::int32_t>(t - repathTime) < 0) {
        followPath(t);
        return false;
    }
    autopilot = true;
    gotoX = target->x;
    gotoY = target->y;
    path.clear();
    repathTime = t + 500;
    followPath(t);
    return false;
}

std::vector<qor::bot::NavLink> HeadlessClient::travelLinks(const std::vector<MapObject>& objects,
                                                           const qor::things::ThingDb& db) {
    std::vector<qor::bot::NavLink> links;
    for (const MapObject& o : objects) {
        if (o.type == 0 || o.type > db.types.size() || o.data.size() < 4 || !(o.flags & kEnabled))
            continue;
        const auto xfer = db.types[o.type - 1].field("XFER");
        if (!xfer)
            continue;
        const bool transporter = *xfer == "TransporterXfer";
        if (!transporter && *xfer != "ElevatorXfer")
            continue;
        const std::uint32_t extent = qor::loadLe32(o.data.data());
        if (extent == 0)
            continue;
        const MapObject* linked = nullptr;
        for (const MapObject& other : objects)
            if (other.extent == extent) {
                linked = &other;
                break;
            }
        if (!linked)
            continue;
        // Positions from map files may be anything: out-of-range ones end far
        // off every map, where no path goes.
        auto whole = [](float v) -> std::int32_t {
            if (!(std::fabs(v) < 2147483520.0f))
                return std::isnan(v) ? 0 : (v < 0 ? INT32_MIN : INT32_MAX);
            return static_cast<std::int32_t>(v);
        };
        const std::int32_t ax = whole(o.x), ay = whole(o.y), bx = whole(linked->x), by = whole(linked->y);
        if (transporter) {
            links.push_back({ax, ay, bx, by, 3.0f, 150, 1});
        } else {
            links.push_back({ax, ay, bx, by, 20.0f, 450, 0});
            links.push_back({bx, by, ax, ay, 20.0f, 450, 0});
        }
    }
    return links;
}

void HeadlessClient::updateNavBlocks() {
    if (!navMap.hasGrid() || world.wallChanges == navWallChanges)
        return;
    navWallChanges = world.wallChanges;
    std::vector<std::pair<std::int32_t, std::int32_t>> blocked, open;
    for (const auto& [cell, magic] : world.wallMagic)
        blocked.emplace_back(cell.first, cell.second);
    for (const std::uint16_t id : world.destroyedWalls)
        if (id < destructibleWallCells.size())
            open.emplace_back(destructibleWallCells[id].first, destructibleWallCells[id].second);
    for (std::size_t i = 0; i < secretWalls.size(); ++i) {
        const auto index = static_cast<std::uint16_t>(i);
        const bool opened = i <= 0xFFFF && world.openWalls.contains(index);
        const bool closed = i <= 0xFFFF && world.closedWalls.contains(index);
        if (opened || (secretWalls[i].startsOpen && !closed))
            open.emplace_back(secretWalls[i].x, secretWalls[i].y);
    }
    navMap.setLiveWalls(blocked, open);
}

} // namespace qor::client
