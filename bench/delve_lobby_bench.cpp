// The Delving mode's lobby: one director step with 16 players on the lobby
// (goal: under 0.2 ms), a campfire frame of 16 players and 4 celebrations
// (goal: under 0.1 ms), and the records board sent to 16 players.

#include "modes/delve/delve_director.h"
#include "modes/delve/delve_host.h"
#include "modes/delve/tests/delve_director_test_access.h"
#include "modes/records/delve_records.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/crypto/key_table.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using qor::server::DelveDirectorTestAccess;

qor::things::ThingDb delveBenchThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER + COMPLEX", {"EXTENT = CIRCLE 10", "SPEED = 3"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addType("Sign1",
              {"CLASS = READABLE + IMMOBILE", "EXTENT = CIRCLE 6", "COLLIDE = DefaultCollide", "XFER = ReadableXfer"});
    b.addTypeOfClass("GauntletExitA", "EXIT", {"EXTENT = CIRCLE 14", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addTypeOfClass("LevelUp", "OBSTACLE", {"EXTENT = CIRCLE 4"});
    b.addFloor("CobblestoneGrayLight");
    b.addWall("DungeonStone", 1, 20);
    return b.parsed();
}

struct DelveGame {
    qor::things::ThingDb things = delveBenchThings();
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-delve-bench"};
    std::optional<qor::server::DelveRecords> records;
    std::optional<qor::server::DelveDirector> director;
    std::unique_ptr<qor::server::GameHost> host;
};

std::unique_ptr<DelveGame> makeDelveGame() {
    qor::installKeyTable(qor::testdata::testKeyTable());
    auto g = std::make_unique<DelveGame>();
    g->records.emplace(g->folder / "delve_records.txt");
    for (int i = 0; i < 10; ++i) {
        qor::server::DelveRecord r;
        r.depth = 10 - i;
        r.date = "2026-01-04";
        r.difficulty = "Veteran";
        r.party = {{"Anna", 1}, {"Bo", 2}};
        g->records->add(r);
    }
    qor::server::DelveDirector::Options d;
    d.mapsFolder = g->folder.path();
    d.records = &*g->records;
    g->director.emplace(g->things, d);
    qor::server::GameHost::Options o;
    o.seed = 1;
    o.keys = qor::StockKeys(qor::testdata::testKeyTable());
    o.gameData = &g->gameData;
    const auto lobby = qor::server::setUpDelveHost(*g->director, o, false, {});
    g->host = std::make_unique<qor::server::GameHost>(g->things, lobby, o);
    for (std::uint8_t peer = 1; peer <= 16; ++peer) {
        qor::net::ClientAccept a;
        qor::net::setText(a.playerName, u"Delver" + std::u16string(1, static_cast<char16_t>(u'A' + peer)), 24);
        qor::net::setText(a.profileText, "delver" + std::to_string(peer));
        const auto bytes = qor::net::encodeToBytes(a);
        g->host->handleClientMessages(peer, bytes.data(), bytes.size());
        const std::uint8_t arrival[2] = {0xAD, 0xC0};
        g->host->handleClientMessages(peer, arrival, 2);
    }
    for (int i = 0; i < 5; ++i) {
        g->director->tick(*g->host);
        ++g->host->world().frame;
    }
    return g;
}

void delveLobbyStep(benchmark::State& state) {
    auto g = makeDelveGame();
    for (auto _ : state) {
        g->director->tick(*g->host);
        ++g->host->world().frame;
    }
    state.counters["players"] = static_cast<double>(g->host->clients.size());
}
BENCHMARK(delveLobbyStep)->Unit(benchmark::kMicrosecond);

void delveCampfireFrame(benchmark::State& state) {
    auto g = makeDelveGame();
    qor::server::World& world = g->host->world();
    qor::server::DelveLevel fire;
    fire.room = qor::server::kRoomCampfire;
    g->director->setLevel(fire);
    DelveDirectorTestAccess::setCentreSpots(*g->director, {{1483, 1483}});
    for (std::uint8_t peer = 1; peer <= 4; ++peer)
        if (const qor::server::ServerObject* unit = g->host->playerObject(peer))
            g->director->celebrate(world, *unit, world.frame);
    std::uint32_t start = world.frame;
    for (auto _ : state) {
        // The celebrations stay running: the frame cycles within their span.
        world.frame = start + (world.frame - start + 1) % 40;
        g->director->runCampfire(*g->host);
        world.clientMessages.clear();
    }
    state.counters["celebrations"] = static_cast<double>(DelveDirectorTestAccess::celebrations(*g->director).size());
}
BENCHMARK(delveCampfireFrame)->Unit(benchmark::kMicrosecond);

void delveRecordsBoard(benchmark::State& state) {
    auto g = makeDelveGame();
    for (auto _ : state) {
        state.PauseTiming();
        DelveDirectorTestAccess::forgetRecordsSent(*g->director);
        state.ResumeTiming();
        g->director->tellPlayers(*g->host);
    }
}
BENCHMARK(delveRecordsBoard)->Unit(benchmark::kMicrosecond);

} // namespace
