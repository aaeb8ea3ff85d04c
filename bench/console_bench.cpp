// The console: printing 10,000 lines while logging to a file, a key press
// over 200 bindings, and drawing 512 kept lines at 1920 x 1080 on the
// software renderer.
#include "qorsdl/src/console/bindings.h"
#include "qorsdl/src/console/console.h"

#include "qorsdl/src/draw/font.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void BM_ConsolePrintLogged(benchmark::State& state) {
    qor::testdata::TempFolder folder("qor-console-bench");
    qorsdl::Console console(nullptr, nullptr);
    console.setLogPath((folder.path() / "console.log").string());
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            console.print("a line of the console number " + std::to_string(i), 4);
        benchmark::DoNotOptimize(console.lines.size());
    }
}
BENCHMARK(BM_ConsolePrintLogged)->Unit(benchmark::kMillisecond);

void BM_BindingsPress(benchmark::State& state) {
    qor::config::Config config;
    for (int i = 0; i < 200; ++i) {
        const auto& key = qor::config::keyNames[static_cast<std::size_t>(i) % 100];
        const auto& control = qor::config::controlNames[static_cast<std::size_t>(i) % 40];
        std::vector<std::int32_t> keys{key.code};
        if (i % 3 == 0)
            keys.push_back(0x1D); // a chord with Ctrl
        config.bindings.push_back({keys, {std::string(control.name)}});
    }
    qorsdl::Bindings bindings(config);
    bindings.press(0x1D);
    for (auto _ : state) {
        auto fired = bindings.press(0x1E);
        bindings.release(0x1E);
        benchmark::DoNotOptimize(fired.data());
    }
}
BENCHMARK(BM_BindingsPress);

void BM_ConsoleDraw(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    qor::testdata::TempFolder folder("qor-console-bench");
    auto font = qorsdl::Font::load(renderer, folder.path());
    qorsdl::Console console(font.get(), nullptr);
    for (int i = 0; i < 512; ++i)
        console.print("> a console line of some length, number " + std::to_string(i),
                      static_cast<std::uint8_t>(i % 17));
    console.toggle(nullptr);
    for (auto _ : state) {
        console.draw(renderer, 1920, 1080, true, 1.8f);
        SDL_FlushRenderer(renderer);
    }
    font.reset();
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_ConsoleDraw)->Unit(benchmark::kMillisecond);

} // namespace
