// The weather at 1280 x 720: a full storm's update (target under 2 ms) and
// its draw, on a canvas that only counts and, under xvfb-run, on the "gpu"
// renderer through the weather render state; and a dense 3D frame's
// triangles through the depth pass beside the back-to-front draw.
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gpu/render_state.h"
#include "qorsdl/src/view3d/depth_pass.h"
#include "qorsdl/src/weather/weather.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kW = 1280, kH = 720;

qorsdl::WeatherOrder storm() {
    qorsdl::WeatherOrder o;
    o.kind = 3;
    o.strength = 255;
    o.windAngle = 12000;
    o.windSpeed = 255;
    o.serial = 1;
    return o;
}

// A storm settled for two seconds at zoom 0.5 (the densest view).
struct Storm {
    qorsdl::Weather weather{nullptr, nullptr};
    qorsdl::Camera camera{3000, 3000, 0.5f, kW, kH};
    std::uint64_t ticks = 1000000000ull;
    Storm() {
        for (int i = 0; i < 60; ++i)
            step();
    }
    void step() {
        ticks += 1000000000ull / 30;
        weather.update(storm(), ticks, camera, 0);
    }
};

struct Counting : qorsdl::WeatherCanvas {
    std::size_t vertices = 0;
    void geometry(const std::array<float, 4>&, const std::vector<SDL_Vertex>& v, const std::vector<int>&) override {
        vertices += v.size();
    }
    void fill(SDL_FColor, SDL_BlendMode) override {}
};

void BM_WeatherStormUpdate(benchmark::State& state) {
    Storm s;
    for (auto _ : state)
        s.step();
    state.counters["drops"] = static_cast<double>(s.weather.raindrops.size());
    state.counters["splashes"] = static_cast<double>(s.weather.splashes.size());
}
BENCHMARK(BM_WeatherStormUpdate)->Unit(benchmark::kMillisecond);

void BM_WeatherStormGeometry(benchmark::State& state) {
    Storm s;
    Counting canvas;
    for (auto _ : state)
        s.weather.drawTo(canvas, s.camera, false, nullptr);
    state.counters["vertices/frame"] =
        static_cast<double>(canvas.vertices) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_WeatherStormGeometry)->Unit(benchmark::kMillisecond);

struct Gpu {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qorsdl::GpuShaders> shaders;
    SDL_Texture* white = nullptr;
    Gpu() {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
        SDL_Init(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("bench", kW, kH, 0);
        renderer = window ? SDL_CreateRenderer(window, "gpu") : nullptr;
        if (!renderer)
            return;
        shaders = qorsdl::GpuShaders::create(renderer);
        const std::uint8_t pixel[4] = {255, 255, 255, 255};
        white = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
        SDL_UpdateTexture(white, nullptr, pixel, 4);
    }
    ~Gpu() {
        if (white)
            SDL_DestroyTexture(white);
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

void BM_WeatherStormDrawGpu(benchmark::State& state) {
    Gpu g;
    if (!g.shaders || !g.shaders->weather) {
        state.SkipWithError("no weather state: run under xvfb-run on the gpu renderer");
        return;
    }
    Storm s;
    s.weather.renderState = g.shaders->weather;
    s.weather.whiteTexture = g.white;
    for (auto _ : state) {
        s.weather.draw(g.renderer, s.camera, false, nullptr);
        g.finish();
    }
}
BENCHMARK(BM_WeatherStormDrawGpu)->Unit(benchmark::kMillisecond);

// 2,000 textured quads at depths 20..4000 over the whole screen, drawn with
// the depth pass (range 1) or as SDL geometry in the order given (range 0).
void BM_View3dDenseFrame(benchmark::State& state) {
    Gpu g;
    std::unique_ptr<qorsdl::DepthPass> pass = state.range(0) ? qorsdl::DepthPass::create(g.renderer) : nullptr;
    if (!g.renderer || (state.range(0) && !pass)) {
        state.SkipWithError("no depth pass: run under xvfb-run on the gpu renderer");
        return;
    }
    std::vector<qorsdl::GpuVertex> vertices;
    std::vector<SDL_Vertex> flat;
    for (int i = 0; i < 2000; ++i) {
        const float d = 20 + static_cast<float>((i * 37) % 3980);
        const float x = static_cast<float>(i % 40) / 20 - 1, y = static_cast<float>(i / 40 % 40) / 20 - 1;
        const float corners[6][2] = {{x, y}, {x + 0.3f, y},        {x + 0.3f, y + 0.3f},
                                     {x, y}, {x + 0.3f, y + 0.3f}, {x, y + 0.3f}};
        for (const auto& c : corners) {
            qorsdl::GpuVertex v;
            v.x = c[0] * d;
            v.y = c[1] * d;
            v.z = d * 1.0005002f - 2.0010004f;
            v.w = d;
            vertices.push_back(v);
            flat.push_back({{(c[0] + 1) * kW / 2, (1 - c[1]) * kH / 2}, {1, 1, 1, 1}, {0, 0}});
        }
    }
    std::vector<qorsdl::GpuDraw> draws;
    for (std::uint32_t i = 0; i < 2000; i += 50) {
        qorsdl::GpuDraw d;
        d.texture = g.white;
        d.first = i * 6;
        d.count = 300;
        draws.push_back(d);
    }
    for (auto _ : state) {
        if (pass) {
            std::vector<qorsdl::GpuDraw> frame = draws;
            SDL_Texture* t = pass->render(g.renderer, kW, kH, vertices.data(), vertices.size(), frame);
            SDL_RenderTexture(g.renderer, t, nullptr, nullptr);
        } else {
            SDL_RenderGeometry(g.renderer, g.white, flat.data(), static_cast<int>(flat.size()), nullptr, 0);
        }
        g.finish();
    }
}
BENCHMARK(BM_View3dDenseFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
