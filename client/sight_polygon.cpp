// The visibility polygon of a sight pass: two vertices per swept span where
// its end rays meet the occluder, clipped to the view; the marks of the
// jumps between occluders, the merge of collinear vertices, and the sorted
// x crossings per view row.

#include "client/sight_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qor::client {

namespace {

// Far beyond any view, yet small enough that products of two stay in 64 bits.
constexpr std::int64_t kCoordLimit = std::int64_t{1} << 30;

std::int64_t clampCoord(std::int64_t v) {
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

// The integer part of a float, held inside the coordinate limit.
std::int64_t wholePart(float v) {
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<float>(kCoordLimit))
        return kCoordLimit;
    if (v <= -static_cast<float>(kCoordLimit))
        return -kCoordLimit;
    return static_cast<std::int64_t>(v);
}

// The nearest whole number, halves toward zero, as the wall lines snap.
float snapWhole(float xi) {
    float whole = 0;
    const float fraction = std::modf(xi, &whole);
    if (fraction > 0.5f)
        whole += 1;
    else if (fraction < -0.5f)
        whole -= 1;
    return whole;
}

bool hitsWallLine(const Ray& ray, float c, float xa, float xb, bool rising, float& x, float& y) {
    if (ray.x1 == ray.x0) {
        x = ray.x1;
        y = rising ? ray.x1 + c : c - ray.x1;
        return true;
    }
    if (ray.y1 == ray.y0) {
        y = ray.y1;
        x = rising ? ray.y1 - c : c - ray.y1;
        return true;
    }
    double m = (static_cast<double>(ray.y1) - ray.y0) / (static_cast<double>(ray.x1) - ray.x0);
    if (rising && m == 1.0)
        m = static_cast<double>(0.99f);
    if (!rising && m == -1.0)
        m = static_cast<double>(-0.99f);
    const double numerator = c - (static_cast<double>(ray.y0) - static_cast<double>(ray.x0) * m);
    const auto xi = static_cast<float>(rising ? numerator / (m - 1) : numerator / (m + 1));
    const float snapped = snapWhole(xi);
    x = snapped < xa ? xa : std::min(xb, snapped);
    y = rising ? x + c : c - x;
    return true;
}

} // namespace

bool rayHitsRisingWall(const Ray& ray, float c, float xa, float xb, float& x, float& y) {
    return hitsWallLine(ray, c, xa, xb, true, x, y);
}

bool rayHitsFallingWall(const Ray& ray, float c, float xa, float xb, float& x, float& y) {
    return hitsWallLine(ray, c, xa, xb, false, x, y);
}

bool rayHitsWallPiece(std::int32_t cellX, std::int32_t cellY, std::uint8_t arm, const Ray& ray, float& x, float& y) {
    const auto X0 = static_cast<float>(23 * cellX), Y0 = static_cast<float>(23 * cellY);
    const float rising = Y0 - X0, falling = X0 + Y0 + 22;
    switch (arm) {
        case 1:
            return rayHitsFallingWall(ray, falling, X0 + 11, X0 + 23, x, y);
        case 8:
            return rayHitsFallingWall(ray, falling, X0, X0 + 11, x, y);
        case 9:
            return rayHitsFallingWall(ray, falling, X0, X0 + 23, x, y);
        case 2:
            return rayHitsRisingWall(ray, rising, X0, X0 + 11, x, y);
        case 4:
            return rayHitsRisingWall(ray, rising, X0 + 11, X0 + 23, x, y);
        case 6:
            return rayHitsRisingWall(ray, rising, X0, X0 + 23, x, y);
        default:
            return false;
    }
}

bool segmentIntersection(const Ray& ray, float& x, float& y, float ax, float ay, float bx, float by) {
    if (std::max(ray.x0, ray.x1) < std::min(ax, bx) || std::max(ax, bx) < std::min(ray.x0, ray.x1) ||
        std::max(ray.y0, ray.y1) < std::min(ay, by) || std::max(ay, by) < std::min(ray.y0, ray.y1))
        return false;
    const float denominator = (ray.y1 - ray.y0) * (bx - ax) - (ray.x1 - ray.x0) * (by - ay);
    if (denominator == 0 || std::isnan(denominator))
        return false;
    const float n = (ray.x1 - ray.x0) * (ay - ray.y0) - (ray.y1 - ray.y0) * (ax - ray.x0);
    x = ax + (bx - ax) * n / denominator;
    y = ay + (by - ay) * n / denominator;
    return true;
}

