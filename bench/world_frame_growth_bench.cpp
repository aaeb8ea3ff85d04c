// The world's frame as its store grows: maps of 8,000, 16,000 and 32,000
// objects (chests with four potions each, a few creatures), one player, and
// every frame a short-lived object made and another expiring, so the object
// count moves and a deletion is swept each frame, as missiles do in a game.
// per_thousand_us is the frame's CPU time over the objects: placed scenery
// at rest costs a frame nothing, so the frame's time stays that of what acts
// and per_thousand_us falls as the map grows. The same maps hosted (a game
// host's whole turn, one player in the game) are timed too.

#include "server/world/simulation.h"
#include "server/world/world.h"

#include "bench/paired_turns.h"
#include "bench/stock_map.h"
#include "bench/thread_cpu.h"

#include "server/host/game_host.h"

#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include "qor/map/map_file.h"
#include "qor/map/map_writer.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

qor::server::Simulation::Options options() {
    qor::server::Simulation::Options o;
    o.startEventsWithoutClient = 1;
    o.flags = 0x2100;
    return o;
}

void BM_WorldFrameGrowth(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    constexpr int creatures = 16;
    const qor::map::MapFile map = qor::bench::stockMap((objects - creatures) / 5, creatures).build();
    const auto& things = qor::bench::stockMapThings();
    auto sim = std::make_unique<qor::server::Simulation>(things, options());
    sim->loadMap(map, "grown.map");
    qor::server::World& w = *sim->world;
    qor::server::ServerObject& hero = *w.createObject(things, "Hero", 3000, 3000);
    hero.playerData.make().slot = 0;
    ++w.playerListRevision;
    for (int i = 0; i < 30; ++i)
        sim->step();
    std::vector<double> ms;
    std::size_t removed = 0;
    for (auto _ : state) {
        // A potion dropped that fades two frames later.
        if (qor::server::ServerObject* fading = w.createObject(things, "Potion", 3100, 3100))
            fading->decayFrame = w.frame + 2;
        const std::size_t before = w.objects.size();
        const double t0 = qor::bench::threadCpuMs();
        sim->step();
        ms.push_back(qor::bench::threadCpuMs() - t0);
        removed += before - std::min(before, w.objects.size());
        w.clientMessages.clear();
        w.soundEvents.clear();
    }
    const double median = qor::bench::median(ms);
    state.counters["objects"] = static_cast<double>(w.objects.size());
    state.counters["cpu_median_ms"] = median;
    state.counters["per_thousand_us"] = 1e6 * median / objects;
    state.counters["removed_per_frame"] =
        state.iterations() ? static_cast<double>(removed) / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_WorldFrameGrowth)->Arg(8000)->Arg(16000)->Arg(32000)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_HostedFrameGrowth(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    constexpr int creatures = 16;
    const auto& things = qor::bench::stockMapThings();
    const qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    const qor::testdata::TempFolder folder{"qor-hosted-growth-bench"};
    std::filesystem::create_directories(folder / "grown");
    const auto path = folder / "grown" / "grown.map";
    qor::testdata::MapBuilder map = qor::bench::stockMap((objects - creatures) / 5, creatures);
    // Written as the game writes things whose type names no record kind.
    auto plainVersion = [](auto& self, std::vector<qor::testdata::MapBuilder::Object>& list) -> void {
        for (auto& o : list) {
            o.version = 60;
            o.data.clear();
            self(self, o.carried);
        }
    };
    plainVersion(plainVersion, map.objects);
    qor::map::writeMapFile(path, map.build(), things, qor::testdata::testKeyTable());
    qor::server::GameHost::Options o;
    o.gameName = "grown";
    o.maxPlayers = 32;
    o.seed = 1;
    o.keys = qor::StockKeys(qor::testdata::testKeyTable());
    o.gameData = &gameData;
    qor::server::GameHost host(things, path, o);
    qor::net::ClientAccept a;
    qor::net::setText(a.playerName, std::u16string(u"Walker"), 24);
    const auto accept = qor::net::encodeToBytes(a);
    host.handleClientMessages(1, accept.data(), accept.size());
    const std::uint8_t arrival[2] = {0xAD, 0xC0};
    host.handleClientMessages(1, arrival, 2);
    std::uint32_t turn = 0;
    auto nowMs = [&] { return static_cast<std::uint32_t>(turn * 1000ull / 30); };
    for (; turn < 60; ++turn)
        host.frame(nowMs());
    std::vector<double> ms;
    for (auto _ : state) {
        const double t0 = qor::bench::threadCpuMs();
        host.frame(nowMs());
        ms.push_back(qor::bench::threadCpuMs() - t0);
        ++turn;
    }
    const double median = qor::bench::median(ms);
    state.counters["objects"] = static_cast<double>(host.world().objects.size());
    state.counters["cpu_median_ms"] = median;
    state.counters["per_thousand_us"] = 1e6 * median / objects;
}
BENCHMARK(BM_HostedFrameGrowth)->Arg(8000)->Arg(16000)->Arg(32000)->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace
