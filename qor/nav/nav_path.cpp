#include "qor/nav/nav_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qor::bot {

namespace {

constexpr int kCells = NavMap::kSize * NavMap::kSize;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The search's grids, kept per thread between calls so that planning in
// steady play allocates nothing: only the cells a search touched are reset.
struct SearchGrids {
    std::vector<float> g = std::vector<float>(kCells, kInfinity);
    std::vector<std::int32_t> parent = std::vector<std::int32_t>(kCells, -1);
    std::vector<std::int32_t> arrival = std::vector<std::int32_t>(kCells, -1); // link index
    std::vector<std::uint8_t> touchedFlag = std::vector<std::uint8_t>(kCells, 0);
    std::vector<std::int32_t> touched;
    struct Entry {
        float f;
        std::int32_t cell;
    };
    std::vector<Entry> heap;
    struct Raw {
        PathPoint point;
        bool arrival;
    };
    std::vector<Raw> raw;

    void touch(std::int32_t cell) {
        if (!touchedFlag[static_cast<std::size_t>(cell)]) {
            touchedFlag[static_cast<std::size_t>(cell)] = 1;
            touched.push_back(cell);
        }
    }
    void reset() {
        for (std::int32_t cell : touched) {
            auto i = static_cast<std::size_t>(cell);
            g[i] = kInfinity;
            parent[i] = -1;
            arrival[i] = -1;
            touchedFlag[i] = 0;
        }
        touched.clear();
        heap.clear();
        raw.clear();
    }
};

// Smallest f on top; equal f: smallest cell index.
bool heapAfter(const SearchGrids::Entry& a, const SearchGrids::Entry& b) {
    return a.f > b.f || (a.f == b.f && a.cell > b.cell);
}

float heuristic(int x1, int y1, int x2, int y2) {
    int ax = std::abs(x1 - x2), ay = std::abs(y1 - y2);
    return static_cast<float>(std::min(ax, ay) * 0.41421356 + std::max(ax, ay));
}

} // namespace

bool NavMap::freeCell(int x, int y, const CellSet* avoid) const {
    return onGrid(x, y) && !walkBlocked(x, y) && !(avoid && !avoid->empty() && avoid->count({x, y}));
}

std::vector<PathPoint> NavMap::findPath(PathPoint from, PathPoint to, const CellSet* avoid, bool* reached) const {
    std::vector<PathPoint> out;
    findPath(from, to, avoid, reached, out);
    return out;
}

