// The GPU layer on the "gpu" renderer (run under xvfb-run: it needs an X
// display; Mesa's lavapipe here), with the software renderer beside: a
// full-screen pass, material sprites batched between plain draws, the light
// map, quarter-size bloom and page uploads. Each iteration ends with a
// one-pixel readback, so the GPU's work is inside the time.
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gpu/pack_pages.h"
#include "qorsdl/src/gpu/render_state.h"
#include "qorsdl/src/lighting/light_grid.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kW = 1280, kH = 720;

struct Gpu {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qorsdl::GpuShaders> shaders;
    SDL_Texture* frame = nullptr;
    SDL_Texture* sprite = nullptr;
    SDL_Texture* white = nullptr;

    explicit Gpu(const char* name) {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, std::string(name) == "gpu" ? "x11" : "offscreen");
        SDL_Init(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("bench", kW, kH, 0);
        renderer = window ? SDL_CreateRenderer(window, name) : nullptr;
        if (!renderer)
            return;
        shaders = qorsdl::GpuShaders::create(renderer);
        frame = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, kW, kH);
        std::vector<std::uint8_t> pixels(64 * 32 * 4, 200);
        sprite = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 64, 32);
        SDL_UpdateTexture(sprite, nullptr, pixels.data(), 64 * 4);
        SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(sprite, SDL_SCALEMODE_NEAREST);
        white = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
        SDL_UpdateTexture(white, nullptr, pixels.data(), 4);
    }
    ~Gpu() {
        shaders.reset();
        if (renderer) {
            qorsdl::releaseGpuLayer(renderer);
            SDL_DestroyRenderer(renderer);
        }
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    void finish() {
        qorsdl::flushRenderStates(renderer);
        const SDL_Rect one{0, 0, 1, 1};
        SDL_DestroySurface(SDL_RenderReadPixels(renderer, &one));
    }
};

void needsShaders(benchmark::State& state, Gpu& g) {
    if (!g.shaders)
        state.SkipWithError("no GPU shaders: run under xvfb-run on the gpu renderer");
}

void BM_GpuFullScreenPass(benchmark::State& state) {
    Gpu g("gpu");
    needsShaders(state, g);
    const float exponent[4] = {0.8f, 0, 0, 0};
    for (auto _ : state) {
        qorsdl::setRenderStateUniforms(g.shaders->gamma, 0, exponent, sizeof exponent);
        qorsdl::bindRenderState(g.renderer, g.shaders->gamma);
        qorsdl::renderTexture(g.renderer, g.frame, nullptr, nullptr);
        qorsdl::bindRenderState(g.renderer, nullptr);
        g.finish();
    }
}
BENCHMARK(BM_GpuFullScreenPass)->Unit(benchmark::kMillisecond);

// The software renderer beside: a full-screen copy and 1,000 plain sprite
// draws (its recoloured sprites are made on the CPU and drawn plain).
void BM_SoftwareFullScreenCopy(benchmark::State& state) {
    Gpu g("software");
    for (auto _ : state) {
        SDL_RenderTexture(g.renderer, g.frame, nullptr, nullptr);
        g.finish();
    }
}
BENCHMARK(BM_SoftwareFullScreenCopy)->Unit(benchmark::kMillisecond);

void BM_SoftwareSprites(benchmark::State& state) {
    Gpu g("software");
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const SDL_FRect from{0, 0, 32, 32};
            const SDL_FRect to{float(i % 40) * 32, float(i / 40) * 28, 32, 32};
            SDL_RenderTexture(g.renderer, g.sprite, &from, &to);
        }
        g.finish();
    }
}
BENCHMARK(BM_SoftwareSprites)->Unit(benchmark::kMillisecond);

