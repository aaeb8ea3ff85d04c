// One pass of a squad of 16 bots in a running game, the host on the
// in-memory network: the mean (target under 1 ms on one core; the bot
// thread sleeps 5 ms between passes) and the 99th percentile.

#include "bot/bot_squad.h"
#include "bot/tests/host_pump.h"

#include "qor/tables/game_data.h"
#include "testdata/bot_arena.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using namespace qor::bot;

void BM_SquadPass16Bots(benchmark::State& state) {
    qor::testdata::installTestKeyTable();
    const qor::things::ThingDb things = qor::testdata::botArenaThings();
    qor::things::GameData gameData{qor::testdata::botArenaGameData};
    qor::testdata::TempFolder folder{"qor-squad-bench"};
    qor::testdata::MapBuilder map = qor::testdata::openArena(64);
    for (int i = 0; i < 16; ++i)
        map.addObject("PlayerStart", static_cast<std::uint32_t>(i + 1), 300 + 70 * static_cast<float>(i % 8),
                      600 + 300 * static_cast<float>(i / 8))
            .version = 60;
    const auto mapPath = qor::testdata::writeArena(map, things, folder.path(), "arena");
    qor::server::GameHost::Options options;
    options.gameName = "Bench";
    options.maxPlayers = 32;
    options.seed = 1;
    options.keys = qor::StockKeys(qor::testdata::testKeyTable());
    options.gameData = &gameData;
    qor::server::GameHost host(things, mapPath, options);
    test::MemoryNetwork net;
    test::MemoryHost pump(host, net, 18590);
    ItemKinds kinds;
    makeItemKinds(kinds, things, nullptr, &gameData);
    SquadOptions o;
    o.serverAddress = test::kLoopback;
    o.serverPort = 18590;
    o.seed = 16;
    o.watchWhenAlone = false;
    o.mapsFolder = folder.path();
    o.downloadFolder = folder / "downloads";
    SquadSeams seams;
    seams.network = &net;
    seams.packsDigest = [] { return std::uint64_t{0}; };
    BotSquad squad(o, things, kinds, seams);
    std::vector<std::uint8_t> classes;
    for (int i = 0; i < 16; ++i)
        classes.push_back(static_cast<std::uint8_t>(i % 3));
    squad.setClasses(classes, 1000);
    std::uint32_t now = 1000, lastFrame = 0;
    auto hostTurn = [&] {
        const bool due = now - lastFrame >= 33;
        if (due)
            lastFrame = now;
        pump.pump(now, due);
    };
    // Everyone in: one seat every 3 s, then a while of play.
    while (now < 1000 + 16 * 3500 + 10000) {
        squad.runBot(now);
        squad.takeLines();
        hostTurn();
        now += 5;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        squad.runBot(now);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
        squad.takeLines();
        hostTurn();
        now += 5;
    }
    std::sort(samples.begin(), samples.end());
    int playing = 0;
    for (const BotStatus& s : squad.statuses())
        playing += s.state == "playing" || s.state == "dead";
    state.counters["bots_in_game"] = playing;
    if (!samples.empty())
        state.counters["p99_us"] =
            samples[std::min(samples.size() - 1,
                             static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(samples.size()))))] *
            1e6;
}
BENCHMARK(BM_SquadPass16Bots)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6000);

} // namespace