void NavMap::findPath(PathPoint from, PathPoint to, const CellSet* avoid, bool* reached,
                      std::vector<PathPoint>& out) const {
    out.clear();
    if (reached)
        *reached = true;
    if (cells.empty())
        return;
    if (std::abs(to.x) > kFarLimit || std::abs(to.y) > kFarLimit) {
        // No map reaches that far.
        if (reached)
            *reached = false;
        return;
    }
    if (lineClear(from, to, false, true, avoid)) {
        out.push_back(to);
        return;
    }
    auto nearFree = [&](PathPoint p) {
        int x = cellOf(p.x), y = cellOf(p.y);
        if (freeCell(x, y, avoid))
            return std::pair{x, y};
        for (int r = 1; r <= 3; ++r) {
            for (int yy = y - r; yy <= y + r; ++yy) {
                for (int xx = x - r; xx <= x + r; ++xx) {
                    if (freeCell(xx, yy, avoid))
                        return std::pair{xx, yy};
                }
            }
        }
        return std::pair{x, y};
    };
    // Plain ints: lambdas below use them, which structured bindings cannot
    // be with every compiler.
    const std::pair<int, int> startCell = nearFree(from), goalCell = nearFree(to);
    const int sx = startCell.first, sy = startCell.second, gx = goalCell.first, gy = goalCell.second;
    const std::int32_t start = sy * kSize + sx, goal = gy * kSize + gx;

    thread_local SearchGrids grids;
    SearchGrids& s = grids;
    s.reset();
    const float w = links.empty() ? 1.0f : 0.0f;
    auto blockedOrAvoided = [&](int x, int y) {
        return walkBlocked(x, y) || (avoid && !avoid->empty() && avoid->count({x, y}));
    };

    s.touch(start);
    s.g[static_cast<std::size_t>(start)] = 0;
    s.heap.push_back({w * heuristic(sx, sy, gx, gy), start});
    std::int32_t closest = start;
    float closestH = heuristic(sx, sy, gx, gy);
    std::int32_t end = -1;
    while (!s.heap.empty()) {
        std::pop_heap(s.heap.begin(), s.heap.end(), heapAfter);
        SearchGrids::Entry top = s.heap.back();
        s.heap.pop_back();
        if (top.cell == goal) {
            end = goal;
            break;
        }
        const int cx = top.cell % kSize, cy = top.cell / kSize;
        const float gc = s.g[static_cast<std::size_t>(top.cell)];
        const float hc = heuristic(cx, cy, gx, gy);
        if (top.f > gc + w * hc + 0.001f)
            continue; // stale: the cell was reached more cheaply since
        if (reached && hc < closestH) {
            closestH = hc;
            closest = top.cell;
        }
        auto relax = [&](std::int32_t next, int nx, int ny, float cost, std::int32_t link) {
            float ng = gc + cost;
            auto i = static_cast<std::size_t>(next);
            if (ng < s.g[i]) {
                s.touch(next);
                s.g[i] = ng;
                s.parent[i] = top.cell;
                s.arrival[i] = link;
                s.heap.push_back({ng + w * heuristic(nx, ny, gx, gy), next});
                std::push_heap(s.heap.begin(), s.heap.end(), heapAfter);
            }
        };
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                const int nx = cx + dx, ny = cy + dy;
                if (blockedOrAvoided(nx, ny))
                    continue;
                float cost = 0;
                if (dx != 0 && dy != 0) {
                    if (blockedOrAvoided(nx, cy) || blockedOrAvoided(cx, ny))
                        continue;
                    bool danger = isDangerous(nx, ny) || isDangerous(nx, cy) || isDangerous(cx, ny);
                    cost = danger ? 13.414213f : 1.4142135f;
                } else {
                    cost = isDangerous(nx, ny) ? 13.0f : 1.0f;
                }
                relax(ny * kSize + nx, nx, ny, cost, -1);
            }
        }
        for (std::size_t li = 0; li < links.size(); ++li) {
            const NavLink& link = links[li];
            // A cost below zero (only from a broken list) could make the
            // search go round for ever.
            if (cellOf(link.fromX) != cx || cellOf(link.fromY) != cy || !(link.cost >= 0))
                continue;
            const int tx = cellOf(link.toX), ty = cellOf(link.toY);
            relax(ty * kSize + tx, tx, ty, link.cost, static_cast<std::int32_t>(li));
        }
    }
    bool goalReached = end == goal;
    if (!goalReached) {
        if (!reached)
            return;
        *reached = false;
        if (closest == start)
            return;
        end = closest;
    }

    // From the end back to the start, one entry a cell.
    std::int32_t after = -1; // the cell after this one on the path
    int guard = kCells;
    for (std::int32_t cell = end; cell != -1 && guard-- > 0; cell = s.parent[static_cast<std::size_t>(cell)]) {
        auto i = static_cast<std::size_t>(cell);
        if (s.arrival[i] >= 0) {
            const NavLink& link = links[static_cast<std::size_t>(s.arrival[i])];
            s.raw.push_back({{link.toX, link.toY}, true});
        } else if (after >= 0 && s.arrival[static_cast<std::size_t>(after)] >= 0) {
            const NavLink& link = links[static_cast<std::size_t>(s.arrival[static_cast<std::size_t>(after)])];
            s.raw.push_back({{link.fromX, link.fromY}, false});
        } else {
            s.raw.push_back({{(cell % kSize) * kCellUnits + 11, (cell / kSize) * kCellUnits + 11}, false});
        }
        after = cell;
        if (cell == start)
            break;
    }
    std::reverse(s.raw.begin(), s.raw.end());
    if (goalReached && !s.raw.back().arrival)
        s.raw.back().point = to;

    // Smoothing: from each point, the furthest entry before the next arrival
    // that a straight walk reaches.
    PathPoint current = from;
    const std::size_t n = s.raw.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (!s.raw[k].arrival) {
            std::size_t l = k + 1;
            while (l < n && !s.raw[l].arrival)
                ++l;
            for (std::size_t j = l; j-- > k;) {
                if (lineClear(current, s.raw[j].point, false, true, avoid)) {
                    k = j;
                    break;
                }
            }
        }
        out.push_back(s.raw[k].point);
        current = s.raw[k].point;
    }
}

} // namespace qor::bot
