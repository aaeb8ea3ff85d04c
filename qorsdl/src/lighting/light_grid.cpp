#include "qorsdl/src/lighting/light_grid.h"

#include "qorsdl/src/gpu/render_state.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qorsdl {
namespace {

constexpr float kCell = 23.0f;

const std::array<std::int32_t, 4096>& sineTable() {
    static const std::array<std::int32_t, 4096> table = [] {
        std::array<std::int32_t, 4096> t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<std::int32_t>(std::sin(static_cast<double>(i) * 2.0 * 3.14159265358979323846 / 4096.0) *
                                             4096.0);
        return t;
    }();
    return table;
}

std::int32_t cellOf(float v) {
    return static_cast<std::int32_t>(std::floor((v + 11.0f) / kCell));
}

float clamp255(float v) {
    return std::clamp(v, 0.0f, 255.0f);
}

// The reach of a light of intensity L: cells beyond it get less than the
// threshold of 4.
double reachOf(double l) {
    if (l > 31)
        return std::sqrt(8.0 * l * l / 0.961);
    return std::sqrt(((l + 4.0) / 5.0 + 1.0) * l * l / 0.961);
}

struct Edge {
    std::int64_t x0, y0, x1, y1; // 16.16, y0 <= y1
};

Edge edgeOf(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    if (ay <= by)
        return {ax, ay, bx, by};
    return {bx, by, ax, ay};
}

std::int64_t rowOf(std::int64_t y) {
    return (y + 0x8000) >> 16;
}

// The column of an edge at a row, 16.16 with the half added.
std::int64_t columnAt(const Edge& e, std::int64_t row) {
    const std::int64_t r0 = rowOf(e.y0), r1 = rowOf(e.y1);
    const std::int64_t start = e.x0 + 0x8000;
    if (r1 == r0)
        return start;
    return start + (e.x1 - e.x0) / (r1 - r0) * (row - r0);
}

} // namespace

std::int32_t sin16(std::uint16_t angle) {
    return sineTable()[angle / 16] * 16;
}

std::int32_t cos16(std::uint16_t angle) {
    return sineTable()[static_cast<std::uint16_t>(angle + 16384) / 16] * 16;
}

void addLight(LightGrid::Colour& c, const LightGrid::Light& light, float d2) {
    const float a = 1.0f + d2 * 0.967804f / (light.radius * light.radius);
    const float v = light.peak / a;
    if (!(v > 4.0f))
        return;
    float k = (v - 4.0f) / 32.0f;
    if (light.negative != 0)
        k = -k;
    c.r = clamp255(c.r + light.red * k);
    c.g = clamp255(c.g + light.green * k);
    c.b = clamp255(c.b + light.blue * k);
}

LightGrid::~LightGrid() {
    if (gridTexture != nullptr)
        SDL_DestroyTexture(gridTexture);
    if (spreadTexture != nullptr)
        SDL_DestroyTexture(spreadTexture);
    if (lightMap != nullptr)
        SDL_DestroyTexture(lightMap);
}

std::uint32_t LightGrid::ambientPacked() const {
    return ambient[0] | (static_cast<std::uint32_t>(ambient[1]) << 8) | (static_cast<std::uint32_t>(ambient[2]) << 16);
}

