// The floor tile type under a point: the diamond tile of the 46-unit floor
// lattice that holds it, then the edge pieces of the neighbouring floors that
// lap over the part of the tile where the point lies.

#include "server/motion/motion_rules.h"
#include "server/world/world.h"

#include <cstdint>

namespace qor::server {

namespace {

// 1/46 in single precision.
constexpr double floorScale = 0.021739130839705467;

// Whether an edge piece covers the point at (m, n) of its diamond half.
bool edgeApplies(const FloorEdge& e, int m, int n) {
    const int a = e.kindByteB, b = e.kindByteA, c = e.last;
    bool lower = m < n;
    bool g = n >= m;
    const bool onCross = m == 46 - n;
    const bool before = m < 46 - n;
    const bool onMain = m == n;
    int kind;
    if (a == 3 && b == 3) {
        kind = c;
    } else if (c == 0) {
        if (onMain)
            return onCross || !before;
        kind = 0;
        g = lower;
    } else if (c < a - 1) {
        if (onMain)
            return true;
        kind = 1;
        g = lower;
    } else if (c == a - 1) {
        if (onMain)
            return onCross || before;
        kind = 2;
        g = lower;
    } else if (c < a + 2 * b - 4) {
        kind = 3 + ((c ^ a) & 1);
    } else if (c == a + 2 * b - 4) {
        if (onMain)
            return onCross || !before;
        kind = 5;
        g = lower;
    } else if (c <= 2 * (a + b - 3)) {
        if (onMain)
            return true;
        kind = 6;
        g = lower;
    } else if (c == 2 * b + 2 * a - 5) {
        if (onMain)
            return onCross || before;
        kind = 7;
        g = lower;
    } else {
        kind = c - 2 * a - 2 * b + 12;
    }
    if (onCross || !before) {
        switch (kind) {
            case 0:
            case 1:
                return g;
            case 2:
                return g && onCross;
            case 3:
            case 8:
            case 11:
                return true;
            case 4:
                return onCross;
            case 5:
            case 6:
                return !lower;
            case 7:
                return !lower && onCross;
            case 9:
                return onCross || g;
            case 10:
                return !lower || onCross;
            default:
                return false;
        }
    }
    switch (kind) {
        case 1:
        case 2:
        case 8:
            return g;
        case 4:
        case 9:
        case 10:
            return true;
        case 6:
        case 7:
        case 11:
            return !lower;
        default:
            return false;
    }
}

// The type of a half with edge pieces at (m, n): the last piece that covers
// the point, else the half's own kind. Out of line: most halves have no
// pieces, and the loop would make every ask save registers.
[[gnu::noinline]] std::int32_t edgedType(const FloorTile& half, int m, int n) {
    std::int32_t type = static_cast<std::int16_t>(half.kind);
    for (const FloorEdge& e : half.edges)
        if (edgeApplies(e, m, n))
            type = e.first;
    return type;
}

} // namespace

namespace {

// Where (x, y) lies on the floor: the half's place as FloorMemo holds it and
// the point's place (m, n) within the half. False off the asked tiles.
inline bool floorPlace(float x, float y, std::uint32_t& half, int& m, int& n) {
    const double fx = static_cast<double>(x) + 11.5, fy = static_cast<double>(y) + 11.5;
    // Only tiles 2 to 126 are asked: a lattice coordinate in [2, 127)
    // truncates into them, and any other (NaN among them) lies off.
    const auto sx = static_cast<float>(fx * floorScale), sy = static_cast<float>(fy * floorScale);
    if (!(sx >= 2 && sx < 127 && sy >= 2 && sy < 127))
        return false;
    const auto tx = static_cast<std::int32_t>(sx), ty = static_cast<std::int32_t>(sy);
    // There both coordinates are positive and far below 2^31, so a plain
    // truncation and an unsigned remainder give the place within the tile.
    m = static_cast<int>(static_cast<std::uint32_t>(fx) % 46u);
    n = static_cast<int>(static_cast<std::uint32_t>(fy) % 46u);
    std::int32_t cellX = tx, cellY = ty;
    bool first;
    if (n >= m && n < 46 - m) {
        cellX = tx - 1;
        first = true;
        m += 23;
    } else if (n >= m) {
        first = false;
        n -= 23;
    } else if (n < 46 - m) {
        cellY = ty - 1;
        first = false;
        n += 23;
    } else {
        first = true;
        m -= 23;
    }
    half =
        (static_cast<std::uint32_t>(cellX) * floorGridSize + static_cast<std::uint32_t>(cellY)) * 2 + (first ? 1u : 0u);
    return true;
}

const FloorTile& floorHalf(const std::vector<FloorCell>& floor, std::uint32_t half) {
    const FloorCell& cell = floor[half / 2];
    return (half & 1) ? cell.top : cell.bottom;
}

} // namespace

void World::indexFloor() {
    floorHalfKinds.resize(floor.size() * 2);
    for (std::uint32_t at = 0; at < floorHalfKinds.size(); ++at) {
        const FloorTile& half = floorHalf(floor, at);
        floorHalfKinds[at] = half.edges.empty() ? static_cast<std::int16_t>(half.kind) : floorHalfEdged;
    }
}

std::int32_t World::floorTypeAt(float x, float y) const {
    if (floor.size() != static_cast<std::size_t>(floorGridSize) * floorGridSize)
        return -1;
    std::uint32_t at = 0;
    int m = 0, n = 0;
    if (!floorPlace(x, y, at, m, n))
        return -1;
    if (floorHalfKinds.size() == floor.size() * 2)
        if (const std::int32_t kind = floorHalfKinds[at]; kind != floorHalfEdged)
            return kind;
    const FloorTile& half = floorHalf(floor, at);
    if (half.edges.empty())
        return static_cast<std::int16_t>(half.kind);
    return edgedType(half, m, n);
}

std::int32_t World::floorTypeAt(float x, float y, FloorMemo& memo) const {
    if (floor.size() != static_cast<std::size_t>(floorGridSize) * floorGridSize)
        return -1;
    std::uint32_t at = 0;
    int m = 0, n = 0;
    if (!floorPlace(x, y, at, m, n))
        return -1;
    if (at == memo.half)
        return memo.kind;
    if (floorHalfKinds.size() == floor.size() * 2)
        if (const std::int32_t kind = floorHalfKinds[at]; kind != floorHalfEdged) {
            memo = {at, kind};
            return kind;
        }
    const FloorTile& half = floorHalf(floor, at);
    if (!half.edges.empty())
        return edgedType(half, m, n);
    memo = {at, static_cast<std::int16_t>(half.kind)};
    return memo.kind;
}

bool World::tileBit(float x, float y) const {
    const std::int32_t type = floorTypeAt(x, y);
    return type >= 0 && static_cast<std::size_t>(type) < noTeleportKinds.size() &&
           noTeleportKinds[static_cast<std::size_t>(type)];
}

bool MotionRules::tileBit(World& world, float x, float y) {
    return world.tileBit(x, y);
}

} // namespace qor::server
