#include "qorsdl/src/gpu/render_state.h"
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gpu/tests/xvfb/gpu_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

using testing::GpuWindow;
using testing::textureOf;

// The shader set with its gamma state at exponent 1, which draws a texture
// as it is: the plain state the layer's tests draw through. Null when the set
// or its uniforms could not be made.
std::unique_ptr<GpuShaders> plainGamma(SDL_Renderer* renderer) {
    auto shaders = GpuShaders::create(renderer);
    const float exponent[4] = {1, 0, 0, 0};
    if (!shaders || !setRenderStateUniforms(shaders->gamma, 0, exponent, sizeof exponent))
        return nullptr;
    return shaders;
}

TEST(GpuRenderer, TexturesPublishTheirGpuTextureAndAWrappedOneDraws) {
    GpuWindow w;
    ASSERT_TRUE(w.ok());
    SDL_Texture* plain = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 4, 4);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(gpuTextureOf(plain), nullptr);
    SDL_DestroyTexture(plain);

    // A texture of ours, filled through the GPU API, drawn by the renderer.
    SDL_GPUDevice* device = gpuRendererDevice(w.renderer);
    SDL_GPUTextureCreateInfo tci{};
    tci.type = SDL_GPU_TEXTURETYPE_2D;
    tci.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    tci.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
    tci.width = tci.height = 8;
    tci.layer_count_or_depth = tci.num_levels = 1;
    SDL_GPUTexture* own = SDL_CreateGPUTexture(device, &tci);
    ASSERT_NE(own, nullptr);
    SDL_GPUTransferBufferCreateInfo bi{SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, 8 * 8 * 4, 0};
    SDL_GPUTransferBuffer* buffer = SDL_CreateGPUTransferBuffer(device, &bi);
    auto* bytes = static_cast<std::uint8_t*>(SDL_MapGPUTransferBuffer(device, buffer, false));
    for (int i = 0; i < 64; ++i) {
        bytes[i * 4] = 200;
        bytes[i * 4 + 1] = 30;
        bytes[i * 4 + 2] = 90;
        bytes[i * 4 + 3] = 255;
    }
    SDL_UnmapGPUTransferBuffer(device, buffer);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
    SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
    SDL_GPUTextureTransferInfo from{buffer, 0, 8, 8};
    SDL_GPUTextureRegion to{own, 0, 0, 0, 0, 0, 8, 8, 1};
    SDL_UploadToGPUTexture(copy, &from, &to, false);
    SDL_EndGPUCopyPass(copy);
    SDL_SubmitGPUCommandBuffer(commands);
    SDL_ReleaseGPUTransferBuffer(device, buffer);

    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetNumberProperty(props, SDL_PROP_TEXTURE_CREATE_FORMAT_NUMBER, SDL_PIXELFORMAT_ABGR8888);
    SDL_SetNumberProperty(props, SDL_PROP_TEXTURE_CREATE_ACCESS_NUMBER, SDL_TEXTUREACCESS_STATIC);
    SDL_SetNumberProperty(props, SDL_PROP_TEXTURE_CREATE_WIDTH_NUMBER, 8);
    SDL_SetNumberProperty(props, SDL_PROP_TEXTURE_CREATE_HEIGHT_NUMBER, 8);
    SDL_SetPointerProperty(props, "SDL.texture.create.gpu.texture", own);
    SDL_Texture* wrapped = SDL_CreateTextureWithProperties(w.renderer, props);
    SDL_DestroyProperties(props);
    ASSERT_NE(wrapped, nullptr) << SDL_GetError();
    EXPECT_EQ(gpuTextureOf(wrapped), own);
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    const SDL_FRect dst{10, 10, 8, 8};
    SDL_RenderTexture(w.renderer, wrapped, nullptr, &dst);
    const auto px = w.read({12, 12, 1, 1});
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[0], 200);
    EXPECT_EQ(px[1], 30);
    EXPECT_EQ(px[2], 90);
    // Wrapped, not owned: our texture outlives the SDL texture.
    SDL_DestroyTexture(wrapped);
    SDL_ReleaseGPUTexture(device, own);
}

