// Routes along the map's waypoints: the nearest usable waypoint, the nearest
// one a creature can walk to, and the breadth-first route between two.

#include "server/motion/path_search.h"
#include "server/world/world.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace qor::server {

namespace {

bool inGrid(int x, int y) {
    return x >= 0 && y >= 0 && x < wallGridSize && y < wallGridSize;
}
int cellOf(float c) {
    return static_cast<int>(c * (1.0f / 23.0f));
}

// Pairs (key, waypoint number) sorted by key then number: the first number
// of a key is the one a scan of the waypoints from the front finds first, so
// a look-up here answers as that scan would. Kept from call to call so that
// a warm search allocates nothing.
using NumberIndex = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The waypoint numbers by id and by object-grid cell (the waypoints of a
// cell in number order, so that a cell looks at its own waypoints only),
// with the ids and places they were made from. They depend on nothing else,
// so they stand while every waypoint keeps its id and place: a look at each
// costs less than the sorts.
struct WaypointIndexes {
    NumberIndex byId, byCell;
    std::vector<std::array<std::uint32_t, 3>> madeFrom; // id and place's bits
};

const WaypointIndexes& waypointIndexes(const World& w) {
    static thread_local WaypointIndexes k;
    auto made = [](const Waypoint& p) {
        return std::array<std::uint32_t, 3>{p.id, std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y)};
    };
    bool same = k.madeFrom.size() == w.waypoints.size();
    for (std::size_t i = 0; same && i < w.waypoints.size(); ++i)
        same = k.madeFrom[i] == made(w.waypoints[i]);
    if (same)
        return k;
    k.byId.clear();
    k.byCell.clear();
    k.madeFrom.clear();
    for (std::size_t i = 0; i < w.waypoints.size(); ++i) {
        const Waypoint& p = w.waypoints[i];
        k.madeFrom.push_back(made(p));
        const auto number = static_cast<std::uint32_t>(i + 1);
        k.byId.emplace_back(p.id, number);
        const int cx = gridCellOf(p.x), cy = gridCellOf(p.y);
        if (cx >= 0 && cx < gridCells && cy >= 0 && cy < gridCells)
            k.byCell.emplace_back(static_cast<std::uint32_t>(cx * gridCells + cy), number);
    }
    std::sort(k.byId.begin(), k.byId.end());
    std::sort(k.byCell.begin(), k.byCell.end());
    return k;
}

// Waypoint numbers by id.
const NumberIndex& numbersById(const World& w) {
    return waypointIndexes(w).byId;
}

std::uint32_t numberOf(const NumberIndex& index, std::uint32_t id) {
    const auto it = std::lower_bound(index.begin(), index.end(), std::pair<std::uint32_t, std::uint32_t>{id, 0});
    return it != index.end() && it->first == id ? it->second : 0;
}

} // namespace

bool waypointUsable(const World& w, std::uint32_t index, std::uint8_t mask) {
    if (index < 1 || index > w.waypoints.size())
        return false;
    const Waypoint& p = w.waypoints[index - 1];
    return p.enabled && (p.roamClasses & mask);
}

std::uint32_t nearestWaypoint(World& w, std::uint8_t mask, bool needUsableLink, float x, float y) {
    // Search storage kept from call to call: a warm search allocates nothing.
    static thread_local std::vector<bool> looked;
    looked.assign(static_cast<std::size_t>(gridCells) * gridCells, false);
    const WaypointIndexes& indexes = waypointIndexes(w);
    const NumberIndex& byCell = indexes.byCell;
    std::uint32_t winner = 0;
    float radius = 0;
    auto indexOf = [&](std::uint32_t id) -> std::uint32_t { return numberOf(indexes.byId, id); };
    while (radius < 1000) {
        std::uint32_t found = 0;
        float foundDistance = 0;
        const int x0 = std::max(0, gridCellOf(x - radius)), x1 = std::min(gridCells - 1, gridCellOf(x + radius));
        const int y0 = std::max(0, gridCellOf(y - radius)), y1 = std::min(gridCells - 1, gridCellOf(y + radius));
        for (int cx = x0; cx <= x1; ++cx)
            for (int cy = y0; cy <= y1; ++cy) {
                const std::size_t cell = static_cast<std::size_t>(cx) * gridCells + static_cast<std::size_t>(cy);
                if (looked[cell])
                    continue;
                looked[cell] = true;
                auto at =
                    std::lower_bound(byCell.begin(), byCell.end(),
                                     std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(cell), 0});
                for (; at != byCell.end() && at->first == cell; ++at) {
                    const std::uint32_t i = at->second;
                    const Waypoint& p = w.waypoints[i - 1];
                    if (!waypointUsable(w, i, mask))
                        continue;
                    if (needUsableLink && std::none_of(p.links.begin(), p.links.end(), [&](std::uint32_t t) {
                            return waypointUsable(w, indexOf(t), mask);
                        }))
                        continue;
                    const float d = std::hypot(p.x - x, p.y - y);
                    if ((found == 0 || d < foundDistance) && w.seams->motion->traceRay(w, 1, x, y, p.x, p.y)) {
                        found = i;
                        foundDistance = d;
                    }
                }
            }
        if (found) {
            if (winner == 0 || foundDistance < radius) {
                winner = found;
                radius = foundDistance;
                continue;
            }
        }
        if (winner)
            return winner;
        radius += 85;
    }
    return winner;
}

