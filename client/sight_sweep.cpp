// The angular sweep of one sight pass: the view's borders, the blocking
// objects and the wall pieces become intervals of directions with a
// distance, and the sweep keeps the nearest occluder of every direction.

#include "client/sight_map.h"

#include "qor/core/float_to_int.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qor::client {

namespace {

constexpr std::int32_t kFar = 0x7FFFFFFF;

// A squared distance as the sweep compares it: truncated, and held at the
// i32 limit when it is larger (or not a number) instead of wrapping.
std::int32_t saturatedDistance(double v) {
    if (!(v < 2147483647.0))
        return kFar;
    return v <= 0 ? 0 : static_cast<std::int32_t>(v);
}

std::int32_t direction(std::int64_t px, std::int64_t py, std::int64_t ex, std::int64_t ey) {
    return normaliseDirection(angleOf(py - ey, px - ex));
}

} // namespace

std::array<float, 8> boxCorners(float a, float b) {
    const float k = 0.35355338f;
    const float ak = a * k, bk = b * k;
    return {bk - ak, -(ak + bk), -(ak + bk), bk - ak, ak + bk, ak - bk, ak - bk, ak + bk};
}

std::uint8_t facingArms(std::uint8_t facing) {
    static constexpr std::array<std::uint8_t, 11> arms{9, 6, 15, 11, 7, 13, 14, 3, 5, 12, 10};
    return facing < arms.size() ? arms[facing] : 0;
}

std::int32_t armsToFacing(std::uint8_t arms) {
    static constexpr std::array<std::int8_t, 16> facings{-1, -1, -1, 7, -1, 8, 1, 4, -1, 0, 10, 3, 9, 5, 6, 2};
    return facings[arms & 15];
}

SightCell* SightPass::cellRef(std::int32_t cx, std::int32_t cy) {
    const std::int64_t i = static_cast<std::int64_t>(cx) - gridX, j = static_cast<std::int64_t>(cy) - gridY;
    if (i < 0 || j < 0 || i >= gridW || j >= gridH)
        return nullptr;
    return &cells[static_cast<std::size_t>(j * gridW + i)];
}

const SightCell* SightPass::cellAt(std::int32_t cx, std::int32_t cy) const {
    return const_cast<SightPass*>(this)->cellRef(cx, cy);
}

