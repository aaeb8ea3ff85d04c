// The generation of scripted modes: a generated arena built and written
// (target: under 200 ms), a tick's poll over eight entries none of which has
// finished (target: under 0.01 ms), and a small module build (reported).
#include "modes/server/generation.h"
#include "modes/server/map_build.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

namespace {

using qor::modes::script::Generation;

const qor::things::ThingDb& benchThings() {
    static const qor::things::ThingDb made = [] {
        qor::testdata::installTestKeyTable();
        return qor::testdata::fixtureThingDb();
    }();
    return made;
}

void BM_GeneratedArenaBuiltAndWritten(benchmark::State& state) {
    qor::testdata::TempFolder maps("qor-bench-gen");
    Generation g;
    g.setUp("GEN", 0, maps.path(), &benchThings());
    Generation::Request r;
    r.tag = "a";
    r.name = "GEN_0A";
    r.arena = true;
    r.seed = 7;
    for (auto _ : state) {
        Generation::Built b = g.buildNow(r, "");
        if (!b.ok)
            state.SkipWithError(b.error.c_str());
    }
}
BENCHMARK(BM_GeneratedArenaBuiltAndWritten)->Unit(benchmark::kMillisecond);

void BM_PollEightUnfinished(benchmark::State& state) {
    struct Hold {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    auto hold = std::make_shared<Hold>();
    Generation g;
    g.setUp("GEN", 0, {}, nullptr);
    g.buildFunction = [hold](const qor::things::ThingDb*, std::shared_ptr<const qor::modes::script::GenModules>,
                             Generation::Request) {
        std::unique_lock lock(hold->mutex);
        hold->cv.wait(lock, [&] { return hold->open; });
        return Generation::Built{};
    };
    std::string why;
    for (const char* tag : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        Generation::Request r;
        r.tag = tag;
        r.name = *g.mapNameOf(tag);
        g.request(r, why);
    }
    for (auto _ : state)
        g.poll(nullptr, "Estate");
    {
        std::lock_guard lock(hold->mutex);
        hold->open = true;
    }
    hold->cv.notify_all();
    g.waitAll();
}
BENCHMARK(BM_PollEightUnfinished)->Unit(benchmark::kMicrosecond);

void BM_ModuleBuild(benchmark::State& state) {
    std::string error;
    auto modules = qor::modes::script::makeGenModules(
        {{"rooms",
          "local M = {} function M.build(p, w) w:ambient(120) for i = 1, 200 do "
          "w:bare('PlayerStart', 2000 + i, 2000) end return { n = 200 } end return M"}},
        "bench", error);
    Generation::Request r;
    r.tag = "a";
    r.name = "GEN_0A";
    r.module = "rooms";
    for (auto _ : state) {
        Generation::Built b = qor::modes::script::build(&benchThings(), modules, r);
        if (!b.ok)
            state.SkipWithError(b.error.c_str());
    }
}
BENCHMARK(BM_ModuleBuild)->Unit(benchmark::kMillisecond);

} // namespace