void SightPass::tracePolygon(const SightObject* objects) {
    const std::int64_t ex = eyeX(), ey = eyeY();
    const std::int64_t w = rect.w, h = rect.h;
    for (const SightSpan& s : visible) {
        float px[2] = {0, 0}, py[2] = {0, 0};
        for (int end = 0; end < 2; ++end) {
            const std::int32_t K = toRaySteps(end == 0 ? s.lo : s.hi);
            float& x = px[end];
            float& y = py[end];
            const Ray ray{static_cast<float>(ex), static_cast<float>(ey), static_cast<float>(ex + cosT(K)),
                          static_cast<float>(ey + sinT(K))};
            switch (s.kind) {
                case 1:
                    x = static_cast<float>(ex + (h / 2) * tanOf(K - 19302) / 4096);
                    y = static_cast<float>(rect.y);
                    break;
                case 2:
                    x = static_cast<float>(ex - (h / 2) * tanOf(K - 6434) / 4096);
                    y = static_cast<float>(static_cast<std::int64_t>(rect.y) + h - 1);
                    break;
                case 3:
                    x = static_cast<float>(rect.x);
                    y = static_cast<float>(ey - (w / 2) * tanOf(K - 12868) / 4096);
                    break;
                case 4:
                    x = static_cast<float>(static_cast<std::int64_t>(rect.x) + w - 1);
                    y = static_cast<float>(ey + (w / 2) * tanOf(K) / 4096);
                    break;
                case 0:
                    rayHitsWallPiece(s.cellX, s.cellY, s.arm, ray, x, y);
                    break;
                default: {
                    if (s.object < 0)
                        break;
                    const SightObject& o = objects[s.object];
                    const auto ox = static_cast<float>(o.x), oy = static_cast<float>(o.y);
                    float ax = ox, ay = oy, bx = static_cast<float>(o.x2), by = static_cast<float>(o.y2);
                    if (s.kind == 7) {
                        const auto dx = static_cast<float>(static_cast<std::int64_t>(o.x) - ex);
                        const auto dy = static_cast<float>(static_cast<std::int64_t>(o.y) - ey);
                        ax = ox + dy, ay = oy - dx, bx = ox - dy, by = oy + dx;
                    } else if (s.kind >= 8) {
                        int a = 0, b = 1;
                        switch (s.kind) {
                            case 9:
                                a = 0, b = 2;
                                break;
                            case 10:
                                a = 3, b = 1;
                                break;
                            case 11:
                                a = 3, b = 2;
                                break;
                            case 13:
                                a = 0, b = 3;
                                break;
                            case 14:
                                a = 1, b = 2;
                                break;
                            default:
                                break;
                        }
                        ax = ox + o.corners[static_cast<std::size_t>(2 * a)];
                        ay = oy + o.corners[static_cast<std::size_t>(2 * a + 1)];
                        bx = ox + o.corners[static_cast<std::size_t>(2 * b)];
                        by = oy + o.corners[static_cast<std::size_t>(2 * b + 1)];
                    }
                    if (!segmentIntersection(ray, x, y, ax, ay, bx, by)) {
                        x = end == 0 ? ax : bx;
                        y = end == 0 ? ay : by;
                    }
                    if (static_cast<std::size_t>(s.object) < objectSeenBits.size())
                        objectSeenBits[static_cast<std::size_t>(s.object)] = true;
                    break;
                }
            }
        }
        if (s.kind == 0) {
            if (SightCell* cell = cellRef(s.cellX, s.cellY)) {
                cell->seen = 1;
                if (px[0] > px[1])
                    cell->south = 1;
                cell->arms |= s.arm;
            }
        }
        std::int64_t x0 = clampCoord(wholePart(px[0]) - rect.x), y0 = clampCoord(wholePart(py[0]) - rect.y);
        std::int64_t x1 = clampCoord(wholePart(px[1]) - rect.x), y1 = clampCoord(wholePart(py[1]) - rect.y);
        // Cohen-Sutherland clipping to the view, in whole pixels.
        auto outcode = [&](std::int64_t x, std::int64_t y) {
            int c = 0;
            if (y > h - 1)
                c |= 1;
            if (y < 0)
                c |= 2;
            if (x > w - 1)
                c |= 4;
            if (x < 0)
                c |= 8;
            return c;
        };
        bool inside = true;
        for (int guard = 0; guard < 16; ++guard) {
            const int c0 = outcode(x0, y0), c1 = outcode(x1, y1);
            if (!(c0 | c1))
                break;
            if (c0 & c1) {
                inside = false;
                break;
            }
            const bool first = c0 != 0;
            std::int64_t& mx = first ? x0 : x1;
            std::int64_t& my = first ? y0 : y1;
            const std::int64_t ox = first ? x1 : x0, oy = first ? y1 : y0;
            const int c = first ? c0 : c1;
            if (c & 1) {
                mx += (h - 1 - my) * (ox - mx) / (oy - my);
                my = h - 1;
            } else if (c & 2) {
                mx += (0 - my) * (ox - mx) / (oy - my);
                my = 0;
            } else if (c & 4) {
                my += (w - 1 - mx) * (oy - my) / (ox - mx);
                mx = w - 1;
            } else {
                my += (0 - mx) * (oy - my) / (ox - mx);
                mx = 0;
            }
        }
        if (!inside || outcode(x0, y0) != 0 || outcode(x1, y1) != 0)
            continue;
        std::int32_t tag = 0;
        if (s.kind == 0)
            tag = (s.cellY << 8) + s.cellX;
        else if (s.kind >= 6)
            tag = s.object + 1;
        points.push_back({static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), s.kind, tag});
        points.push_back({static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1), s.kind, tag});
    }
}

