#include "qorsdl/src/fx/lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorsdl {
namespace {

SoftBatch& lineBatch() {
    static SoftBatch batch;
    return batch;
}

SoftBatch& glowLineBatch() {
    static SoftBatch batch;
    return batch;
}

bool shallow(SDL_FPoint p0, SDL_FPoint p1) {
    return std::fabs(p1.y - p0.y) <= std::fabs(p1.x - p0.x);
}

// The smooth one-pixel line: ends moved half a pixel along the minor axis.
SoftQuad lineQuad(const Camera& camera, PackedColour colour, SDL_FPoint p0, SDL_FPoint p1) {
    if (shallow(p0, p1)) {
        p0.y += 0.5f;
        p1.y += 0.5f;
    } else {
        p0.x += 0.5f;
        p1.x += 0.5f;
    }
    const SDL_FPoint a = worldToScreen(camera, p0.x, p0.y);
    const SDL_FPoint b = worldToScreen(camera, p1.x, p1.y);
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const SDL_FPoint direction = length > 0 ? SDL_FPoint{dx / length, dy / length} : SDL_FPoint{1, 0};
    return softQuad(colour, {(a.x + b.x) / 2, (a.y + b.y) / 2}, direction, length / 2, 0.5f * camera.zoom);
}

void stockLine(SDL_Renderer* renderer, const Camera& camera, PackedColour colour, SDL_FPoint p0, SDL_FPoint p1) {
    const SDL_FPoint m = shallow(p0, p1) ? SDL_FPoint{0, 1} : SDL_FPoint{1, 0};
    const SDL_FColor c = unpackColour(colour);
    const SDL_FPoint corners[4] = {p0, p1, {p1.x + m.x, p1.y + m.y}, {p0.x + m.x, p0.y + m.y}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {worldToScreen(camera, corners[i].x, corners[i].y), c, {0, 0}};
    SDL_RenderGeometry(renderer, nullptr, v, 4, kQuadIndices.data(), 6);
}

// The glow points of the stamp and stock looks: every `step` along the
// dominant axis, the last whole step included. False for a non-numeric length.
template <typename Visit>
bool forGlowPoints(const Segment& s, int step, Visit visit) {
    const float L = std::max(std::fabs(s.x1 - s.x0), std::fabs(s.y1 - s.y0));
    if (!std::isfinite(L))
        return false;
    for (float i = 0; i <= L; i += static_cast<float>(step)) {
        if (L == 0) {
            visit(SDL_FPoint{s.x0, s.y0});
            break;
        }
        const float t = i / L;
        visit(SDL_FPoint{s.x0 + t * (s.x1 - s.x0), s.y0 + t * (s.y1 - s.y0)});
    }
    return true;
}

} // namespace

void drawLine(SDL_Renderer* renderer, const Camera& camera, PackedColour colour, SDL_FPoint p0, SDL_FPoint p1) {
    if (!smoothShapesAvailable()) {
        stockLine(renderer, camera, colour, p0, p1);
        return;
    }
    const SoftQuad quad = lineQuad(camera, colour, p0, p1);
    SoftBatch& batch = lineBatch();
    batch.addQuad(quad);
    batch.draw(renderer, effectGpu().rect, SDL_BLENDMODE_INVALID);
}

void drawLines(SDL_Renderer* renderer, const Camera& camera, const Segment* segments, std::size_t count,
               PackedColour colour) {
    if (smoothShapesAvailable()) {
        SoftBatch& batch = lineBatch();
        for (std::size_t i = 0; i < count; ++i) {
            const Segment& s = segments[i];
            batch.addQuad(lineQuad(camera, colour, {s.x0, s.y0}, {s.x1, s.y1}));
        }
        batch.draw(renderer, effectGpu().rect, SDL_BLENDMODE_INVALID);
        return;
    }
    // The stock quads of the whole list in one draw: thousands of short
    // lines (the minimap's walls) cost one call instead of one each.
    static thread_local std::vector<SDL_Vertex> vertices;
    static thread_local std::vector<int> indices;
    vertices.clear();
    indices.clear();
    const SDL_FColor c = unpackColour(colour);
    for (std::size_t i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        const SDL_FPoint p0{s.x0, s.y0}, p1{s.x1, s.y1};
        const SDL_FPoint m = shallow(p0, p1) ? SDL_FPoint{0, 1} : SDL_FPoint{1, 0};
        const SDL_FPoint corners[4] = {p0, p1, {p1.x + m.x, p1.y + m.y}, {p0.x + m.x, p0.y + m.y}};
        const int base = static_cast<int>(vertices.size());
        for (const SDL_FPoint& corner : corners)
            vertices.push_back({worldToScreen(camera, corner.x, corner.y), c, {0, 0}});
        for (const int k : kQuadIndices)
            indices.push_back(base + k);
    }
    if (!vertices.empty())
        SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
}

void glowLineSegment(SoftBatch& batch, const Camera& camera, SDL_FPoint p0, SDL_FPoint p1, float width) {
    const float g = std::floor(width / 4);
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float L = std::max(std::fabs(dx), std::fabs(dy));
    float n = 0;
    SDL_FPoint s{0, 0};
    if (dx != 0 || dy != 0) {
        const float stride = std::max(g, 1.0f);
        n = std::floor(L / stride);
        s = {dx * stride / L, dy * stride / L};
    }
    const SDL_FPoint last{p0.x + n * s.x, p0.y + n * s.y};
    const SDL_FPoint a = worldToScreen(camera, p0.x, p0.y);
    const SDL_FPoint b = worldToScreen(camera, last.x, last.y);
    const float w = camera.zoom * width;
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float distance = std::sqrt(ex * ex + ey * ey);
    const SDL_FPoint direction = distance > 0 ? SDL_FPoint{ex / distance, ey / distance} : SDL_FPoint{1, 0};
    SoftQuad quad = softQuad(0, {(a.x + b.x) / 2, (a.y + b.y) / 2}, direction, distance / 2 + w + 1, w + 1);
    const float scaleW = width * camera.zoom;
    for (SDL_Vertex& v : quad) {
        v.color = {s.x / width, s.y / width, n + 1, 1};
        v.tex_coord = {(v.position.x - a.x) / scaleW, (v.position.y - a.y) / scaleW};
    }
    batch.addQuad(quad);
}

void drawGlowLines(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* glowSprite, const Segment* segments,
                   std::size_t count, int red, float width, int green, int blue, int alpha) {
    if (!glowSprite || alpha < 1 || !(width > 0))
        return;
    alpha = std::min(alpha, 255);
    auto byte = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    const PackedColour colour = packColour(byte(red), byte(green), byte(blue), byte(alpha));
    const EffectGpu& gpu = effectGpu();
    const int step = std::max(1, static_cast<int>(std::floor(width / 4)));

    if (smoothGlowAvailable() && gpu.glowLine) {
        SoftBatch& batch = glowLineBatch();
        for (std::size_t i = 0; i < count; ++i)
            glowLineSegment(batch, camera, {segments[i].x0, segments[i].y0}, {segments[i].x1, segments[i].y1}, width);
        if (batch.empty())
            return;
        const float uniform[4] = {static_cast<float>(byte(red)) / 255, static_cast<float>(byte(green)) / 255,
                                  static_cast<float>(byte(blue)) / 255, static_cast<float>(alpha) / 255};
        if (gpu.setUniforms)
            gpu.setUniforms(gpu.glowLine, uniform, sizeof uniform);
        batch.draw(renderer, gpu.glowLine, SDL_BLENDMODE_ADD);
        return;
    }
    if (smoothGlowAvailable()) {
        SoftBatch& batch = lineBatch();
        const float R = std::max(camera.zoom * width, 0.01f);
        for (std::size_t i = 0; i < count; ++i)
            forGlowPoints(segments[i], step, [&](SDL_FPoint p) {
                batch.add(colour, worldToScreen(camera, p.x, p.y), {1, 0}, R, R);
            });
        batch.draw(renderer, gpu.glow, SDL_BLENDMODE_ADD);
        return;
    }
    SDL_SetTextureColorMod(glowSprite, byte(red), byte(green), byte(blue));
    SDL_SetTextureAlphaMod(glowSprite, static_cast<std::uint8_t>(alpha));
    for (std::size_t i = 0; i < count; ++i)
        forGlowPoints(segments[i], step, [&](SDL_FPoint p) {
            const SDL_FPoint a = worldToScreen(camera, p.x - width, p.y - width);
            const SDL_FPoint b = worldToScreen(camera, p.x + width, p.y + width);
            const float x0 = std::floor(a.x), y0 = std::floor(a.y);
            const SDL_FRect dst{x0, y0, std::floor(b.x) - x0, std::floor(b.y) - y0};
            SDL_RenderTexture(renderer, glowSprite, nullptr, &dst);
        });
}

} // namespace qorsdl
