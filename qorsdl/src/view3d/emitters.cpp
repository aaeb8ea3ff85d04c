// The geometry emitters: upright faces, horizontal polygons and
// camera-facing billboards, each appending vertices, one batch and one
// order entry (or a screen sprite).
#include "qorsdl/src/draw/sprite.h"
#include "qorsdl/src/view3d/view3d.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

// int(v) + 1 clamped to 1..most, where a value beyond the 32-bit range (or
// not a number) counts as negative and gives 1.
int tessellation(float v, int most) {
    if (!(v >= 0) || v >= 2147483520.0f)
        return 1;
    return std::clamp(static_cast<int>(v) + 1, 1, most);
}

// The picture's width on its texture: a recoloured image keeps its colour
// classes beside it, in the right half of its region.
float sourceWidth(const Sprite& sprite) {
    return sprite.colours && !sprite.planeTexture ? sprite.source.w / 2 : sprite.source.w;
}

} // namespace

std::uint32_t View3D::lightOf(const MapLighting* light, float x, float y) const {
    return light ? light->lightAt(x, y) : 0xFFFFFFu;
}

bool View3D::textureSize(const Sprite* sprite, float& w, float& h) const {
    if (!sprite || !sprite->texture || !(sprite->width > 0) || !(sprite->height > 0))
        return false;
    if (!SDL_GetTextureSize(sprite->texture, &w, &h))
        return false;
    return w > 0 && h > 0;
}

void View3D::texCoord(const Sprite& sprite, float texW, float texH, float px, float py, float& u, float& v) const {
    const float w = sprite.width, h = sprite.height;
    px = std::clamp(px, 0.5f, std::max(0.5f, w - 0.5f));
    py = std::clamp(py, 0.5f, std::max(0.5f, h - 0.5f));
    u = (sprite.source.x + px * sourceWidth(sprite) / w) / texW;
    v = (sprite.source.y + py * sprite.source.h / h) / texH;
}

void View3D::quadVertex(const Sprite& sprite, float texW, float texH, float x0, float y0, float x1, float y1, float lx0,
                        float ly0, float lx1, float ly1, float left, float top, float vScale, float t, float z,
                        const std::array<float, 4>& colour) {
    const float px = x0 + (x1 - x0) * t, py = y0 + (y1 - y0) * t;
    const auto c = toCamera(px, py, z);
    Vertex vx;
    vx.lateral = c[0];
    vx.depth = c[1];
    vx.height = c[2];
    const float lx = lx0 + (lx1 - lx0) * t, ly = ly0 + (ly1 - ly0) * t;
    texCoord(sprite, texW, texH, lx - left, ly - z * vScale - top, vx.u, vx.v);
    vx.r = colour[0];
    vx.g = colour[1];
    vx.b = colour[2];
    vx.a = colour[3];
    vertices.push_back(vx);
}

