// The rank screen's view of teams and players with 32 players in 8 teams at
// 1920 x 1080 on the software renderer (target: under 1 ms), and the game's
// windows made on the fixture game folder as start-up makes them.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/draw/builtin_font.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/screens/rank_screen.h"

#include "testdata/fixture_game.h"
#include "testdata/gui/fixture_windows.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Target {
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_XRGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    ~Target() {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_DestroySurface(surface);
    }
};

std::unique_ptr<qorsdl::Font> builtinFont(SDL_Renderer* renderer) {
    const auto bytes = qorsdl::builtinFontBytes();
    return std::make_unique<qorsdl::Font>(renderer, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "bench");
}

void BM_RankScreenTeamsAndPlayers(benchmark::State& state) {
    Target target;
    if (!target.renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    auto font = builtinFont(target.renderer);
    qor::client::World world;
    world.gameFlags = 0x2000 | 0x20;
    world.eliminationLimit = 25;
    world.timerRunning = true;
    world.timerValue = 600'000;
    for (std::uint32_t t = 1; t <= 8; ++t) {
        qor::client::TeamInfo team;
        team.id = t;
        team.name = "Team number " + std::to_string(t);
        team.colour = static_cast<std::uint8_t>(t);
        team.score = static_cast<std::int32_t>(t * 7 % 5);
        world.teams[t] = team;
    }
    for (std::uint16_t id = 1; id <= 32; ++id) {
        qor::client::PlayerInfo p;
        p.id = id;
        p.name = "A player with a long name " + std::to_string(id);
        p.playerClass = static_cast<std::uint8_t>(id % 3);
        p.lessons = id * 13 % 17;
        p.team = 1u + id % 8;
        p.latency = static_cast<std::uint16_t>(id * 9);
        world.players[id] = p;
    }
    world.flagStatus[0] = {1, 0, 3};
    qorsdl::RankScreen screen(font.get(), nullptr);
    screen.setView(2);
    screen.draw(target.renderer, world, 5, 1920, 1080); // the glyphs made once
    for (auto _ : state) {
        screen.draw(target.renderer, world, 5, 1920, 1080);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RankScreenTeamsAndPlayers)->Unit(benchmark::kMicrosecond);

void BM_MakeGameWindows(benchmark::State& state) {
    qor::testdata::TempFolder game("qor-windows-bench");
    qor::testdata::writeFixtureGame(game.path());
    qor::testdata::writeFixtureWindows(game.path() / "window");
    Target target;
    qorsdl::App app;
    app.process.renderer = target.renderer;
    app.process.gameDir = game.path();
    app.process.mapCacheDir = game.path() / "cache";
    if (target.renderer)
        app.process.font = builtinFont(target.renderer);
    for (auto _ : state) {
        qorsdl::makeGameWindows(&app, qorsdl::guiResources(app.process));
        benchmark::DoNotOptimize(app.game.quitMenu.get());
    }
    app.game.mapVote.reset();
    app.game.mapThumbnails.reset();
    app.process.renderer = nullptr;
}
BENCHMARK(BM_MakeGameWindows)->Unit(benchmark::kMillisecond);

} // namespace
