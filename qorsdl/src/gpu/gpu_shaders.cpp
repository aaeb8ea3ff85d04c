#include "qorsdl/src/gpu/gpu_shaders.h"

#include "qorsdl/src/gpu/shader_code.h"

#include <atomic>

namespace qorsdl {
namespace {

std::atomic<bool> noShadersLogged{false};

enum Entry {
    kMaterial = 0,
    kMaterialSplit = 1,
    kFxDisc = 2,
    kFxRect = 3,
    kFxGlow = 4,
    kFxGlowline = 5,
    kFxPuff = 6,
    kFxBarrier = 7,
    kFxRipple = 8,
    kBloomBlur = 9,
    kBloomBright = 10,
    kFxLight = 11,
    kGamma = 12,
    kPending = 13,
    kWeather = 14,
};

} // namespace

SDL_GPUShaderFormat shaderFormat(SDL_GPUDevice* device) {
    if (!device)
        return 0;
    return (SDL_GetGPUShaderFormats(device) & SDL_GPU_SHADERFORMAT_SPIRV) ? SDL_GPU_SHADERFORMAT_SPIRV : 0;
}

void logNoGpuShaders(const char* why) {
    if (!noShadersLogged.exchange(true))
        SDL_Log("gpu: no GPU shaders (%s)", why);
}

SDL_GPUShader* GpuShaders::makeShader(int index, int samplers, int uniformBlocks) {
    if (index == failEntryForTest) {
        SDL_SetError("refused for the test");
        return nullptr;
    }
    const ShaderCode code = shaderCode(index, format);
    SDL_GPUShaderCreateInfo info{};
    info.code_size = code.size;
    info.code = code.code;
    info.entrypoint = "main";
    info.format = format;
    info.stage = SDL_GPU_SHADERSTAGE_FRAGMENT;
    info.num_samplers = static_cast<Uint32>(samplers);
    info.num_uniform_buffers = static_cast<Uint32>(uniformBlocks);
    SDL_GPUShader* shader = SDL_CreateGPUShader(device, &info);
    if (shader)
        shaders.push_back(shader);
    return shader;
}

GpuRenderState* GpuShaders::makeState(int index, int uniformBlocks, bool required, bool& failed) {
    SDL_GPUShader* shader = makeShader(index, 1, uniformBlocks);
    if (!shader) {
        SDL_Log("gpu: %s shader: %s", shaderName(index), SDL_GetError());
        failed = required;
        return nullptr;
    }
    GpuRenderStateInfo info;
    info.fragmentShader = shader;
    GpuRenderState* state = createRenderState(renderer, info);
    if (!state) {
        SDL_Log("gpu: %s render state: %s", shaderName(index), SDL_GetError());
        failed = required;
        return nullptr;
    }
    states.push_back(state);
    return state;
}

std::unique_ptr<GpuShaders> GpuShaders::create(SDL_Renderer* renderer) {
    SDL_GPUDevice* device = gpuRendererDevice(renderer);
    const char* why = nullptr;
    if (!gpuLayerAvailable(renderer, &why)) {
        logNoGpuShaders(why);
        return nullptr;
    }
    const SDL_GPUShaderFormat format = shaderFormat(device);
    if (format == 0) {
        SDL_Log("gpu: %s takes none of our shaders' formats; drawing without our shaders",
                SDL_GetGPUDeviceDriver(device));
        return nullptr;
    }
    std::unique_ptr<GpuShaders> set(new GpuShaders);
    set->renderer = renderer;
    set->device = device;
    set->format = format;
    bool failed = false;
    struct Required {
        GpuRenderState* GpuShaders::*member;
        int index;
        int uniforms;
    };
    static constexpr Required required[] = {
        {&GpuShaders::material, kMaterial, 1},     {&GpuShaders::fxDisc, kFxDisc, 0},
        {&GpuShaders::fxRect, kFxRect, 0},         {&GpuShaders::fxGlow, kFxGlow, 0},
        {&GpuShaders::fxGlowline, kFxGlowline, 1}, {&GpuShaders::fxPuff, kFxPuff, 0},
        {&GpuShaders::fxBarrier, kFxBarrier, 1},   {&GpuShaders::fxRipple, kFxRipple, 1},
        {&GpuShaders::bloomBlur, kBloomBlur, 1},   {&GpuShaders::bloomBright, kBloomBright, 0},
        {&GpuShaders::fxLight, kFxLight, 0},       {&GpuShaders::gamma, kGamma, 1},
    };
    for (const Required& r : required) {
        (*set).*r.member = set->makeState(r.index, r.uniforms, true, failed);
        if (failed)
            return nullptr; // the destructor releases what was made
    }
    set->pending = set->makeState(kPending, 1, false, failed);
    set->weather = set->makeState(kWeather, 1, false, failed);
    set->materialSplit = set->makeShader(kMaterialSplit, 2, 1);
    if (!set->materialSplit)
        SDL_Log("gpu: material_split shader: %s (BC7 material sprites shaded on the CPU)", SDL_GetError());
    SDL_Log("gpu: shaders on %s", SDL_GetGPUDeviceDriver(device));
    return set;
}

GpuShaders::~GpuShaders() {
    for (GpuRenderState* state : states)
        destroyRenderState(state);
    if (gpuRendererDevice(renderer) == device)
        for (SDL_GPUShader* shader : shaders)
            SDL_ReleaseGPUShader(device, shader);
}

} // namespace qorsdl
