#pragma once

// The program's own fragment shaders on the "gpu" renderer, each with a
// render state of ours, so that drawing code selects one with
// bindRenderState and sets its uniforms with setRenderStateUniforms.
// Without the gpu renderer (or without a device that takes SPIR-V) there is
// no set and every user draws the plain way.

#include "qorsdl/src/gpu/render_state.h"

#include <SDL3/SDL.h>

#include <memory>
#include <vector>

namespace qorsdl {

// SPIR-V when the device takes it, else 0 (also for a null device).
SDL_GPUShaderFormat shaderFormat(SDL_GPUDevice* device);

// Logs "gpu: no GPU shaders (<why>)" the first time it is called in the
// program; later calls log nothing.
void logNoGpuShaders(const char* why);

class GpuShaders {
public:
    // The set, or null (logged once when the layer is not there).
    static std::unique_ptr<GpuShaders> create(SDL_Renderer* renderer);
    ~GpuShaders();
    GpuShaders(const GpuShaders&) = delete;
    GpuShaders& operator=(const GpuShaders&) = delete;

    SDL_Renderer* renderer = nullptr;
    SDL_GPUDevice* device = nullptr;
    SDL_GPUShaderFormat format = 0;
    std::vector<SDL_GPUShader*> shaders;
    GpuRenderState* material = nullptr;
    SDL_GPUShader* materialSplit = nullptr; // may be null
    GpuRenderState* fxDisc = nullptr;
    GpuRenderState* fxRect = nullptr;
    GpuRenderState* fxGlow = nullptr;
    GpuRenderState* fxGlowline = nullptr;
    GpuRenderState* fxPuff = nullptr;
    GpuRenderState* fxBarrier = nullptr;
    GpuRenderState* fxRipple = nullptr;
    GpuRenderState* bloomBlur = nullptr;
    GpuRenderState* bloomBright = nullptr;
    GpuRenderState* fxLight = nullptr;
    GpuRenderState* gamma = nullptr;
    GpuRenderState* pending = nullptr; // may be null
    GpuRenderState* weather = nullptr; // may be null

    // Which table entries fail to load, for tests of the optional members.
    static inline int failEntryForTest = -1;

private:
    GpuShaders() = default;
    SDL_GPUShader* makeShader(int index, int samplers, int uniformBlocks);
    GpuRenderState* makeState(int index, int uniformBlocks, bool required, bool& failed);
    std::vector<GpuRenderState*> states;
};

} // namespace qorsdl
