// The game finder's frame step with 500 games, and the browser's update
// (the finder's step, a copy and a stable sort) with 1,000 rows: each must
// stay well under a millisecond a frame.

#include "qor/lobby/game_finder.h"
#include "qorsdl/src/browser/browser_screen.h"
#include "qorsdl/src/draw/builtin_font.h"
#include "qorsdl/src/draw/font.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

qor::lobby::GameFinder::Options listOf(int count) {
    qor::lobby::GameFinder::Options o;
    o.useLobby = false;
    o.useLan = false;
    for (int i = 0; i < count; ++i)
        o.servers.push_back("127.0.0.1:" + std::to_string(41000 + i));
    return o;
}

void BM_GameFinderPoll500(benchmark::State& state) {
    qor::lobby::GameFinder finder(listOf(500));
    finder.refresh(0, nullptr);
    finder.poll(0); // 500 pings out, none answered
    std::uint32_t now = 1;
    for (auto _ : state) {
        finder.poll(now % 900); // within the wait: nothing is repeated
        ++now;
        benchmark::DoNotOptimize(finder.games().data());
    }
    state.counters["games"] = static_cast<double>(finder.games().size());
    state.counters["pending"] = static_cast<double>(finder.pending().size());
}
BENCHMARK(BM_GameFinderPoll500)->Unit(benchmark::kMicrosecond);

void BM_BrowserUpdate1000(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    const auto bytes = qorsdl::builtinFontBytes();
    {
        qorsdl::Font font(renderer, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "bench");
        qorsdl::BrowserScreen browser(font, listOf(1000));
        browser.refresh(0, nullptr);
        browser.update(0);
        std::uint64_t now = 1;
        for (auto _ : state) {
            browser.update(now % 900);
            ++now;
            benchmark::DoNotOptimize(browser.rows.data());
        }
        state.counters["rows"] = static_cast<double>(browser.rows.size());
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_BrowserUpdate1000)->Unit(benchmark::kMicrosecond);

} // namespace
