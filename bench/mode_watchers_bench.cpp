// The directors' tools once a frame: the zone check of a group of 32 players
// against 64 presence zones (goal: under 0.2 ms a frame), the keepers of 32
// players, and the read of a 64 KiB Luau data module.

#include "modes/common/watchers.h"
#include "modes/script/luau_data.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct WatchedGame {
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-watchers-bench"};
    std::unique_ptr<qor::server::GameHost> host;
};

std::unique_ptr<WatchedGame> makeGame() {
    auto g = std::make_unique<WatchedGame>();
    qor::testdata::ThingDbBuilder t;
    t.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    t.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    t.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    t.addFloor("Plain");
    t.addWall("Stone", 1, 20);
    g->things = t.parsed();
    qor::testdata::MapBuilder m;
    for (std::uint8_t x = 0; x < 40; ++x)
        for (std::uint8_t y = 0; y < 40; ++y)
            m.addFloor(x, y, 0);
    m.addObject("PlayerStart", 1, 400, 400).version = 60;
    std::filesystem::create_directories(g->folder / "bench");
    const auto path = g->folder / "bench" / "bench.map";
    qor::map::writeMapFile(path, m.build(), g->things, qor::testdata::testKeyTable());
    qor::server::GameHost::Options o;
    o.gameName = "bench";
    o.maxPlayers = 32;
    o.seed = 1;
    o.keys = qor::StockKeys(qor::testdata::testKeyTable());
    o.gameData = &g->gameData;
    g->host = std::make_unique<qor::server::GameHost>(g->things, path, o);
    for (std::uint8_t peer = 1; peer <= 32; ++peer) {
        qor::net::ClientAccept a;
        const std::u16string name = u"Player" + std::u16string(1, static_cast<char16_t>(u'A' + peer));
        qor::net::setText(a.playerName, name, 24);
        const auto bytes = qor::net::encodeToBytes(a);
        g->host->handleClientMessages(peer, bytes.data(), bytes.size());
        const std::uint8_t arrival[2] = {0xAD, 0xC0};
        g->host->handleClientMessages(peer, arrival, 2);
        if (qor::server::ServerObject* unit = g->host->playerObject(peer)) {
            unit->x = static_cast<float>(100 + (peer % 8) * 100);
            unit->y = static_cast<float>(100 + (peer / 8) * 100);
        }
    }
    return g;
}

void BM_WatchersUpdate32Players64Zones(benchmark::State& state) {
    auto g = makeGame();
    qor::modes::Watchers w;
    std::uint64_t reports = 0;
    const int group = w.addGroup({}, {}, -1);
    for (int i = 0; i < 64; ++i)
        w.addZone(group, 0, i % 2 ? qor::modes::Watchers::Spells : 0u, qor::modes::Watchers::Zone::Presence, 0,
                  static_cast<float>(100 + (i % 8) * 100), static_cast<float>(100 + (i / 8) * 60), 70,
                  [&](const qor::server::WatchEvent&) { ++reports; });
    std::uint32_t frame = 1;
    for (auto _ : state) {
        // Players walk a little each frame, in and out of zones.
        for (auto& [peer, c] : g->host->clients)
            if (qor::server::ServerObject* unit = g->host->playerObject(peer))
                unit->x += (frame + peer) % 16 < 8 ? 9.0f : -9.0f;
        w.update(group, *g->host, frame++);
    }
    state.counters["players"] = static_cast<double>(w.players(group, *g->host).size());
    state.counters["reports"] = benchmark::Counter(static_cast<double>(reports), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WatchersUpdate32Players64Zones)->Unit(benchmark::kMicrosecond);

void BM_WatchersRunKeepers32Players(benchmark::State& state) {
    auto g = makeGame();
    qor::modes::Watchers w;
    const int group = w.addGroup({}, {}, -1);
    w.setKeeperCallback(group, [](const qor::server::WatchEvent&) {});
    qor::modes::Watchers::KeeperRule rule;
    rule.reportStats = true;
    rule.keep = {{qor::server::enchant::HASTED, 3}};
    rule.strip = {qor::server::enchant::SHIELD};
    rule.period = 30;
    rule.perValue = true;
    w.setKeeperTemplate(group, rule);
    std::uint32_t frame = 1;
    for (auto _ : state) {
        w.runKeepers(group, *g->host, frame, frame / 90);
        ++frame;
    }
}
BENCHMARK(BM_WatchersRunKeepers32Players)->Unit(benchmark::kMicrosecond);

void BM_ReadLuauData64KiB(benchmark::State& state) {
    std::string source = "return {\n";
    for (int i = 0; source.size() < 65536 - 64; ++i)
        source += "  { name = \"rule" + std::to_string(i) + "\", gold = " + std::to_string(i * 3) +
                  ", rate = 0.25, on = true, tags = { \"a\", \"b\" } },\n";
    source += "}\n";
    std::size_t values = 0;
    for (auto _ : state) {
        const qor::modes::LuauData d = qor::modes::readLuauData("bench", source);
        values = d.size();
        benchmark::DoNotOptimize(values);
    }
    state.counters["bytes"] = static_cast<double>(source.size());
    state.counters["rules"] = static_cast<double>(values);
}
BENCHMARK(BM_ReadLuauData64KiB)->Unit(benchmark::kMillisecond);

} // namespace
