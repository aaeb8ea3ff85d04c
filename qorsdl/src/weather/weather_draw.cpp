// The weather's picture over the 2D world: the rain sheet and wind haze
// layers, the darkening of rain and storms, splashes, motes, flakes, drops,
// wind streaks and the lightning flash. Each kind is one indexed geometry
// draw through the weather shader, which draws the particle's shape from its
// texture coordinates.
#include "qorsdl/src/weather/weather.h"

#include "qorsdl/src/gpu/render_state.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr float kPi = 3.14159265358979f;

SDL_FColor clampColour(float r, float g, float b, float a) {
    auto top = [](float v) { return std::isfinite(v) ? std::min(v, 1.0f) : 0.0f; };
    return {top(r), top(g), top(b), std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 0.0f};
}

// Draws through the renderer and the weather render state.
class RendererCanvas : public WeatherCanvas {
public:
    RendererCanvas(SDL_Renderer* renderer, GpuRenderState* state, SDL_Texture* white)
        : renderer_(renderer), state_(state), white_(white) {}
    void geometry(const std::array<float, 4>& uniforms, const std::vector<SDL_Vertex>& vertices,
                  const std::vector<int>& indices) override {
        SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
        setRenderStateUniforms(state_, 0, uniforms.data(), sizeof(float) * 4);
        bindRenderState(renderer_, state_);
        renderGeometry(renderer_, white_, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
        bindRenderState(renderer_, nullptr);
        flushRenderStates(renderer_);
    }
    void fill(SDL_FColor colour, SDL_BlendMode mode) override {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
        SDL_SetRenderDrawColorFloat(renderer_, colour.r, colour.g, colour.b, colour.a);
        SDL_RenderFillRect(renderer_, nullptr);
    }

private:
    SDL_Renderer* renderer_;
    GpuRenderState* state_;
    SDL_Texture* white_;
};

} // namespace

void Weather::addQuad(const std::array<SDL_FPoint, 4>& corners, SDL_FColor colour) {
    static constexpr SDL_FPoint kUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int n = static_cast<int>(vertices_.size());
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({corners[static_cast<std::size_t>(i)], colour, kUv[i]});
    for (int k : {0, 1, 2, 0, 2, 3})
        indices_.push_back(n + k);
}

void Weather::addStreak(SDL_FPoint head, SDL_FPoint tail, float halfWidth, SDL_FColor colour) {
    const float dx = head.x - tail.x, dy = head.y - tail.y;
    const float length = std::hypot(dx, dy);
    float ox = halfWidth, oy = 0;
    if (length >= 0.01f) {
        ox = -dy / length * halfWidth;
        oy = dx / length * halfWidth;
    }
    addQuad({SDL_FPoint{tail.x + ox, tail.y + oy}, SDL_FPoint{head.x + ox, head.y + oy},
             SDL_FPoint{head.x - ox, head.y - oy}, SDL_FPoint{tail.x - ox, tail.y - oy}},
            colour);
}

void Weather::addLayer(const Camera& camera, const MapSight* sight, SDL_FColor colour) {
    const float left = camera.left(), top = camera.top();
    const float viewW = camera.right() - left, viewH = camera.bottom() - top;
    const auto screenW = static_cast<float>(camera.width), screenH = static_cast<float>(camera.height);
    if (!(viewW > 0) || !(viewH > 0) || viewW > 1e6f || viewH > 1e6f)
        return;
    // The layer's grid has a point every 40 world units; zoomed far out that
    // would be billions of points a frame, so the step doubles until the grid
    // holds at most kMaxLayerCells cells (a 4K screen at the game's farthest
    // zoom stays on 40).
    float step = 40;
    while ((viewW / step + 2) * (viewH / step + 2) > kMaxLayerCells)
        step *= 2;
    const int columns = static_cast<int>(std::floor(viewW / step)) + 1,
              rows = static_cast<int>(std::floor(viewH / step)) + 1;
    const int first = static_cast<int>(vertices_.size());
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            const float sx = std::min(static_cast<float>(i) * step * camera.zoom, screenW);
            const float sy = std::min(static_cast<float>(j) * step * camera.zoom, screenH);
            const float wx = left + sx / camera.zoom, wy = top + sy / camera.zoom;
            SDL_FColor c = colour;
            if (sight && !sight->visibleAt(wx, wy))
                c.a = 0;
            vertices_.push_back({{sx, sy}, c, {wx / 256, wy / 256}});
        }
    const int stride = columns + 1;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int a = first + j * stride + i;
            for (int k : {a, a + 1, a + stride + 1, a, a + stride + 1, a + stride})
                indices_.push_back(k);
        }
}

