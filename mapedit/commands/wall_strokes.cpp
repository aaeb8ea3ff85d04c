#include "mapedit/commands/wall_strokes.h"

#include "mapedit/commands/wall_lattice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <set>
#include <utility>

namespace qor::mapedit {
namespace {

bool onLattice(int x, int y) {
    return x >= 0 && x <= 254 && y >= 0 && y <= 255;
}

Cell cellAt(int x, int y) {
    return Cell{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
}

// One side of a tile: the neighbour across it and its two corners, each
// with the arm that runs along the side.
struct Side {
    int nx, ny;
    int ax, ay;
    std::uint8_t armA;
    int bx, by;
    std::uint8_t armB;
};

constexpr std::array<Side, 4> sides = {{
    {1, -1, 0, 0, armSe, 1, 1, armNw},
    {1, 1, 1, 1, armSw, 0, 2, armNe},
    {-1, 1, 0, 2, armNw, -1, 1, armSe},
    {-1, -1, -1, 1, armNe, 0, 0, armSw},
}};

// Tile cells as one index: x 0..255, y -1..254.
std::size_t tileIndex(int x, int y) {
    return static_cast<std::size_t>(y + 1) * 256 + static_cast<std::size_t>(x);
}

bool wallAlong(const MapDocument& doc, int x, int y, std::uint8_t arm) {
    if (x < 0 || x > 255 || y < 0 || y > 255)
        return false;
    const auto it = doc.walls.find(cellAt(x, y));
    return it != doc.walls.end() && (it->second.facing & 0x7F) <= 12 && (wallArms(it->second.facing) & arm) != 0;
}

} // namespace

namespace {

// The cells from the start along one diagonal: |n| steps in n's direction,
// those off the lattice left out. Along NW-SE a step is (1, 1), along
// NE-SW (1, -1); a negative n walks backwards.
std::vector<Cell> diagonalCells(Cell start, int n, bool nwSe) {
    const int stepX = n < 0 ? -1 : 1;
    const int stepY = nwSe ? stepX : -stepX;
    std::vector<Cell> cells;
    for (int i = 0; i <= std::abs(n); ++i) {
        const int x = start.x + i * stepX;
        const int y = start.y + i * stepY;
        if (onLattice(x, y))
            cells.push_back(cellAt(x, y));
    }
    return cells;
}

} // namespace

std::vector<Cell> wallLine(Cell start, Cell end) {
    const int dx = int{end.x} - start.x;
    const int dy = int{end.y} - start.y;
    const int s = (dx + dy) / 2;
    const int d = (dx - dy) / 2;
    return std::abs(s) >= std::abs(d) ? diagonalCells(start, s, true) : diagonalCells(start, d, false);
}

namespace {

// The cell a line toward the pointer ends on: the pointer's own when the
// diagonal steps can land on it, else the neighbour nearest the pointer
// that they can (a step keeps x + y's parity), the one above or below on a
// tie, as the wall tool's pointer snaps. A pointer off the lattice is
// brought back to its edge first.
Cell lineEnd(Cell start, WorldPoint pointer) {
    const float right = 254 * cellSize + cellSize - 0.01f, bottom = 255 * cellSize + cellSize - 0.01f;
    const WorldPoint p{std::clamp(pointer.x, 0.0f, right), std::clamp(pointer.y, 0.0f, bottom)};
    const int px = static_cast<int>(p.x / cellSize), py = static_cast<int>(p.y / cellSize);
    if ((px + py - start.x - start.y) % 2 == 0)
        return cellAt(px, py);
    Cell best = start;
    float nearest = std::numeric_limits<float>::infinity();
    for (const auto& [dx, dy] : {std::pair{0, 1}, std::pair{0, -1}, std::pair{1, 0}, std::pair{-1, 0}}) {
        const int x = px + dx, y = py + dy;
        if (!onLattice(x, y))
            continue;
        const WorldPoint c = wallCellCentre(cellAt(x, y));
        const float d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
        if (d < nearest) {
            nearest = d;
            best = cellAt(x, y);
        }
    }
    return best;
}

} // namespace

std::vector<Cell> wallLineToward(Cell start, WorldPoint pointer) {
    if (!std::isfinite(pointer.x) || !std::isfinite(pointer.y))
        return {start};
    const Cell end = lineEnd(start, pointer);
    // In the diagonal coordinates u = x + y and v = x - y a step of the
    // lattice moves one of them by 2: the line is the walk of a steps along u
    // and b along v that keeps nearest the straight way, a u step first
    // where both are as near (so a level drag zigzags about its row).
    const int du = (int{end.x} + end.y) - (int{start.x} + start.y);
    const int dv = (int{end.x} - end.y) - (int{start.x} - start.y);
    const int a = std::abs(du) / 2, b = std::abs(dv) / 2;
    const int su = du < 0 ? -1 : 1, sv = dv < 0 ? -1 : 1;
    std::vector<Cell> cells{start};
    int x = start.x, y = start.y;
    for (int iu = 0, iv = 0; iu < a || iv < b;) {
        // The next u step lies at (iu + 1/2) / a of the way, the next v step
        // at (iv + 1/2) / b: the nearer goes first.
        const bool alongU = iv >= b || (iu < a && (2 * iu + 1) * b <= (2 * iv + 1) * a);
        if (alongU) {
            x += su;
            y += su;
            ++iu;
        } else {
            x += sv;
            y -= sv;
            ++iv;
        }
        if (onLattice(x, y))
            cells.push_back(cellAt(x, y));
    }
    return cells;
}

std::vector<Cell> wallRectangle(Cell corner, Cell opposite) {
    const int u1 = corner.x + corner.y;
    const int v1 = corner.x - corner.y;
    int u2 = opposite.x + opposite.y;
    int v2 = opposite.x - opposite.y;
    if ((u2 - u1) % 2 != 0) {
        ++u2;
        ++v2;
    }
    const int uStep = u1 <= u2 ? 2 : -2;
    const int vStep = v1 <= v2 ? 2 : -2;
    std::vector<Cell> cells;
    std::set<Cell> seen;
    auto add = [&](int u, int v) {
        if ((u + v) % 2 != 0)
            return;
        const int x = (u + v) / 2;
        const int y = (u - v) / 2;
        if (!onLattice(x, y))
            return;
        if (seen.insert(cellAt(x, y)).second)
            cells.push_back(cellAt(x, y));
    };
    for (int u = u1;; u += uStep) {
        add(u, v1);
        add(u, v2);
        if (u == u2)
            break;
    }
    for (int v = v1;; v += vStep) {
        add(u1, v);
        add(u2, v);
        if (v == v2)
            break;
    }
    return cells;
}

ArmMap floorOutline(const MapDocument& doc, FloorCell start, std::size_t largest) {
    if (doc.tileAt(start.x, start.y) == nullptr)
        return {};
    std::vector<bool> inArea(256 * 256, false);
    std::vector<FloorCell> area{start};
    inArea[tileIndex(start.x, start.y)] = true;
    std::deque<FloorCell> queue{start};
    while (!queue.empty()) {
        const FloorCell t = queue.front();
        queue.pop_front();
        for (const Side& side : sides) {
            const int nx = t.x + side.nx;
            const int ny = t.y + side.ny;
            if (doc.tileAt(nx, ny) == nullptr || inArea[tileIndex(nx, ny)])
                continue;
            if (wallAlong(doc, t.x + side.ax, t.y + side.ay, side.armA) ||
                wallAlong(doc, t.x + side.bx, t.y + side.by, side.armB))
                continue;
            inArea[tileIndex(nx, ny)] = true;
            const FloorCell n{static_cast<std::int16_t>(nx), static_cast<std::int16_t>(ny)};
            area.push_back(n);
            if (area.size() > largest)
                return {};
            queue.push_back(n);
        }
    }
    ArmMap outline;
    for (const FloorCell& t : area) {
        for (const Side& side : sides) {
            const int nx = t.x + side.nx;
            const int ny = t.y + side.ny;
            if (isTileCell(nx, ny) && inArea[tileIndex(nx, ny)])
                continue;
            if (onLattice(t.x + side.ax, t.y + side.ay))
                outline[cellAt(t.x + side.ax, t.y + side.ay)] |= side.armA;
            if (onLattice(t.x + side.bx, t.y + side.by))
                outline[cellAt(t.x + side.bx, t.y + side.by)] |= side.armB;
        }
    }
    return outline;
}

std::vector<Cell> outlineCells(const ArmMap& outline) {
    std::vector<Cell> cells;
    cells.reserve(outline.size());
    for (const auto& [cell, arms] : outline)
        cells.push_back(cell);
    return cells;
}

} // namespace qor::mapedit
