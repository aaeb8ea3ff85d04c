// The movie player's cost a frame, and the icon's decoding at start-up.
//
// A 15 fps movie leaves 66 ms between its frames; one frame of a 640 x 480
// HiColor movie, decoded, converted and uploaded, should take under 4 ms so
// the rest of the front end keeps its pace while a movie plays.

#include "qorsdl/src/movie/movie_player.h"
#include "qorsdl/src/window_icon.h"

#include "testdata/temp_folder.h"
#include "testdata/vqa_movie_builder.h"

#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <memory>

namespace {

struct OffscreenVideo {
    OffscreenVideo() {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        ok = SDL_Init(SDL_INIT_VIDEO);
    }
    ~OffscreenVideo() { SDL_Quit(); }
    bool ok = false;
};

// One frame step: the clock moves a frame's length on, the player decodes the
// frame it now owes, converts it and uploads it to its texture. Drawing the
// texture is the renderer's cost, not the movie's, and is left out.
void BM_MovieFrame640x480(benchmark::State& state) {
    OffscreenVideo video;
    if (!video.ok) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    constexpr int frames = 60;
    qor::testdata::TempFolder game;
    game.write("movies/Bench.vqa", qor::testdata::bandMovie(640, 480, frames, 0, 0x2D7F));
    SDL_Surface* surface = SDL_CreateSurface(1280, 960, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    auto player = std::make_unique<qorsdl::MoviePlayer>(renderer, nullptr, game.path(), game / "HDVideo");

    std::uint64_t now = 0;
    std::uint64_t start = 0;
    int frame = 0;
    auto restart = [&] {
        player->play("Bench.vqa", qorsdl::MoviePlayer::AnyKey, [] {});
        now += 1000;
        start = now;
        player->update(now);
        frame = 0;
    };
    restart();
    for (auto _ : state) {
        ++frame;
        if (frame >= frames) {
            state.PauseTiming();
            restart();
            ++frame;
            state.ResumeTiming();
        }
        now = start + static_cast<std::uint64_t>(frame) * 1000 / 15;
        player->update(now);
        benchmark::DoNotOptimize(player->shownFrame());
    }
    state.counters["target_ms"] = 4.0;
    player.reset();
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_MovieFrame640x480)->Unit(benchmark::kMillisecond);

// Setting the program's icon: every size decoded from its PNG and handed to
// SDL, as the start-up does once.
void BM_WindowIconDecode(benchmark::State& state) {
    OffscreenVideo video;
    SDL_Window* window = video.ok ? SDL_CreateWindow("bench", 64, 64, SDL_WINDOW_HIDDEN) : nullptr;
    if (!window) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(qorsdl::setWindowIcon(window, [](const std::string&) {}));
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_WindowIconDecode)->Unit(benchmark::kMillisecond);

} // namespace
