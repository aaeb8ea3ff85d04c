#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gpu/pack_pages.h"
#include "qorsdl/src/gpu/shader_code.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

TEST(ShaderCode, GivesSpirvForTheTableAndNothingElse) {
    for (int i = 0; i < kShaderCodeCount; ++i) {
        const ShaderCode code = shaderCode(i, SDL_GPU_SHADERFORMAT_SPIRV);
        ASSERT_NE(code.code, nullptr) << i;
        ASSERT_GE(code.size, 20u) << i;
        EXPECT_EQ(code.size % 4, 0u);
        // SPIR-V's magic number, little-endian.
        EXPECT_EQ(code.code[0], 0x03);
        EXPECT_EQ(code.code[3], 0x07);
    }
    struct Case {
        int index;
        SDL_GPUShaderFormat format;
    };
    const Case nothing[] = {{0, SDL_GPU_SHADERFORMAT_DXIL},
                            {12, SDL_GPU_SHADERFORMAT_MSL},
                            {3, SDL_GPU_SHADERFORMAT_SPIRV | SDL_GPU_SHADERFORMAT_DXBC},
                            {19, SDL_GPU_SHADERFORMAT_SPIRV},
                            {-1, SDL_GPU_SHADERFORMAT_SPIRV},
                            {0, SDL_GPU_SHADERFORMAT_INVALID}};
    for (const Case& c : nothing) {
        const ShaderCode code = shaderCode(c.index, c.format);
        EXPECT_EQ(code.code, nullptr) << c.index;
        EXPECT_EQ(code.size, 0u) << c.index;
    }
    EXPECT_STREQ(shaderName(1), "material_split");
    EXPECT_STREQ(shaderName(11), "fx_light");
    EXPECT_STREQ(shaderName(19), "");
    EXPECT_EQ(shaderFormat(nullptr), 0u);
}

std::vector<std::string> logLines;
void keepLine(void*, int, SDL_LogPriority, const char* message) {
    logLines.emplace_back(message);
}

// The software renderer: no set, one "no GPU shaders" line however often
// it is asked, and no layer draws (they are the renderer's own).
TEST(GpuShaders, SoftwareRendererHasNoSetAndSaysSoOnce) {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("software", 32, 32, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, "software");
    ASSERT_NE(renderer, nullptr);
    SDL_LogOutputFunction previous = nullptr;
    void* previousData = nullptr;
    SDL_GetLogOutputFunction(&previous, &previousData);
    SDL_SetLogOutputFunction(keepLine, nullptr);
    logLines.clear();
    EXPECT_EQ(GpuShaders::create(renderer), nullptr);
    EXPECT_EQ(GpuShaders::create(renderer), nullptr);
    EXPECT_EQ(PackPages::create(renderer, nullptr), nullptr);
    SDL_SetLogOutputFunction(previous, previousData);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0].rfind("gpu: no GPU shaders (", 0), 0u) << logLines[0];
    EXPECT_FALSE(gpuLayerAvailable(renderer));
    EXPECT_EQ(gpuRendererDevice(renderer), nullptr);
    EXPECT_EQ(createRenderState(renderer, {}), nullptr);
    // Without a state bound the layer's draws are the renderer's.
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 2, 2);
    const std::uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    SDL_UpdateTexture(t, nullptr, red, 8);
    EXPECT_TRUE(bindRenderState(renderer, nullptr));
    const SDL_FRect dst{0, 0, 4, 4};
    EXPECT_TRUE(renderTexture(renderer, t, nullptr, &dst));
    const SDL_Rect at{1, 1, 1, 1};
    SDL_Surface* s = SDL_RenderReadPixels(renderer, &at);
    ASSERT_NE(s, nullptr);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_ReadSurfacePixel(s, 0, 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    SDL_DestroySurface(s);
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace
} // namespace qorsdl