void View3D::verticalQuad(Sprite* sprite, const MapLighting* light, bool twoSided, float left, float top, float x0,
                          float y0, float x1, float y1, float lx0, float ly0, float lx1, float ly1, float height,
                          float vScale) {
    const float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    if (!twoSided && !((camX - mx) * (y1 - y0) - (x1 - x0) * (camY - my) > 0))
        return;
    const auto a = toCamera(x0, y0, 0), b = toCamera(x1, y1, 0);
    if (a[1] < kNear && b[1] < kNear)
        return;
    if (!(groundDistance(mx, my) <= 800))
        return;
    if (a[1] > kNear && b[1] > kNear) {
        const float sa = centreX + a[0] * focal / a[1], sb = centreX + b[0] * focal / b[1];
        const auto width = static_cast<float>(screenW);
        if ((sa < 0 && sb < 0) || (sa > width && sb > width))
            return;
    }
    float texW = 0, texH = 0;
    if (!textureSize(sprite, texW, texH))
        return;
    const float w = sprite->width, h = sprite->height;
    // The part of the face whose picture column lies within the picture.
    const float c0 = lx0 - left, dc = lx1 - lx0;
    float t0 = 0, t1 = 1;
    if (std::fabs(dc) < 0.0001f) {
        if (!(c0 >= 0 && c0 <= w))
            return;
    } else {
        float ta = (0 - c0) / dc, tb = (w - c0) / dc;
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(0.0f, ta);
        t1 = std::min(1.0f, tb);
        if (!(t0 < t1))
            return;
    }
    const float nearDepth = std::max(kNear, std::min(a[1], b[1]));
    const float length = std::hypot(x1 - x0, y1 - y0);
    const int columns = tessellation(length * (t1 - t0) * focal / nearDepth / 40, 10);
    const int rows = tessellation(height * focal / nearDepth / 60, 8);

    std::array<float, 11> ts{};
    std::array<std::array<float, 4>, 11> colours{};
    std::array<float, 11> zlo{}, span{};
    for (int i = 0; i <= columns; ++i) {
        const float t = t0 + (t1 - t0) * static_cast<float>(i) / static_cast<float>(columns);
        const float px = x0 + (x1 - x0) * t, py = y0 + (y1 - y0) * t;
        ts[i] = t;
        colours[i] = fadeColour(lightOf(light, px, py), groundDistance(px, py));
        // The height range in which this column of the picture has pixels.
        const float row0 = ly0 + (ly1 - ly0) * t - top;
        const float lo = std::max(0.0f, (row0 - h) / vScale), hi = std::min(height, row0 / vScale);
        zlo[i] = lo;
        span[i] = hi > lo ? hi - lo : 0;
    }
    const auto first = static_cast<std::uint32_t>(vertices.size());
    for (int i = 0; i < columns; ++i) {
        if (!(span[i] >= 0.01f) && !(span[i + 1] >= 0.01f))
            continue;
        for (int j = 0; j < rows; ++j) {
            const float fj = static_cast<float>(j) / static_cast<float>(rows);
            const float fk = static_cast<float>(j + 1) / static_cast<float>(rows);
            const float corners[4][2] = {{ts[i], zlo[i] + span[i] * fj},
                                         {ts[i + 1], zlo[i + 1] + span[i + 1] * fj},
                                         {ts[i + 1], zlo[i + 1] + span[i + 1] * fk},
                                         {ts[i], zlo[i] + span[i] * fk}};
            const int boundary[4] = {i, i + 1, i + 1, i};
            for (int corner : {0, 1, 2, 0, 2, 3})
                quadVertex(*sprite, texW, texH, x0, y0, x1, y1, lx0, ly0, lx1, ly1, left, top, vScale,
                           corners[corner][0], corners[corner][1], colours[boundary[corner]]);
        }
    }
    const auto count = static_cast<std::uint32_t>(vertices.size()) - first;
    if (count == 0)
        return;
    order.push_back({groundDistance(mx, my), 0, static_cast<std::uint32_t>(batches.size())});
    batches.push_back({sprite->texture, sprite, first, count, 255, static_cast<std::uint8_t>(sprite->hd), 0});
}

void View3D::wallQuad(Sprite* sprite, const MapLighting* light, float left, float top, float x0, float y0, float x1,
                      float y1, float lx0, float ly0, float lx1, float ly1, float measuredHeight) {
    verticalQuad(sprite, light, false, left, top, x0, y0, x1, y1, lx0, ly0, lx1, ly1, measuredHeight * (1 + wallScale),
                 1 / (1 + wallScale));
}

void View3D::flatPolygon(Sprite* sprite, const std::array<float, 2>* corners, int count, const MapLighting* light,
                         float left, float top, float height, float lift) {
    float texW = 0, texH = 0;
    if (!textureSize(sprite, texW, texH) || count < 3 || count > 8)
        return;
    float cx = 0, cy = 0;
    for (int i = 0; i < count; ++i) {
        cx += corners[i][0];
        cy += corners[i][1];
    }
    cx /= static_cast<float>(count);
    cy /= static_cast<float>(count);
    const float d = groundDistance(cx, cy);
    const auto colour = fadeColour(lightOf(light, cx, cy), d);
    const auto first = static_cast<std::uint32_t>(vertices.size());
    auto put = [&](float x, float y) {
        const auto c = toCamera(x, y, height);
        Vertex v;
        v.lateral = c[0];
        v.depth = c[1];
        v.height = c[2];
        texCoord(*sprite, texW, texH, x - left, y - top - lift * height, v.u, v.v);
        v.r = colour[0];
        v.g = colour[1];
        v.b = colour[2];
        v.a = colour[3];
        vertices.push_back(v);
    };
    for (int i = 0; i < count; ++i) {
        const auto& p = corners[(i + count - 1) % count];
        const auto& q = corners[i];
        const float ex = (p[0] + q[0]) / 2, ey = (p[1] + q[1]) / 2;
        put(cx, cy);
        put(p[0], p[1]);
        put(ex, ey);
        put(cx, cy);
        put(ex, ey);
        put(q[0], q[1]);
    }
    order.push_back({d - 0.5f, 0, static_cast<std::uint32_t>(batches.size())});
    batches.push_back({sprite->texture, sprite, first, static_cast<std::uint32_t>(vertices.size()) - first, 255,
                       static_cast<std::uint8_t>(sprite->hd), 0});
}

