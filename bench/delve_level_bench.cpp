// A Vadov level's frame with 8 players, 200 creatures, 40 barrels and 8
// seals (goal: under 1 ms), and a level begun over 400 objects (goal: under
// 5 ms).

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

#include <memory>
#include <optional>
#include <string>

namespace {

using qor::server::DelveDirectorTestAccess;

struct DelveLevelGame {
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-delve-level-bench"};
    std::optional<qor::server::DelveDirector> director;
    std::unique_ptr<qor::server::GameHost> host;
    ~DelveLevelGame() {
        if (director)
            director->releaseBuilds()(true);
    }
};

// The host on the lobby map, its objects made into a level's: creatures,
// barrels and seals spread about, then the level begun.
std::unique_ptr<DelveLevelGame> makeLevel(int creatures, int barrels, int seals) {
    qor::installKeyTable(qor::testdata::testKeyTable());
    auto g = std::make_unique<DelveLevelGame>();
    qor::server::DelveDirector::Options d;
    d.mapsFolder = g->folder.path();
    g->director.emplace(g->things, d);
    qor::server::GameHost::Options o;
    o.seed = 1;
    o.keys = qor::StockKeys(qor::testdata::testKeyTable());
    o.gameData = &g->gameData;
    const auto lobby = qor::server::setUpDelveHost(*g->director, o, false, {});
    g->host = std::make_unique<qor::server::GameHost>(g->things, lobby, o);
    for (std::uint8_t peer = 1; peer <= 8; ++peer) {
        qor::net::ClientAccept a;
        qor::net::setText(a.playerName, u"Delver" + std::u16string(1, static_cast<char16_t>(u'A' + peer)), 24);
        const auto bytes = qor::net::encodeToBytes(a);
        g->host->handleClientMessages(peer, bytes.data(), bytes.size());
        const std::uint8_t arrival[2] = {0xAD, 0xC0};
        g->host->handleClientMessages(peer, arrival, 2);
    }
    g->director->tick(*g->host);
    qor::server::World& w = g->host->world();
    const auto place = [&](const char* type, int i) {
        w.createObject(g->things, type, 400.0f + static_cast<float>(i % 40) * 60.0f,
                       400.0f + static_cast<float>(i / 40) * 60.0f);
    };
    for (int i = 0; i < creatures; ++i)
        place("Zombie", i);
    for (int i = 0; i < barrels; ++i)
        place("Barrel", creatures + i);
    for (int i = 0; i < seals; ++i)
        place("OrbPoolWithOrb", creatures + barrels + i);
    qor::server::DelveLevel level;
    level.objective = qor::server::DelveObjective::Seals;
    g->director->setLevel(level);
    g->director->setState(qor::server::DelveDirector::InRun);
    DelveDirectorTestAccess::setLevelSerial(*g->director, 1);
    ++w.frame;
    g->director->playLevel(*g->host);
    return g;
}

void delveLevelFrame(benchmark::State& state) {
    auto g = makeLevel(200, 40, 8);
    qor::server::World& w = g->host->world();
    for (auto _ : state) {
        ++w.frame;
        g->director->playLevel(*g->host);
        w.clientMessages.clear();
    }
    state.counters["objects"] = static_cast<double>(w.objects.size());
}
BENCHMARK(delveLevelFrame)->Unit(benchmark::kMicrosecond);

void delveBeginLevel(benchmark::State& state) {
    auto g = makeLevel(300, 100, 0);
    qor::server::World& w = g->host->world();
    std::uint32_t serial = 1;
    for (auto _ : state) {
        DelveDirectorTestAccess::setLevelSerial(*g->director, ++serial);
        g->director->beginLevel(*g->host, w, w.frame);
    }
    state.counters["objects"] = static_cast<double>(w.objects.size());
}
BENCHMARK(delveBeginLevel)->Unit(benchmark::kMicrosecond);

} // namespace
