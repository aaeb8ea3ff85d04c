#include "modes/mapgen/walls.h"

#include "modes/mapgen/plot.h"

#include <algorithm>

namespace qor::mapgen {

void wallsAround(const CellSet& open, CellMap& walls) {
    CellSet isWall;
    std::vector<Cell> found;
    auto look = [&](const Cell c, const Step& s) {
        const std::int64_t x = std::int64_t{c.x} + s.dx, y = std::int64_t{c.y} + s.dy;
        if (!open.has(x, y) && isWall.add(x, y))
            found.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    };
    open.forEach([&](Cell c) {
        for (const Step& s : kSides)
            look(c, s);
        for (const Step& s : kCorners)
            look(c, s);
    });
    for (const Cell c : found) {
        int index = 0;
        for (int side = 0; side < 4; ++side)
            if (isWall.has(std::int64_t{c.x} + kSides[side].dx, std::int64_t{c.y} + kSides[side].dy))
                index |= 1 << side;
        if (kWallShapes[index] >= 0)
            walls.set(c, kWallShapes[index]);
    }
}

std::vector<BackWall> backWalls(const CellMap& walls, const CellSet& open, const CellSet* secret) {
    std::vector<BackWall> backs;
    walls.valued().forEach([&](Cell c) {
        if (secret && secret->has(c))
            return;
        const std::int16_t shape = walls.value(c);
        if (shape != 0 && shape != 1)
            return;
        const Cell mount{shape == 1 ? c.x - 1 : c.x + 1, c.y + 1};
        if (inGrid(mount) && open.has(mount))
            backs.push_back({c, mount});
    });
    return backs;
}

std::vector<std::size_t> chooseMounts(std::span<const BackWall> backs, const CellMap& walls, const CellSet& open,
                                      const CellSet& used, const MountsQuery& q, const std::function<void()>& step) {
    std::vector<std::size_t> chosen;
    const auto lo = static_cast<std::size_t>(std::max<std::int64_t>(q.from - 1, 0));
    const auto hi = std::min(static_cast<std::size_t>(std::max<std::int64_t>(q.to - 1, 0)), q.path.size());
    if (lo >= hi)
        return chosen;
    for (std::size_t i = 0; i < backs.size(); ++i) {
        if (static_cast<std::int64_t>(chosen.size()) >= q.most)
            break;
        step();
        const BackWall& b = backs[i];
        if (walls.value(b.wall) != q.shape || !inGrid(b.mount) || !open.has(b.mount) || used.has(b.mount))
            continue;
        const bool nearPath = std::any_of(
            q.path.begin() + static_cast<std::ptrdiff_t>(lo), q.path.begin() + static_cast<std::ptrdiff_t>(hi),
            [&](Cell p) { return chebyshev(p.x, p.y, b.mount.x, b.mount.y) <= q.within; });
        if (!nearPath)
            continue;
        const bool apart = std::all_of(chosen.begin(), chosen.end(), [&](std::size_t j) {
            return chebyshev(b.wall.x, b.wall.y, backs[j].wall.x, backs[j].wall.y) >= q.apart;
        });
        if (apart)
            chosen.push_back(i);
    }
    return chosen;
}

bool straightBack(std::span<const BackWall> backs, const CellMap& walls, std::int64_t shape, Cell cell,
                  std::span<const Cell> avoid, Cell& found, const std::function<void()>& step) {
    const Step& one = shape == 0 ? kSides[0] : kSides[1];
    const Step& other = shape == 0 ? kSides[2] : kSides[3];
    std::int64_t best = -1;
    for (const BackWall& b : backs) {
        step();
        const Cell w = b.wall;
        if (walls.value(w) != shape || walls.value(std::int64_t{w.x} + one.dx, std::int64_t{w.y} + one.dy) != shape ||
            walls.value(std::int64_t{w.x} + other.dx, std::int64_t{w.y} + other.dy) != shape)
            continue;
        if (std::any_of(avoid.begin(), avoid.end(), [&](Cell a) { return chebyshev(w.x, w.y, a.x, a.y) <= 4; }))
            continue;
        const std::int64_t d = chebyshev(w.x, w.y, cell.x, cell.y);
        if (best < 0 || d < best) {
            best = d;
            found = w;
        }
    }
    return best >= 0;
}

} // namespace qor::mapgen
