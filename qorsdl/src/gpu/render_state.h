#pragma once

// Render states of our own on the "gpu" renderer: a fragment shader with
// extra samplers and a slot-0 uniform block. While one is bound, the draws
// of this layer (renderTexture, renderGeometry) go through it, recorded into
// the renderer's own command buffer after the renderer's queued drawing;
// with none bound they are the renderer's own draws.
//
// Draws of one state and one target are batched until something else
// draws: the project's plain draws, the present and readbacks call
// flushRenderStates first.

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorsdl {

struct GpuRenderState;

struct GpuRenderStateInfo {
    SDL_GPUShader* fragmentShader = nullptr;
    // Bound after the drawn texture (slot 0), from slot 1 on.
    std::vector<SDL_GPUTextureSamplerBinding> samplers;
};

// The renderer's GPU device, or null when it is not the "gpu" renderer.
SDL_GPUDevice* gpuRendererDevice(SDL_Renderer* renderer);
// Whether it is SDL's software renderer (false for null).
bool isSoftwareRenderer(SDL_Renderer* renderer);
// Whether the renderer shares what this layer needs: a GPU device, its
// command buffer and backbuffer. Null and false for other renderers and
// for an SDL without those properties; `why` names what is missing.
bool gpuLayerAvailable(SDL_Renderer* renderer, const char** why = nullptr);

// Null (with SDL's error set) when the layer is not available or the shader
// is null.
GpuRenderState* createRenderState(SDL_Renderer* renderer, const GpuRenderStateInfo& info);
void destroyRenderState(GpuRenderState* state);
// The uniform block of slot 0 (the only slot), up to 256 bytes; the next
// draws take a copy.
bool setRenderStateUniforms(GpuRenderState* state, std::uint32_t slot, const void* data, std::uint32_t size);
// Selects a state for the layer's next draws; null goes back to the
// renderer's own drawing.
bool bindRenderState(SDL_Renderer* renderer, GpuRenderState* state);

// SDL_RenderTexture's and SDL_RenderGeometry's roles: through the bound
// state, else through the renderer. The texture's colour and alpha
// modulation become the vertex colour, its blend and scale modes the
// pipeline's and sampler's; the renderer's viewport, clip and scale apply.
bool renderTexture(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* source, const SDL_FRect* destination);
bool renderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int count,
                    const int* indices, int indexCount);

// Records the pending batch (nothing when none is pending). Destroying a
// texture the batch draws records it too, before its GPU texture goes.
void flushRenderStates(SDL_Renderer* renderer);
// The draws waiting in the pending batch.
std::size_t pendingRenderStateDraws(SDL_Renderer* renderer);
// Releases the layer's GPU objects of a renderer; call before destroying it.
void releaseGpuLayer(SDL_Renderer* renderer);

// The renderer's command buffer of the frame being drawn on the patched "gpu"
// renderer, or null; read it afresh after SDL_FlushRenderer.
SDL_GPUCommandBuffer* rendererCommandBuffer(SDL_Renderer* renderer);

// The GPU texture of an SDL texture on the patched "gpu" renderer, or null.
SDL_GPUTexture* gpuTextureOf(SDL_Texture* texture);

} // namespace qorsdl
