#include "qorsdl/src/imgui_host/soft_triangles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

namespace qorsdl::editor {
namespace {

using Wide = std::int64_t;

struct Point {
    int x = 0, y = 0;
};

// Twice the signed area of a, b, c in half pixels.
Wide cross(Point a, Point b, int cx, int cy) {
    return static_cast<Wide>(b.x - a.x) * (cy - a.y) - static_cast<Wide>(b.y - a.y) * (cx - a.x);
}

bool topLeft(Point a, Point b, bool clockwise) {
    if (clockwise)
        return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

Wide floorDiv(Wide n, Wide d) {
    Wide q = n / d;
    if (n % d != 0 && (n < 0) != (d < 0))
        --q;
    return q;
}

// floor(n / d), d > 0, of an n that moves by one fixed step at a time: the
// quotient and remainder carried along instead of a division each step.
class SteppedQuotient {
public:
    void init(Wide d, Wide step) {
        d_ = d;
        dq_ = floorDiv(step, d);
        dr_ = step - dq_ * d;
    }
    void start(Wide n) {
        q_ = floorDiv(n, d_);
        r_ = n - q_ * d_;
    }
    void next() {
        q_ += dq_;
        r_ += dr_;
        if (r_ >= d_) {
            r_ -= d_;
            ++q_;
        }
    }
    Wide value() const { return q_; }

private:
    Wide d_ = 1, q_ = 0, r_ = 0, dq_ = 0, dr_ = 0;
};

// A premultiplied colour (r, g, b at alpha a) over an XRGB8888 pixel, in
// SDL's 8-bit steps.
std::uint32_t blendOver(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a, std::uint32_t under) {
    const std::uint32_t rest = 255 - a;
    return (r + rest * (under >> 16 & 0xFF) / 255) << 16 | (g + rest * (under >> 8 & 0xFF) / 255) << 8 |
           (b + rest * (under & 0xFF) / 255);
}

// Far enough inside the int range that no product below overflows.
constexpr float kFarthest = 1 << 14;
constexpr Wide kIntMost = std::numeric_limits<std::int32_t>::max();

struct Corner {
    Point d; // half pixels: the corner cut to a whole pixel, doubled
    Point s; // texels
    std::uint8_t c[4]{};
};

// One triangle ready to draw: corners in the order given, the texel corners
// pulled in by one at their far edges (the interpolation reaches them).
struct Setup {
    Corner k[3];
    Wide area = 0;
};

bool readCorner(const ImDrawVert& v, const SoftTexture& texture, Corner& out) {
    if (!(v.pos.x > -kFarthest && v.pos.x < kFarthest && v.pos.y > -kFarthest && v.pos.y < kFarthest))
        return false;
    if (!(v.uv.x >= 0 && v.uv.x <= 1 && v.uv.y >= 0 && v.uv.y <= 1))
        return false;
    out.d = {static_cast<int>(v.pos.x) * 2, static_cast<int>(v.pos.y) * 2};
    out.s = {static_cast<int>(v.uv.x * static_cast<float>(texture.width)),
             static_cast<int>(v.uv.y * static_cast<float>(texture.height))};
    out.c[0] = static_cast<std::uint8_t>(v.col >> IM_COL32_R_SHIFT);
    out.c[1] = static_cast<std::uint8_t>(v.col >> IM_COL32_G_SHIFT);
    out.c[2] = static_cast<std::uint8_t>(v.col >> IM_COL32_B_SHIFT);
    out.c[3] = static_cast<std::uint8_t>(v.col >> IM_COL32_A_SHIFT);
    return true;
}

// False where the triangle is not one this drawing takes on.
bool prepare(const ImDrawVert* vtx, const ImDrawIdx* idx, const SoftTexture& texture, Setup& out) {
    for (int i = 0; i < 3; ++i)
        if (!readCorner(vtx[idx[i]], texture, out.k[i]))
            return false;
    out.area = cross(out.k[0].d, out.k[1].d, out.k[2].d.x, out.k[2].d.y);
    const Wide area = out.area < 0 ? -out.area : out.area;
    if (area > kIntMost)
        return false;
    const auto pullIn = [&](int Point::*axis, int size) {
        const int least = std::min({out.k[0].s.*axis, out.k[1].s.*axis, out.k[2].s.*axis});
        const int most = std::max({out.k[0].s.*axis, out.k[1].s.*axis, out.k[2].s.*axis});
        for (Corner& k : out.k)
            if (most > least && k.s.*axis == most)
                --(k.s.*axis);
        for (const Corner& k : out.k)
            if (k.s.*axis < 0 || k.s.*axis >= size || static_cast<Wide>(k.s.*axis) * area > kIntMost)
                return false;
        return true;
    };
    return pullIn(&Point::x, texture.width) && pullIn(&Point::y, texture.height);
}

void drawTriangle(SDL_Surface* surface, const SDL_Rect& clip, const SoftTexture& texture, const Setup& t) {
    const Corner& k0 = t.k[0];
    const Corner& k1 = t.k[1];
    const Corner& k2 = t.k[2];
    if (t.area == 0)
        return;
    const int minX = std::min({k0.d.x, k1.d.x, k2.d.x}), maxX = std::max({k0.d.x, k1.d.x, k2.d.x});
    const int minY = std::min({k0.d.y, k1.d.y, k2.d.y}), maxY = std::max({k0.d.y, k1.d.y, k2.d.y});
    // The box from the least corner to the greatest, the last column and row
    // left out, within the surface and the clip.
    const int x0 = std::max({minX >> 1, 0, clip.x});
    const int y0 = std::max({minY >> 1, 0, clip.y});
    const int x1 = std::min({(minX >> 1) + ((maxX - minX) >> 1), surface->w, clip.x + clip.w});
    const int y1 = std::min({(minY >> 1) + ((maxY - minY) >> 1), surface->h, clip.y + clip.h});
    if (x1 <= x0 || y1 <= y0)
        return;
    const bool clockwise = t.area > 0;
    const Wide area = clockwise ? t.area : -t.area;
    const int sign = clockwise ? 1 : -1;
    const int stepX0 = sign * (k1.d.y - k2.d.y) * 2, stepX1 = sign * (k2.d.y - k0.d.y) * 2,
              stepX2 = sign * (k0.d.y - k1.d.y) * 2;
    const int stepY0 = sign * (k2.d.x - k1.d.x) * 2, stepY1 = sign * (k0.d.x - k2.d.x) * 2,
              stepY2 = sign * (k1.d.x - k0.d.x) * 2;
    const int px = x0 * 2 + 1, py = y0 * 2 + 1;
    Wide row0 = sign * cross(k1.d, k2.d, px, py), row1 = sign * cross(k2.d, k0.d, px, py),
         row2 = sign * cross(k0.d, k1.d, px, py);
    const int bias0 = topLeft(k1.d, k2.d, clockwise) ? 0 : -1;
    const int bias1 = topLeft(k2.d, k0.d, clockwise) ? 0 : -1;
    const int bias2 = topLeft(k0.d, k1.d, clockwise) ? 0 : -1;

    const int u20 = k0.s.x - k2.s.x, u21 = k1.s.x - k2.s.x, v20 = k0.s.y - k2.s.y, v21 = k1.s.y - k2.s.y;
    const Wide u2Area = static_cast<Wide>(k2.s.x) * area, v2Area = static_cast<Wide>(k2.s.y) * area;
    SteppedQuotient u, v;
    u.init(area, static_cast<Wide>(stepX0) * u20 + static_cast<Wide>(stepX1) * u21);
    v.init(area, static_cast<Wide>(stepX0) * v20 + static_cast<Wide>(stepX1) * v21);

    bool uniform = true;
    bool modColour = false, modAlpha = false;
    for (int i = 0; i < 4; ++i) {
        uniform = uniform && k0.c[i] == k1.c[i] && k1.c[i] == k2.c[i];
        const bool off = k0.c[i] != 255 || k1.c[i] != 255 || k2.c[i] != 255;
        (i < 3 ? modColour : modAlpha) |= off;
    }
    SteppedQuotient colour[4];
    if (!uniform)
        for (int i = 0; i < 4; ++i)
            colour[i].init(area, static_cast<Wide>(stepX0) * k0.c[i] + static_cast<Wide>(stepX1) * k1.c[i] +
                                     static_cast<Wide>(stepX2) * k2.c[i]);

    // Every corner on one texel, at one colour (fills, their rounded
    // corners and fringes): that texel's colour, worked out once.
    const bool flat = uniform && k0.s.x == k1.s.x && k1.s.x == k2.s.x && k0.s.y == k1.s.y && k1.s.y == k2.s.y;
    std::uint32_t flatR = 0, flatG = 0, flatB = 0, flatAlpha = 0, flatPixel = 0;
    if (flat) {
        const std::uint8_t* texel = texture.pixels + (static_cast<std::ptrdiff_t>(k0.s.y) * texture.width + k0.s.x) * 4;
        flatR = texel[0];
        flatG = texel[1];
        flatB = texel[2];
        flatAlpha = texel[3];
        if (modColour) {
            flatR = flatR * k0.c[0] / 255;
            flatG = flatG * k0.c[1] / 255;
            flatB = flatB * k0.c[2] / 255;
        }
        if (modAlpha)
            flatAlpha = flatAlpha * k0.c[3] / 255;
        if (flatAlpha < 255) {
            flatR = flatR * flatAlpha / 255;
            flatG = flatG * flatAlpha / 255;
            flatB = flatB * flatAlpha / 255;
        }
        flatPixel = flatR << 16 | flatG << 8 | flatB;
    }
    const int width = x1 - x0;
    auto* line = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y0) * surface->pitch;
    const int texels = texture.width;
    for (int y = y0; y < y1; ++y, line += surface->pitch) {
        // The row's span inside all three edges, worked out rather than
        // tested pixel by pixel.
        Wide lo = 0, hi = width - 1;
        for (const auto& [row, step, bias] :
             {std::tuple<Wide, int, int>{row0, stepX0, bias0}, std::tuple<Wide, int, int>{row1, stepX1, bias1},
              std::tuple<Wide, int, int>{row2, stepX2, bias2}}) {
            const Wide need = -(row + bias); // x * step >= need
            if (step > 0)
                lo = std::max(lo, -floorDiv(-need, step));
            else if (step < 0)
                hi = std::min(hi, floorDiv(need, step));
            else if (need > 0)
                hi = -1;
        }
        if (lo <= hi && flat) {
            // One texel at one colour: the span filled, or blended over.
            auto* out = reinterpret_cast<std::uint32_t*>(line) + x0;
            if (flatAlpha == 255) {
                std::fill(out + lo, out + hi + 1, flatPixel);
            } else {
                for (Wide x = lo; x <= hi; ++x)
                    out[x] = blendOver(flatR, flatG, flatB, flatAlpha, out[x]);
            }
        } else if (lo <= hi) {
            const Wide w0 = row0 + lo * stepX0, w1 = row1 + lo * stepX1, w2 = row2 + lo * stepX2;
            u.start(w0 * u20 + w1 * u21 + u2Area);
            v.start(w0 * v20 + w1 * v21 + v2Area);
            if (!uniform)
                for (int i = 0; i < 4; ++i)
                    colour[i].start(w0 * k0.c[i] + w1 * k1.c[i] + w2 * k2.c[i]);
            auto* out = reinterpret_cast<std::uint32_t*>(line) + x0;
            for (Wide x = lo; x <= hi; ++x) {
                const std::uint8_t* texel =
                    texture.pixels + (static_cast<std::ptrdiff_t>(v.value()) * texels + u.value()) * 4;
                std::uint32_t r = texel[0], g = texel[1], b = texel[2], a = texel[3];
                const std::uint32_t mr = uniform ? k0.c[0] : static_cast<std::uint32_t>(colour[0].value());
                const std::uint32_t mg = uniform ? k0.c[1] : static_cast<std::uint32_t>(colour[1].value());
                const std::uint32_t mb = uniform ? k0.c[2] : static_cast<std::uint32_t>(colour[2].value());
                const std::uint32_t ma = uniform ? k0.c[3] : static_cast<std::uint32_t>(colour[3].value());
                if (modColour) {
                    r = r * mr / 255;
                    g = g * mg / 255;
                    b = b * mb / 255;
                }
                if (modAlpha)
                    a = a * ma / 255;
                if (a < 255) {
                    r = r * a / 255;
                    g = g * a / 255;
                    b = b * a / 255;
                }
                out[x] = blendOver(r, g, b, a, out[x]);
                u.next();
                v.next();
                if (!uniform)
                    for (SteppedQuotient& c : colour)
                        c.next();
            }
        }
        row0 += stepY0;
        row1 += stepY1;
        row2 += stepY2;
    }
}

// SDL's software renderer takes a triangle and the one after it for a
// rectangle, and copies or fills it, where the two share an edge, their
// corners stand on a rectangle's, one colour, the texture's across within
// 0..1. Some of its versions read that last from the colours' stride over
// the texture coordinates (another vertex's field): which one this SDL
// does is asked of it once, by a rectangle the two readings tell apart.
enum class Pairing { Apart, Rectangle };

bool acrossWithin(float u) {
    return u >= 0.0f && u <= 1.0f;
}

float strayedAcross(const ImDrawVert* vtx, int k) {
    float u = 0;
    std::memcpy(&u, reinterpret_cast<const char*>(&vtx[0].uv.x) + static_cast<std::ptrdiff_t>(k) * sizeof(SDL_FColor),
                sizeof u);
    return u;
}

// True where SDL reads the texture coordinates it means: a 4 x 4 square
// over a 2 x 2 texture whose stray reading falls outside 0..1 is copied
// (its right column from the texture's right texels) only where SDL reads
// them as meant, and rasterized (every pixel from the left texels) where not.
bool readsMeantCoordinates() {
    SDL_Surface* target = SDL_CreateSurface(4, 4, SDL_PIXELFORMAT_XRGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    bool meant = true;
    if (renderer) {
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 2, 2);
        if (texture) {
            const std::uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255};
            SDL_UpdateTexture(texture, nullptr, texels, 8);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
            ImDrawVert v[4]{};
            v[1].pos = ImVec2(4, 0);
            v[2].pos = ImVec2(4, 4);
            v[3].pos = ImVec2(0, 4);
            v[1].uv = ImVec2(1, 0);
            v[2].uv = ImVec2(1, 1);
            v[3].uv = ImVec2(0, 1);
            const SDL_FColor white{1, 1, 1, 1};
            const SDL_FColor colours[4] = {white, white, white, white};
            const ImDrawIdx idx[6] = {0, 1, 2, 0, 2, 3};
            SDL_RenderGeometryRaw(renderer, texture, &v[0].pos.x, sizeof(ImDrawVert), colours, sizeof(SDL_FColor),
                                  &v[0].uv.x, sizeof(ImDrawVert), 4, idx, 6, sizeof(ImDrawIdx));
            SDL_FlushRenderer(renderer);
            Uint8 r = 0, g = 0, b = 0;
            if (SDL_ReadSurfacePixel(target, 3, 0, &r, &g, &b, nullptr))
                meant = g > r;
            SDL_DestroyTexture(texture);
        }
        SDL_DestroyRenderer(renderer);
    }
    if (target)
        SDL_DestroySurface(target);
    return meant;
}

Pairing pairing(const ImDrawVert* vtx, const ImDrawIdx* prev, const ImDrawIdx* cur) {
    int shared = 0;
    for (int j = 0; j < 3; ++j)
        shared += prev[j] == cur[0] || prev[j] == cur[1] || prev[j] == cur[2] ? 1 : 0;
    if (shared != 2)
        return Pairing::Apart;
    const ImVec2 p0 = vtx[cur[0]].pos, p1 = vtx[cur[1]].pos, p2 = vtx[cur[2]].pos;
    int a = 0, b = 0;
    if (p0.x <= p1.x && p0.y <= p1.y)
        a = p0.x <= p2.x && p0.y <= p2.y ? cur[0] : cur[2];
    else
        a = p1.x <= p2.x && p1.y <= p2.y ? cur[1] : cur[2];
    if (p0.x >= p1.x && p0.y >= p1.y)
        b = p0.x >= p2.x && p0.y >= p2.y ? cur[0] : cur[2];
    else
        b = p1.x >= p2.x && p1.y >= p2.y ? cur[1] : cur[2];
    const auto other = [&](const ImDrawIdx* t) {
        return t[0] != a && t[0] != b ? t[0] : t[1] != a && t[1] != b ? t[1] : t[2];
    };
    const int c = other(cur), c2 = other(prev);
    const ImVec2 pa = vtx[a].pos, pb = vtx[b].pos;
    const auto corner = [&](ImVec2 pc) { return (pa.x == pc.x && pb.y == pc.y) || (pa.y == pc.y && pb.x == pc.x); };
    if (!corner(vtx[c].pos) || !corner(vtx[c2].pos))
        return Pairing::Apart;
    const ImU32 col = vtx[a].col;
    if (vtx[b].col != col || vtx[c].col != col || vtx[c2].col != col)
        return Pairing::Apart;
    static const bool meant = readsMeantCoordinates();
    const auto across = [&](int k) { return acrossWithin(meant ? vtx[k].uv.x : strayedAcross(vtx, k)); };
    return across(a) && across(b) && across(c) && across(c2) ? Pairing::Rectangle : Pairing::Apart;
}

} // namespace

