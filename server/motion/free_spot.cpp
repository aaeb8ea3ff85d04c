#include "server/motion/free_spot.h"

#include "server/motion/wall_grid.h"
#include "server/world/handler_atom.h"
#include "server/world/world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr int n = FreeSpotSearch::cells;

// The cell of a coordinate, or -1 off the map (NaN and infinities included).
std::int32_t cellCoord(float v) noexcept {
    const double c = std::floor(static_cast<double>(v) / wallCellSize);
    if (!(c >= 0 && c < n))
        return -1;
    return static_cast<std::int32_t>(c);
}

float centreOf(std::int32_t c) noexcept {
    return (static_cast<float>(c) + 0.5f) * wallCellSize;
}

std::int32_t cellIndex(std::int32_t i, std::int32_t j) noexcept {
    return j * n + i;
}

bool isMagicWall(const World& world, std::int32_t i, std::int32_t j) {
    return std::any_of(world.magicWalls.begin(), world.magicWalls.end(),
                       [&](const MagicWall& m) { return m.cellX == i && m.cellY == j; });
}

bool isObstacle(const ServerObject& o) {
    if (o.hasClass(TRANSPORTER | HOLE | FIRE | DANGEROUS))
        return true;
    return o.shapeKind != 0 && !(o.flags & ALLOW_OVERLAP) && o.hasClass(OBSTACLE | DOOR | MONSTERGENERATOR | IMMOBILE);
}

bool candidate(const World& world, const FreeSpotSearch& s, FreeSpotSearch::Reach reach, std::int32_t i,
               std::int32_t j) {
    if (i < 1 || i > n - 2 || j < 1 || j > n - 2)
        return false;
    const float cx = centreOf(i), cy = centreOf(j);
    if (!cellOpen(world, i, j, cx, cy) || world.tileBit(cx, cy))
        return false;
    const std::uint8_t mark = s.marks[static_cast<std::size_t>(cellIndex(i, j)) * 4];
    switch (reach) {
        case FreeSpotSearch::Reach::nearestInReach:
            if (mark != FreeSpotSearch::fromPoint)
                return false;
            break;
        case FreeSpotSearch::Reach::nearestInPlayersReach:
            if (!(mark == FreeSpotSearch::fromPlayers || (mark == FreeSpotSearch::fromPoint && s.pointHoldsPlayers)))
                return false;
            break;
        case FreeSpotSearch::Reach::nearestOpen:
            break;
    }
    if (s.useObstacles)
        for (const auto& c : s.obstacles) {
            const float dx = c.x - cx, dy = c.y - cy;
            if (c.radius > std::sqrt(dx * dx + dy * dy))
                return false;
        }
    return true;
}

// One ring pass: the nearest candidate of the first ring that has one.
FreeSpot ringPass(const World& world, const FreeSpotSearch& s, FreeSpotSearch::Reach reach) {
    for (int k = 0; k <= s.rings; ++k) {
        bool any = false;
        float bestD = 0;
        FreeSpot best;
        for (int dy = -k; dy <= k; ++dy)
            for (int dx = -k; dx <= k; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != k)
                    continue;
                const std::int32_t i = s.cellX + dx, j = s.cellY + dy;
                if (!candidate(world, s, reach, i, j))
                    continue;
                const float ex = centreOf(i) - s.x, ey = centreOf(j) - s.y;
                const float d = ex * ex + ey * ey;
                if (!any || d < bestD) {
                    any = true;
                    bestD = d;
                    best = {true, centreOf(i), centreOf(j)};
                }
            }
        if (any)
            return best;
    }
    return {};
}

} // namespace

std::int32_t quarterOf(float x, float y) noexcept {
    const std::int32_t i = cellCoord(x), j = cellCoord(y);
    if (i < 0 || j < 0)
        return -1;
    const float t = x - static_cast<float>(i) * wallCellSize, u = y - static_cast<float>(j) * wallCellSize;
    int q;
    if (t > u)
        q = u < wallCellSize - t ? 0 : 1;
    else
        q = u < wallCellSize - t ? 3 : 2;
    return cellIndex(i, j) * 4 + q;
}

std::uint8_t wallShapeBits(std::int32_t shape) noexcept {
    static constexpr std::array<std::uint8_t, wallShapeCount> bits{10, 5, 15, 11, 7, 14, 13, 3, 6, 12, 9};
    return shape >= 0 && shape < wallShapeCount ? bits[static_cast<std::size_t>(shape)] : 0;
}

bool cellOpen(const World& world, std::int32_t i, std::int32_t j, float x, float y) {
    if (i < 1 || i > n - 2 || j < 1 || j > n - 2)
        return false;
    if (const WallCell* c = world.wallCell(i, j); c && !c->broken)
        return false;
    return !world.hasFloor || world.floorTypeAt(x, y) >= 0;
}

bool isFreeSpot(const World& world, float x, float y) {
    return cellOpen(world, cellCoord(x), cellCoord(y), x, y);
}

