// The game host's map downloads and sub-step positions.
//
// Downloads: a 300 KB package to one stock client and one client of this
// system at once, over an in-memory pipe that loses a seeded share of the
// datagrams both ways (0% and 10%); the figure is the simulated seconds until
// each copy is complete (the stock pace is one 512-byte packet every other
// frame, some 40 s for 300 KB).
//
// Sub-steps: a game at speed 4 with 32 clients of this system in the game,
// each knowing 500 moving objects; the figure is the time of one sub-step's
// positions for all of them (messages built, handed to the transport and
// flushed).

#include "server/host/game_host.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/client_connection.h"
#include "qor/net/extension_blocks.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

qor::things::ThingDb downloadThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

struct PipeClient {
    qor::net::Endpoint endpoint;
    qor::net::ClientConnection connection;
    Bytes received; // the map packets' bytes, in order
    std::uint32_t total = 0;
    bool started = false;
};

// A host on a small map and its clients, joined over a lossy pipe.
struct Pipe {
    qor::things::ThingDb things = downloadThings();
    qor::things::GameData gameData{"XPTable = 0 0 100 300\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-download-bench"};
    std::unique_ptr<qor::server::GameHost> host;
    std::vector<std::unique_ptr<PipeClient>> clients;
    std::uint32_t now = 1000;
    std::mt19937 random{2024};
    double loss = 0;

    Pipe(const Bytes& package, std::uint32_t speed) {
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < 40; ++x)
            for (std::uint8_t y = 0; y < 40; ++y)
                m.addFloor(x, y, 0);
        m.addObject("PlayerStart", 1, 400, 400).version = 60;
        std::filesystem::create_directories(folder / "arena");
        const auto path = folder / "arena" / "arena.map";
        qor::map::writeMapFile(path, m.build(), things, qor::testdata::testKeyTable());
        std::ofstream(folder / "arena" / "arena.qxz", std::ios::binary)
            .write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
        qor::server::GameHost::Options o;
        o.gameName = "Bench";
        o.maxPlayers = 32;
        o.seed = 3;
        o.stepMultiplier = speed;
        o.keys = qor::StockKeys(qor::testdata::testKeyTable());
        o.gameData = &gameData;
        host = std::make_unique<qor::server::GameHost>(things, path, o);
    }
    bool lost() { return loss > 0 && std::bernoulli_distribution(loss)(random); }
    void take(PipeClient& c) {
        for (Bytes& p : c.connection.takeReceived()) {
            std::size_t at = 0;
            // Only map messages are read; they travel alone or first.
            while (at < p.size()) {
                if (p[at] == 0xB8 && p.size() - at >= 88) {
                    c.total = static_cast<std::uint32_t>(p[at + 4] | p[at + 5] << 8 | p[at + 6] << 16);
                    c.started = true;
                    at += 88;
                } else if (p[at] == 0xB9 && p.size() - at >= 6) {
                    const std::size_t n = static_cast<std::size_t>(p[at + 4] | p[at + 5] << 8);
                    c.received.insert(c.received.end(), p.begin() + static_cast<std::ptrdiff_t>(at + 6),
                                      p.begin() + static_cast<std::ptrdiff_t>(at + 6 + n));
                    at += 6 + n;
                } else {
                    break;
                }
            }
        }
    }
    void turn(std::uint32_t ms = 33) {
        now += ms;
        for (auto& c : clients) {
            if (c->connection.state == qor::net::ClientConnection::State::Connected) {
                const std::uint8_t keepAlive = 0xBE;
                c->connection.sendUnreliableNow(&keepAlive, 1);
            }
            c->connection.tick(static_cast<std::int32_t>(now));
            for (auto& d : c->connection.takeOutgoing())
                if (!lost())
                    host->receiveDatagram(c->endpoint, d.bytes.data(), d.bytes.size(), now);
        }
        host->frame(now);
        for (auto& o : host->takeOutgoing())
            for (auto& c : clients) {
                if (!(c->endpoint == o.endpoint) || lost())
                    continue;
                using S = qor::net::ClientConnection::State;
                if (c->connection.state == S::Joining)
                    c->connection.onJoinDatagram(o.bytes.data(), o.bytes.size());
                else
                    c->connection.onDatagram(o.bytes.data(), o.bytes.size(), static_cast<std::int32_t>(now));
                take(*c);
            }
    }
    PipeClient& join(std::u16string name, bool system) {
        auto c = std::make_unique<PipeClient>();
        c->endpoint = {0x7F000001, static_cast<std::uint16_t>(41000 + clients.size() * 2)};
        if (system) {
            const Bytes hello = qor::net::writeClientExtension(1, 0, 0, 5, {});
            host->receiveDatagram(c->endpoint, hello.data(), hello.size(), now);
        }
        qor::net::ServerTryJoin request;
        qor::net::setText(request.playerName, name, 24);
        c->connection.requestJoin(request);
        clients.push_back(std::move(c));
        PipeClient& client = *clients.back();
        const double kept = loss;
        loss = 0; // the join itself goes through
        for (int i = 0; i < 200; ++i) {
            turn(20);
            using S = qor::net::ClientConnection::State;
            if (client.connection.state == S::JoinAccepted) {
                qor::net::ClientAccept a;
                qor::net::setText(a.playerName, name, 24);
                a.profileLow = 640;
                a.profileHigh = 480;
                client.connection.connect(a, static_cast<std::int32_t>(now));
            } else if (client.connection.state == S::Connected) {
                break;
            }
        }
        for (int i = 0; i < 3; ++i)
            turn();
        loss = kept;
        return client;
    }
};