// The layer's draws cover the pixels SDL_RenderTexture covers under a
// viewport, a clip and a scale.
TEST(GpuRenderer, LayerDrawsCoverWhatTheRendererCovers) {
    GpuWindow w;
    ASSERT_TRUE(w.ok());
    auto shaders = plainGamma(w.renderer);
    ASSERT_NE(shaders, nullptr);
    std::vector<std::uint8_t> white(16 * 16 * 4, 255);
    SDL_Texture* t = textureOf(w.renderer, white, 16, 16);
    struct Case {
        SDL_Rect viewport;
        SDL_Rect clip;
        float scale;
        SDL_FRect dst;
    };
    const Case cases[] = {
        {{0, 0, 128, 128}, {0, 0, 0, 0}, 1, {3, 5, 20, 11}},
        {{17, 9, 80, 70}, {0, 0, 0, 0}, 1, {-4, 2, 30, 90}},
        {{17, 9, 80, 70}, {5, 6, 20, 13}, 1, {0, 0, 64, 64}},
        {{8, 4, 50, 50}, {3, 2, 17, 9}, 1.5f, {2.5f, 1.25f, 21, 12}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> masks[2];
        for (int pass = 0; pass < 2; ++pass) {
            SDL_SetRenderViewport(w.renderer, nullptr);
            SDL_SetRenderClipRect(w.renderer, nullptr);
            SDL_SetRenderScale(w.renderer, 1, 1);
            SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
            SDL_RenderClear(w.renderer);
            SDL_SetRenderScale(w.renderer, c.scale, c.scale);
            SDL_SetRenderViewport(w.renderer, &c.viewport);
            SDL_SetRenderClipRect(w.renderer, c.clip.w > 0 ? &c.clip : nullptr);
            if (pass == 0) {
                SDL_RenderTexture(w.renderer, t, nullptr, &c.dst);
            } else {
                bindRenderState(w.renderer, shaders->gamma);
                renderTexture(w.renderer, t, nullptr, &c.dst);
                bindRenderState(w.renderer, nullptr);
            }
            SDL_SetRenderViewport(w.renderer, nullptr);
            SDL_SetRenderClipRect(w.renderer, nullptr);
            SDL_SetRenderScale(w.renderer, 1, 1);
            masks[pass] = w.read({0, 0, 128, 128});
        }
        ASSERT_EQ(masks[0].size(), masks[1].size());
        int covered = 0, differ = 0;
        for (std::size_t i = 0; i < masks[0].size(); i += 4) {
            covered += masks[0][i] > 127;
            differ += (masks[0][i] > 127) != (masks[1][i] > 127);
        }
        EXPECT_GT(covered, 0);
        EXPECT_EQ(differ, 0) << "viewport " << c.viewport.x << "," << c.viewport.y << " scale " << c.scale;
    }
    SDL_DestroyTexture(t);
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

std::vector<std::string> lines;
void keep(void*, int, SDL_LogPriority, const char* message) {
    lines.emplace_back(message);
}

// "weather" is optional: without it the set stands, the member is null and
// the log names it. A required shader failing gives no set at all.
TEST(GpuRenderer, OptionalShadersFailAloneRequiredOnesTakeTheSet) {
    testing::GpuWindow w;
    ASSERT_TRUE(w.ok());
    SDL_LogOutputFunction previous = nullptr;
    void* data = nullptr;
    SDL_GetLogOutputFunction(&previous, &data);
    SDL_SetLogOutputFunction(keep, nullptr);
    lines.clear();
    GpuShaders::failEntryForTest = 14;
    auto set = GpuShaders::create(w.renderer);
    GpuShaders::failEntryForTest = 11;
    auto none = GpuShaders::create(w.renderer);
    GpuShaders::failEntryForTest = -1;
    SDL_SetLogOutputFunction(previous, data);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->weather, nullptr);
    EXPECT_NE(set->pending, nullptr);
    EXPECT_NE(set->materialSplit, nullptr);
    EXPECT_EQ(none, nullptr);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("gpu: weather shader: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "gpu: shaders on vulkan");
    EXPECT_EQ(lines[2].rfind("gpu: fx_light shader: ", 0), 0u) << lines[2];
}

// Draws still batched when the frame is presented belong to a frame that
// is gone: they are dropped (said once), never drawn into the next one.
TEST(GpuRenderer, ABatchLeftOverAPresentIsDropped) {
    testing::GpuWindow w;
    ASSERT_TRUE(w.ok());
    auto shaders = plainGamma(w.renderer);
    ASSERT_NE(shaders, nullptr);
    std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    SDL_Texture* t = testing::textureOf(w.renderer, white, 4, 4);
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    const SDL_FRect dst{0, 0, 16, 16};
    SDL_LogOutputFunction previous = nullptr;
    void* data = nullptr;
    SDL_GetLogOutputFunction(&previous, &data);
    SDL_SetLogOutputFunction(keep, nullptr);
    lines.clear();
    for (int frame = 0; frame < 2; ++frame) {
        bindRenderState(w.renderer, shaders->gamma);
        renderTexture(w.renderer, t, nullptr, &dst);
        bindRenderState(w.renderer, nullptr);
        SDL_RenderPresent(w.renderer); // without flushRenderStates first
    }
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    const auto px = w.read({4, 4, 1, 1});
    SDL_SetLogOutputFunction(previous, data);
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         std::string("gpu: draws of a finished frame dropped (flush before the present)")),
              1);
    SDL_DestroyTexture(t);
}

