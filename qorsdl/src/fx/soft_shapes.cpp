#include "qorsdl/src/fx/soft_shapes.h"

#include <cmath>

namespace qorsdl {

SDL_FColor unpackColour(PackedColour c) {
    return {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 24) & 0xFF) / 255.0f};
}

EffectGpu& effectGpu() {
    static EffectGpu gpu;
    return gpu;
}

void setEffectGpu(const EffectGpu& gpu) {
    effectGpu() = gpu;
}

bool smoothShapesAvailable() {
    const EffectGpu& g = effectGpu();
    return g.texture && g.disc && g.rect && g.setState;
}

bool smoothGlowAvailable() {
    return smoothShapesAvailable() && effectGpu().glow;
}

SDL_FPoint worldToScreen(const Camera& camera, float x, float y) {
    return {(x - camera.left()) * camera.zoom, (y - camera.top()) * camera.zoom};
}

SoftQuad softQuad(PackedColour colour, SDL_FPoint centre, SDL_FPoint d, float a, float b) {
    const float a1 = a < 0.01f ? 0.01f : a;
    const float b1 = b < 0.01f ? 0.01f : b;
    const float A = a1 + 1.5f;
    const float B = b1 + 1.5f;
    const SDL_FPoint p{-d.y, d.x};
    const float u0 = 0.5f - A / (2 * a1), u1 = 0.5f + A / (2 * a1);
    const float v0 = 0.5f - B / (2 * b1), v1 = 0.5f + B / (2 * b1);
    const SDL_FColor c = unpackColour(colour);
    auto at = [&](float sa, float sb, float u, float v) {
        return SDL_Vertex{{centre.x + sa * A * d.x + sb * B * p.x, centre.y + sa * A * d.y + sb * B * p.y}, c, {u, v}};
    };
    return {at(-1, -1, u0, v0), at(1, -1, u1, v0), at(1, 1, u1, v1), at(-1, 1, u0, v1)};
}

void SoftBatch::addQuad(const SoftQuad& quad) {
    const int n = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), quad.begin(), quad.end());
    for (int i : kQuadIndices)
        indices.push_back(n + i);
}

void SoftBatch::add(PackedColour colour, SDL_FPoint centre, SDL_FPoint direction, float a, float b) {
    addQuad(softQuad(colour, centre, direction, a, b));
}

void SoftBatch::clear() {
    vertices.clear();
    indices.clear();
}

namespace {

SDL_BlendMode blendFor(SDL_Renderer* renderer, SDL_BlendMode given) {
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    if (given != SDL_BLENDMODE_INVALID)
        mode = given;
    return mode == SDL_BLENDMODE_NONE ? SDL_BLENDMODE_BLEND : mode;
}

} // namespace

void drawThrough(const FxDrawHooks& g, SDL_Renderer* renderer, GpuRenderState* state, SDL_BlendMode blend,
                 const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount) {
    SDL_SetTextureBlendMode(g.texture, blendFor(renderer, blend));
    if (g.setState)
        g.setState(renderer, state);
    if (g.renderGeometry)
        g.renderGeometry(renderer, g.texture, vertices, vertexCount, indices, indexCount);
    else
        SDL_RenderGeometry(renderer, g.texture, vertices, vertexCount, indices, indexCount);
    if (g.setState)
        g.setState(renderer, nullptr);
}

SoftQuad seededQuad(SDL_FPoint c, float e, SDL_FColor f, float u, float v) {
    return {SDL_Vertex{{c.x - e, c.y - e}, f, {u, v}}, SDL_Vertex{{c.x + e, c.y - e}, f, {u + 0.999f, v}},
            SDL_Vertex{{c.x + e, c.y + e}, f, {u + 0.999f, v + 0.999f}},
            SDL_Vertex{{c.x - e, c.y + e}, f, {u, v + 0.999f}}};
}

void SoftBatch::draw(SDL_Renderer* renderer, GpuRenderState* state, SDL_BlendMode blend) {
    if (!vertices.empty())
        drawThrough(effectGpu(), renderer, state, blend, vertices.data(), static_cast<int>(vertices.size()),
                    indices.data(), static_cast<int>(indices.size()));
    clear();
}

void drawSoftShape(SDL_Renderer* renderer, GpuRenderState* state, PackedColour colour, SDL_BlendMode blend,
                   SDL_FPoint centre, SDL_FPoint direction, float a, float b) {
    const SoftQuad quad = softQuad(colour, centre, direction, a, b);
    drawThrough(effectGpu(), renderer, state, blend, quad.data(), 4, kQuadIndices.data(), 6);
}

void drawSoftSquare(SDL_Renderer* renderer, const Camera& camera, PackedColour colour, float x, float y, float size) {
    const float h = size * 0.5f * camera.zoom;
    drawSoftShape(renderer, effectGpu().rect, colour, SDL_BLENDMODE_INVALID, worldToScreen(camera, x, y), {1, 0}, h, h);
}

void drawSoftDisc(SDL_Renderer* renderer, const Camera& camera, PackedColour colour, float x, float y, float size) {
    const float h = size * 0.5f * camera.zoom;
    drawSoftShape(renderer, effectGpu().disc, colour, SDL_BLENDMODE_INVALID, worldToScreen(camera, x, y), {1, 0}, h, h);
}

} // namespace qorsdl