// 1,000 material sprites; with range(0) 1 each follows a plain draw, which
// ends the batch.
void BM_GpuMaterialSprites(benchmark::State& state) {
    Gpu g("gpu");
    needsShaders(state, g);
    float block[36] = {};
    for (int i = 0; i < 28; ++i)
        block[i] = 200;
    block[29] = 32;
    block[30] = 32;
    block[34] = 64;
    block[35] = 32;
    const bool alternate = state.range(0) != 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const SDL_FRect from{0, 0, 32, 32};
            const SDL_FRect to{float(i % 40) * 32, float(i / 40) * 28, 32, 32};
            qorsdl::setRenderStateUniforms(g.shaders->material, 0, block, 144);
            qorsdl::bindRenderState(g.renderer, g.shaders->material);
            qorsdl::renderTexture(g.renderer, g.sprite, &from, &to);
            qorsdl::bindRenderState(g.renderer, nullptr);
            if (alternate)
                qorsdl::renderTexture(g.renderer, g.sprite, &from, &to);
        }
        g.finish();
    }
}
BENCHMARK(BM_GpuMaterialSprites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::vector<qorsdl::LightSource> lights200() {
    std::vector<qorsdl::LightSource> lights(200);
    for (int i = 0; i < 200; ++i)
        lights[std::size_t(i)] = {
            float(100 + (i * 97) % 1100), float(80 + (i * 61) % 600), float(10 + i % 50), 200, 180, 120};
    return lights;
}

void BM_LightMap200(benchmark::State& state) {
    const bool gpu = state.range(0) != 0;
    Gpu g(gpu ? "gpu" : "software");
    if (gpu)
        needsShaders(state, g);
    qorsdl::LightGrid grid;
    if (gpu && g.shaders) {
        grid.lightState = g.shaders->fxLight;
        grid.whiteTexture = g.white;
    }
    const qorsdl::LightView view{640, 360, 1, kW, kH};
    const auto lights = lights200();
    for (auto _ : state) {
        grid.build(view, 0x202020, lights.data(), lights.size(), 0);
        if (gpu)
            grid.drawLightMap(g.renderer, view);
        else
            grid.drawGrid(g.renderer, view);
        g.finish();
    }
    state.SetLabel(gpu ? "gpu, per pixel" : "software, grid");
}
BENCHMARK(BM_LightMap200)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_GpuQuarterBloom(benchmark::State& state) {
    Gpu g("gpu");
    needsShaders(state, g);
    SDL_Texture* a = SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, kW / 4, kH / 4);
    SDL_Texture* b = SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, kW / 4, kH / 4);
    SDL_SetTextureScaleMode(g.frame, SDL_SCALEMODE_LINEAR);
    for (auto _ : state) {
        SDL_SetRenderTarget(g.renderer, a);
        qorsdl::bindRenderState(g.renderer, g.shaders->bloomBright);
        qorsdl::renderTexture(g.renderer, g.frame, nullptr, nullptr);
        for (int pass = 0; pass < 2; ++pass) {
            const float step[4] = {pass == 0 ? 4.0f / kW : 0, pass == 1 ? 4.0f / kH : 0, 0, 0};
            qorsdl::setRenderStateUniforms(g.shaders->bloomBlur, 0, step, sizeof step);
            SDL_SetRenderTarget(g.renderer, pass == 0 ? b : a);
            qorsdl::bindRenderState(g.renderer, g.shaders->bloomBlur);
            qorsdl::renderTexture(g.renderer, pass == 0 ? a : b, nullptr, nullptr);
        }
        qorsdl::bindRenderState(g.renderer, nullptr);
        qorsdl::flushRenderStates(g.renderer);
        SDL_SetRenderTarget(g.renderer, nullptr);
        SDL_SetTextureBlendMode(a, SDL_BLENDMODE_ADD);
        SDL_RenderTexture(g.renderer, a, nullptr, nullptr);
        g.finish();
    }
    SDL_DestroyTexture(a);
    SDL_DestroyTexture(b);
}
BENCHMARK(BM_GpuQuarterBloom)->Unit(benchmark::kMillisecond);

void BM_GpuPageUpload(benchmark::State& state) {
    Gpu g("gpu");
    needsShaders(state, g);
    auto pages = qorsdl::PackPages::create(g.renderer, g.shaders ? g.shaders->materialSplit : nullptr);
    if (!pages) {
        state.SkipWithError("no pages");
        return;
    }
    std::vector<std::uint8_t> blocks(256 / 4 * 256 / 4 * 16, 0x40);
    qorsdl::PackPages::Image image{256, 256, blocks.data(), blocks.size()};
    std::vector<qorsdl::PackPages::Position> at;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i)
            if (pages->place(0, 0, &image, 1, at) < 0)
                pages->clear();
        bytes += pages->staging.size();
        pages->flush();
        g.finish();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_GpuPageUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