void floodMarks(const std::vector<std::uint8_t>& wallBits, std::vector<std::uint8_t>& marks, std::int32_t start,
                std::uint8_t mark) {
    if (start < 0 || marks[static_cast<std::size_t>(start)] != 0)
        return;
    std::vector<std::int32_t> stack;
    auto push = [&](std::int32_t q) {
        if (marks[static_cast<std::size_t>(q)] == 0) {
            marks[static_cast<std::size_t>(q)] = mark;
            stack.push_back(q);
        }
    };
    push(start);
    while (!stack.empty()) {
        const std::int32_t q = stack.back();
        stack.pop_back();
        const std::int32_t cell = q / 4, i = cell % n, j = cell / n;
        const std::uint8_t w = wallBits[static_cast<std::size_t>(cell)];
        const std::int32_t base = cell * 4;
        switch (q % 4) {
            case 0:
                if (!(w & 2))
                    push(base + 1);
                if (!(w & 1))
                    push(base + 3);
                if (j > 0)
                    push(cellIndex(i, j - 1) * 4 + 2);
                break;
            case 1:
                if (!(w & 2))
                    push(base + 0);
                if (!(w & 4))
                    push(base + 2);
                if (i < n - 1)
                    push(cellIndex(i + 1, j) * 4 + 3);
                break;
            case 2:
                if (!(w & 4))
                    push(base + 1);
                if (!(w & 8))
                    push(base + 3);
                if (j < n - 1)
                    push(cellIndex(i, j + 1) * 4 + 0);
                break;
            default:
                if (!(w & 8))
                    push(base + 2);
                if (!(w & 1))
                    push(base + 0);
                if (i > 0)
                    push(cellIndex(i - 1, j) * 4 + 1);
                break;
        }
    }
}

FreeSpot findFreeSpot(const World& world, int rings, const std::vector<std::pair<float, float>>& players, float x,
                      float y) {
    if (isFreeSpot(world, x, y))
        return {true, x, y};

    FreeSpotSearch s;
    s.rings = std::max(0, rings);
    s.x = x;
    s.y = y;
    s.cellX = cellCoord(x);
    s.cellY = cellCoord(y);
    // A point off the map has no cell to search round.
    if (s.cellX < 0 || s.cellY < 0)
        return {};

    for (const auto& [id, o] : world.objects) {
        if (o.flags & DESTROYED)
            continue;
        const bool start = o.typeAtom && atomIs(o.typeAtom, "PlayerStart");
        const bool inPlay = o.playerData && !o.playerData->observing && !(o.flags & DEAD);
        if (start || inPlay)
            if (const std::int32_t q = quarterOf(o.x, o.y); q >= 0)
                s.seeds.push_back(q);
    }
    for (const auto& [px, py] : players)
        if (const std::int32_t q = quarterOf(px, py); q >= 0)
            s.seeds.push_back(q);

    s.wallBits.assign(static_cast<std::size_t>(n) * n, 0);
    for (const auto& [cell, c] : world.wallRecords) {
        const auto [i, j] = cell;
        if (i < 0 || i >= n || j < 0 || j >= n || c.broken)
            continue;
        if (c.secret && c.openness > secret_state::blockingStep)
            continue;
        if (c.facing >= wallShapeCount || isMagicWall(world, i, j))
            continue;
        s.wallBits[static_cast<std::size_t>(cellIndex(i, j))] = wallShapeBits(c.facing);
    }

    s.marks.assign(static_cast<std::size_t>(n) * n * 4, FreeSpotSearch::unreached);
    floodMarks(s.wallBits, s.marks, quarterOf(x, y), FreeSpotSearch::fromPoint);
    for (const std::int32_t seed : s.seeds) {
        if (!s.pointHoldsPlayers && s.marks[static_cast<std::size_t>(seed)] == FreeSpotSearch::fromPoint)
            s.pointHoldsPlayers = true;
        floodMarks(s.wallBits, s.marks, seed, FreeSpotSearch::fromPlayers);
    }

    const float reach = static_cast<float>(s.rings + 2) * wallCellSize;
    for (const auto& [id, o] : world.objects) {
        if ((o.flags & DESTROYED) || o.holderId != 0 || !isObstacle(o))
            continue;
        if (!(std::fabs(o.x - x) <= reach && std::fabs(o.y - y) <= reach))
            continue;
        const float side = std::max(o.shapeWidth, o.shapeHeight);
        s.obstacles.push_back({o.x, o.y, 12.0f + std::max(o.shapeRadius, 0.71f * side)});
    }

    using Reach = FreeSpotSearch::Reach;
    std::vector<Reach> passes;
    if (s.pointHoldsPlayers)
        passes.push_back(Reach::nearestInReach);
    passes.insert(passes.end(), {Reach::nearestInPlayersReach, Reach::nearestInReach, Reach::nearestOpen});
    for (const Reach r : passes)
        for (const bool withObstacles : {true, false}) {
            s.useObstacles = withObstacles;
            if (const FreeSpot spot = ringPass(world, s, r); spot.found)
                return spot;
        }
    return {};
}

} // namespace qor::server