std::uint32_t nearestReachableWaypoint(World& w, const ServerObject& mover, std::minstd_rand& rng, float x, float y) {
    if (!w.navGrid || w.navGrid->cells.empty())
        buildNavGrid(w);
    auto& g = *w.navGrid;
    // With no waypoint cell the search finds none. It is left out when none
    // of its wall tests could draw a number either, so the generator stands
    // where the search would have left it.
    if (g.waypointCells == 0 && !navWallMayDraw(w))
        return 0;
    const std::uint32_t search = ++g.searchId;
    int sx = cellOf(x), sy = cellOf(y);
    stepOffWall(w, mover, rng, sx, sy);
    if (!inGrid(sx, sy))
        return 0;
    static thread_local std::vector<std::pair<int, int>> current, next;
    current.assign(1, {sx, sy});
    // Nothing the search calls adds or removes cells. The wall and floor
    // tests of navWallCode and navFloorSafe are answered here where they
    // need no more than the cell (no wall record; a floor already known),
    // with the same draws.
    NavCell* const cells = g.cells.data();
    const bool anyFloor = (mover.flags & object_flag::AIRBORNE) || (mover.subclasses & monster_subclass::IMMUNE_FIRE);
    // Every cell tested lies in the grid.
    const WallRecords& walls = w.wallRecords;
    auto wallCode = [&](int cx, int cy) { return navWallCodeInGrid(w, walls, mover, rng, cx, cy); };
    auto floorSafe = [&](int cx, int cy, const NavCell& c) { return navFloorSafeAt(w, mover, anyFloor, cx, cy, c); };
    cells[static_cast<std::size_t>(sx) * wallGridSize + sy].searchStamp = search;
    std::size_t taken = 0;
    static constexpr int dirs[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    while (!current.empty()) {
        for (auto [cx, cy] : current) {
            const NavCell& c = cells[static_cast<std::size_t>(cx) * wallGridSize + cy];
            if ((c.flags & nav_flag::Waypoint) && wallCode(cx, cy) == -1)
                return nearestWaypoint(w, 0x80, true, static_cast<float>(cx) * 23 + 11,
                                       static_cast<float>(cy) * 23 + 11);
        }
        next.clear();
        for (auto [cx, cy] : current)
            for (const auto& d : dirs) {
                const int tx = cx + d[0], ty = cy + d[1];
                if (!inGrid(tx, ty) || taken >= 1023)
                    continue;
                NavCell& t = cells[static_cast<std::size_t>(tx) * wallGridSize + ty];
                if (t.searchStamp == search || wallCode(tx, ty) != -1 || !floorSafe(tx, ty, t))
                    continue;
                t.searchStamp = search;
                ++taken;
                next.emplace_back(tx, ty);
            }
        std::reverse(next.begin(), next.end());
        std::swap(current, next);
    }
    return 0;
}

std::vector<std::uint32_t> waypointRoute(World& w, std::uint32_t from, std::uint32_t to, std::size_t maxLength) {
    std::vector<std::uint32_t> chain;
    waypointRoute(w, from, to, maxLength, chain);
    return chain;
}

void waypointRoute(World& w, std::uint32_t from, std::uint32_t to, std::size_t maxLength,
                   std::vector<std::uint32_t>& chain) {
    chain.clear();
    w.routeStatus = 2;
    const std::size_t n = w.waypoints.size();
    auto routable = [&](std::uint32_t i) {
        return i >= 1 && i <= n && w.waypoints[i - 1].enabled && (w.waypoints[i - 1].roamClasses & 0x80);
    };
    if (!routable(from) || !routable(to))
        return;
    const NumberIndex& byId = numbersById(w);
    static thread_local std::vector<std::uint32_t> parent, current, next;
    static thread_local std::vector<bool> marked;
    parent.assign(n + 1, 0);
    marked.assign(n + 1, false);
    marked[from] = true;
    current.assign(1, from);
    while (!current.empty()) {
        next.clear();
        for (std::uint32_t i : current) {
            if (i == to) {
                for (std::uint32_t c = to; c != 0 && chain.size() < 255; c = c == from ? 0 : parent[c])
                    chain.push_back(c);
                std::reverse(chain.begin(), chain.end());
                w.routeStatus = chain.size() > maxLength ? 1 : 0;
                if (chain.size() > maxLength)
                    chain.resize(maxLength);
                return;
            }
            for (std::uint32_t target : w.waypoints[i - 1].links) {
                const std::uint32_t t = numberOf(byId, target);
                if (t != 0 && !marked[t] && routable(t)) {
                    marked[t] = true;
                    parent[t] = i;
                    next.push_back(t);
                }
            }
        }
        std::reverse(next.begin(), next.end());
        std::swap(current, next);
    }
}

std::vector<std::uint32_t> routeBetween(World& w, const ServerObject& mover, std::minstd_rand& rng, float x, float y) {
    std::vector<std::uint32_t> route;
    routeBetween(w, mover, rng, x, y, route);
    return route;
}

void routeBetween(World& w, const ServerObject& mover, std::minstd_rand& rng, float x, float y,
                  std::vector<std::uint32_t>& route) {
    route.clear();
    const std::uint32_t a = nearestReachableWaypoint(w, mover, rng, mover.x, mover.y);
    const std::uint32_t b = nearestReachableWaypoint(w, mover, rng, x, y);
    if (a == 0 || b == 0 || a == b)
        return;
    waypointRoute(w, a, b, 16, route);
}

} // namespace qor::server
