// The content tool's shell over the fixture game folder: its Changes and
// Problems lists with 5,000 changes (a frame's share, against 2 ms), 1,000
// PNGs put in (video.bag, then HD with BC7 on one encode thread and on all:
// the longest frame and the whole batch), and opening the folder.
#include "qorcontent/shell/shell.h"

#include "bench/heap_counter.h"

#include "qorcontent/images/put_back_names.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using videotools::gui::Shell;

const qor::testdata::TempFolder& fixture() {
    static const qor::testdata::TempFolder* folder = [] {
        auto* f = new qor::testdata::TempFolder("qor-shell-lists-bench");
        qor::testdata::writeFixtureGame(*f / "game");
        return f;
    }();
    return *folder;
}

struct Program {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    qorsdl::editor::ImGuiHost host;
    std::unique_ptr<Shell> shell;

    bool open(benchmark::State& state) {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        if (!SDL_Init(SDL_INIT_VIDEO)) {
            state.SkipWithError(SDL_GetError());
            return false;
        }
        window = SDL_CreateWindow("bench", 1600, 950, SDL_WINDOW_HIDDEN);
        renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
        if (!renderer) {
            state.SkipWithError(SDL_GetError());
            return false;
        }
        host.init(window, renderer, "", qorsdl::editor::themeDark, false, 1.0f, true);
        videotools::gui::Settings settings;
        settings.gameDir = (fixture() / "game").string();
        settings.modsDir = (fixture() / "mods").string();
        shell = std::make_unique<Shell>(window, renderer, host, fs::path(), settings, true);
        return true;
    }
    ~Program() {
        shell.reset();
        host.shutdown();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

void BM_ContentChangesAndProblems5000(benchmark::State& state) {
    Program p;
    if (!p.open(state))
        return;
    p.shell->openGame();
    auto& pack = p.shell->workspace->pack;
    // Table fields, lines, texts and sounds, 1,250 of each.
    for (int i = 0; i < 1250; ++i) {
        pack.tableEdits.push_back({1, "", "Wolf", "KEY" + std::to_string(i), 0, std::to_string(i)});
        pack.thingEdits.push_back({"Wolf", "KEY" + std::to_string(i), std::to_string(i)});
        pack.stringEdits.push_back({"Label" + std::to_string(i), {u"a text of some length, as labels have"}, {}});
        pack.soundFiles.push_back({0, "Sound" + std::to_string(i), "/sounds/s.wav", false});
    }
    std::vector<videotools::gui::ChangeRow> changes;
    std::vector<videotools::gui::ProblemRow> problems;
    const std::uint64_t allocations = qor::bench::allocationCount();
    std::uint64_t inChanges = 0;
    for (auto _ : state) {
        changes.clear();
        problems.clear();
        const std::uint64_t a0 = qor::bench::allocationCount();
        p.shell->collectChanges(changes);
        inChanges += qor::bench::allocationCount() - a0;
        p.shell->collectProblems(problems);
        benchmark::DoNotOptimize(changes.data());
    }
    state.counters["allocs_a_frame"] =
        static_cast<double>(qor::bench::allocationCount() - allocations) / static_cast<double>(state.iterations());
    state.counters["allocs_in_changes"] = static_cast<double>(inChanges) / static_cast<double>(state.iterations());
    state.counters["changes"] = static_cast<double>(changes.size());
    state.counters["problems"] = static_cast<double>(problems.size());
}
BENCHMARK(BM_ContentChangesAndProblems5000)->Unit(benchmark::kMillisecond);

// 1,000 PNGs of 16 x 16 (HD: 32 x 32) over the bag's first slots.
void putIn(benchmark::State& state, bool hd, unsigned threads) {
    Program p;
    if (!p.open(state))
        return;
    p.shell->openGame();
    auto& session = p.shell->session;
    const std::size_t slots = std::min<std::size_t>(session.bag->imageCount(), 200);
    const qor::testdata::TempFolder pngs("qor-shell-put-bench");
    std::vector<videotools::gui::InsertRequest> requests;
    const int side = hd ? 32 : 16;
    for (int i = 0; i < 1000; ++i) {
        std::vector<std::uint8_t> rgba;
        for (int k = 0; k < side * side; ++k)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(k), 40, 255});
        videotools::PutFile file;
        file.png = pngs / (std::to_string(i) + ".png");
        videotools::writeRgbaPng(file.png, side, side, rgba);
        requests.push_back({file, hd, static_cast<std::int32_t>(static_cast<std::size_t>(i) % slots)});
    }
    double longest = 0;
    for (auto _ : state) {
        session.revert({});
        if (hd)
            session.newPack();
        session.encodeThreads = threads;
        session.encodeOptions.bc7 = true;
        session.queueInserts(requests);
        longest = 0;
        while (session.insertsBusy()) {
            const auto t0 = std::chrono::steady_clock::now();
            session.pumpInserts();
            longest = std::max(
                longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    state.counters["longest_frame_ms"] = longest;
    state.SetLabel(session.statusText);
}

void BM_ContentPut1000BagPngs(benchmark::State& state) {
    putIn(state, false, 0);
}
BENCHMARK(BM_ContentPut1000BagPngs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ContentPut1000HdPngsBc7OneThread(benchmark::State& state) {
    putIn(state, true, 1);
}
BENCHMARK(BM_ContentPut1000HdPngsBc7OneThread)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ContentPut1000HdPngsBc7AllThreads(benchmark::State& state) {
    putIn(state, true, 0);
}
BENCHMARK(BM_ContentPut1000HdPngsBc7AllThreads)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ContentOpenFixtureGame(benchmark::State& state) {
    Program p;
    if (!p.open(state))
        return;
    for (auto _ : state)
        p.shell->openGame();
    state.counters["records"] = static_cast<double>(p.shell->workspace->index.recordCount());
}
BENCHMARK(BM_ContentOpenFixtureGame)->Unit(benchmark::kMillisecond);

} // namespace
