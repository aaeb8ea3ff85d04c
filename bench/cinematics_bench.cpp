// The cinematics' frame with all four effect slots busy (held bars, a fade
// from black under the interface, a fade to black over it and a black
// screen): `update` alone, one 30 Hz tick a call (target: under 20 us), and
// `update` with both passes drawn at 1920 x 1080 on the software renderer.
#include "qorsdl/src/cinematics/cinematics.h"

#include "qor/things/thing_db.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct BusyCinematics {
    qor::things::ThingDb things;
    std::unique_ptr<qorsdl::Cinematics> c;
    std::uint64_t now = 1000;

    BusyCinematics() {
        qorsdl::gui::Resources resources;
        resources.things = &things;
        c = std::make_unique<qorsdl::Cinematics>(resources, std::filesystem::path{}, nullptr,
                                                 qorsdl::Cinematics::Callbacks{});
        c->update(now, true, 1080, 0);
        refill();
    }
    // Fades as long as a step allows, started again should one end.
    void refill() {
        if (!c->freeSlot())
            return;
        c->stopAllFades();
        c->endEffects(qorsdl::Cinematics::kBars);
        c->startBars();
        c->startFadeFromBlack(0xFF0000, false, {});
        c->startFadeToBlack(0xFF0000, true, {});
        c->startBlack(true);
    }
    void frame() {
        now += 34;
        c->update(now, true, 1080, 0);
        refill();
    }
};

void BM_CinematicsUpdate(benchmark::State& state) {
    BusyCinematics b;
    for (auto _ : state)
        b.frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CinematicsUpdate);

void BM_CinematicsUpdateAndDraw1080p(benchmark::State& state) {
    BusyCinematics b;
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    for (auto _ : state) {
        b.frame();
        b.c->drawWorldEffects(renderer, 1920, 1080);
        b.c->drawScreenEffects(renderer, 1920, 1080);
        SDL_FlushRenderer(renderer);
    }
    state.SetItemsProcessed(state.iterations());
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_CinematicsUpdateAndDraw1080p)->Unit(benchmark::kMillisecond);

} // namespace