void LightGrid::build(const LightView& view, std::uint32_t packedAmbient, const LightSource* sources, std::size_t count,
                      std::uint32_t seed) {
    ambient[0] = static_cast<std::uint8_t>(packedAmbient);
    ambient[1] = static_cast<std::uint8_t>(packedAmbient >> 8);
    ambient[2] = static_cast<std::uint8_t>(packedAmbient >> 16);
    lights.clear();
    cells.clear();
    width = height = 0;
    if (!(view.scale > 0) || !std::isfinite(view.scale) || !std::isfinite(view.centerX) ||
        !std::isfinite(view.centerY) || view.width <= 0 || view.height <= 0)
        return;
    const float halfW = static_cast<float>(view.width) / (2 * view.scale);
    const float halfH = static_cast<float>(view.height) / (2 * view.scale);
    const float left = view.centerX - halfW, right = view.centerX + halfW;
    const float top = view.centerY - halfH, bottom = view.centerY + halfH;
    if (!(halfW < kMaxCells * kCell) || !(halfH < kMaxCells * kCell) || !(std::fabs(left) < 1e7f) ||
        !(std::fabs(top) < 1e7f))
        return;
    firstColumn = 2 * static_cast<std::int32_t>(std::floor((std::floor(left) + 11.0f) / 46.0f)) - 2;
    firstRow = 2 * static_cast<std::int32_t>(std::floor((std::floor(top) + 11.0f) / 46.0f)) - 2;
    width = cellOf(right) - firstColumn + 3;
    height = cellOf(bottom) - firstRow + 3;
    const Colour base{ambient[0] * 1.0f, ambient[1] * 1.0f, ambient[2] * 1.0f};
    cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), base);

    for (std::size_t s = 0; s < count; ++s) {
        const LightSource& src = sources[s];
        if (!(src.x >= left - 100 && src.x <= right + 100 && src.y >= top - 100 && src.y <= bottom + 100))
            continue;
        // A host's light that is not a number has no brightness at all.
        if (std::isnan(src.intensity))
            continue;
        float l = src.intensity;
        if (src.flicker != 0) {
            const std::uint32_t h = (src.id * 40503u - 0x61C88647u) ^ (seed * 0x9E3779B1u);
            if (src.intensity > 63) {
                l = 63.0f + static_cast<float>(h % 16);
            } else {
                // Up to 63 the quarter fits; far below 0 no flicker is added.
                const std::int64_t m = src.intensity > 0 ? static_cast<std::int64_t>(src.intensity / 4) : 0;
                l = m <= 0 ? src.intensity : src.intensity + static_cast<float>(h % static_cast<std::uint32_t>(m + 1));
            }
        } else if (src.intensity > 63) {
            l = 63;
        }
        if (!(l > 1))
            continue;
        Light light;
        light.x = src.x;
        light.y = src.y;
        light.radius = std::floor(l);
        light.peak = l > 31 ? 35.0f : l + 4.0f;
        light.reach = static_cast<float>(reachOf(l));
        light.red = src.red;
        light.green = src.green;
        light.blue = src.blue;
        light.negative = src.negative;
        if (src.directional != 0) {
            const double coneReach = std::trunc(reachOf(static_cast<double>(l)));
            auto far = [&](std::uint16_t angle) {
                return Point{src.x + static_cast<float>(cos16(angle) * coneReach / 65536.0),
                             src.y + static_cast<float>(sin16(angle) * coneReach / 65536.0)};
            };
            light.apex = {src.x, src.y};
            light.tip = far(src.direction);
            light.left = far(static_cast<std::uint16_t>(src.direction + src.penumbra));
            light.right = far(static_cast<std::uint16_t>(src.direction - src.penumbra));
            light.isCone = true;
            // A cone only ever lights.
            light.negative = 0;
            lights.push_back(light);
            if (perPixel())
                continue;
            coneCells(light, static_cast<float>(coneReach), src.direction, src.penumbra);
            for (const Cell& c : scratch) {
                const float dx = (kCell * static_cast<float>(firstColumn + c.cx) - 11.0f) - light.x;
                const float dy = (kCell * static_cast<float>(firstRow + c.cy) - 11.0f) - light.y;
                addLight(cells[static_cast<std::size_t>(c.cy) * width + c.cx], light, dx * dx + dy * dy);
            }
            continue;
        }
        lights.push_back(light);
        if (perPixel())
            continue;
        const float reach2 = light.reach * light.reach;
        const std::int32_t c0 = std::max(cellOf(light.x - light.reach), firstColumn);
        const std::int32_t c1 = std::min(cellOf(light.x + light.reach) + 1, firstColumn + width - 1);
        const std::int32_t r0 = std::max(cellOf(light.y - light.reach), firstRow);
        const std::int32_t r1 = std::min(cellOf(light.y + light.reach) + 1, firstRow + height - 1);
        for (std::int32_t cy = r0; cy <= r1; ++cy) {
            const float dy = kCell * static_cast<float>(cy) - 11.0f - light.y;
            for (std::int32_t cx = c0; cx <= c1; ++cx) {
                const float dx = kCell * static_cast<float>(cx) - 11.0f - light.x;
                const float d2 = dx * dx + dy * dy;
                if (d2 <= reach2)
                    addLight(cells[static_cast<std::size_t>(cy - firstRow) * width + (cx - firstColumn)], light, d2);
            }
        }
    }
}