bool fillSoftRect(SDL_Surface* surface, const SDL_Rect& clip, const SDL_Rect& rect, ImU32 colour) {
    if (!surface || surface->format != SDL_PIXELFORMAT_XRGB8888)
        return false;
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_Rect within{}, area{};
    if (!SDL_GetRectIntersection(&whole, &clip, &within) || !SDL_GetRectIntersection(&within, &rect, &area))
        return true;
    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && !SDL_LockSurface(surface))
        return false;
    // The colour premultiplied by its alpha first, as SDL's fill does.
    const std::uint32_t a = colour >> IM_COL32_A_SHIFT & 0xFF;
    const std::uint32_t r = (colour >> IM_COL32_R_SHIFT & 0xFF) * a / 255;
    const std::uint32_t g = (colour >> IM_COL32_G_SHIFT & 0xFF) * a / 255;
    const std::uint32_t b = (colour >> IM_COL32_B_SHIFT & 0xFF) * a / 255;
    auto* line = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(area.y) * surface->pitch;
    for (int y = 0; y < area.h; ++y, line += surface->pitch) {
        auto* out = reinterpret_cast<std::uint32_t*>(line) + area.x;
        if (a == 255)
            std::fill(out, out + area.w, r << 16 | g << 8 | b);
        else
            for (int x = 0; x < area.w; ++x)
                out[x] = blendOver(r, g, b, a, out[x]);
    }
    if (locked)
        SDL_UnlockSurface(surface);
    return true;
}

