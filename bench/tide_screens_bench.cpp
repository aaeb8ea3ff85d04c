// The Tide screens: one drawScreen with the sample record, offer and
// results at 1920 x 1080 on the software renderer (goal: under 2 ms).
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/tide_screen.h"

#include "client/headless_client.h"
#include "modes/tide/client/tide_client.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct TideBenchLink : qorsdl::ModeScreenLink {
    qorsdl::Font* shownFont = nullptr;
    std::int64_t frameNumber() const override { return 1; }
    qorsdl::Font* font() override { return shownFont; }
};

void BM_TideDrawScreenSamples1920x1080(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        qor::testdata::TempFolder folder{"qor-tide-screens-bench"};
        std::unique_ptr<qorsdl::Font> font = qorsdl::Font::load(renderer, folder.path());
        TideBenchLink link;
        link.shownFont = font.get();
        qor::client::HeadlessClient client(qor::client::PlayerProfile{}, nullptr, {}, {});
        qor::client::TideClient tide(client);
        qorsdl::TideUi screen(link);
        screen.bind(&tide);
        tide.setTestState(qorsdl::TideUi::sampleStats(0), qorsdl::TideUi::sampleOffer(),
                          qorsdl::TideUi::sampleResults());
        qorsdl::HudFrame frame;
        frame.width = 1920;
        frame.height = 1080;
        frame.scale = 1.5f;
        frame.ticks = 1000;
        for (auto _ : state) {
            frame.ticks += 16;
            screen.drawScreen(link, renderer, frame);
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_TideDrawScreenSamples1920x1080)->Unit(benchmark::kMicrosecond);

} // namespace