void LightGrid::coneCells(const Light& light, float coneReach, std::uint16_t direction, std::uint16_t penumbra) {
    scratch.clear();
    const std::int64_t ax =
        (static_cast<std::int64_t>(std::trunc(light.x)) - (23 * static_cast<std::int64_t>(firstColumn) - 11)) * 65536 /
        23;
    const std::int64_t ay =
        (static_cast<std::int64_t>(std::trunc(light.y)) - (23 * static_cast<std::int64_t>(firstRow) - 11)) * 65536 / 23;
    const std::int64_t reach = static_cast<std::int64_t>(coneReach) * 65536 / 23;
    auto far = [&](std::uint16_t angle, std::int64_t& x, std::int64_t& y) {
        x = ax + ((cos16(angle) * reach) >> 16);
        y = ay + ((sin16(angle) * reach) >> 16);
    };
    std::int64_t tx, ty, lx, ly, rx, ry;
    far(direction, tx, ty);
    far(static_cast<std::uint16_t>(direction + penumbra), lx, ly);
    far(static_cast<std::uint16_t>(direction - penumbra), rx, ry);

    const std::int64_t maxRow = std::max<std::int64_t>(height + 1, 45) - 2;
    const std::int64_t maxCol = std::max<std::int64_t>(width + 2, 57) - 2;
    auto span = [&](const Edge& a, const Edge& b) {
        const std::int64_t from = std::max({rowOf(a.y0), rowOf(b.y0), std::int64_t{0}});
        const std::int64_t to = std::min({rowOf(a.y1), rowOf(b.y1), maxRow});
        if (std::min(rowOf(a.y1), rowOf(b.y1)) - std::max(rowOf(a.y0), rowOf(b.y0)) + 1 < 2)
            return;
        for (std::int64_t row = from; row <= to; ++row) {
            std::int64_t ca = std::clamp<std::int64_t>(columnAt(a, row) >> 16, 0, maxCol);
            std::int64_t cb = std::clamp<std::int64_t>(columnAt(b, row) >> 16, 0, maxCol);
            if (ca > cb)
                std::swap(ca, cb);
            if (row >= height)
                continue;
            for (std::int64_t col = ca; col < cb && col < width; ++col)
                scratch.push_back({static_cast<std::int32_t>(col), static_cast<std::int32_t>(row)});
        }
    };
    auto triangle = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                        std::int64_t y2) {
        // Sort by y: the long edge runs from the top to the bottom point.
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        if (y2 < y0) {
            std::swap(x0, x2);
            std::swap(y0, y2);
        }
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const Edge longEdge = edgeOf(x0, y0, x2, y2);
        span(longEdge, edgeOf(x0, y0, x1, y1));
        span(longEdge, edgeOf(x1, y1, x2, y2));
    };
    triangle(ax, ay, lx, ly, tx, ty);
    triangle(ax, ay, tx, ty, rx, ry);
    // The two triangles share the middle edge and each shares its middle
    // row: a cell lit twice would get the light twice.
    std::sort(scratch.begin(), scratch.end(),
              [](const Cell& a, const Cell& b) { return a.cy != b.cy ? a.cy < b.cy : a.cx < b.cx; });
    scratch.erase(std::unique(scratch.begin(), scratch.end(),
                              [](const Cell& a, const Cell& b) { return a.cx == b.cx && a.cy == b.cy; }),
                  scratch.end());
}