void Weather::flush(WeatherCanvas& canvas, float shape, float p1, float p2) {
    if (!indices_.empty())
        canvas.geometry({shape, static_cast<float>(std::fmod(clock, 3600.0)), p1, p2}, vertices_, indices_);
    vertices_.clear();
    indices_.clear();
}

void Weather::draw(SDL_Renderer* renderer, const Camera& camera, bool lit, const MapSight* sight) {
    if (!renderer || quality == 2 || !renderState || !whiteTexture || !active())
        return;
    SDL_BlendMode saved = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(renderer, &saved);
    RendererCanvas canvas(renderer, renderState, whiteTexture);
    drawTo(canvas, camera, lit, sight);
    SDL_SetRenderDrawBlendMode(renderer, saved);
}

void Weather::drawTo(WeatherCanvas& canvas, const Camera& camera, bool lit, const MapSight* sight) {
    if (quality == 2 || !active())
        return;
    const float zoom = camera.zoom;
    const float left = camera.left(), top = camera.top();
    if (!(zoom > 0) || !std::isfinite(left) || !std::isfinite(top))
        return;
    const auto screenW = static_cast<float>(camera.width), screenH = static_cast<float>(camera.height);
    vertices_.clear();
    indices_.clear();
    auto screen = [&](float x, float y) { return SDL_FPoint{(x - left) * zoom, (y - top) * zoom}; };
    auto seen = [&](float x, float y) { return !sight || sight->visibleAt(x, y); };
    auto offScreen = [&](SDL_FPoint p, float margin) {
        return p.x < -margin || p.y < -margin || p.x > screenW + margin || p.y > screenH + margin;
    };

    float b = 0.5f * flash + (lit ? brightness : 1.0f);
    b = std::isfinite(b) ? std::clamp(b, 0.0f, 1.3f) : 1.0f;
    const float q1 = b > 1.2f ? 1.1f : 0.62f + 0.4f * b;
    const float q2 = b > 1.2f ? 1.13f : 0.65f + 0.4f * b;
    const float rainP = std::clamp(current.rain, 0.0f, 1.0f), stormP = std::clamp(current.storm, 0.0f, 1.0f);
    const float windX = current.windX, windY = current.windY;
    const float windLength = std::hypot(windX, windY);

    // Darkening.
    if (!lit && (stormP > 0 || rainP > 0)) {
        float f = 1 - 0.4f * stormP;
        if (rainP > stormP)
            f -= 0.08f * (rainP - stormP);
        canvas.fill(clampColour(0.96f * f, 0.98f * f, f, 1), SDL_BLENDMODE_MOD);
    }

    // Wind haze.
    {
        const float d = windLength;
        const float g = current.snow + rainP;
        float h = 1 - 0.8f * g;
        bool shown = true;
        if (d > 1.2f) {
            h = g < 1 ? 1.2f * h : 0.24f;
        } else {
            h = g < 1 ? h * d : 0.2f * d;
            shown = h > 0.02f;
        }
        if (shown) {
            addLayer(camera, sight, clampColour(0.9f * q1, 0.82f * q1, 0.66f * q1, 0.08f * h));
            const float n = std::max(windLength, 0.0001f);
            flush(canvas, 4, windX / n, windY / n);
        }
    }

    // Rain sheet.
    {
        const float f = 0.6f * rainP + 0.5f * stormP;
        if (f > 0.01f) {
            const float alpha = f > 1 ? 0.1f : 0.1f * f;
            addLayer(camera, sight, clampColour(0.8f * b, 0.84f * b, 0.92f * b, alpha));
            const float dx = gust * windX * 430, dy = gust * windY * 430 + 920;
            const float n = std::max(std::hypot(dx, dy), 0.0001f);
            flush(canvas, 4, dx / n, dy / n);
        }
    }

    // Splashes, then their droplets.
    for (const Splash& s : splashes) {
        const float h = s.age / s.life;
        const float l = (0.7f * h + 0.3f) * s.size * zoom;
        const SDL_FPoint p = screen(s.x, s.y);
        if (p.x + l < 0 || p.x - l > screenW || p.y + l < 0 || p.y - l > screenH || !seen(s.x, s.y))
            continue;
        const float v = 0.42f * l;
        addQuad({SDL_FPoint{p.x - l, p.y - v}, SDL_FPoint{p.x + l, p.y - v}, SDL_FPoint{p.x + l, p.y + v},
                 SDL_FPoint{p.x - l, p.y + v}},
                clampColour(0.85f * q2, 0.9f * q2, q2, 0.85f * std::pow(std::max(0.0f, 1 - h), 1.2f)));
    }
    flush(canvas, 2, 0.28f, 0);
    for (const Splash& s : splashes) {
        const float h = s.age / s.life;
        if (!(h <= 0.45f))
            continue;
        const float k = h / 0.45f;
        const float lift = std::sin(kPi * k) * 0.9f * s.size;
        const float half = std::max(0.75f * zoom, 1.0f);
        const SDL_FPoint p = screen(s.x, s.y - lift);
        if (offScreen(p, 4) || !seen(s.x, s.y))
            continue;
        addQuad({SDL_FPoint{p.x - half, p.y - half}, SDL_FPoint{p.x + half, p.y - half},
                 SDL_FPoint{p.x + half, p.y + half}, SDL_FPoint{p.x - half, p.y + half}},
                clampColour(0.85f * b, 0.9f * b, b, 0.6f * (1 - k)));
    }
    flush(canvas, 1, 0, 0);

    auto dot = [&](SDL_FPoint p, float half, SDL_FColor c) {
        addQuad({SDL_FPoint{p.x - half, p.y - half}, SDL_FPoint{p.x + half, p.y - half},
                 SDL_FPoint{p.x + half, p.y + half}, SDL_FPoint{p.x - half, p.y + half}},
                c);
    };

    // Motes.
    for (const Mote& m : motes) {
        const float half = m.size * zoom > 1.1f ? 1.5f * m.size * zoom : 1.65f;
        const SDL_FPoint p = screen(m.x, m.y - m.height);
        if (offScreen(p, half) || !seen(m.x, m.y))
            continue;
        dot(p, half, clampColour(0.95f * q1, 0.88f * q1, 0.72f * q1, 0.8f * std::sin(kPi * m.age / m.life)));
    }
    flush(canvas, 1, 0, 0);

    // Snowflakes.
    {
        const float g = std::min(0.4f * b + 0.72f, 1.2f);
        for (const Snowflake& f : snowflakes) {
            const float half = f.size * zoom > 1.2f ? 1.6f * f.size * zoom : 1.92f;
            const SDL_FPoint p = screen(f.x, f.y - f.height);
            if (offScreen(p, half) || !seen(f.x, f.y))
                continue;
            float alpha = 0.13f * f.size + 0.5f;
            if (f.rest >= 0)
                alpha *= std::min(1.5f * f.rest, 0.75f);
            dot(p, half, clampColour(0.94f * g, 0.96f * g, g, alpha));
        }
        flush(canvas, 1, 0, 0);
    }

    // Raindrops.
    for (const Raindrop& d : raindrops) {
        const SDL_FPoint head = screen(d.x, d.y - d.height);
        const float w = (0.75f + 0.25f * d.size) * (0.35f * stormP + 1) * 430;
        const SDL_FPoint tail{head.x - windX * gust * w * 0.045f * zoom,
                              head.y - (windY * gust * w + d.fallSpeed) * 0.045f * zoom};
        if ((offScreen(head, 4) && offScreen(tail, 4)) || !seen(d.x, d.y))
            continue;
        addStreak(head, tail, std::max((0.5f * d.size + 0.6f) * zoom, 1.1f),
                  clampColour(0.84f * q2, 0.9f * q2, q2, (0.2f * stormP + 0.85f) * (0.42f * d.size + 0.36f)));
    }
    flush(canvas, 0, 0, 0);

    // Wind streaks.
    if (!streaks.empty() && windLength > 0.001f) {
        const float ux = windX / windLength, uy = windY / windLength;
        const float peak = gust > 1.2f ? 0.6f : 0.5f * gust;
        for (const Streak& s : streaks) {
            const SDL_FPoint head = screen(s.x, s.y - s.height);
            const SDL_FPoint tail{head.x - s.length * ux * zoom, head.y - s.length * uy * zoom};
            if ((offScreen(head, 4) && offScreen(tail, 4)) || !seen(s.x, s.y))
                continue;
            addStreak(head, tail, std::max(0.9f * zoom, 1.3f),
                      clampColour(0.92f * q1, 0.94f * q1, 0.98f * q1, peak * std::sin(kPi * s.age / s.life)));
        }
        flush(canvas, 3, 0, 0);
    }

    // Lightning.
    if (flash > 0.01f) {
        const float k = flash * (lit ? 0.18f : 0.38f);
        canvas.fill(clampColour(0.82f * k, 0.88f * k, k, 1), SDL_BLENDMODE_ADD);
    }
}

} // namespace qorsdl