bool drawSoftTriangles(SDL_Surface* surface, const SDL_Rect& clip, const SoftTexture& texture, const ImDrawVert* vtx,
                       const ImDrawIdx* idx, unsigned count, const RendererDraw& throughRenderer) {
    if (!surface || surface->format != SDL_PIXELFORMAT_XRGB8888 || !texture.pixels || texture.width <= 0 ||
        texture.height <= 0)
        return false;
    // SDL's own walk over the triangles: each either paired with the next
    // into a rectangle (SDL's to draw) or drawn alone (ours).
    thread_local std::vector<unsigned> alone;
    thread_local std::vector<ImDrawIdx> paired;
    alone.clear();
    bool held = false;
    unsigned prev = 0;
    const unsigned whole = count - count % 3;
    for (unsigned i = 0; i < whole; i += 3) {
        if (!held) {
            prev = i;
            held = true;
            continue;
        }
        switch (pairing(vtx, idx + prev, idx + i)) {
            case Pairing::Rectangle:
                held = false;
                break;
            case Pairing::Apart:
                alone.push_back(prev);
                prev = i;
                break;
        }
    }
    if (held)
        alone.push_back(prev);
    Setup setup;
    for (const unsigned i : alone)
        if (!prepare(vtx, idx + i, texture, setup))
            return false;
    // In the order given: the rectangles between two of ours through SDL.
    std::size_t next = 0;
    paired.clear();
    const auto handOver = [&] {
        if (!paired.empty())
            throughRenderer(paired.data(), static_cast<unsigned>(paired.size()));
        paired.clear();
    };
    for (unsigned i = 0; i < whole; i += 3) {
        if (next < alone.size() && alone[next] == i) {
            ++next;
            handOver();
            const bool locked = SDL_MUSTLOCK(surface);
            if (locked && !SDL_LockSurface(surface))
                return false;
            prepare(vtx, idx + i, texture, setup);
            drawTriangle(surface, clip, texture, setup);
            if (locked)
                SDL_UnlockSurface(surface);
        } else {
            paired.insert(paired.end(), idx + i, idx + i + 3);
        }
    }
    handOver();
    return true;
}

} // namespace qorsdl::editor
