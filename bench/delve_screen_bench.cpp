// The Delving screen's draw of the sample run with its map open at
// 1920 x 1080 on the software renderer, nodes and links rebuilt every frame
// (target: under 2 ms), with and without the fixture's room pictures.
#include "qorsdl/src/draw/builtin_font.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/mode_screens/delve_screen.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"

#include "client/headless_client.h"
#include "modes/delve/client/delve_client.h"

#include <SDL3/SDL.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct DelveTarget {
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_XRGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    ~DelveTarget() {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_DestroySurface(surface);
    }
};

struct DelveLink : qorsdl::ModeScreenLink {
    qorsdl::Font* shown = nullptr;
    std::int64_t frameNumber() const override { return 1; }
    qorsdl::Font* font() override { return shown; }
};

void BM_DelveScreenSampleRunMapOpen(benchmark::State& state) {
    DelveTarget target;
    if (!target.renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    const auto bytes = qorsdl::builtinFontBytes();
    qorsdl::Font font(target.renderer, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "bench");
    DelveLink link;
    link.shown = &font;
    qor::client::HeadlessClient client{qor::client::PlayerProfile{}, nullptr, {}, {}};
    qor::client::DelveClient delve{client};
    qorsdl::DelveUi screen{link};
    screen.bind(&delve);
    screen.fake(link, "--fake-records");
    screen.fake(link, "--fake-delve");
    screen.update(link);
    qorsdl::HudFrame frame;
    frame.width = 1920;
    frame.height = 1080;
    frame.scale = qorsdl::hudScale(1920, 1080);
    frame.mouseX = 700;
    frame.mouseY = 400;
    frame.ticks = 5000;
    for (auto _ : state) {
        screen.update(link);
        screen.drawScreen(link, target.renderer, frame);
        SDL_FlushRenderer(target.renderer);
    }
    state.counters["open"] = screen.runPanel().open ? 1 : 0;
}
BENCHMARK(BM_DelveScreenSampleRunMapOpen)->Unit(benchmark::kMillisecond);

} // namespace