void SightPass::compute(const ViewRect& r, const WallEntry* walls, std::size_t wallCount, const SightObject* objects,
                        std::size_t objectCount) {
    rect = r;
    work.clear();
    visible.clear();
    points.clear();
    gridX = rect.x / 23;
    gridY = rect.y / 23;
    gridW = std::max((rect.x + rect.w) / 23 - rect.x / 23 + 1, 0);
    gridH = std::max((rect.y + rect.h) / 23 - rect.y / 23 + 1, 0);
    const std::size_t cellCount = static_cast<std::size_t>(gridW) * static_cast<std::size_t>(gridH);
    cells.assign(cellCount, SightCell{});
    wallIndex_.assign(cellCount, -1);
    for (std::size_t k = 0; k < wallCount; ++k) {
        const std::int32_t i = walls[k].x - gridX, j = walls[k].y - gridY;
        if (i >= 0 && j >= 0 && i < gridW && j < gridH)
            wallIndex_[static_cast<std::size_t>(j) * static_cast<std::size_t>(gridW) + static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>(k);
    }
    objectSeenBits.assign(objectCount, false);

    const std::int32_t ex = eyeX(), ey = eyeY();
    const std::int64_t x0 = rect.x, y0 = rect.y, x1 = x0 + rect.w, y1 = y0 + rect.h;
    auto border = [&](std::uint8_t kind, std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
        const std::int32_t a = direction(ax, ay, ex, ey), b = direction(bx, by, ex, ey);
        SightSpan s;
        s.lo = std::min(a, b);
        s.hi = std::max(a, b);
        s.dist = kFar;
        s.kind = kind;
        pushSpan(s);
    };
    border(1, x0, y0, x1, y0);
    border(4, x1, y0, x1, y1);
    border(2, x1, y1, x0, y1);
    border(3, x0, y0, x0, y1);
    pushObjectSpans(objects, objectCount);
    pushWallSpans(walls, wallCount);
    sweep();
    tracePolygon(objects);
    markBreaks();
    mergeCollinear();
    rasterise();
}

void SightPass::pushSpan(const SightSpan& s) {
    if (s.hi - s.lo > kSightHalfTurn - 1) {
        SightSpan a = s;
        a.lo = 0;
        a.hi = s.lo;
        work.push_back(a);
        SightSpan b = s;
        b.lo = s.hi;
        b.hi = kSightTurn - 1;
        work.push_back(b);
    } else {
        work.push_back(s);
    }
}

void SightPass::pushWallPiece(std::int32_t cx, std::int32_t cy, std::uint8_t arm) {
    const std::int32_t X0 = 23 * cx, Y0 = 23 * cy, Cx = X0 + 11, Cy = Y0 + 11;
    std::int32_t p1x = Cx, p1y = Cy, p2x = 0, p2y = 0, rx = Cx, ry = Cy;
    switch (arm) {
        case 1:
            p2x = X0 + 23, p2y = Y0, rx += 5, ry -= 5;
            break;
        case 2:
            p2x = X0, p2y = Y0, rx -= 5, ry -= 5;
            break;
        case 4:
            p2x = X0 + 23, p2y = Y0 + 23, rx += 5, ry += 5;
            break;
        case 8:
            p2x = X0, p2y = Y0 + 23, rx -= 5, ry += 5;
            break;
        case 9:
            p1x = X0 + 23, p1y = Y0, p2x = X0, p2y = Y0 + 23;
            break;
        case 6:
            p1x = X0, p1y = Y0, p2x = X0 + 23, p2y = Y0 + 23;
            break;
        default:
            return;
    }
    const std::int64_t ex = eyeX(), ey = eyeY();
    const std::int64_t dx = rx - ex, dy = ry - ey;
    SightSpan s;
    s.dist = saturatedDistance(static_cast<double>(dx * dx + dy * dy));
    const std::int32_t a = direction(p1x, p1y, ex, ey), b = direction(p2x, p2y, ex, ey);
    s.lo = std::min(a, b);
    s.hi = std::max(a, b);
    s.kind = 0;
    s.arm = arm;
    s.cellX = cx;
    s.cellY = cy;
    pushSpan(s);
}

void SightPass::pushObjectSpans(const SightObject* objects, std::size_t count) {
    const std::int32_t ex = eyeX(), ey = eyeY();
    const float fex = static_cast<float>(ex), fey = static_cast<float>(ey);
    const float rl = static_cast<float>(rect.x), rt = static_cast<float>(rect.y);
    const float rr = static_cast<float>(rect.x + rect.w), rb = static_cast<float>(rect.y + rect.h);
    for (std::size_t k = 0; k < count; ++k) {
        const SightObject& o = objects[k];
        SightSpan s;
        s.object = static_cast<std::int32_t>(k);
        const float x = static_cast<float>(o.x), y = static_cast<float>(o.y);
        if (o.radius > 0) {
            if (!(rr > x - o.radius && x + o.radius > rl && rb > y - o.radius && y + o.radius > rt))
                continue;
            s.kind = 7;
            const float fdx = x - fex, fdy = y - fey;
            s.dist = saturatedDistance(static_cast<double>(fdx * fdx + fdy * fdy));
            const auto D = static_cast<std::int64_t>(std::sqrt(static_cast<double>(s.dist)));
            const std::int32_t c = direction(o.x, o.y, ex, ey);
            const std::int32_t hw = angleOf(static_cast<std::int64_t>(floatToInt32(o.radius)), D);
            const std::int32_t a = normaliseDirection(static_cast<std::int64_t>(c) - hw);
            const std::int32_t b = normaliseDirection(static_cast<std::int64_t>(c) + hw);
            s.lo = std::min(a, b);
            s.hi = std::max(a, b);
            pushSpan(s);
        } else if (o.hasBox) {
            std::array<float, 8> C{};
            for (int i = 0; i < 4; ++i) {
                C[static_cast<std::size_t>(2 * i)] = x + o.corners[static_cast<std::size_t>(2 * i)];
                C[static_cast<std::size_t>(2 * i + 1)] = y + o.corners[static_cast<std::size_t>(2 * i + 1)];
            }
            if (!(rr > C[2] && C[4] > rl && rb > C[1] && C[7] > rt))
                continue;
            std::array<std::int32_t, 4> A{};
            for (std::size_t i = 0; i < 4; ++i)
                A[i] = direction(floatToInt32(C[2 * i]), floatToInt32(C[2 * i + 1]), ex, ey);
            const float K = 0.7071f;
            const float t0 = (C[1] - C[0] + fex - fey) * K;
            const float t1 = (C[4] + C[5] - fex - fey) * K;
            const float t2 = (C[0] + C[1] - fex - fey) * K;
            const float u1 = (C[3] - C[2] + fex - fey) * K;
            int a = 0, b = 0;
            std::uint8_t kind = 0;
            if (t0 > 0) {
                if (t1 < 0)
                    kind = 13, a = 0, b = 3;
                else if (t2 <= 0)
                    kind = 9, a = 0, b = 2;
                else
                    kind = 14, a = 1, b = 2;
            } else {
                const int selector = (u1 < 0 ? 2 : 0) + (t1 < 0 ? 8 : (t2 > 0 ? 4 : 0));
                switch (selector) {
                    case 2:
                        kind = 10, a = 3, b = 1;
                        break;
                    case 4:
                        kind = 8, a = 0, b = 1;
                        break;
                    case 6:
                        kind = 13, a = 0, b = 3;
                        break;
                    case 8:
                        kind = 11, a = 3, b = 2;
                        break;
                    case 10:
                        kind = 14, a = 1, b = 2;
                        break;
                    default:
                        continue; // the eye is inside the box
                }
            }
            s.kind = kind;
            float mx = x, my = y;
            if (kind <= 11) {
                mx = (C[static_cast<std::size_t>(2 * a)] + C[static_cast<std::size_t>(2 * b)]) * 0.5f;
                my = (C[static_cast<std::size_t>(2 * a + 1)] + C[static_cast<std::size_t>(2 * b + 1)]) * 0.5f;
            }
            const float fdx = mx - fex, fdy = my - fey;
            s.dist = saturatedDistance(static_cast<double>(fdx * fdx + fdy * fdy));
            s.lo = std::min(A[static_cast<std::size_t>(a)], A[static_cast<std::size_t>(b)]);
            s.hi = std::max(A[static_cast<std::size_t>(a)], A[static_cast<std::size_t>(b)]);
            pushSpan(s);
        } else {
            const std::int64_t ox = o.x, oy = o.y;
            if (!(static_cast<std::int64_t>(rect.x) + rect.w > ox - 32 && ox + 32 > rect.x &&
                  static_cast<std::int64_t>(rect.y) + rect.h > oy - 32 && oy + 32 > rect.y))
                continue;
            s.kind = 6;
            const auto mdx = static_cast<float>(ex - (static_cast<std::int64_t>(o.x2) - ox) / 2 - ox);
            const auto mdy = static_cast<float>(ey - (static_cast<std::int64_t>(o.y2) - oy) / 2 - oy);
            s.dist = saturatedDistance(static_cast<double>(mdx * mdx + mdy * mdy));
            const std::int32_t a = direction(o.x, o.y, ex, ey), b = direction(o.x2, o.y2, ex, ey);
            s.lo = std::min(a, b);
            s.hi = std::max(a, b);
            pushSpan(s);
        }
    }
}

void SightPass::pushWallSpans(const WallEntry* walls, std::size_t) {
    const std::int64_t ex = eyeX(), ey = eyeY();
    for (std::int32_t i = gridY; i < gridY + gridH; ++i) {
        for (std::int32_t j = gridX + ((gridX + i) & 1); j < gridX + gridW; j += 2) {
            if (j < 0 || i < 0 || j > 255 || i > 255)
                continue;
            const std::int32_t index =
                wallIndex_[static_cast<std::size_t>(i - gridY) * static_cast<std::size_t>(gridW) +
                           static_cast<std::size_t>(j - gridX)];
            if (index < 0)
                continue;
            const WallEntry& w = walls[index];
            SightCell& cell = *cellRef(j, i);
            if (!w.blocksSight) {
                cell.seen = 1;
                cell.seeThrough = 1;
                if (ey < 23 * i)
                    cell.south = 1;
                continue;
            }
            const std::int64_t wx = ex - 11 - 23 * j, wy = ey - 11 - 23 * i;
            if (w.window && wx * wx + wy * wy < 3600) {
                cell.seen = 1;
                continue;
            }
            if (w.facing == 0) {
                pushWallPiece(j, i, 9);
            } else if (w.facing == 1) {
                pushWallPiece(j, i, 6);
            } else if (w.facing <= 10) {
                const std::uint8_t arms = facingArms(w.facing);
                for (const std::uint8_t arm : {2, 1, 8, 4})
                    if (arms & arm)
                        pushWallPiece(j, i, arm);
            }
        }
    }
}

void SightPass::sweep() {
    while (!work.empty()) {
        const SightSpan P = work.back();
        work.pop_back();
        std::int32_t lo = P.lo, hi = P.hi;
        std::uint8_t live = P.alive;
        // A remainder that came out empty has nothing left to claim.
        if (lo > hi || !live)
            continue;
        auto first =
            std::partition_point(visible.begin(), visible.end(), [&](const SightSpan& e) { return e.hi < lo; });
        std::size_t i = first == visible.begin() ? 0 : static_cast<std::size_t>(first - visible.begin()) - 1;
        bool finished = false;
        while (i < visible.size() && visible[i].lo <= hi) {
            SightSpan& E = visible[i];
            if (E.hi < lo) {
                // no overlap
            } else if (E.lo < lo && E.hi <= hi) {
                if (P.dist < E.dist)
                    E.hi = lo - 1;
                else
                    lo = E.hi + 1;
            } else if (E.lo < lo && E.hi > hi) {
                if (P.dist < E.dist) {
                    SightSpan rest = E;
                    rest.lo = hi + 1;
                    work.push_back(rest);
                    E.hi = lo - 1;
                    if (E.hi < E.lo)
                        E.alive = 0;
                } else {
                    finished = true;
                }
            } else if (E.hi <= hi) {
                if (P.dist < E.dist) {
                    E.alive = 0;
                } else {
                    SightSpan rest = P;
                    rest.lo = E.hi + 1;
                    rest.hi = hi;
                    if (rest.hi < rest.lo)
                        rest.alive = 0;
                    work.push_back(rest);
                    hi = E.lo - 1;
                    if (lo > hi)
                        live = 0;
                }
            } else {
                if (P.dist < E.dist)
                    E.lo = hi + 1;
                else
                    hi = E.lo - 1;
            }
            if (finished || !live || lo > hi) {
                finished = true;
                break;
            }
            if (!E.alive || E.hi < E.lo)
                visible.erase(visible.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        if (finished)
            continue;
        SightSpan cur = P;
        cur.lo = lo;
        cur.hi = hi;
        cur.alive = live;
        auto at =
            std::partition_point(visible.begin(), visible.end(), [&](const SightSpan& e) { return e.lo < cur.lo; });
        visible.insert(at, cur);
    }
}

} // namespace qor::client
