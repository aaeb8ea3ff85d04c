#include "qorsdl/src/overlays/minimap_pen.h"

#include "qorsdl/src/fx/dots.h"
#include "qorsdl/src/fx/lines.h"
#include "qorsdl/src/fx/soft_shapes.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

MinimapPen::MinimapPen(SDL_Renderer* renderer, float scale, int width, int height) : renderer_(renderer) {
    const float s = scale > 0 && std::isfinite(scale) ? scale : 1.0f;
    camera_ = Camera{static_cast<float>(width) / (2 * s), static_cast<float>(height) / (2 * s), s, width, height};
}

void MinimapPen::stroke(float x1, float y1, float x2, float y2) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    if (!strokes_.empty() && strokeColour_ != colour)
        flush();
    strokeColour_ = colour;
    strokes_.push_back({x1, y1, x2, y2});
}

void MinimapPen::flush() {
    if (strokes_.empty() || !renderer_) {
        strokes_.clear();
        return;
    }
    // Opaque strokes need no blending, which the software renderer's
    // triangles make slow (a surface and a blit each).
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    const bool opaque = (strokeColour_ >> 24) == 255;
    if (opaque) {
        SDL_GetRenderDrawBlendMode(renderer_, &mode);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    }
    if (smoothShapesAvailable()) {
        drawLines(renderer_, camera_, strokes_.data(), strokes_.size(), strokeColour_);
    } else {
        // The stock one-unit line as pixels: along the line's major axis,
        // one unit of pixels across it from the line, in one draw.
        points_.clear();
        points_.reserve(strokes_.size() * 12);
        const float s = camera_.zoom;
        const int across = std::max(1, static_cast<int>(std::ceil(s)));
        for (const Segment& l : strokes_) {
            const float x0 = l.x0 * s, y0 = l.y0 * s, x1 = l.x1 * s, y1 = l.y1 * s;
            const float dx = x1 - x0, dy = y1 - y0;
            const bool shallow = std::fabs(dy) <= std::fabs(dx);
            const float major = std::max(std::fabs(dx), std::fabs(dy));
            // Lines far off the output would make pixels without end.
            if (!(major < 16384))
                continue;
            const int n = std::max(1, static_cast<int>(major + 0.5f));
            const float stepX = dx / static_cast<float>(n), stepY = dy / static_cast<float>(n);
            const float acrossX = shallow ? 0 : 1, acrossY = shallow ? 1 : 0;
            float x = x0, y = y0;
            for (int i = 0; i <= n; ++i, x += stepX, y += stepY) {
                const SDL_FPoint p{std::floor(x), std::floor(y)};
                for (int k = 0; k < across; ++k)
                    points_.push_back({p.x + acrossX * static_cast<float>(k), p.y + acrossY * static_cast<float>(k)});
            }
        }
        const std::uint32_t c = strokeColour_;
        SDL_SetRenderDrawColor(renderer_, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
        if (!points_.empty())
            SDL_RenderPoints(renderer_, points_.data(), static_cast<int>(points_.size()));
    }
    if (opaque)
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    strokes_.clear();
}

void MinimapPen::line(float x1, float y1, float x2, float y2) {
    auto draw = [&](float ox, float oy) {
        if (!(dash > 0)) {
            stroke(x1 + ox, y1 + oy, x2 + ox, y2 + oy);
            return;
        }
        const float dx = x2 - x1, dy = y2 - y1;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0) || !std::isfinite(length))
            return;
        const float ux = dx / length, uy = dy / length;
        // A dash far shorter than the line would make pieces without end.
        const float d = std::max(dash, length / 4096);
        for (float t = 0; t < length; t += 2 * d) {
            const float e = std::min(t + d, length);
            stroke(x1 + ux * t + ox, y1 + uy * t + oy, x1 + ux * e + ox, y1 + uy * e + oy);
        }
    };
    if (bold > 0) {
        draw(bold, 0);
        draw(0, bold);
    }
    draw(0, 0);
}

void MinimapPen::wallGlyph(int f, float x, float y, float c) {
    const float l = x, t = y, r = x + c, b = y + c, mx = x + c / 2, my = y + c / 2;
    switch (f) {
        case 0:
            line(l, b, r, t);
            break;
        case 1:
            line(l, t, r, b);
            break;
        case 2:
            line(l, b, r, t);
            line(l, t, r, b);
            break;
        case 3:
            line(l, t, mx, my);
            line(l, b, r, t);
            break;
        case 4:
            line(l, t, r, b);
            line(mx, my, r, t);
            break;
        case 5:
            line(l, b, r, t);
            line(mx, my, r, b);
            break;
        case 6:
            line(l, t, r, b);
            line(l, b, mx, my);
            break;
        case 7:
            line(l, t, mx, my);
            line(mx, my, r, t);
            break;
        case 8:
            line(mx, my, r, b);
            line(mx, my, r, t);
            break;
        case 9:
            line(mx, my, r, b);
            line(mx, my, l, b);
            break;
        case 10:
            line(l, t, mx, my);
            line(l, b, mx, my);
            break;
        default:
            break;
    }
}

void MinimapPen::crown(float x, float y) {
    const float p[][2] = {{x - 4, y + 6}, {x - 6, y - 6}, {x - 2, y},    {x, y - 6},
                          {x + 2, y},     {x + 6, y - 6}, {x + 4, y + 6}};
    for (std::size_t i = 0; i < 7; ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % 7];
        line(a[0], a[1], b[0], b[1]);
    }
}

void MinimapPen::ball(float x, float y) {
    constexpr float step = 6.2831853f / 20;
    for (int i = 1; i <= 20; ++i) {
        const float a0 = step * static_cast<float>(i - 1), a1 = step * static_cast<float>(i);
        line(x + 3 * std::cos(a0), y + 3 * std::sin(a0), x + 3 * std::cos(a1), y + 3 * std::sin(a1));
    }
}

void MinimapPen::flag(float x, float y) {
    line(x - 2, y + 4, x - 2, y - 4);
    line(x - 2, y - 4, x + 2, y - 4);
    line(x + 2, y - 4, x + 2, y);
    line(x + 2, y, x - 2, y);
}

void MinimapPen::dot(int size, float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    flush();
    SDL_SetRenderDrawColor(renderer_, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, colour >> 24);
    drawDot(renderer_, camera_, size, x, y);
}

} // namespace qorsdl
