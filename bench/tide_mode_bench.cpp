// The Tide mode's status line with 16 players among 4,000 creatures (goal:
// under 0.5 ms), and the Tide client taking one stats message of six
// weapons and six passives.

#include "modes/tide/client/tide_client.h"
#include "modes/tide/tide_mode.h"

#include "client/headless_client.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include "testdata/fixture_game.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using qor::server::ServerObject;

struct CrowdedHost {
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-tide-mode-bench"};
    std::unique_ptr<qor::server::GameHost> host;
};

std::unique_ptr<CrowdedHost> crowdedHost() {
    auto g = std::make_unique<CrowdedHost>();
    qor::testdata::ThingDbBuilder t;
    t.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    t.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    t.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    t.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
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
    std::vector<ServerObject*> players;
    for (std::uint8_t peer = 1; peer <= 16; ++peer) {
        qor::net::ClientAccept a;
        const std::u16string name = u"Runner" + std::u16string(1, static_cast<char16_t>(u'A' + peer));
        qor::net::setText(a.playerName, name, 24);
        const auto bytes = qor::net::encodeToBytes(a);
        g->host->handleClientMessages(peer, bytes.data(), bytes.size());
        const std::uint8_t arrival[2] = {0xAD, 0xC0};
        g->host->handleClientMessages(peer, arrival, 2);
        if (ServerObject* unit = g->host->playerObject(peer)) {
            unit->x = static_cast<float>(600 + (peer % 4) * 1000);
            unit->y = static_cast<float>(600 + (peer / 4) * 1000);
            players.push_back(unit);
        }
    }
    qor::server::World& w = g->host->world();
    for (int i = 0; i < 4000; ++i) {
        const ServerObject* p = players[static_cast<std::size_t>(i) % players.size()];
        const float a = static_cast<float>(i) * 0.37f;
        const float r = 60.0f + static_cast<float>((i * 7) % 600);
        w.createObject(g->things, "Ghoul", p->x + r * std::cos(a), p->y + r * std::sin(a));
    }
    w.updateGrid();
    return g;
}

void BM_TideStatusLine16PlayersAmong4000Creatures(benchmark::State& state) {
    auto g = crowdedHost();
    qor::testdata::installTestKeyTable();
    const qor::things::ThingDb fixture = qor::testdata::fixtureThingDb();
    qor::modes::ServerContext context;
    context.things = &fixture;
    qor::modes::TideMode mode(context);
    qor::server::GameHost::Options options;
    options.mapsFolder = g->folder / "maps";
    mode.configure(options);
    for (auto _ : state)
        benchmark::DoNotOptimize(mode.statusLine(*g->host));
}
BENCHMARK(BM_TideStatusLine16PlayersAmong4000Creatures)->Unit(benchmark::kMicrosecond);

void BM_TideClientStatsMessage(benchmark::State& state) {
    qor::client::HeadlessClient client(qor::client::PlayerProfile{}, nullptr, {}, {});
    qor::client::TideClient tide(client);
    qor::modes::tide::HudState hud;
    hud.level = 9;
    hud.need = 85;
    for (std::uint8_t k = 0; k < 6; ++k)
        hud.weapons.push_back({k, 3, 36, 20});
    hud.passives = {1, 0, 2, 0, 0, 1};
    const auto message = qor::modes::tide::makeHudState(hud);
    const auto& handler = client.modeHandlers.at(0xF5);
    for (auto _ : state) {
        handler(message);
        benchmark::DoNotOptimize(tide.statsVersion);
    }
}
BENCHMARK(BM_TideClientStatsMessage);

} // namespace
