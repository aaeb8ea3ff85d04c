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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // truncation. The value is never NaN: the rays' ends are finite, and so
    // is every point of a walk between them. Rays take it per line.
    return static_cast<std::int32_t>(heldNearGrid(v) * static_cast<double>(wallCellScale));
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

std::int32_t World::wallShapeAt(std::int32_t cx, std::int32_t cy, std::uint32_t mode) const {
    // Both in the grid when neither has a bit outside 0 to 255.
    if ((static_cast<std::uint32_t>(cx) | static_cast<std::uint32_t>(cy)) >= static_cast<std::uint32_t>(wallGridSize))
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
    return shapeOfWall(*c, (mode & shape_mode::Windows) != 0);
}

namespace {

// The shape with which the grid cell (cx, cy), whose record is c, blocks
// the segment in this mode, or -1 when it blocks nothing: the tests of
// World::wallHitInCell before its geometry, cheap enough to make before a
// call. Only a window needs the distance from the start, so only a window
// works it out.
[[gnu::always_inline]] inline std::int32_t blockingShape(const World& w, const WallCell& c, std::int32_t cx,
                                                         std::int32_t cy, const Segment& segment, std::uint32_t mode) {
    std::int32_t shape = 0;
    if (c.doorId != 0) {
        // A door's cell blocks only when doors are tested, with the door's
        // present shape.
        if (!(mode & ray_mode::Doors))
            return -1;
        shape = w.wallShapeAt(cx, cy, shape_mode::Doors);
    } else {
        // A wall off the cells of even x + y blocks only when doors are
        // tested.
        if (!(mode & ray_mode::Doors) && ((cx + cy) & 1) != 0)
            return -1;
        bool windowsPass = (mode & ray_mode::WindowsPass) != 0;
        if (c.window && !windowsPass && (mode & ray_mode::NearWindowsPass)) {
            const double dx = static_cast<double>(cx) * wallCellSize + 11.5 - segment.x1;
            const double dy = static_cast<double>(cy) * wallCellSize + 11.5 - segment.y1;
            windowsPass = dx * dx + dy * dy < 60.0 * 60.0;
        }
        shape = shapeOfWall(c, !windowsPass);
    }
    if (shape < 0 || shape >= wallShapeCount)
        return -1;
    const bool touchOpened =
        (mode & ray_mode::TouchOpenedPass) && c.secret && (c.secretFlags & secret_flag::OpensOnTouch);
    if (c.material < w.wallMaterialFlags.size()) {
        const std::uint32_t kind = w.wallMaterialFlags[c.material];
        if (touchOpened || (kind & wall_kind_flag::NeverBlocks) ||
            ((mode & ray_mode::SightOnly) && !(kind & wall_kind_flag::BlocksSight)))
            return -1;
    } else if (touchOpened || (mode & ray_mode::SightOnly)) {
        return -1;
    }
    return shape;
}

// A cell's entry in the wall shape table (World::wallShapeCells): the shape
// its record blocks with in every mode that tests it (low bits; `none` when
// it blocks in no mode, as a cell without a record), and what decides the
// modes in which it does not: whether it is a window, a secret wall that
// opens on touch, or of a kind that lets sight through. A door's cell is
// only marked: its shape is the door's present one, read at the ray.
namespace shape_cell {
enum : std::uint8_t {
    ShapeBits = 0x0F,
    None = 0x0F,
    Door = 0x10,
    Window = 0x20,
    TouchOpens = 0x40,
    SightPasses = 0x80,
};
}
static_assert(wallShapeCount <= shape_cell::None);

std::uint8_t shapeCellOf(const World& w, const WallCell& c) {
    if (c.doorId != 0)
        return shape_cell::Door;
    std::uint8_t cell = 0;
    bool neverBlocks = false;
    if (c.window)
        cell |= shape_cell::Window;
    if (c.secret && (c.secretFlags & secret_flag::OpensOnTouch))
        cell |= shape_cell::TouchOpens;
    if (c.material < w.wallMaterialFlags.size()) {
        const std::uint32_t kind = w.wallMaterialFlags[c.material];
        neverBlocks = (kind & wall_kind_flag::NeverBlocks) != 0;
        if (!(kind & wall_kind_flag::BlocksSight))
            cell |= shape_cell::SightPasses;
    } else {
        cell |= shape_cell::SightPasses;
    }
    // A window's shape is kept: whether it blocks depends on the mode.
    const std::int32_t shape = neverBlocks ? -1 : shapeOfWall(c, true);
    if (shape < 0 || shape >= wallShapeCount)
        return shape_cell::None;
    return static_cast<std::uint8_t>(cell | shape);
}

// blockingShape answered from the cell's table entry; only a door's cell
// reads its record (and its door).
[[gnu::always_inline]] inline std::int32_t tableShape(const World& w, std::uint8_t cell, std::int32_t cx,
                                                      std::int32_t cy, const Segment& segment, std::uint32_t mode) {
    if (cell & shape_cell::Door)
        return blockingShape(w, *w.wallRecords.gridRecord(WallRecords::gridIndex(cx, cy)), cx, cy, segment, mode);
    const std::int32_t shape = cell & shape_cell::ShapeBits;
    if (shape == shape_cell::None)
        return -1;
    if (!(mode & ray_mode::Doors) && ((cx + cy) & 1) != 0)
        return -1;
    if (cell & shape_cell::Window) {
        if (mode & ray_mode::WindowsPass)
            return -1;
        if (mode & ray_mode::NearWindowsPass) {
            const double dx = static_cast<double>(cx) * wallCellSize + 11.5 - segment.x1;
            const double dy = static_cast<double>(cy) * wallCellSize + 11.5 - segment.y1;
            if (dx * dx + dy * dy < 60.0 * 60.0)
                return -1;
        }
    }
    if ((mode & ray_mode::TouchOpenedPass) && (cell & shape_cell::TouchOpens))
        return -1;
    if ((mode & ray_mode::SightOnly) && (cell & shape_cell::SightPasses))
        return -1;
    return shape;
}

// The points where the segment meets the diagonals of a shape in the grid
// cell (cx, cy), the nearer to its start first.
[[gnu::always_inline]] inline int shapeHits(std::int32_t shape, std::int32_t cx, std::int32_t cy,
                                            const Segment& segment, std::array<RayPoint, 2>& out) {
    const double left = static_cast<double>(cx) * wallCellSize, top = static_cast<double>(cy) * wallCellSize;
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

} // namespace

int World::wallHitInCell(std::int32_t cx, std::int32_t cy, const Segment& segment, std::array<RayPoint, 2>& out,
                         std::uint32_t mode) const {
    if (!inGrid(cx) || !inGrid(cy))
        return 0;
    const std::size_t index = WallRecords::gridIndex(cx, cy);
    if (!wallRecords.gridHas(index))
        return 0;
    // The shape as the rays read it, from the wall shape table.
    const std::int32_t shape = tableShape(*this, wallShapeTable()[index], cx, cy, segment, mode);
    return shape < 0 ? 0 : shapeHits(shape, cx, cy, segment, out);
}

void World::buildWallShapeTable() const {
    wallShapeCells.assign(wallGridCells, shape_cell::None);
    for (const auto& [cell, record] : wallRecords)
        if (WallRecords::onGridCell(cell.first, cell.second))
            wallShapeCells[WallRecords::gridIndex(cell.first, cell.second)] = shapeCellOf(*this, record);
    wallShapesStale = false;
}

void World::noteWallChange(std::int32_t cx, std::int32_t cy) {
    countWallChange();
    if (wallShapesStale || !WallRecords::onGridCell(cx, cy))
        return;
    const std::size_t i = WallRecords::gridIndex(cx, cy);
    wallShapeCells[i] =
        wallRecords.gridHas(i) ? shapeCellOf(*this, *wallRecords.gridRecord(i)) : std::uint8_t{shape_cell::None};
}

namespace {

// A ray as the walks take it: its ends, the start's cell (in the grid) and
// the end's (held near the grid).
struct Ray {
    Segment segment;
    std::int32_t startX, startY, endX, endY;
    // The wall shape table, or null for a ray that reads the records.
    const std::uint8_t* shapes;
};

// The shape with which the ray's grid cell (cx, cy), which has a record,
// blocks it, or -1.
[[gnu::always_inline]] inline std::int32_t rayShape(const World& w, std::int32_t cx, std::int32_t cy, const Ray& ray,
                                                    std::uint32_t mode) {
    const std::size_t i = WallRecords::gridIndex(cx, cy);
    if (ray.shapes)
        return tableShape(w, ray.shapes[i], cx, cy, ray.segment, mode);
    return blockingShape(w, *w.wallRecords.gridRecord(i), cx, cy, ray.segment, mode);
}

// Whether the segment meets the shape in the grid cell (cx, cy); the nearer
// hit goes to out.
[[gnu::noinline]] bool shapeBlocks(std::int32_t shape, std::int32_t cx, std::int32_t cy, const Segment& segment,
                                   RayHit* out) {
    std::array<RayPoint, 2> points;
    if (shapeHits(shape, cx, cy, segment, points) == 0)
        return false;
    if (out)
        *out = {points[0].x, points[0].y, cx, cy};
    return true;
}

// Whether the ray meets a wall in the grid cell (cx, cy), which has a
// record; the nearer hit goes to out. A cell that blocks nothing in the
// ray's mode is passed without a call.
[[gnu::always_inline]] inline bool hitsCell(const World& w, std::int32_t cx, std::int32_t cy, const Ray& ray,
                                            std::uint32_t mode, RayHit* out) {
    const std::int32_t shape = rayShape(w, cx, cy, ray, mode);
    return shape >= 0 && shapeBlocks(shape, cx, cy, ray.segment, out);
}

// hitsCell as a call of its own, with the geometry in it: the walk's line
// loop stays small.
[[gnu::noinline]] bool hitsCellCalled(const World& w, std::int32_t cx, std::int32_t cy, const Ray& ray,
                                      std::uint32_t mode, RayHit* out) {
    std::array<RayPoint, 2> points;
    if (ray.shapes) {
        if (w.wallHitInCell(cx, cy, ray.segment, points, mode) == 0)
            return false;
    } else if (const std::int32_t shape = rayShape(w, cx, cy, ray, mode);
               shape < 0 || shapeHits(shape, cx, cy, ray.segment, points) == 0) {
        return false;
    }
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
// axis of the smaller move (a), one grid line at a time from the line
// `firstA` on, and in each the cells along the other axis (b) that the
// segment passes, one more on either side. The lines before `firstA` must
// hold no record among those cells. Kept apart from the straight rays, most
// of which stay within a cell or two. It answers whether the ray is clear.
[[gnu::noinline]] bool walkClear(const World& w, std::uint32_t mode, RayHit* out, const Ray& ray, bool steep,
                                 std::int32_t firstA) {
    const Segment& segment = ray.segment;
    // Along each line of a walk along x the cells lie along y, and the other
    // way about.
    const WallRecords& walls = w.wallRecords;
    auto walk = [&](double a0, double b0, double a1, double b1, std::int32_t endA, auto&& first, auto&& cellAt) {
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
        // there is carried over, not worked out again. (Worked out for the
        // first line walked, it is the same number as carried.)
        const std::int32_t stepA = sa > 0 ? 1 : -1;
        double bFar = b0 + ((firstA * static_cast<double>(wallCellSize) + (sa > 0 ? 0 : wallCellSize)) - a0) * slope;
        // Every line's cells lie between the ends' cells, one more either
        // side (and one more for a line's edge rounded a little past an
        // end): a line with no record there is passed without its own span.
        const std::int32_t bandLow = std::max(std::min(cellNearGrid(b0), cellNearGrid(b1)) - 2, 0);
        const std::int32_t bandHigh = std::min(std::max(cellNearGrid(b0), cellNearGrid(b1)) + 2, wallGridSize - 1);
        if (bandLow > bandHigh)
            return false;
        for (std::int32_t a = firstA;;) {
            const double far = a * static_cast<double>(wallCellSize) + (sa > 0 ? wallCellSize : 0);
            if (first(a, bandLow, bandHigh) < 0) {
                bFar = b0 + (far - a0) * slope;
                if (a == endA || !inGrid(a + stepA))
                    return false;
                a += stepA;
                continue;
            }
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
    if (steep)
        return !walk(
            x0, y0, x1, y1, ray.endX,
            [&](std::int32_t a, std::int32_t from, std::int32_t to) { return walls.firstAlongY(a, from, to); },
            [&](std::int32_t a, std::int32_t b) { return hitsCellCalled(w, a, b, ray, mode, out); });
    return !walk(
        y0, x0, y1, x1, ray.endY,
        [&](std::int32_t a, std::int32_t from, std::int32_t to) { return walls.firstAlongX(a, from, to); },
        [&](std::int32_t a, std::int32_t b) { return hitsCellCalled(w, b, a, ray, mode, out); });
}

// Whether a ray whose ends lie in one column (or one row) is clear, tested
// cell by cell from `first`, the first cell on its way with a record: the
// ray test hands over to it, as to the walk, once it has found one.
[[gnu::noinline]] bool straightClear(const World& w, std::uint32_t mode, RayHit* out, const Ray& ray,
                                     std::int32_t first) {
    const WallRecords& walls = w.wallRecords;
    const bool alongY = ray.startX == ray.endX;
    const std::int32_t from = alongY ? ray.startY : ray.startX;
    const std::int32_t to = std::clamp(alongY ? ray.endY : ray.endX, 0, wallGridSize - 1);
    const std::int32_t step = to >= from ? 1 : -1;
    for (std::int32_t c = first; c >= 0;) {
        if (alongY ? hitsCell(w, ray.startX, c, ray, mode, out) : hitsCell(w, c, ray.startY, ray, mode, out))
            return false;
        if (c == to)
            break;
        c = alongY ? walls.firstAlongY(ray.startX, c + step, to) : walls.firstAlongX(ray.startY, c + step, to);
    }
    return true;
}

// A walk of at most this many lines is first tested as a whole against the
// presence bits.
constexpr std::int32_t shortWalkLines = 4;

// The ray test of a ray whose cells may hold a record: its start's cell is
// (startX, startY), in the grid, and its end's (endX, endY), held near the
// grid. Inline in rayPastOneCell, its one caller.
[[gnu::always_inline]] inline bool clearPastRecords(const World& w, const std::uint8_t* shapes, std::uint32_t mode,
                                                    RayHit* out, float x0, float y0, float x1, float y1,
                                                    std::int32_t startX, std::int32_t startY, std::int32_t endX,
                                                    std::int32_t endY) {
    const WallRecords& wallRecords = w.wallRecords;
    const Ray ray{{x0, y0, x1, y1}, startX, startY, endX, endY, shapes};
    if (startX == endX && startY == endY)
        return straightClear(w, mode, out, ray, startY);
    if (startX != endX && startY != endY) {
        // The walk's lines run along the axis of the smaller move, from the
        // start's cell to the end's (or the grid's edge), and in each it
        // tests cells between the ends' cells along the other axis, one more
        // either side. A short walk whose lines hold no record in that span
        // is clear; else it starts at the first line that does.
        const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
        const bool steep = std::fabs(dy) >= std::fabs(dx);
        const std::int32_t startA = steep ? startX : startY, startB = steep ? startY : startX;
        const std::int32_t endB = steep ? endY : endX;
        const std::int32_t lastA = std::clamp(steep ? endX : endY, 0, wallGridSize - 1);
        std::int32_t firstA = startA;
        if (std::abs(lastA - startA) < shortWalkLines) {
            const std::int32_t low = std::max(std::min(startB, endB) - 1, 0);
            const std::int32_t high = std::min(std::max(startB, endB) + 1, wallGridSize - 1);
            const std::int32_t stepA = lastA > startA ? 1 : -1;
            while ((steep ? wallRecords.firstAlongY(firstA, low, high) : wallRecords.firstAlongX(firstA, low, high)) <
                   0) {
                if (firstA == lastA)
                    return true;
                firstA += stepA;
            }
        }
        return walkClear(w, mode, out, ray, steep, firstA);
    }
    // Most straight rays pass no cell with a record, which the presence bits
    // show here a word at a time. The start's cell is in the grid; the part
    // of the way outside it holds no wall.
    const bool alongY = startX == endX;
    const std::int32_t from = alongY ? startY : startX;
    const std::int32_t to = std::clamp(alongY ? endY : endX, 0, wallGridSize - 1);
    const std::int32_t first =
        alongY ? wallRecords.firstAlongY(startX, from, to) : wallRecords.firstAlongX(startY, from, to);
    return first < 0 || straightClear(w, mode, out, ray, first);
}

// A ray's ends' cells, each point's two side by side, x in the low half and
// y in the high: the truncations of the scaled coordinates. Each is the cell
// exactly when the value lies between -1 and 256; any other value, NaN and
// values beyond the 32-bit range included, gives a number with bits outside
// 0 to 255.
struct EndCells {
    std::uint64_t start, end;
};
[[gnu::always_inline]] inline EndCells truncatedCells(float x0, float y0, float x1, float y1) noexcept {
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128 p = _mm_setr_ps(x0, y0, x1, y1);
    const __m128d scale = _mm_set1_pd(static_cast<double>(wallCellScale));
    auto cells = [&](__m128 pair) {
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(pair), scale))));
    };
    return {cells(p), cells(_mm_movehl_ps(p, p))};
#else
    auto one = [](double v) -> std::uint64_t {
        return static_cast<std::uint32_t>(v > -2147483649.0 && v < 2147483648.0
                                              ? static_cast<std::int32_t>(v)
                                              : std::numeric_limits<std::int32_t>::min());
    };
    auto cells = [&](float x, float y) {
        return one(x * static_cast<double>(wallCellScale)) | one(y * static_cast<double>(wallCellScale)) << 32;
    };
    return {cells(x0, y0), cells(x1, y1)};
#endif
}

// The bits that put either half of a point's truncatedCells off the grid.
static_assert(wallGridSize == 256);
constexpr std::uint64_t offGridCells = 0xFFFFFF00FFFFFF00u;

// The ray test of a ray that starts in the grid and does not stay within
// one empty cell. Kept apart from that test, most rays, which has no frame
// of its own and passes its arguments on where they came; the cells are
// worked out again here.
// It reads the wall shape table, or the records when `byRecords` is set.
[[gnu::noinline]] bool rayPastOneCell(const World& w, std::uint32_t mode, RayHit* out, float x0, float y0, float x1,
                                      float y1, bool byRecords) {
    const auto [start, end] = truncatedCells(x0, y0, x1, y1);
    std::int32_t endX = 0, endY = 0;
    if ((end & offGridCells) == 0) {
        // An end in the grid, where holding near the grid changes nothing.
        endX = static_cast<std::int32_t>(end & 0xFF);
        endY = static_cast<std::int32_t>(end >> 32);
    } else {
        // A ray with a non-finite end has no cells to walk: it is blocked.
        if (!std::isfinite(x1) || !std::isfinite(y1))
            return false;
        endX = cellNearGrid(x1);
        endY = cellNearGrid(y1);
    }
    return clearPastRecords(w, byRecords ? nullptr : w.wallShapeTable(), mode, out, x0, y0, x1, y1,
                            static_cast<std::int32_t>(start & 0xFF), static_cast<std::int32_t>(start >> 32), endX,
                            endY);
}

// World::traceRay, inline in its callers.
[[gnu::always_inline]] inline bool rayTest(const World& w, std::uint32_t mode, RayHit* out, float x0, float y0,
                                           float x1, float y1, bool byRecords = false) {
    // A ray that starts off the grid is blocked. Most rays stay within their
    // start's cell (so their end is in the grid too), and most such cells
    // hold no record.
    const auto [start, end] = truncatedCells(x0, y0, x1, y1);
    if ((start & offGridCells) != 0)
        return false;
    if (start == end && !w.wallRecords.gridHas(WallRecords::gridIndex(static_cast<std::int32_t>(start & 0xFF),
                                                                      static_cast<std::int32_t>(start >> 32))))
        return true;
    return rayPastOneCell(w, mode, out, x0, y0, x1, y1, byRecords);
}

} // namespace

bool World::traceRay(std::uint32_t mode, RayHit* out, float x0, float y0, float x1, float y1) const {
    return rayTest(*this, mode, out, x0, y0, x1, y1);
}

bool World::traceRayByRecords(std::uint32_t mode, RayHit* out, float x0, float y0, float x1, float y1) const {
    return rayTest(*this, mode, out, x0, y0, x1, y1, true);
}

bool MotionRules::traceRay(World& world, std::uint32_t mask, float x0, float y0, float x1, float y1) {
    return rayTest(world, mask, nullptr, x0, y0, x1, y1);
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