namespace {

float cross(LightGrid::Point o, LightGrid::Point a, LightGrid::Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Inside or on the edges of a triangle of either winding.
bool inTriangle(LightGrid::Point p, LightGrid::Point a, LightGrid::Point b, LightGrid::Point c) {
    const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

} // namespace

std::uint32_t LightGrid::lightAt(float x, float y) const {
    if (perPixel()) {
        Colour c{ambient[0] * 1.0f, ambient[1] * 1.0f, ambient[2] * 1.0f};
        const Point p{x, y};
        for (const Light& light : lights) {
            const float dx = x - light.x, dy = y - light.y;
            const float d2 = dx * dx + dy * dy;
            if (light.isCone) {
                if (inTriangle(p, light.apex, light.left, light.tip) ||
                    inTriangle(p, light.apex, light.tip, light.right))
                    addLight(c, light, d2);
            } else if (d2 <= light.reach * light.reach) {
                addLight(c, light, d2);
            }
        }
        return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
               (static_cast<std::uint32_t>(c.b) << 16);
    }
    if (cells.empty() || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e8f || std::fabs(y) > 1e8f)
        return ambientPacked();
    const float fx = (x + 11.0f) / kCell, fy = (y + 11.0f) / kCell;
    const std::int64_t cx = static_cast<std::int64_t>(std::floor(fx)) - firstColumn;
    const std::int64_t cy = static_cast<std::int64_t>(std::floor(fy)) - firstRow;
    if (cx < 0 || cy < 0 || cx + 1 >= width || cy + 1 >= height)
        return ambientPacked();
    const float ux = fx - std::floor(fx), uy = fy - std::floor(fy);
    auto at = [&](std::int64_t c, std::int64_t r) -> const Colour& {
        return cells[static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c)];
    };
    auto mix = [&](float Colour::*ch) {
        const float top = at(cx, cy).*ch + (at(cx + 1, cy).*ch - at(cx, cy).*ch) * ux;
        const float low = at(cx, cy + 1).*ch + (at(cx + 1, cy + 1).*ch - at(cx, cy + 1).*ch) * ux;
        return static_cast<std::uint32_t>(clamp255(top + (low - top) * uy));
    };
    return mix(&Colour::r) | (mix(&Colour::g) << 8) | (mix(&Colour::b) << 16);
}

SDL_Rect LightGrid::spreadArea(const LightView& view, const SDL_FRect& dst, const SDL_Rect* clip) {
    if (!std::isfinite(dst.x) || !std::isfinite(dst.y) || !std::isfinite(dst.w) || !std::isfinite(dst.h) ||
        !(dst.w > 0) || !(dst.h > 0))
        return {0, 0, 0, 0};
    auto edge = [](float v, std::int32_t size) {
        return static_cast<std::int32_t>(std::clamp(v, 0.0f, static_cast<float>(size)));
    };
    std::int32_t x0 = edge(std::floor(dst.x), view.width), y0 = edge(std::floor(dst.y), view.height);
    std::int32_t x1 = edge(std::ceil(dst.x + dst.w), view.width);
    std::int32_t y1 = edge(std::ceil(dst.y + dst.h), view.height);
    if (clip) {
        // Pixels outside the clip would be drawn over by nothing.
        x0 = std::max(x0, clip->x);
        y0 = std::max(y0, clip->y);
        x1 = static_cast<std::int32_t>(std::min<std::int64_t>(x1, std::int64_t{clip->x} + clip->w));
        y1 = static_cast<std::int32_t>(std::min<std::int64_t>(y1, std::int64_t{clip->y} + clip->h));
    }
    if (x1 <= x0 || y1 <= y0)
        return {0, 0, 0, 0};
    // A pixel's centre samples the grid where a linear scaling of the cells
    // over `dst` would: each cell's value sits at its own centre.
    spreadColumns.resize(static_cast<std::size_t>(x1 - x0));
    spreadFixedWeights.resize(static_cast<std::size_t>(x1 - x0));
    for (std::int32_t x = x0; x < x1; ++x) {
        const float v = spreadSample(static_cast<float>(x), dst.x, dst.w, width);
        const auto c = std::min(static_cast<std::int32_t>(v), width - 1);
        spreadColumns[static_cast<std::size_t>(x - x0)] = c;
        spreadFixedWeights[static_cast<std::size_t>(x - x0)] =
            static_cast<std::int32_t>((v - static_cast<float>(c)) * 256.0f + 0.5f);
    }
    spreadWeightLanes.assign(spreadFixedWeights.begin(), spreadFixedWeights.end());
    spreadRow.resize(static_cast<std::size_t>(width) * 3 + 3);
    spreadFixed.resize(static_cast<std::size_t>(width) * 3 + 3);
    spreadLine.resize(static_cast<std::size_t>(x1 - x0) * 3);
    return {x0, y0, x1 - x0, y1 - y0};
}

float LightGrid::spreadSample(float at, float origin, float extent, std::int32_t count) {
    const float v = (at + 0.5f - origin) * static_cast<float>(count) / extent - 0.5f;
    return std::clamp(v, 0.0f, static_cast<float>(count - 1));
}

const std::int32_t* LightGrid::spreadFixedRowAt(std::int32_t y, const SDL_FRect& dst) {
    const float v = spreadSample(static_cast<float>(y), dst.y, dst.h, height);
    const auto r0 = std::min(static_cast<std::int32_t>(v), height - 1);
    const std::int32_t r1 = std::min(r0 + 1, height - 1);
    const float fy = v - static_cast<float>(r0);
    const Colour* top = &cells[static_cast<std::size_t>(r0) * width];
    const Colour* low = &cells[static_cast<std::size_t>(r1) * width];
    float* row = spreadRow.data();
    for (std::int32_t c = 0; c < width; ++c) {
        row[c * 3 + 0] = top[c].r + (low[c].r - top[c].r) * fy;
        row[c * 3 + 1] = top[c].g + (low[c].g - top[c].g) * fy;
        row[c * 3 + 2] = top[c].b + (low[c].b - top[c].b) * fy;
    }
    // The last cell again, so that the right neighbour always exists.
    row[width * 3 + 0] = row[width * 3 - 3];
    row[width * 3 + 1] = row[width * 3 - 2];
    row[width * 3 + 2] = row[width * 3 - 1];
    // Across the row in fixed point: the row's values in 1/256ths, the
    // columns' weights in 1/256ths of a cell.
    std::int32_t* fixed = spreadFixed.data();
    for (std::int32_t i = 0; i < width * 3 + 3; ++i)
        fixed[i] = static_cast<std::int32_t>(row[i] * 256.0f + 0.5f);
    return fixed;
}

const std::uint8_t* LightGrid::spreadLineAt(std::int32_t y, const SDL_FRect& dst) {
    const std::int32_t* fixed = spreadFixedRowAt(y, dst);
    std::uint8_t* out = spreadLine.data();
    const std::size_t n = spreadColumns.size();
    const std::int32_t* columns = spreadColumns.data();
    const std::int32_t* weights = spreadFixedWeights.data();
    for (std::size_t x = 0; x < n; ++x) {
        const std::int32_t* a = fixed + static_cast<std::ptrdiff_t>(columns[x]) * 3;
        const std::int32_t w = weights[x], k = 256 - w;
        out[x * 3 + 0] = static_cast<std::uint8_t>((a[0] * k + a[3] * w + 32768) >> 16);
        out[x * 3 + 1] = static_cast<std::uint8_t>((a[1] * k + a[4] * w + 32768) >> 16);
        out[x * 3 + 2] = static_cast<std::uint8_t>((a[2] * k + a[5] * w + 32768) >> 16);
    }
    return out;
}

void LightGrid::multiplyRow(std::uint8_t* p, std::int32_t count, const std::int32_t* fixed, const std::int32_t* columns,
                            int red, int blue) {
    const std::int32_t* weights = spreadFixedWeights.data();
    std::int32_t x = 0;
#if defined(__SSE2__)
    // Each cell's light at the row in the pixels' byte order, as floats:
    // the left value times 256 plus the rounding half, and the step to the
    // right one. Every sum below is a whole number under 2^24, which a float
    // holds exactly, so the light is the fixed-point one to the bit.
    spreadCellLanes.resize(static_cast<std::size_t>(width) * 8);
    float* lanes = spreadCellLanes.data();
    for (std::int32_t c = 0; c < width; ++c) {
        const std::int32_t* a = fixed + static_cast<std::ptrdiff_t>(c) * 3;
        float* l = lanes + static_cast<std::ptrdiff_t>(c) * 8;
        l[red] = static_cast<float>(a[0] * 256 + 32768);
        l[1] = static_cast<float>(a[1] * 256 + 32768);
        l[blue] = static_cast<float>(a[2] * 256 + 32768);
        l[3] = 255.0f * 65536.0f; // alpha times 255 is alpha again
        l[4 + red] = static_cast<float>(a[3] - a[0]);
        l[4 + 1] = static_cast<float>(a[4] - a[1]);
        l[4 + blue] = static_cast<float>(a[5] - a[2]);
        l[4 + 3] = 0;
    }
    const float* wf = spreadWeightLanes.data();
    const __m128 unit = _mm_set1_ps(1.0f / 65536.0f);
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    auto lightOf = [&](std::int32_t i) {
        const float* l = lanes + static_cast<std::ptrdiff_t>(columns[i]) * 8;
        const __m128 v = _mm_add_ps(_mm_loadu_ps(l), _mm_mul_ps(_mm_loadu_ps(l + 4), _mm_set1_ps(wf[i])));
        return _mm_cvttps_epi32(_mm_mul_ps(v, unit));
    };
    // v * l / 255 rounded, eight channels at once (see below).
    auto timesEight = [&](__m128i v, __m128i l) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, l), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    // Black stays black under any light, and a floor's edge in view leaves
    // long runs of it: four black pixels are passed over without their light.
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF); // the bytes of red, green and blue
    for (; x + 4 <= count; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(p + static_cast<std::ptrdiff_t>(x) * 4);
        const __m128i v = _mm_loadu_si128(at);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, colour), zero)) == 0xFFFF)
            continue;
        const __m128i l01 = _mm_packs_epi32(lightOf(x), lightOf(x + 1));
        const __m128i l23 = _mm_packs_epi32(lightOf(x + 2), lightOf(x + 3));
        const __m128i lo = timesEight(_mm_unpacklo_epi8(v, zero), l01);
        const __m128i hi = timesEight(_mm_unpackhi_epi8(v, zero), l23);
        _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
    }
