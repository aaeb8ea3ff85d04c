// The Tide's telling of this system's clients: a HUD frame of a run with 16
// clients of this system, each a runner of six weapons (goal: under 0.2 ms);
// and a run filed with the records (the script's record and filed rules and
// the records' ranking, kept in memory).

#include "modes/records/tide_records.h"
#include "modes/tide/tide_director.h"

#include "qor/net/client_connection.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "server/host/game_host.h"
#include "server/world/world.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qor::server::TideDirector;

struct Client {
    qor::net::Endpoint endpoint;
    qor::net::ClientConnection connection;
};

// Datagrams both ways, then one host frame.
void turn(qor::server::GameHost& host, std::vector<std::unique_ptr<Client>>& clients, std::uint32_t& now) {
    now += 34;
    for (auto& c : clients) {
        if (c->connection.state == qor::net::ClientConnection::State::Connected) {
            const std::uint8_t alive = 0xBE;
            c->connection.sendUnreliableNow(&alive, 1);
        }
        c->connection.tick(static_cast<std::int32_t>(now));
        for (auto& d : c->connection.takeOutgoing())
            host.receiveDatagram(c->endpoint, d.bytes.data(), d.bytes.size(), now);
    }
    host.frame(now);
    for (auto& o : host.takeOutgoing())
        for (auto& c : clients) {
            if (!(c->endpoint == o.endpoint))
                continue;
            using S = qor::net::ClientConnection::State;
            if (c->connection.state == S::Joining)
                c->connection.onJoinDatagram(o.bytes.data(), o.bytes.size());
            else
                c->connection.onDatagram(o.bytes.data(), o.bytes.size(), static_cast<std::int32_t>(now));
            c->connection.takeReceived();
        }
}

void BM_TideHudFrameSixteenClients(benchmark::State& state) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-tide-told-bench"};
    TideDirector::Options o;
    o.folder = folder / "maps";
    o.onFailure = [](const std::string&) {};
    TideDirector director(things, o);
    const std::filesystem::path lobby = director.writeLobbyMap();
    const qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::server::GameHost::Options h;
    h.gameName = "tide";
    h.maxPlayers = 16;
    h.keys = qor::StockKeys(qor::testdata::testKeyTable());
    h.gameData = &gameData;
    qor::server::GameHost host(things, lobby, h);
    std::vector<std::unique_ptr<Client>> clients;
    std::uint32_t now = 1000;
    for (int i = 0; i < 16; ++i) {
        auto c = std::make_unique<Client>();
        c->endpoint = {0x7F000001u + static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(41000 + i * 2)};
        const auto hello = qor::net::writeClientExtension(1, 0, 0, 5, {});
        host.receiveDatagram(c->endpoint, hello.data(), hello.size(), now);
        qor::net::ServerTryJoin request;
        const std::u16string name = u"Runner" + std::u16string(1, static_cast<char16_t>(u'A' + i));
        qor::net::setText(request.playerName, name, 24);
        c->connection.requestJoin(request);
        clients.push_back(std::move(c));
        for (int t = 0; t < 100; ++t) {
            turn(host, clients, now);
            Client& joining = *clients.back();
            using S = qor::net::ClientConnection::State;
            if (joining.connection.state == S::JoinAccepted) {
                qor::net::ClientAccept a;
                qor::net::setText(a.playerName, name, 24);
                joining.connection.connect(a, static_cast<std::int32_t>(now));
            } else if (joining.connection.state == S::Connected) {
                break;
            }
        }
        const std::uint8_t ready[2] = {0xAD, 0xC0};
        clients.back()->connection.queueReliable(ready, 1);
        turn(host, clients, now);
        clients.back()->connection.queueReliable(ready + 1, 1);
        turn(host, clients, now);
    }
    host.mapName = "ZUD_1";
    director.tick(host);
    int told = 0;
    for (const auto& [peer, player] : host.clients) {
        TideDirector::Runner& r = director.runners[qor::server::runnerKey(player)];
        r.name = player.name;
        r.unit = player.objectId;
        r.level = 12;
        for (std::uint8_t k = 0; k < 6; ++k)
            r.weapons.push_back({static_cast<std::uint8_t>(k * 5), 3, 0});
        told += qor::server::takesTideMessages(host, peer) ? 1 : 0;
    }
    director.stageStart = 10;
    std::uint32_t frame = 100;
    for (auto _ : state) {
        frame += 10;
        host.world().frame = frame;
        director.keepClientsTold(host);
        state.PauseTiming();
        host.takeOutgoing();
        for (auto& [peer, player] : host.clients)
            player.pendingMessages.clear(), player.pendingBytes = 0;
        state.ResumeTiming();
    }
    state.counters["clients"] = told;
    state.counters["players"] = static_cast<double>(host.clients.size());
    benchmark::DoNotOptimize(director.failures);
}
BENCHMARK(BM_TideHudFrameSixteenClients)->Unit(benchmark::kMicrosecond);

void BM_TideFileRecord(benchmark::State& state) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-tide-file-bench"};
    qor::server::TideRecords records{std::filesystem::path()};
    TideDirector::Options o;
    o.folder = folder / "maps";
    o.records = &records;
    o.onFailure = [](const std::string&) {};
    TideDirector director(things, o);
    const std::filesystem::path lobby = director.writeLobbyMap();
    const qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::server::GameHost::Options h;
    h.gameName = "tide";
    h.keys = qor::StockKeys(qor::testdata::testKeyTable());
    h.gameData = &gameData;
    qor::server::GameHost host(things, lobby, h);
    director.tick(host);
    for (int i = 0; i < 6; ++i) {
        TideDirector::Runner& r = director.runners["k" + std::to_string(i)];
        r.name = "Runner" + std::to_string(i);
        r.level = 5 + i;
        r.kills = 40 * i;
    }
    int seconds = 0;
    for (auto _ : state) {
        director.endSeconds = static_cast<std::uint32_t>(++seconds % 2000);
        director.fileRecord(host);
    }
    benchmark::DoNotOptimize(director.failures);
}
BENCHMARK(BM_TideFileRecord)->Unit(benchmark::kMicrosecond);

} // namespace
