#pragma once

// The soft-edged quad every smooth effect mark is made of, its batches, and
// the process-wide GPU resources that decide between the smooth and the stock
// look. Main thread only.

#include "qorsdl/src/map_view/view_interfaces.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <vector>

namespace qorsdl {

struct GpuRenderState;

// Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
using PackedColour = std::uint32_t;
constexpr PackedColour packColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return static_cast<PackedColour>(r) | static_cast<PackedColour>(g) << 8 | static_cast<PackedColour>(b) << 16 |
           static_cast<PackedColour>(a) << 24;
}
SDL_FColor unpackColour(PackedColour colour);

// What a set of the GPU layer's effect render states draws through: the
// effects texture; `setState` binds a state (null: back to none),
// `setUniforms` sets its fragment uniform slot 0, and `renderGeometry` draws
// (SDL_RenderGeometry's role; null: SDL's own).
struct FxDrawHooks {
    SDL_Texture* texture = nullptr;
    void (*setState)(SDL_Renderer* renderer, GpuRenderState* state) = nullptr;
    void (*setUniforms)(GpuRenderState* state, const void* data, std::uint32_t size) = nullptr;
    bool (*renderGeometry)(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int count,
                           const int* indices, int indexCount) = nullptr;
};

// One geometry call over the hooks' texture with `state` bound and `blend`
// (SDL_BLENDMODE_INVALID: the renderer's own, none counting as blending).
void drawThrough(const FxDrawHooks& hooks, SDL_Renderer* renderer, GpuRenderState* state, SDL_BlendMode blend,
                 const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount);

// The effect render states of "Smooth FX", set by the display options while
// it is on and the shaders loaded; all null otherwise (the stock look). The
// soft quads are drawn through the hooks.
struct EffectGpu : FxDrawHooks {
    GpuRenderState* disc = nullptr;
    GpuRenderState* rect = nullptr;
    GpuRenderState* glow = nullptr;
    GpuRenderState* glowLine = nullptr;
    GpuRenderState* puff = nullptr;
};
EffectGpu& effectGpu();
// Installs the resources (an empty record: the stock look).
void setEffectGpu(const EffectGpu& gpu);
// The smooth dots and lines: the texture, fx_disc and fx_rect are there.
bool smoothShapesAvailable();
// ... and fx_glow as well: smooth glows and the draw pass's batches.
bool smoothGlowAvailable();

SDL_FPoint worldToScreen(const Camera& camera, float x, float y);

using SoftQuad = std::array<SDL_Vertex, 4>;
inline constexpr std::array<int, 6> kQuadIndices{0, 1, 2, 0, 2, 3};

// A quad around `centre` along the unit `direction`: half-length `a` along it,
// half-width `b` across it, widened by a soft margin of 1.5 pixels with the
// texture coordinates 0 and 1 on the shape's true edges.
SoftQuad softQuad(PackedColour colour, SDL_FPoint centre, SDL_FPoint direction, float a, float b);
// A shader's square of half-size `half` (pixels) about the screen point
// `centre`, its texture cell (u, v) the per-object seed the shader reads.
SoftQuad seededQuad(SDL_FPoint centre, float half, SDL_FColor colour, float u, float v);

struct SoftBatch {
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    void add(PackedColour colour, SDL_FPoint centre, SDL_FPoint direction, float a, float b);
    void addQuad(const SoftQuad& quad);
    bool empty() const { return vertices.empty(); }
    void clear();
    // One geometry call over the effects texture with `state` and `blend`
    // (SDL_BLENDMODE_INVALID: the renderer's draw blend mode), then emptied.
    void draw(SDL_Renderer* renderer, GpuRenderState* state, SDL_BlendMode blend);
};

// The owner's own batch, then square dots, then disc dots.
struct DotBatches {
    std::array<SoftBatch, 3> batches;
    SoftBatch& own() { return batches[0]; }
    SoftBatch& squares() { return batches[1]; }
    SoftBatch& discs() { return batches[2]; }
};

// One immediate soft quad through `state`; SDL_BLENDMODE_INVALID stands for the
// renderer's draw blend mode, and none is drawn as blend.
void drawSoftShape(SDL_Renderer* renderer, GpuRenderState* state, PackedColour colour, SDL_BlendMode blend,
                   SDL_FPoint centre, SDL_FPoint direction, float a, float b);
// A soft square (fx_rect) or disc (fx_disc) of `size` world pixels centred on a world point.
void drawSoftSquare(SDL_Renderer* renderer, const Camera& camera, PackedColour colour, float x, float y, float size);
void drawSoftDisc(SDL_Renderer* renderer, const Camera& camera, PackedColour colour, float x, float y, float size);

} // namespace qorsdl
