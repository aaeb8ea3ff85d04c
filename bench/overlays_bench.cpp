// One pass of a game frame's overlays at 1920 x 1080 on the software
// renderer: the minimap over 16,000 walls and 2,000 doors with 64 players,
// 30 chat bubbles, 100 damage records and the frame-rate line. The target is
// under 3 ms, a fifth of a frame.
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/overlays/chat_bubbles.h"
#include "qorsdl/src/overlays/frame_stats.h"
#include "qorsdl/src/overlays/markers.h"
#include "qorsdl/src/overlays/minimap.h"

#include <benchmark/benchmark.h>

namespace {

void BM_OverlayPass(benchmark::State& state) {
    qorsdl::test::LiveFixture f;
    // The software renderer on a window's pixel format.
    struct Target {
        SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_XRGB8888);
        SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        ~Target() {
            if (renderer)
                SDL_DestroyRenderer(renderer);
            if (surface)
                SDL_DestroySurface(surface);
        }
    } target;
    auto font = target.renderer ? qorsdl::Font::load(target.renderer, f.folder.path()) : nullptr;
    if (!font || !target.renderer) {
        state.SkipWithError("no font or renderer");
        return;
    }
    const qorsdl::Camera camera{2944, 2944, 1, 1920, 1080};
    // 16,000 walls seen, in a 128 x 125 block around the camera, and 2,000 doors among them.
    auto& view = f.view;
    for (int i = 0; i < 16000; ++i) {
        qor::map::Wall w;
        w.x = static_cast<std::uint8_t>(64 + i % 128);
        w.y = static_cast<std::uint8_t>(64 + i / 128);
        w.facing = static_cast<std::uint8_t>(i % 11);
        view.wallIndex_[static_cast<std::uint16_t>((w.x << 8) | w.y)] = view.walls_.size();
        view.walls_.push_back(w);
        view.drawnWalls_.set((w.x << 8) | w.y);
    }
    for (int i = 0; i < 2000; ++i)
        view.doors_.push_back({23.0f * static_cast<float>(64 + (i * 7) % 128) + 11,
                               23.0f * static_cast<float>(64 + (i * 13) % 125) + 11, static_cast<std::uint8_t>(i % 8)});
    // 64 players, half of them the local player's team, 30 of them talking.
    f.world.localId = 1;
    f.world.teams[1] = {1, "Reds", 1, 0, {}};
    f.world.teams[2] = {2, "Blues", 2, 0, {}};
    for (int i = 1; i <= 64; ++i) {
        auto& p = f.addPlayer(static_cast<std::uint16_t>(i), 2944 - 900 + (i * 131) % 1800,
                              2944 - 500 + (i * 71) % 1000, "Player" + std::to_string(i));
        p.team = i % 2 ? 1 : 2;
        if (i <= 30) {
            auto& b = f.world.bubbles[static_cast<std::uint16_t>(i)];
            b.text = "a line of chat of a few words " + std::to_string(i);
            b.expires = 1000;
            b.order = static_cast<std::uint32_t>(i);
        }
    }
    for (int i = 0; i < 100; ++i)
        f.world.healthDeltas.push_back(
            {static_cast<std::uint16_t>(1 + i % 64), i % 2 ? -12 : 5, 95 + static_cast<std::uint32_t>(i % 5)});
    f.scene.camera = camera;
    f.scene.font = font.get();
    f.scene.fontsOn = true;
    for (std::uint16_t i = 1; i <= 64; ++i)
        f.scene.damageIds.push_back(i);
    qorsdl::Minimap minimap(f.things);
    minimap.shown = true;
    qorsdl::BubbleSources src;
    src.world = &f.world;
    src.camera = camera;
    src.now = 100;
    qorsdl::BubbleFrame frame;
    frame.width = 1920;
    frame.height = 1080;
    frame.scale = 1.8f;
    qorsdl::FrameStats stats;
    stats.fps = 60;
    stats.frameMs = 16.7f;
    qorsdl::SmoothingFacts facts;
    facts.networkSmoothing = true;
    facts.delayMs = 50;
    for (auto _ : state) {
        // The parts of the pass by bit: the minimap's discovery, the damage
        // numbers, the bubbles, the minimap, the frame line.
        const auto parts = state.range(0);
        if (parts & 1)
            minimap.discover(f.world, camera, nullptr);
        if (parts & 2)
            qorsdl::drawDamageNumbers(camera, f.scene);
        if (parts & 4)
            qorsdl::drawChatBubbles(target.renderer, *font, src, frame);
        if (parts & 8)
            minimap.draw(target.renderer, f.world, view, 1, camera, 1.8f, 1920, 1080);
        if (parts & 16)
            qorsdl::drawFrameStatsLine(target.renderer, *font, qorsdl::frameStatsText(stats, facts), 1920, 1080);
        SDL_FlushRenderer(target.renderer);
    }
    state.counters["target_ms"] = 3;
}
// The whole pass (31), then each part alone.
BENCHMARK(BM_OverlayPass)->Unit(benchmark::kMillisecond)->Arg(31)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16);

} // namespace
