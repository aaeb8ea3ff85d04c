// The wall grid's lookups and the ray test: standing walls, the shape a cell
// blocks with (doors, windows and secret walls included), the hits of a
// segment in one cell, and the walk of a segment through the cells it may
// touch.

#include "server/motion/wall_grid.h"
#include "server/motion/motion_rules.h"

#include "server/world/world.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor::server {

namespace {

constexpr std::array<qor::DirectionStep, 32> circleTable{{
    {-23, -23}, {-18, -27}, {-12, -30}, {-6, -31}, {0, -32}, {6, -31},  {12, -30},  {18, -27},
    {23, -23},  {27, -18},  {30, -12},  {31, -6},  {32, 0},  {31, 6},   {30, 12},   {27, 18},
    {23, 23},   {18, 27},   {12, 30},   {6, 31},   {0, 32},  {-6, 31},  {-12, 30},  {-18, 27},
    {-23, 23},  {-27, 18},  {-30, 12},  {-31, 6},  {-32, 0}, {-31, -6}, {-30, -12}, {-27, -18},
}};

constexpr std::uint32_t doorGate = 0x4; // the GATE subclass of doors

bool inGrid(std::int32_t c) noexcept {
    return c >= 0 && c < wallGridSize;
}

// A coordinate held a little outside the grid's span before it becomes a cell:
// the walk only needs to know on which side of the grid a far point lies, and
// a far point must not turn into INT32_MIN and reverse the walk.
double heldNearGrid(double v) noexcept {
    constexpr double low = -2.0 * wallCellSize, high = (wallGridSize + 2.0) * wallCellSize;
    return v < low ? low : (v > high ? high : v);
}

std::int32_t cellNearGrid(double v) noexcept {
    // wallCellOf of a value held near the grid, which always fits: the plain
    // truncation, with NaN still giving INT32_MIN. Rays take it per column.
    const double scaled = heldNearGrid(v) * static_cast<double>(wallCellScale);
    return scaled == scaled ? static_cast<std::int32_t>(scaled) : std::numeric_limits<std::int32_t>::min();
}

bool inRange(float v, float a, float b) noexcept {
    return v >= std::min(a, b) && v <= std::max(a, b);
}

} // namespace

std::int32_t wallCellOf(double coordinate) noexcept {
    // floatToInt32 written out, so that the walks through the grid need no
    // call per cell: truncation, and INT32_MIN for what does not fit or NaN.
    const double v = coordinate * static_cast<double>(wallCellScale);
    return v > -2147483649.0 && v < 2147483648.0 ? static_cast<std::int32_t>(v)
                                                 : std::numeric_limits<std::int32_t>::min();
}

qor::DirectionStep circleOffset32(std::uint32_t index) noexcept {
    return circleTable[index % 32];
}

WallCell* World::wallAt(std::int32_t cx, std::int32_t cy) const {
    if (((static_cast<std::int64_t>(cx) + cy) & 1) != 0)
        return nullptr;
    WallCell* c = wallCell(cx, cy);
    if (!c || c->broken || c->doorId != 0)
        return nullptr;
    return c;
}

std::optional<std::pair<std::int32_t, std::int32_t>> World::doorCell(std::uint32_t doorId) const {
    for (const auto& [cell, record] : wallRecords)
        if (record.doorId == doorId)
            return cell;
    return std::nullopt;
}

std::int32_t World::wallShapeAt(std::int32_t cx, std::int32_t cy, std::uint32_t mode) const {
    if (!inGrid(cx) || !inGrid(cy))
        return -1;
    const std::size_t i = WallRecords::gridIndex(cx, cy);
    if (!wallRecords.gridHas(i))
        return -1;
    const WallCell* c = wallRecords.gridRecord(i);
    if (c->broken)
        return -1;
    if (c->doorId != 0) {
        if (!(mode & shape_mode::Doors))
            return -1;
        const ServerObject* door = objectById(c->doorId);
        if (!door || door->destroyed())
            return -1;
        if (!(mode & shape_mode::AnyDoor) && (door->subclasses & doorGate))
            return -1;
        if (door->doorCurrentSwing != door->doorDirection)
            return -1;
        const qor::DirectionStep o = circleOffset32(door->doorCurrentSwing);
        if (o.x == 0 || o.y == 0)
            return -1;
        return (o.x > 0) == (o.y > 0) ? 1 : 0;
    }
    if (c->window && !(mode & shape_mode::Windows))
        return -1;
    if (c->secret && c->openness > secret_state::blockingStep)
        return -1;
    return c->facing;
}

