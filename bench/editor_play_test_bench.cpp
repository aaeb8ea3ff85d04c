// The editor's play test on the fixture game folder: from "play.start" to
// the client in the game over loopback, and one editor frame at 1280 x 800
// with the game drawn in its Map panel. SDL runs on its offscreen video and
// dummy audio drivers with the software renderer.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/log_file.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include "bench/quiet_app_environment.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

struct PlaySetting {
    qor::testdata::TempFolder game{"qor-play-bench"};
    qor::testdata::TempFolder user{"qor-play-bench-user"};
    PlaySetting() {
        qor::testdata::writeFixtureGame(game.path());
        setQuietAppEnvironment(user.path());
    }
};

PlaySetting& playSetting() {
    static PlaySetting s;
    return s;
}

// The program started into the editor on Estate, its first frame starting
// the play test.
struct EditorRun {
    void* state = nullptr;
    SDL_AppResult result = SDL_APP_FAILURE;
    std::vector<std::string> words;

    EditorRun() {
        const auto& s = playSetting();
        words = {"qorcore",
                 "--game-dir",
                 s.game.path().string(),
                 "--no-lan",
                 "--no-zirv",
                 "--map-editor",
                 "Estate",
                 "--editor-user-dir",
                 (s.user / "U").string(),
                 "--editor-maps-dir",
                 (s.user / "M").string(),
                 "--editor-run",
                 "play.start",
                 "--size",
                 "1280x800",
                 "--no-gpu",
                 "--log",
                 (s.user / "log.txt").string()};
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        result = qorsdl::appInit(&state, static_cast<int>(argv.size()), argv.data());
    }
    ~EditorRun() {
        qorsdl::appQuit(state, result);
        qorsdl::closeLogFile();
        SDL_Quit();
    }
    qorsdl::App& app() { return *static_cast<qorsdl::App*>(state); }
    bool inGame() { return app().game.session && app().game.session->client.state == qor::client::ClientState::InGame; }
    // Frames until the play test's client is in its game, at most 20 s.
    bool untilInGame() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            if (qorsdl::appIterate(state) != SDL_APP_CONTINUE)
                return false;
            if (inGame())
                return true;
        }
        return false;
    }
};

void BM_PlayStartToInGame(benchmark::State& state) {
    playSetting();
    std::unique_ptr<EditorRun> run;
    for (auto _ : state) {
        state.PauseTiming(); // the start-up and the last run's end are not the play test's
        run.reset();
        run = std::make_unique<EditorRun>();
        if (run->result != SDL_APP_CONTINUE) {
            state.SkipWithError("start-up failed");
            break;
        }
        state.ResumeTiming();
        if (!run->untilInGame()) {
            state.SkipWithError("the play test never got in");
            break;
        }
    }
    run.reset();
}
BENCHMARK(BM_PlayStartToInGame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EditorFrameWithTheGameInTheMapPanel(benchmark::State& state) {
    playSetting();
    EditorRun run;
    if (run.result != SDL_APP_CONTINUE || !run.untilInGame()) {
        state.SkipWithError("no play test");
        return;
    }
    for (auto _ : state)
        if (qorsdl::appIterate(run.state) != SDL_APP_CONTINUE) {
            state.SkipWithError("frame failed");
            break;
        }
    state.counters["gameWidth"] = run.app().process.screenWidth;
    state.counters["gameHeight"] = run.app().process.screenHeight;
}
BENCHMARK(BM_EditorFrameWithTheGameInTheMapPanel)->Unit(benchmark::kMillisecond);

} // namespace