void View3D::flatSprite(Sprite* sprite, const MapLighting* light, float left, float top, float raise) {
    if (!sprite)
        return;
    const float w = sprite->width, h = sprite->height;
    const std::array<float, 2> corners[4] = {
        {left, top + raise}, {left + w, top + raise}, {left + w, top + raise + h}, {left, top + raise + h}};
    flatPolygon(sprite, corners, 4, light, left, top, 58, raise / 58);
}

void View3D::billboard(Sprite* sprite, std::array<std::uint8_t, 3> light, std::uint8_t alpha, float left, float top,
                       float x, float y, float zBias) {
    if (!sprite)
        return;
    const float depth = (x - camX) * forward[0] + (y - camY) * forward[1];
    const float g = groundDistance(x, y);
    if (!(depth >= 6) || !(g <= kReach))
        return;
    const float scale = focal / depth;
    const float lateral = toCamera(x, y, 0)[0];
    const float sx = centreX + scale * (lateral + (left - x));
    const float sy = horizonY + scale * (top - y + eyeHeight);
    const float w = sprite->width, h = sprite->height;
    if (sx > static_cast<float>(screenW) || sx + w * scale < 0 || sy > static_cast<float>(screenH) ||
        sy + h * scale < 0)
        return;
    const float f = std::min(1.0f, (kReach - g) / 420.0f);
    const std::array<std::uint8_t, 3> c = {static_cast<std::uint8_t>(static_cast<float>(light[0]) * f),
                                           static_cast<std::uint8_t>(static_cast<float>(light[1]) * f),
                                           static_cast<std::uint8_t>(static_cast<float>(light[2]) * f)};
    float texW = 0, texH = 0;
    if (depthPass && textureSize(sprite, texW, texH)) {
        const float u0 = sprite->source.x / texW, u1 = (sprite->source.x + sourceWidth(*sprite)) / texW;
        const float v0 = sprite->source.y / texH, v1 = (sprite->source.y + sprite->source.h) / texH;
        const float above = y - top;
        const float groundDepth = depth - zBias * 0.01f;
        const float l = lateral + (left - x);
        const auto first = static_cast<std::uint32_t>(vertices.size());
        const float rgba[4] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, alpha / 255.0f};
        auto put = [&](float lat, float dep, float hei, float u, float v) {
            vertices.push_back({lat, dep, hei, u, v, rgba[0], rgba[1], rgba[2], rgba[3]});
        };
        auto quad = [&](const std::array<std::array<float, 5>, 4>& q) {
            for (int i : {0, 1, 2, 0, 2, 3})
                put(q[i][0], q[i][1], q[i][2], q[i][3], q[i][4]);
        };
        if (!(above < 0 && h < 0)) {
            float Z = 0, vg = v0;
            if (above >= 0) {
                Z = std::min(h, above);
                vg = v0 + (v1 - v0) * Z / h;
                if (Z > 0) {
                    const float topH = above - eyeHeight, bottomH = above - Z - eyeHeight;
                    const float topDepth = groundDepth + tilt * Z;
                    quad({{{l, topDepth, topH, u0, v0},
                           {l + w, topDepth, topH, u1, v0},
                           {l + w, groundDepth, bottomH, u1, vg},
                           {l, groundDepth, bottomH, u0, vg}}});
                }
            }
            if (h > Z) {
                const float floorH = 0.05f - eyeHeight;
                const float farDepth = groundDepth, nearDepth = groundDepth - (h - Z);
                quad({{{l, farDepth, floorH, u0, vg},
                       {l + w, farDepth, floorH, u1, vg},
                       {l + w, nearDepth, floorH, u1, v1},
                       {l, nearDepth, floorH, u0, v1}}});
            }
            const auto count = static_cast<std::uint32_t>(vertices.size()) - first;
            if (count > 0) {
                order.push_back({g - zBias, 0, static_cast<std::uint32_t>(batches.size())});
                batches.push_back(
                    {sprite->texture, sprite, first, count, alpha, static_cast<std::uint8_t>(sprite->hd), 0});
            }
        }
    } else if (!depthPass) {
        order.push_back({g - zBias, 1, static_cast<std::uint32_t>(screenSprites.size())});
    }
    screenSprites.push_back({sprite, sx, sy, w * scale, h * scale, c[0], c[1], c[2], alpha, scale});
}

} // namespace qorsdl