#endif
    // v * l / 255, rounded: (t + t / 256) / 256 with t = v * l + 128.
    auto times = [](std::uint32_t v, std::uint32_t l) {
        const std::uint32_t t = v * l + 128;
        return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
    };
    for (p += static_cast<std::ptrdiff_t>(x) * 4; x < count; ++x, p += 4) {
        const std::int32_t* a = fixed + static_cast<std::ptrdiff_t>(columns[x]) * 3;
        const std::int32_t w = weights[x], k = 256 - w;
        const std::uint32_t lr = static_cast<std::uint8_t>((a[0] * k + a[3] * w + 32768) >> 16);
        const std::uint32_t lg = static_cast<std::uint8_t>((a[1] * k + a[4] * w + 32768) >> 16);
        const std::uint32_t lb = static_cast<std::uint8_t>((a[2] * k + a[5] * w + 32768) >> 16);
        p[red] = times(p[red], lr);
        p[1] = times(p[1], lg);
        p[blue] = times(p[blue], lb);
    }
}

std::int32_t LightGrid::multiplyTarget(SDL_Renderer* renderer, SDL_Texture* target, const LightView& view,
                                       const SDL_FRect& dst, const SDL_Rect* clip) {
    const SDL_Rect area = spreadArea(view, dst, clip);
    if (area.w <= 0 || area.h <= 0)
        return 0;
    // A band of rows at a time, read, multiplied and written back while it
    // stays in the cache: the whole target at once is read from memory
    // three times over.
    const std::int32_t band = std::max<std::int32_t>(1, kMultiplyBandPixels / area.w);
    const std::int32_t* columns = spreadColumns.data();
    std::int32_t done = 0;
    while (done < area.h) {
        const SDL_Rect rows{area.x, area.y + done, area.w, std::min(band, area.h - done)};
        SDL_Surface* got = SDL_RenderReadPixels(renderer, &rows);
        if (got == nullptr)
            break;
        // The byte of red and of blue in a pixel of the formats targets take.
        int red = -1, blue = -1;
        if (got->format == SDL_PIXELFORMAT_ABGR8888 || got->format == SDL_PIXELFORMAT_XBGR8888) {
            red = 0;
            blue = 2;
        } else if (got->format == SDL_PIXELFORMAT_ARGB8888 || got->format == SDL_PIXELFORMAT_XRGB8888) {
            red = 2;
            blue = 0;
        }
        bool written = false;
        // A target whose format the renderer lacks reads back in the format
        // standing in for it, which an update would take as its own and
        // swap red and blue: those rows are multiplied through a texture.
        if (red >= 0 && got->format == target->format && got->w == rows.w && got->h == rows.h) {
            for (std::int32_t y = 0; y < rows.h; ++y) {
                // The row's light is spread across and multiplied in one pass,
                // the same values spreadLineAt gives, without a line between.
                const std::int32_t* fixed = spreadFixedRowAt(rows.y + y, dst);
                auto* p = static_cast<std::uint8_t*>(got->pixels) + static_cast<std::ptrdiff_t>(y) * got->pitch;
                multiplyRow(p, rows.w, fixed, columns, red, blue);
            }
            written = SDL_UpdateTexture(target, &rows, got->pixels, got->pitch);
        }
        SDL_DestroySurface(got);
        if (!written)
            break;
        done += rows.h;
    }
    return done;
}

