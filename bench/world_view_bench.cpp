// The client world view's share of a frame, one core: movement smoothing at
// four position updates a frame over 2,000 moving objects, and the light grid
// built from 200 lights (a quarter of them cones) over a 1920 x 1080 view.
// Reports the heap held by a full buffer of 64 snapshots.
#include "qorsdl/src/lighting/light_grid.h"
#include "qorsdl/src/smoothing/interpolator.h"

#include "bench/heap_counter.h"
#include "client/world.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

constexpr int kObjects = 2000;
constexpr double kFrameMs = 1000.0 / 30.0;

struct Feed {
    std::map<std::uint16_t, qor::client::Drawable> objects;
    qorsdl::ClientFrame frame;
    std::uint32_t part = 0;

    Feed() {
        for (int i = 0; i < kObjects; ++i) {
            auto& d = objects[static_cast<std::uint16_t>(i + 1)];
            d.id = static_cast<std::uint16_t>(i + 1);
            d.x = 100 + (i % 50) * 60;
            d.y = 100 + (i / 50) * 60;
        }
        frame.objects = &objects;
        frame.localId = 1;
        frame.inGame = true;
        frame.updatesPerFrame = 4;
        frame.viewKnown = true;
    }
    // One position update: every object steps a unit.
    void step() {
        for (auto& [id, d] : objects)
            d.x += 1;
        frame.viewX = objects[1].x;
        frame.viewY = objects[1].y;
        ++frame.updateCounter;
        ++part;
        frame.serverFrame = 1000 + part / 4;
        frame.frameFraction = (part % 4) / 4.0;
    }
};

// A game frame: four updates reach the client, then the smoothing's update
// and a position for every object.
void BM_SmoothingFrame(benchmark::State& state) {
    Feed feed;
    qorsdl::Interpolator in;
    double now = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            feed.step();
            now += kFrameMs / 4;
            in.update(feed.frame, now);
        }
        float sum = 0;
        for (const auto& [id, d] : feed.objects)
            sum += in.position(id, d).x;
        benchmark::DoNotOptimize(sum);
    }
    const std::size_t before = qor::bench::liveHeapBytes();
    {
        qorsdl::Interpolator full;
        for (int k = 0; k < 64; ++k) {
            feed.step();
            now += kFrameMs / 4;
            full.update(feed.frame, now);
        }
        state.counters["snapshots64_MB"] =
            static_cast<double>(qor::bench::liveHeapBytes() - before) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_SmoothingFrame)->Unit(benchmark::kMicrosecond);

void BM_LightBuild(benchmark::State& state) {
    const qorsdl::LightView view{2000, 2000, 1, 1920, 1080};
    std::vector<qorsdl::LightSource> sources;
    for (int i = 0; i < 200; ++i) {
        qorsdl::LightSource s;
        s.x = 2000 - 960 + static_cast<float>((i * 97) % 1920);
        s.y = 2000 - 540 + static_cast<float>((i * 53) % 1080);
        s.intensity = static_cast<float>(10 + i % 54);
        s.red = 200;
        s.green = 180;
        s.blue = 120;
        s.flicker = i % 3 == 0 ? 1 : 0;
        s.id = static_cast<std::uint32_t>(i);
        s.directional = i % 4 == 0 ? 1 : 0;
        s.direction = static_cast<std::uint16_t>(i * 3000);
        s.penumbra = 0x1000;
        sources.push_back(s);
    }
    qorsdl::LightGrid grid;
    std::uint32_t frame = 0;
    for (auto _ : state) {
        grid.build(view, 0x202020, sources.data(), sources.size(), ++frame);
        benchmark::DoNotOptimize(grid.lightAt(2000, 2000));
    }
}
BENCHMARK(BM_LightBuild)->Unit(benchmark::kMicrosecond);

// The software renderer's light pass over a 1280 x 720 floor target: the
// floor target cleared, the grid of 60 lights multiplied into its pixels,
// the target copied onto the screen. Argument: the light on or off.
void BM_SoftwareFloorLight720p(benchmark::State& state) {
    SDL_Surface* screen = SDL_CreateSurface(1280, 720, SDL_PIXELFORMAT_XRGB8888);
    SDL_Renderer* renderer = screen ? SDL_CreateSoftwareRenderer(screen) : nullptr;
    SDL_Texture* target =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 1536, 768) : nullptr;
    if (!target) {
        state.SkipWithError("no software renderer");
        return;
    }
    SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
    const qorsdl::LightView view{2000, 2000, 1, 1281, 721};
    std::vector<qorsdl::LightSource> sources;
    for (int i = 0; i < 60; ++i) {
        qorsdl::LightSource s;
        s.x = 2000 - 640 + static_cast<float>((i * 97) % 1280);
        s.y = 2000 - 360 + static_cast<float>((i * 53) % 720);
        s.intensity = static_cast<float>(10 + i % 54);
        s.red = 200;
        s.green = 180;
        s.blue = 120;
        sources.push_back(s);
    }
    qorsdl::LightGrid grid;
    grid.build(view, 0x202020, sources.data(), sources.size(), 1);
    const bool light = state.range(0) != 0;
    const SDL_FRect src{0, 0, 1281, 721}, dst{-0.5f, -0.5f, 1281, 721};
    for (auto _ : state) {
        SDL_SetRenderTarget(renderer, target);
        SDL_SetRenderDrawColor(renderer, 90, 120, 150, 255);
        SDL_RenderClear(renderer);
        if (light)
            grid.drawGrid(renderer, view);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderTexture(renderer, target, &src, &dst);
        SDL_FlushRenderer(renderer);
    }
    SDL_DestroyTexture(target);
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(screen);
}
BENCHMARK(BM_SoftwareFloorLight720p)->ArgName("light")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
