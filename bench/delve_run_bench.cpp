// A Vadov run's costs on the host thread: a level change whose build is done
// (the host's stall; goal: under 50 ms), a depth 1 level built (reported),
// and a plain chat line seen by the mode (goal: under 20 us).

#include "modes/delve/delve_director.h"
#include "modes/delve/delve_host.h"
#include "modes/delve/tests/delve_director_test_access.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include "qor/crypto/key_table.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

using qor::server::DelveDirectorTestAccess;

struct DelveRun {
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-delve-run-bench"};
    std::optional<qor::server::DelveDirector> director;
    std::unique_ptr<qor::server::GameHost> host;
    ~DelveRun() {
        if (director)
            director->releaseBuilds()(true);
    }
};

std::unique_ptr<DelveRun> makeDelveRun() {
    qor::installKeyTable(qor::testdata::testKeyTable());
    auto g = std::make_unique<DelveRun>();
    qor::server::DelveDirector::Options d;
    d.mapsFolder = g->folder.path();
    d.biome = "Dungeon";
    g->director.emplace(g->things, d);
    qor::server::GameHost::Options o;
    o.seed = 1;
    o.keys = qor::StockKeys(qor::testdata::testKeyTable());
    o.gameData = &g->gameData;
    const auto lobby = qor::server::setUpDelveHost(*g->director, o, false, {});
    g->host = std::make_unique<qor::server::GameHost>(g->things, lobby, o);
    qor::net::ClientAccept a;
    qor::net::setText(a.playerName, u"Delver", 24);
    const auto bytes = qor::net::encodeToBytes(a);
    g->host->handleClientMessages(1, bytes.data(), bytes.size());
    const std::uint8_t arrival[2] = {0xAD, 0xC0};
    g->host->handleClientMessages(1, arrival, 2);
    g->director->tick(*g->host);
    return g;
}

// Waits for every way into depth 1 to be built, outside the timing.
void buildsDone(qor::server::DelveDirector& director) {
    director.releaseBuilds()(true);
    director.buildAhead(1);
    for (const int way : {-1, 0, 1})
        while (DelveDirectorTestAccess::hasBuild(director, 1, way) &&
               !DelveDirectorTestAccess::buildReady(director, 1, way))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void delveLevelChangeBuilt(benchmark::State& state) {
    auto g = makeDelveRun();
    qor::server::World& world = g->host->world();
    world.flags &= ~0x1000u; // depth 1 every time
    const auto level = g->folder / "DEL_1" / "DEL_1.map";
    for (auto _ : state) {
        state.PauseTiming();
        buildsDone(*g->director);
        state.ResumeTiming();
        if (!g->director->prepareLevel(level, world))
            state.SkipWithError("no level");
    }
}
BENCHMARK(delveLevelChangeBuilt)->Unit(benchmark::kMillisecond)->Iterations(20);

void delveBuildLevelDepth1(benchmark::State& state) {
    auto g = makeDelveRun();
    const qor::server::DelvePlan plan = g->director->plan(1, -1);
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::server::DelveDirector::buildLevel(&g->things, g->director->runSeed(), plan));
}
BENCHMARK(delveBuildLevelDepth1)->Unit(benchmark::kMillisecond);

void delveChatPlainLine(benchmark::State& state) {
    auto g = makeDelveRun();
    for (auto _ : state)
        benchmark::DoNotOptimize(g->director->onChat(*g->host, 1, u"see you at the gate"));
}
BENCHMARK(delveChatPlainLine)->Unit(benchmark::kMicrosecond);

} // namespace