bool LightGrid::drawSpread(SDL_Renderer* renderer, const LightView& view, const SDL_FRect& dst, const SDL_Rect* clip,
                           std::int32_t fromRow) {
    SDL_Rect area = spreadArea(view, dst, clip);
    area.y += fromRow;
    area.h -= fromRow;
    if (area.w <= 0 || area.h <= 0)
        return true;
    const std::int32_t w = area.w, h = area.h;
    if (spreadTexture == nullptr || spreadTextureW < w || spreadTextureH < h) {
        if (spreadTexture != nullptr)
            SDL_DestroyTexture(spreadTexture);
        spreadTextureW = std::max(w, spreadTextureW);
        spreadTextureH = std::max(h, spreadTextureH);
        spreadTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                          spreadTextureW, spreadTextureH);
        if (spreadTexture == nullptr) {
            spreadTextureW = spreadTextureH = 0;
            return false;
        }
        SDL_SetTextureBlendMode(spreadTexture, SDL_BLENDMODE_MUL);
        SDL_SetTextureScaleMode(spreadTexture, SDL_SCALEMODE_NEAREST);
    }
    void* pixels = nullptr;
    int pitch = 0;
    const SDL_Rect lockArea{0, 0, w, h};
    if (!SDL_LockTexture(spreadTexture, &lockArea, &pixels, &pitch))
        return false;
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* light = spreadLineAt(area.y + y, dst);
        auto* out = static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
        for (std::int32_t x = 0; x < w; ++x) {
            out[x * 4 + 0] = light[x * 3 + 0];
            out[x * 4 + 1] = light[x * 3 + 1];
            out[x * 4 + 2] = light[x * 3 + 2];
            out[x * 4 + 3] = 255;
        }
    }
    SDL_UnlockTexture(spreadTexture);
    const SDL_FRect src{0, 0, static_cast<float>(w), static_cast<float>(h)};
    const SDL_FRect at{static_cast<float>(area.x), static_cast<float>(area.y), static_cast<float>(w),
                       static_cast<float>(h)};
    SDL_RenderTexture(renderer, spreadTexture, &src, &at);
    return true;
}