void SightPass::markBreaks() {
    const std::size_t n = points.size();
    if (n <= 1) {
        points.clear();
        return;
    }
    auto visit = [&](std::size_t p, std::size_t q) {
        SightPoint& P = points[p];
        const SightPoint& Q = points[q];
        const bool far =
            std::abs(static_cast<std::int64_t>(Q.x) - P.x) > 4 || std::abs(static_cast<std::int64_t>(Q.y) - P.y) > 4;
        const bool pw = P.kind == 0, qw = Q.kind == 0;
        bool mark = false;
        if (pw && qw)
            mark = P.tag != Q.tag && far;
        else if (pw || qw)
            mark = (pw ? Q.kind : P.kind) == 6 ? far : true;
        else
            mark = P.kind != Q.kind || (P.tag != Q.tag && far);
        if (mark)
            P.kind = 12;
    };
    visit(n - 2, 0);
    for (std::size_t i = 0; i + 2 < n; ++i)
        visit(i, i + 1);
    points.pop_back();
}

void SightPass::mergeCollinear() {
    if (points.size() <= 2)
        return;
    std::size_t kept = 2;
    for (std::size_t i = 2; i < points.size(); ++i) {
        const SightPoint& A = points[kept - 2];
        const SightPoint& B = points[kept - 1];
        const SightPoint C = points[i];
        const std::int64_t lhs = (static_cast<std::int64_t>(C.y) - B.y) * (static_cast<std::int64_t>(A.x) - B.x);
        const std::int64_t rhs = (static_cast<std::int64_t>(C.x) - B.x) * (static_cast<std::int64_t>(A.y) - B.y);
        if (lhs == rhs && B.kind == C.kind)
            points[kept - 1] = C;
        else
            points[kept++] = C;
    }
    points.resize(kept);
}

void SightPass::insertCrossing(std::int32_t x, std::int32_t row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rowCounts.size())
        return;
    std::uint8_t& count = rowCounts[static_cast<std::size_t>(row)];
    if (count >= kMaxCrossings)
        return;
    std::int32_t* data = rowCrossings.data() + static_cast<std::size_t>(row) * kMaxCrossings;
    std::size_t at = count;
    while (at > 0 && data[at - 1] > x) {
        data[at] = data[at - 1];
        --at;
    }
    data[at] = x;
    ++count;
}

void SightPass::rasterise() {
    const std::size_t rows = rect.h > 0 ? static_cast<std::size_t>(rect.h) : 0;
    rowCounts.assign(rows, 0);
    rowCrossings.resize(rows * kMaxCrossings);
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const SightPoint& P = points[i];
        const SightPoint& Q = points[(i + 1) % n];
        if (P.y == Q.y)
            continue;
        if (P.x == Q.x) {
            for (std::int32_t r = std::min(P.y, Q.y); r < std::max(P.y, Q.y); ++r)
                insertCrossing(P.x, r);
            continue;
        }
        const SightPoint& U = P.y < Q.y ? P : Q;
        const SightPoint& D = P.y < Q.y ? Q : P;
        std::int32_t x = U.x;
        const std::int32_t step = D.x > U.x ? 1 : -1;
        const std::int64_t dy = static_cast<std::int64_t>(D.y) - U.y;
        const std::int64_t ax = std::abs(static_cast<std::int64_t>(D.x) - U.x);
        std::int64_t err = 0;
        for (std::int32_t r = U.y; r < D.y; ++r) {
            insertCrossing(x, r);
            err += ax;
            if (err >= dy) {
                const std::int64_t moves = err / dy;
                err -= moves * dy;
                x += static_cast<std::int32_t>(moves) * step;
            }
        }
    }
}

std::vector<BreakEdge> SightPass::breakEdges() const {
    std::vector<BreakEdge> out;
    const std::size_t n = points.size();
    if (n == 0)
        return out;
    for (std::size_t k = 0; k < n; ++k) {
        const SightPoint& P = points[(k + n - 1) % n];
        const SightPoint& Q = points[k];
        if (P.kind != 12)
            continue;
        BreakEdge e{P.x + rect.x, P.y + rect.y, Q.x + rect.x, Q.y + rect.y, 0, 0};
        const std::int64_t dx = static_cast<std::int64_t>(P.x) - Q.x, dy = static_cast<std::int64_t>(P.y) - Q.y;
        if (std::abs(dy) < std::abs(dx)) {
            e.dirY = dx < 0 ? 1 : -1;
        } else {
            e.dirX = dy > 0 ? 1 : -1;
        }
        out.push_back(e);
    }
    return out;
}

} // namespace qor::client