int World::wallHitInCell(std::int32_t cx, std::int32_t cy, const Segment& segment, std::array<RayPoint, 2>& out,
                         std::uint32_t mode) const {
    if (!inGrid(cx) || !inGrid(cy))
        return 0;
    const std::size_t index = WallRecords::gridIndex(cx, cy);
    if (!wallRecords.gridHas(index))
        return 0;
    const WallCell* c = wallRecords.gridRecord(index);
    const double left = static_cast<double>(cx) * wallCellSize, top = static_cast<double>(cy) * wallCellSize;
    if (mode & ray_mode::NearWindowsPass) {
        const double dx = left + 11.5 - segment.x1, dy = top + 11.5 - segment.y1;
        if (dx * dx + dy * dy < 60.0 * 60.0)
            mode |= ray_mode::WindowsPass;
    }
    const std::int32_t shape = wallShapeAt(cx, cy,
                                           ((mode & ray_mode::WindowsPass) ? 0u : std::uint32_t{shape_mode::Windows}) |
                                               ((mode & ray_mode::Doors) ? std::uint32_t{shape_mode::Doors} : 0u));
    if (shape < 0 || shape >= wallShapeCount)
        return 0;
    if (!(mode & ray_mode::Doors) && (((cx + cy) & 1) != 0 || c->doorId != 0))
        return 0;
    const bool touchOpened =
        (mode & ray_mode::TouchOpenedPass) && c->secret && (c->secretFlags & secret_flag::OpensOnTouch);
    if (c->material < wallMaterialFlags.size()) {
        const std::uint32_t kind = wallMaterialFlags[c->material];
        if (touchOpened || (kind & wall_kind_flag::NeverBlocks) ||
            ((mode & ray_mode::SightOnly) && !(kind & wall_kind_flag::BlocksSight)))
            return 0;
    } else if (touchOpened || (mode & ray_mode::SightOnly)) {
        return 0;
    }

    const WallShape& s = wallShapes[static_cast<std::size_t>(shape)];
    const double x0 = segment.x1, y0 = segment.y1;
    const double dx = static_cast<double>(segment.x2) - x0, dy = static_cast<double>(segment.y2) - y0;
    int count = 0;
    auto keep = [&](const WallDiagonal& d, double numerator, double denominator) {
        if (!d.present || denominator == 0)
            return;
        const double t = numerator / denominator;
        const float px = static_cast<float>(x0 + t * dx), py = static_cast<float>(y0 + t * dy);
        const float offset = px - static_cast<float>(left);
        if (offset >= d.from && offset <= d.to && inRange(px, segment.x1, segment.x2) &&
            inRange(py, segment.y1, segment.y2))
            out[static_cast<std::size_t>(count++)] = {px, py};
    };
    // The main diagonal: y - top = x - left; the cross one: x + y = left + top + 23.
    keep(s.main, (x0 - left) - (y0 - top), dy - dx);
    keep(s.cross, left + top + wallCellSize - x0 - y0, dx + dy);
    if (count == 2) {
        const double d0 = (out[0].x - x0) * (out[0].x - x0) + (out[0].y - y0) * (out[0].y - y0);
        const double d1 = (out[1].x - x0) * (out[1].x - x0) + (out[1].y - y0) * (out[1].y - y0);
        if (d1 < d0)
            std::swap(out[0], out[1]);
    }
    return count;
}

