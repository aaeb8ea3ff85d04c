// A live game on the front end as qorcore runs it on the fixture game folder:
// one front-end frame in game on Estate at 1920 x 1080 on the software
// renderer (the program hosts the game and its own client joins it through
// the host's bridge); the same with three of the program's bots moving about
// at 1280 x 720 and 1920 x 1080, its main thread's CPU time a frame the
// counter; and the own host's round trip from a key press to the unit's move
// in the client's replica, counted in frames. SDL runs on its offscreen video
// and dummy audio drivers.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/log_file.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include "bench/quiet_app_environment.h"
#include "bench/thread_cpu.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Setting {
    qor::testdata::TempFolder game{"qor-live-bench"};
    qor::testdata::TempFolder user{"qor-live-bench-user"};
    Setting() {
        qor::testdata::writeFixtureGame(game.path());
        setQuietAppEnvironment(user.path());
    }
};

Setting& setting() {
    static Setting s;
    return s;
}

// qorcore hosting Estate on a free loopback port and playing in it.
struct Game {
    void* state = nullptr;
    SDL_AppResult result = SDL_APP_FAILURE;
    std::vector<std::string> words;

    explicit Game(const std::string& size = "1920x1080", int bots = 0) {
        words = {"qorcore",   "--game-dir",      setting().game.path().string(),
                 "--host",    "Estate",          "--host-port",
                 "0",         "--host-loopback", "--no-lan",
                 "--no-zirv", "--no-gpu",        "--size",
                 size,        "--log",           (setting().user / "log.txt").string()};
        if (bots > 0) {
            words.push_back("--host-bots");
            words.push_back(std::to_string(bots));
        }
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        result = qorsdl::appInit(&state, static_cast<int>(argv.size()), argv.data());
    }
    ~Game() {
        qorsdl::appQuit(state, result);
        qorsdl::closeLogFile();
        SDL_Quit();
    }
    qorsdl::App& app() const { return *static_cast<qorsdl::App*>(state); }
    // Frames until the client plays on a shown map; false when it never does.
    bool enter() {
        using namespace std::chrono;
        const auto until = steady_clock::now() + seconds(15);
        while (steady_clock::now() < until) {
            if (qorsdl::appIterate(state) != SDL_APP_CONTINUE)
                return false;
            const auto& a = app();
            if (a.game.session && a.game.session->client.state == qor::client::ClientState::InGame &&
                a.process.mapView && a.game.session->client.localPositionKnown)
                return true;
        }
        return false;
    }
};

void BM_LiveGameFrameOnEstate1080p(benchmark::State& state) {
    setting();
    Game game;
    if (game.result != SDL_APP_CONTINUE || !game.enter()) {
        state.SkipWithError("the game did not start");
        return;
    }
    game.app().process.lightOn = state.range(0) != 0;
    for (auto _ : state)
        if (qorsdl::appIterate(game.state) != SDL_APP_CONTINUE) {
            state.SkipWithError("frame failed");
            break;
        }
    state.counters["width"] = game.app().process.screenWidth;
    state.counters["height"] = game.app().process.screenHeight;
}
// Argument: the light switch (the grid is multiplied into the floor on the CPU).
BENCHMARK(BM_LiveGameFrameOnEstate1080p)->ArgName("light")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Three bots walk and fight about the map while the player looks on; the
// frames of their first seconds are passed over so that their arrival is
// not measured.
void BM_LiveGameFrameWithBots(benchmark::State& state) {
    setting();
    const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
    Game game(size, 3);
    if (game.result != SDL_APP_CONTINUE || !game.enter()) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (int i = 0; i < 180; ++i)
        qorsdl::appIterate(game.state);
    const double cpu0 = qor::bench::threadCpuMs();
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (qorsdl::appIterate(game.state) != SDL_APP_CONTINUE) {
            state.SkipWithError("frame failed");
            break;
        }
        ++frames;
    }
    state.counters["mainCpuMs"] = frames ? (qor::bench::threadCpuMs() - cpu0) / static_cast<double>(frames) : 0;
    state.counters["drawables"] = static_cast<double>(game.app().game.session->client.world.drawables.size());
}
BENCHMARK(BM_LiveGameFrameWithBots)
    ->ArgNames({"width", "height"})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->MinTime(5)
    ->Unit(benchmark::kMillisecond);

void key(void* state, SDL_EventType type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.scancode = code;
    e.key.down = type == SDL_EVENT_KEY_DOWN;
    qorsdl::appEvent(state, &e);
}

// Each iteration holds the movement key until the player's unit has moved 40
// units in the replica, towards the pointer, alternately east and west; the
// frames it took are the counter (each frame is the program's whole frame).
void BM_OwnHostKeyToMoveRoundTrip(benchmark::State& state) {
    setting();
    Game game;
    if (game.result != SDL_APP_CONTINUE || !game.enter()) {
        state.SkipWithError("the game did not start");
        return;
    }
    qorsdl::App& app = game.app();
    app.process.bindings->config.bindings.push_back({{0x11}, {"MoveForward"}});
    app.process.bindings->rebuild();
    const auto& client = app.game.session->client;
    double frames = 0;
    int moves = 0;
    bool east = true;
    for (auto _ : state) {
        app.process.testPoint = {east ? 1900.0f : 20.0f, 540.0f};
        const std::int32_t x0 = client.localX;
        key(game.state, SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W);
        int n = 0;
        while (std::abs(client.localX - x0) <= 40 && n < 300) {
            if (qorsdl::appIterate(game.state) != SDL_APP_CONTINUE)
                break;
            ++n;
        }
        key(game.state, SDL_EVENT_KEY_UP, SDL_SCANCODE_W);
        if (n >= 300) {
            state.SkipWithError("the unit did not move");
            break;
        }
        // The unit comes to a halt before the next press.
        for (int i = 0; i < 10; ++i)
            qorsdl::appIterate(game.state);
        frames += n;
        ++moves;
        east = !east;
    }
    state.counters["frames"] = moves ? frames / moves : 0;
}
BENCHMARK(BM_OwnHostKeyToMoveRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