void LightGrid::drawGrid(SDL_Renderer* renderer, const LightView& view) {
    if (cells.empty() || renderer == nullptr)
        return;
    if (gridTexture == nullptr || gridTextureW < width || gridTextureH < height) {
        if (gridTexture != nullptr)
            SDL_DestroyTexture(gridTexture);
        gridTextureW = std::max(width, 64);
        gridTextureH = std::max(height, 64);
        gridTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, gridTextureW,
                                        gridTextureH);
        if (gridTexture == nullptr) {
            gridTextureW = gridTextureH = 0;
            return;
        }
        SDL_SetTextureBlendMode(gridTexture, SDL_BLENDMODE_MUL);
        SDL_SetTextureScaleMode(gridTexture, SDL_SCALEMODE_LINEAR);
    }
    // A grid at full light multiplies nothing: the pass over the whole
    // floor is skipped.
    const bool full = std::all_of(cells.begin(), cells.end(), [](const Colour& v) {
        return static_cast<std::uint8_t>(v.r) == 255 && static_cast<std::uint8_t>(v.g) == 255 &&
               static_cast<std::uint8_t>(v.b) == 255;
    });
    if (full)
        return;
    const float left = view.centerX - static_cast<float>(view.width) / (2 * view.scale);
    const float top = view.centerY - static_cast<float>(view.height) / (2 * view.scale);
    const SDL_FRect dst{(kCell * static_cast<float>(firstColumn) - 11.0f - 11.5f - left) * view.scale,
                        (kCell * static_cast<float>(firstRow) - 11.0f - 11.5f - top) * view.scale,
                        static_cast<float>(width) * kCell * view.scale,
                        static_cast<float>(height) * kCell * view.scale};
    const char* name = SDL_GetRendererName(renderer);
    if (name != nullptr && std::string_view(name) == SDL_SOFTWARE_RENDERER && view.width > 0 && view.height > 0) {
        // Into a target texture the light is multiplied into its pixels
        // here: the renderer's own multiply blend is its slowest blit.
        // The rows SDL refused to read or write are multiplied through a
        // texture instead.
        SDL_Texture* target = SDL_GetRenderTarget(renderer);
        SDL_Rect clipRect{0, 0, 0, 0};
        const SDL_Rect* clip =
            SDL_RenderClipEnabled(renderer) && SDL_GetRenderClipRect(renderer, &clipRect) ? &clipRect : nullptr;
        const std::int32_t multiplied = target != nullptr ? multiplyTarget(renderer, target, view, dst, clip) : 0;
        if (drawSpread(renderer, view, dst, clip, multiplied) || multiplied > 0)
            return;
    }
    void* pixels = nullptr;
    int pitch = 0;
    const SDL_Rect area{0, 0, width, height};
    if (!SDL_LockTexture(gridTexture, &area, &pixels, &pitch))
        return;
    for (std::int32_t r = 0; r < height; ++r) {
        auto* row = static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(r) * pitch;
        for (std::int32_t c = 0; c < width; ++c) {
            const Colour& v = cells[static_cast<std::size_t>(r) * width + c];
            row[c * 4 + 0] = static_cast<std::uint8_t>(v.r);
            row[c * 4 + 1] = static_cast<std::uint8_t>(v.g);
            row[c * 4 + 2] = static_cast<std::uint8_t>(v.b);
            row[c * 4 + 3] = 255;
        }
    }
    SDL_UnlockTexture(gridTexture);
    const SDL_FRect src{0, 0, static_cast<float>(width), static_cast<float>(height)};
    SDL_RenderTexture(renderer, gridTexture, &src, &dst);
}