namespace {

// Whether the segment meets a wall in the grid cell (cx, cy), which has a
// record; the nearer hit goes to out.
bool hitsCell(const World& w, std::int32_t cx, std::int32_t cy, const Segment& segment, std::uint32_t mode,
              RayHit* out) {
    std::array<RayPoint, 2> points;
    if (w.wallHitInCell(cx, cy, segment, points, mode) == 0)
        return false;
    if (out)
        *out = {points[0].x, points[0].y, cx, cy};
    return true;
}

// The cells of one line of the grid, itself in the grid, from `from` to `to`
// inclusive; the part outside the grid holds no wall and is passed over.
// `first(from, to)` gives the first cell with a record in such a range (both
// ends in the grid) or -1, and only those cells are tested, in the same order.
template <class First, class HitAt>
bool lineHits(std::int32_t from, std::int32_t to, First&& first, HitAt&& hitAt) {
    const std::int32_t step = to >= from ? 1 : -1;
    if (step > 0) {
        from = std::max(from, 0);
        to = std::min(to, wallGridSize - 1);
        if (from > to)
            return false;
    } else {
        from = std::min(from, wallGridSize - 1);
        to = std::max(to, 0);
        if (from < to)
            return false;
    }
    for (std::int32_t c = first(from, to); c >= 0; c = c == to ? -1 : first(c + step, to))
        if (hitAt(c))
            return true;
    return false;
}

// The walk of a ray whose ends lie in different rows and columns: along the
// major axis (a) one grid line at a time and, in each, the minor-axis cells
// (b) the segment passes, one more on either side. Kept apart from the
// straight rays, most of which stay within a cell or two.
// It answers whether the ray is clear; the ray comes as its ends and its
// start's cell, so that the ray test hands over to it without a frame of its
// own.
[[gnu::noinline]] bool walkClear(const World& w, std::uint32_t mode, RayHit* out, float rx0, float ry0, float rx1,
                                 float ry1, std::int32_t startX, std::int32_t startY) {
    const Segment segment{rx0, ry0, rx1, ry1};
    const std::int32_t endX = cellNearGrid(rx1), endY = cellNearGrid(ry1);
    // Along each line of a walk along x the cells lie along y, and the other
    // way about.
    const WallRecords& walls = w.wallRecords;
    auto walk = [&](double a0, double b0, double a1, double b1, std::int32_t startA, std::int32_t endA, auto&& first,
                    auto&& cellAt) {
        const double sa = a1 > a0 ? 1 : -1, sb = b1 >= b0 ? 1 : -1;
        const std::int32_t stepB = b1 >= b0 ? 1 : -1;
        const double slope = (b1 - b0) / (a1 - a0);
        // A hit point lies in its cell and on the segment, each within a
        // rounding of the float point, so a cell whose span along b is
        // farther than this from the segment's part in the line has none;
        // the line's outer cells are passed by it without a test.
        const double reach = 1 + 0.001 * std::fabs(slope);
        // The lines follow one another a cell apart (the cell of a point just
        // past a line's far edge is the next line's), and a line's near edge
        // is the last one's far edge, the same whole number: the segment's b
        // there is carried over, not worked out again.
        const std::int32_t stepA = sa > 0 ? 1 : -1;
        double bFar = b0 + ((startA * static_cast<double>(wallCellSize) + (sa > 0 ? 0 : wallCellSize)) - a0) * slope;
        for (std::int32_t a = startA;;) {
            const double far = a * static_cast<double>(wallCellSize) + (sa > 0 ? wallCellSize : 0);
            double bIn = bFar, bOut = b0 + (far - a0) * slope;
            bFar = bOut;
            if (sb > 0) {
                bIn = std::max(bIn, b0);
                bOut = std::min(bOut, b1);
            } else {
                bIn = std::min(bIn, b0);
                bOut = std::max(bOut, b1);
            }
            const std::int32_t firstB = cellNearGrid(bIn) - stepB, last = cellNearGrid(bOut) + stepB;
            if ((last - firstB) * stepB >= 0 &&
                lineHits(
                    firstB, last, [&](std::int32_t from, std::int32_t to) { return first(a, from, to); },
                    [&, low = std::min(bIn, bOut) - reach, high = std::max(bIn, bOut) + reach](std::int32_t b) {
                        const double edge = b * static_cast<double>(wallCellSize);
                        return edge <= high && edge + wallCellSize >= low && cellAt(a, b);
                    }))
                return true;
            if (a == endA || !inGrid(a + stepA))
                return false;
            a += stepA;
        }
    };
    const double x0 = segment.x1, y0 = segment.y1, x1 = segment.x2, y1 = segment.y2;
    const double dx = x1 - x0, dy = y1 - y0;
    if (std::fabs(dy) >= std::fabs(dx))
        return !walk(
            x0, y0, x1, y1, startX, endX,
            [&](std::int32_t a, std::int32_t from, std::int32_t to) { return walls.firstAlongY(a, from, to); },
            [&](std::int32_t a, std::int32_t b) { return hitsCell(w, a, b, segment, mode, out); });
    return !walk(
        y0, x0, y1, x1, startY, endY,
        [&](std::int32_t a, std::int32_t from, std::int32_t to) { return walls.firstAlongX(a, from, to); },
        [&](std::int32_t a, std::int32_t b) { return hitsCell(w, b, a, segment, mode, out); });
}

// Whether a ray whose ends lie in one column (or one row) is clear, tested
// cell by cell from `first`, the first cell on its way with a record: the
// ray test hands over to it, as to the walk, once it has found one.
[[gnu::noinline]] bool straightClear(const World& w, std::uint32_t mode, RayHit* out, float x0, float y0, float x1,
                                     float y1, std::int32_t startX, std::int32_t startY, std::int32_t first) {
    const Segment segment{x0, y0, x1, y1};
    const WallRecords& walls = w.wallRecords;
    const bool alongY = startX == cellNearGrid(x1);
    const std::int32_t from = alongY ? startY : startX;
    const std::int32_t to = std::clamp(alongY ? cellNearGrid(y1) : cellNearGrid(x1), 0, wallGridSize - 1);
    const std::int32_t step = to >= from ? 1 : -1;
    for (std::int32_t c = first; c >= 0;) {
        if (alongY ? hitsCell(w, startX, c, segment, mode, out) : hitsCell(w, c, startY, segment, mode, out))
            return false;
        if (c == to)
            break;
        c = alongY ? walls.firstAlongY(startX, c + step, to) : walls.firstAlongX(startY, c + step, to);
    }
    return true;
}

} // namespace

