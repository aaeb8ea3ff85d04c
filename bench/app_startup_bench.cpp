// qorcore's start-up to the first presented frame on the fixture game folder,
// cold (the key table searched in GAME.EXE) and warm (from its cache), and a
// frame of the bare map viewer at 1920 x 1080 on the software renderer. SDL
// runs on its offscreen video and dummy audio drivers.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/log_file.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include "bench/quiet_app_environment.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Setting {
    qor::testdata::TempFolder game{"qor-app-bench"};
    qor::testdata::TempFolder user{"qor-app-bench-user"};
    Setting() {
        qor::testdata::writeFixtureGame(game.path());
        setQuietAppEnvironment(user.path());
    }
    std::filesystem::path keyCache() const { return user / "zirivo/qorsdl/stock_key_table.bin"; }
};

Setting& setting() {
    static Setting s;
    return s;
}

struct Run {
    void* state = nullptr;
    SDL_AppResult result = SDL_APP_FAILURE;
    std::vector<std::string> words;

    explicit Run(std::vector<std::string> extra) {
        words = {"qorcore",  "--game-dir", setting().game.path().string(),       "--map", "Estate",
                 "--no-gpu", "--log",      (setting().user / "log.txt").string()};
        words.insert(words.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        result = qorsdl::appInit(&state, static_cast<int>(argv.size()), argv.data());
    }
    ~Run() {
        qorsdl::appQuit(state, result);
        qorsdl::closeLogFile();
        SDL_Quit();
    }
};

void startToFirstFrame(benchmark::State& state, bool cold) {
    setting();
    std::unique_ptr<Run> run;
    for (auto _ : state) {
        state.PauseTiming(); // the last run's shutdown and the cache's removal are not start-up
        run.reset();
        if (cold)
            std::filesystem::remove(setting().keyCache());
        state.ResumeTiming();
        run = std::make_unique<Run>(std::vector<std::string>{});
        if (run->result != SDL_APP_CONTINUE || qorsdl::appIterate(run->state) != SDL_APP_CONTINUE) {
            state.SkipWithError("start-up failed");
            break;
        }
    }
    run.reset();
}

void BM_StartUpToFirstFrameCold(benchmark::State& state) {
    startToFirstFrame(state, true);
}
BENCHMARK(BM_StartUpToFirstFrameCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartUpToFirstFrameWarm(benchmark::State& state) {
    startToFirstFrame(state, false);
}
BENCHMARK(BM_StartUpToFirstFrameWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

// One frame of the bare viewer: the floor target, the walls and objects, the
// present.
void BM_BareViewerFrame1080p(benchmark::State& state) {
    setting();
    Run run({"--size", "1920x1080"});
    if (run.result != SDL_APP_CONTINUE) {
        state.SkipWithError("start-up failed");
        return;
    }
    for (auto _ : state)
        if (qorsdl::appIterate(run.state) != SDL_APP_CONTINUE) {
            state.SkipWithError("frame failed");
            break;
        }
    auto& app = *static_cast<qorsdl::App*>(run.state);
    state.counters["width"] = app.process.screenWidth;
    state.counters["height"] = app.process.screenHeight;
}
BENCHMARK(BM_BareViewerFrame1080p)->Unit(benchmark::kMillisecond);

} // namespace