void hostMapDownloads(benchmark::State& state) {
    const double loss = static_cast<double>(state.range(0)) / 100.0;
    Bytes package(300 * 1024);
    std::mt19937 fill(7);
    for (auto& b : package)
        b = static_cast<std::uint8_t>(fill());
    double stockSeconds = 0, fastSeconds = 0;
    bool exact = true;
    for (auto _ : state) {
        Pipe pipe(package, 1);
        PipeClient& stock = pipe.join(u"Stock", false);
        PipeClient& fast = pipe.join(u"System", true);
        pipe.loss = loss;
        const std::uint8_t request = 0xB6;
        stock.connection.queueReliable(&request, 1);
        fast.connection.queueReliable(&request, 1);
        const std::uint32_t start = pipe.now;
        std::uint32_t stockDone = 0, fastDone = 0;
        for (int i = 0; i < 20000 && (stockDone == 0 || fastDone == 0); ++i) {
            pipe.turn();
            if (!stockDone && stock.started && stock.received.size() >= stock.total)
                stockDone = pipe.now;
            if (!fastDone && fast.started && fast.received.size() >= fast.total)
                fastDone = pipe.now;
        }
        stockSeconds = (stockDone - start) / 1000.0;
        fastSeconds = (fastDone - start) / 1000.0;
        exact = stock.received == package && fast.received == package;
    }
    state.counters["stock_seconds"] = stockSeconds;
    state.counters["fast_seconds"] = fastSeconds;
    state.counters["exact"] = exact ? 1 : 0;
}
BENCHMARK(hostMapDownloads)->Arg(0)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

void hostSubsteps(benchmark::State& state) {
    Pipe pipe(Bytes(16, 1), 4);
    std::vector<PipeClient*> joined;
    for (int i = 0; i < 32; ++i) {
        PipeClient& c = pipe.join(u"P" + std::u16string(1, static_cast<char16_t>(u'A' + i)), true);
        const std::uint8_t arrival[2] = {0xAD, 0xC0};
        c.connection.queueReliable(arrival, 1);
        c.connection.queueReliable(arrival + 1, 1);
        joined.push_back(&c);
    }
    for (int i = 0; i < 5; ++i)
        pipe.turn();
    qor::server::World& w = pipe.host->world();
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 500; ++i) {
        qor::server::ServerObject* o = w.createObject(pipe.things, "Crate", 100.0f + static_cast<float>(i % 50) * 10,
                                                      100.0f + static_cast<float>(i / 50) * 10);
        o->subStepMotion = 1;
        o->vx = 1.0f;
        ids.push_back(o->id);
    }
    std::size_t ready = 0;
    for (auto& [peer, c] : pipe.host->clients) {
        ready += c.inGame ? 1 : 0;
        for (std::uint32_t id : ids)
            c.knownObjects.insert(id);
    }
    for (auto _ : state) {
        pipe.host->sendSubsteps();
        state.PauseTiming();
        pipe.host->takeOutgoing();
        state.ResumeTiming();
    }
    state.counters["clients_in_game"] = static_cast<double>(ready);
}
BENCHMARK(hostSubsteps)->Unit(benchmark::kMicrosecond);

} // namespace