bool World::traceRay(std::uint32_t mode, RayHit* out, float x0, float y0, float x1, float y1) const {
    // A ray with a non-finite end has no cells to walk: it is blocked, like one
    // that starts outside the grid (a non-finite start has no cell in it).
    const std::int32_t startX = wallCellOf(x0), startY = wallCellOf(y0);
    if (!inGrid(startX) || !inGrid(startY) || !std::isfinite(x1) || !std::isfinite(y1))
        return false;
    const std::int32_t endX = cellNearGrid(x1), endY = cellNearGrid(y1);
    if (startX != endX && startY != endY)
        return walkClear(*this, mode, out, x0, y0, x1, y1, startX, startY);
    // Most straight rays pass no cell with a record, which the presence bits
    // show here a word at a time. The start's cell is in the grid; the part
    // of the way outside it holds no wall.
    const bool alongY = startX == endX;
    const std::int32_t from = alongY ? startY : startX;
    const std::int32_t to = std::clamp(alongY ? endY : endX, 0, wallGridSize - 1);
    const std::int32_t first =
        alongY ? wallRecords.firstAlongY(startX, from, to) : wallRecords.firstAlongX(startY, from, to);
    return first < 0 || straightClear(*this, mode, out, x0, y0, x1, y1, startX, startY, first);
}

bool MotionRules::traceRay(World& world, std::uint32_t mask, float x0, float y0, float x1, float y1) {
    return world.traceRay(mask, nullptr, x0, y0, x1, y1);
}

bool MotionRules::traceRayHit(World& world, std::uint32_t mask, float x0, float y0, float x1, float y1, WallHit& hit) {
    hit = WallHit{};
    RayHit h{0, 0, -1, -1};
    if (world.traceRay(mask, &h, x0, y0, x1, y1))
        return true;
    hit.cellX = h.cellX;
    hit.cellY = h.cellY;
    return false;
}

bool MotionRules::rayWallPoint(World& world, std::uint32_t mask, float x0, float y0, float& x1, float& y1) {
    RayHit h{0, 0, -1, -1};
    if (world.traceRay(mask, &h, x0, y0, x1, y1))
        return true;
    // A ray blocked without a hit (a start off the grid, a non-finite end)
    // ends where it began.
    x1 = h.cellX >= 0 ? h.x : x0;
    y1 = h.cellX >= 0 ? h.y : y0;
    return false;
}

} // namespace qor::server
