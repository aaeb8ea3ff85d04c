#include "mapedit/commands/wall_strokes.h"

#include "mapedit/commands/wall_lattice.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <set>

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