void LightGrid::drawLightMap(SDL_Renderer* renderer, const LightView& view) {
    if (!perPixel() || renderer == nullptr || view.width <= 0 || view.height <= 0 || !(view.scale > 0))
        return;
    if (lightMap == nullptr || lightMapW != view.width || lightMapH != view.height) {
        if (lightMap != nullptr)
            SDL_DestroyTexture(lightMap);
        lightMap =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, view.width, view.height);
        lightMapW = lightMap ? view.width : 0;
        lightMapH = lightMap ? view.height : 0;
        if (lightMap == nullptr)
            return;
        SDL_SetTextureBlendMode(lightMap, SDL_BLENDMODE_MUL);
    }
    static const SDL_BlendMode additive =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    static const SDL_BlendMode subtractive =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_REV_SUBTRACT,
                                   SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, lightMap);
    SDL_SetRenderDrawColor(renderer, ambient[0], ambient[1], ambient[2], 255);
    SDL_RenderClear(renderer);
    bindRenderState(renderer, lightState);
    const float left = view.centerX - static_cast<float>(view.width) / (2 * view.scale);
    const float top = view.centerY - static_cast<float>(view.height) / (2 * view.scale);
    for (const Light& light : lights) {
        if (!(light.radius > 0))
            continue;
        SDL_SetTextureBlendMode(whiteTexture, light.negative != 0 ? subtractive : additive);
        const SDL_FColor colour{light.red / 255.0f, light.green / 255.0f, light.blue / 255.0f, light.peak / 64.0f};
        auto vertex = [&](Point p) {
            const float u = (p.x - light.x) / light.radius * 0.5f + 0.5f;
            const float v = (p.y - light.y) / light.radius * 0.5f + 0.5f;
            return SDL_Vertex{{(p.x - left) * view.scale, (p.y - top) * view.scale}, colour, {u, v}};
        };
        if (light.isCone) {
            const SDL_Vertex points[4] = {vertex(light.apex), vertex(light.tip), vertex(light.left),
                                          vertex(light.right)};
            int indices[6];
            int n = 0;
            if (cross(light.apex, light.left, light.tip) < 0) {
                indices[n++] = 0;
                indices[n++] = 2;
                indices[n++] = 1;
            }
            if (cross(light.apex, light.tip, light.right) < 0) {
                indices[n++] = 0;
                indices[n++] = 1;
                indices[n++] = 3;
            }
            if (n > 0)
                renderGeometry(renderer, whiteTexture, points, 4, indices, n);
            continue;
        }
        const float r = light.reach;
        const SDL_Vertex quad[4] = {vertex({light.x - r, light.y - r}), vertex({light.x + r, light.y - r}),
                                    vertex({light.x + r, light.y + r}), vertex({light.x - r, light.y + r})};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        renderGeometry(renderer, whiteTexture, quad, 4, indices, 6);
    }
    bindRenderState(renderer, nullptr);
    flushRenderStates(renderer);
    SDL_SetRenderTarget(renderer, previous);
    const SDL_FRect all{0, 0, static_cast<float>(view.width), static_cast<float>(view.height)};
    SDL_RenderTexture(renderer, lightMap, &all, &all);
}

} // namespace qorsdl