// A texture destroyed while the pending batch still draws it (a sprite
// replaced by the floor's mid-frame wait) is drawn first: SDL frees its GPU
// handle at once, and a batch flushed later would bind freed memory.
TEST(GpuRenderer, ATextureDestroyedUnderAnOpenBatchIsDrawnBeforeItGoes) {
    testing::GpuWindow w;
    ASSERT_TRUE(w.ok());
    auto shaders = plainGamma(w.renderer);
    ASSERT_NE(shaders, nullptr);
    auto solid = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::vector<std::uint8_t> rgba(8 * 8 * 4, 255);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = r;
            rgba[i + 1] = g;
            rgba[i + 2] = b;
        }
        return testing::textureOf(w.renderer, rgba, 8, 8);
    };
    SDL_Texture* sprite = solid(250, 0, 0);
    SDL_Texture* floor = solid(0, 0, 250);
    SDL_Texture* kept = solid(0, 250, 0);
    ASSERT_TRUE(sprite && floor && kept);
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    const SDL_FRect a{0, 0, 16, 16}, b{20, 0, 16, 16}, c{40, 0, 16, 16};
    ASSERT_TRUE(bindRenderState(w.renderer, shaders->gamma));
    renderTexture(w.renderer, floor, nullptr, &a);
    renderTexture(w.renderer, sprite, nullptr, &b);
    bindRenderState(w.renderer, nullptr);
    ASSERT_EQ(pendingRenderStateDraws(w.renderer), 2u);
    // A texture the batch does not hold leaves it pending.
    SDL_DestroyTexture(kept);
    EXPECT_EQ(pendingRenderStateDraws(w.renderer), 2u);
    SDL_DestroyTexture(sprite);
    EXPECT_EQ(pendingRenderStateDraws(w.renderer), 0u);
    // The batch goes on after the flush with what is left; the floor goes
    // from it in its turn.
    ASSERT_TRUE(bindRenderState(w.renderer, shaders->gamma));
    SDL_Texture* again = solid(250, 250, 0);
    renderTexture(w.renderer, floor, nullptr, &c);
    renderTexture(w.renderer, again, nullptr, &b);
    bindRenderState(w.renderer, nullptr);
    SDL_DestroyTexture(floor);
    EXPECT_EQ(pendingRenderStateDraws(w.renderer), 0u);
    struct Probe {
        SDL_Rect at;
        std::uint8_t r, g, b;
    };
    for (const Probe& p :
         {Probe{{4, 4, 1, 1}, 0, 0, 250}, Probe{{24, 4, 1, 1}, 250, 250, 0}, Probe{{44, 4, 1, 1}, 0, 0, 250}}) {
        const auto px = w.read(p.at);
        ASSERT_EQ(px.size(), 4u);
        EXPECT_NEAR(px[0], p.r, 2) << p.at.x;
        EXPECT_NEAR(px[1], p.g, 2) << p.at.x;
        EXPECT_NEAR(px[2], p.b, 2) << p.at.x;
    }
    SDL_DestroyTexture(again);
}

} // namespace
} // namespace qorsdl
