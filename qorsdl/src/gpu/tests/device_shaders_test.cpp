// Every entry of the shader table made into a shader on a GPU device of
// its own (no window, no renderer: the GPU API alone runs under the
// offscreen driver), with the samplers and uniform blocks its users bind.
#include "qorsdl/src/gpu/shader_code.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(DeviceShaders, EveryTableEntryLoadsWithItsResources) {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_GPUDevice* device = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, nullptr);
    ASSERT_NE(device, nullptr) << SDL_GetError();
    struct Entry {
        int index;
        SDL_GPUShaderStage stage;
        Uint32 samplers, uniforms;
    };
    const auto fragment = SDL_GPU_SHADERSTAGE_FRAGMENT;
    const Entry entries[] = {
        {0, fragment, 1, 1},
        {1, fragment, 2, 1},
        {2, fragment, 1, 0},
        {3, fragment, 1, 0},
        {4, fragment, 1, 0},
        {5, fragment, 1, 1},
        {6, fragment, 1, 0},
        {7, fragment, 1, 1},
        {8, fragment, 1, 1},
        {9, fragment, 1, 1},
        {10, fragment, 1, 0},
        {11, fragment, 1, 0},
        {12, fragment, 1, 1},
        {13, fragment, 1, 1},
        {14, fragment, 1, 1},
        {15, fragment, 1, 1},
        {16, fragment, 2, 1},
        {17, fragment, 0, 0},
        {18, SDL_GPU_SHADERSTAGE_VERTEX, 0, 1},
    };
    for (const Entry& e : entries) {
        const ShaderCode code = shaderCode(e.index, SDL_GPU_SHADERFORMAT_SPIRV);
        SDL_GPUShaderCreateInfo info{};
        info.code_size = code.size;
        info.code = code.code;
        info.entrypoint = "main";
        info.format = SDL_GPU_SHADERFORMAT_SPIRV;
        info.stage = e.stage;
        info.num_samplers = e.samplers;
        info.num_uniform_buffers = e.uniforms;
        SDL_GPUShader* shader = SDL_CreateGPUShader(device, &info);
        EXPECT_NE(shader, nullptr) << shaderName(e.index) << ": " << SDL_GetError();
        if (shader)
            SDL_ReleaseGPUShader(device, shader);
    }
    const ShaderCode vertex = layerVertexCode();
    SDL_GPUShaderCreateInfo info{};
    info.code_size = vertex.size;
    info.code = vertex.code;
    info.entrypoint = "main";
    info.format = SDL_GPU_SHADERFORMAT_SPIRV;
    info.stage = SDL_GPU_SHADERSTAGE_VERTEX;
    SDL_GPUShader* shader = SDL_CreateGPUShader(device, &info);
    EXPECT_NE(shader, nullptr) << SDL_GetError();
    if (shader)
        SDL_ReleaseGPUShader(device, shader);
    SDL_DestroyGPUDevice(device);
    SDL_Quit();
}

} // namespace
} // namespace qorsdl
