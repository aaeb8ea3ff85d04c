// The game host with a full house: a stock-size map (5950 units square) with
// walls, 500 creatures and 2,000 items, and 32 clients in the game whose
// players walk, turn and attack on scripted input sent as MSG_PLAYER_INPUT.
// Per frame, mean and 99th percentile of the world step and of the host's
// per-client work (updateClients: every client's frame datagram, reports and
// status), each with a goal of under 1 ms; the allocations of a steady frame
// (goal: none beyond message bytes); the largest frame datagram (at most
// 1000 bytes); the peak heap (goal: under 200 MB). Times are the thread's
// processor time, so that a busy machine does not inflate them. The clients are accepted
// without a transport peer, so every datagram is built in full and then
// dropped at the transport's door.

#include "bench/heap_counter.h"
#include "bench/walled_map.h"
#include "server/host/game_host.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/message_codec.h"
#include "qor/net/player_input.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

using qor::testdata::MapBuilder;

qor::things::ThingDb hostBenchThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER + COMPLEX", {"EXTENT = CIRCLE 10", "SPEED = 3"});
    b.addTypeOfClass("PlayerFemale", "PLAYER + COMPLEX", {"EXTENT = CIRCLE 10", "SPEED = 3"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Ghoul", "MONSTER + COMPLEX",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "SPEED = 2"});
    b.addTypeOfClass("Potion", "FOOD + SIMPLE", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Sword", "WEAPON + SIMPLE", {"SUBCLASS = SWORD", "EXTENT = CIRCLE 4"});
    b.addWall("Stone", 1, 20);
    b.addFloor("Plain");
    return b.parsed();
}

struct HostGame {
    qor::things::ThingDb things = hostBenchThings();
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-host-bench"};
    std::unique_ptr<qor::server::GameHost> host;
    std::vector<std::uint8_t> input;
    std::uint32_t frame = 0;
};

std::unique_ptr<HostGame> makeHostGame(int clients = 32) {
    auto g = std::make_unique<HostGame>();
    MapBuilder b;
    qor::bench::addWalledGrid(b);
    std::uint32_t extent = 1;
    for (int i = 0; i < 32; ++i)
        b.addObject("PlayerStart", extent++, static_cast<float>(300 + (i % 8) * 700),
                    static_cast<float>(250 + (i / 8) * 1400))
            .version = 60;
    for (int i = 0; i < 500; ++i)
        b.addObject("Ghoul", extent++, static_cast<float>(100 + (i % 25) * 230),
                    static_cast<float>(100 + (i / 25) * 290))
            .version = 60;
    for (int i = 0; i < 2000; ++i)
        b.addObject(i % 4 ? "Potion" : "Sword", extent++, static_cast<float>(70 + (i % 50) * 117),
                    static_cast<float>(60 + (i / 50) * 145))
            .version = 60;
    std::filesystem::create_directories(g->folder / "bench");
    const auto path = g->folder / "bench" / "bench.map";
    qor::map::writeMapFile(path, b.build(), g->things, qor::testdata::testKeyTable());

    qor::server::GameHost::Options o;
    o.gameName = "bench";
    o.maxPlayers = 32;
    o.seed = 1;
    o.keys = qor::StockKeys(qor::testdata::testKeyTable());
    o.gameData = &g->gameData;
    g->host = std::make_unique<qor::server::GameHost>(g->things, path, o);
    qor::server::GameHost& host = *g->host;
    for (std::uint8_t peer = 1; peer <= clients; ++peer) {
        qor::net::ClientAccept a;
        const std::u16string name = u"Player" + std::u16string(1, static_cast<char16_t>(u'A' + peer));
        qor::net::setText(a.playerName, name, 24);
        a.playerClass = static_cast<std::uint8_t>(peer % 3);
        const auto bytes = qor::net::encodeToBytes(a);
        host.handleClientMessages(peer, bytes.data(), bytes.size());
        const std::uint8_t arrival[2] = {0xAD, 0xC0};
        host.handleClientMessages(peer, arrival, 2);
    }
    // The per-client work is timed apart from the world step.
    host.simulation().frameStart = nullptr;
    return g;
}

// Each client's input of a frame: walking and turning, an attack now and then.
void sendScriptedInput(HostGame& g) {
    qor::server::GameHost& host = *g.host;
    for (auto& [peer, c] : host.clients) {
        const std::uint32_t t = g.frame + peer * 7u;
        std::vector<qor::net::ControlEntry> entries{{1, static_cast<std::int32_t>((t / 30) * 37 % 256)}, {2, 0}};
        if (t % 20 == 0)
            entries.push_back({6, 0});
        const std::vector<std::uint8_t> body = qor::net::encodePlayerInput(entries);
        g.input.assign({0x3F, static_cast<std::uint8_t>(body.size())});
        g.input.insert(g.input.end(), body.begin(), body.end());
        if (qor::server::ServerObject* p = host.playerObject(peer)) {
            const auto x = static_cast<std::uint16_t>(p->x + static_cast<float>(t % 200));
            const auto y = static_cast<std::uint16_t>(p->y);
            g.input.insert(g.input.end(), {0xAC, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
                                           static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8)});
        }
        host.handleClientMessages(peer, g.input.data(), g.input.size());
    }
}

// This thread's processor time in milliseconds: on a shared machine the
// figures then count this work alone, not the time other processes took.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void summarise(benchmark::State& state, std::vector<double>& ms, const char* prefix) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    double sum = 0;
    for (double v : ms)
        sum += v;
    state.counters[std::string(prefix) + "_mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters[std::string(prefix) + "_p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void gameHostFullHouse(benchmark::State& state) {
    qor::bench::resetPeakHeap();
    auto g = makeHostGame();
    qor::server::GameHost& host = *g->host;
    qor::server::Simulation& sim = host.simulation();
    // Warm up: lists, queues and scratch buffers reach their size.
    for (int i = 0; i < 60; ++i) {
        sendScriptedInput(*g);
        sim.step();
        host.updateClients();
        ++g->frame;
    }
    std::vector<double> stepMs, clientMs;
    stepMs.reserve(1 << 16);
    clientMs.reserve(1 << 16);
    std::uint64_t stepAllocs = 0, clientAllocs = 0, frames = 0;
    for (auto _ : state) {
        sendScriptedInput(*g);
        const std::uint64_t a0 = qor::bench::allocationCount();
        const double t0 = threadMs();
        sim.step();
        const double t1 = threadMs();
        const std::uint64_t a1 = qor::bench::allocationCount();
        host.updateClients();
        const double t2 = threadMs();
        const std::uint64_t a2 = qor::bench::allocationCount();
        stepAllocs += a1 - a0;
        clientAllocs += a2 - a1;
        ++frames;
        ++g->frame;
        if (stepMs.size() < stepMs.capacity()) {
            stepMs.push_back(t1 - t0);
            clientMs.push_back(t2 - t1);
        }
    }
    summarise(state, stepMs, "step");
    summarise(state, clientMs, "clients");
    state.counters["step_allocs_per_frame"] =
        frames ? static_cast<double>(stepAllocs) / static_cast<double>(frames) : 0;
    state.counters["client_allocs_per_frame"] =
        frames ? static_cast<double>(clientAllocs) / static_cast<double>(frames) : 0;
    state.counters["largest_datagram"] = static_cast<double>(host.largestFrameDatagram);
    state.counters["clients"] = static_cast<double>(host.clients.size());
    state.counters["objects"] = static_cast<double>(host.world().objects.size());
    state.counters["peak_heap_mb"] = static_cast<double>(qor::bench::peakHeapBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(gameHostFullHouse)->Unit(benchmark::kMillisecond);

// How the per-client work grows with the clients: 8, 16 and 32 in the same
// game. per_client_us is the work over the clients, level when each
// client's datagram costs what its view holds; bytes_per_client is what a
// client is sent a frame.
void gameHostClientsAtScale(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    auto g = makeHostGame(clients);
    qor::server::GameHost& host = *g->host;
    qor::server::Simulation& sim = host.simulation();
    for (int i = 0; i < 60; ++i) {
        sendScriptedInput(*g);
        sim.step();
        host.updateClients();
        ++g->frame;
    }
    std::vector<double> clientMs;
    clientMs.reserve(1 << 16);
    std::uint64_t bytes = 0, frames = 0;
    for (auto _ : state) {
        sendScriptedInput(*g);
        sim.step();
        const std::uint64_t sent0 = host.frameDatagramBytes;
        const double t0 = threadMs();
        host.updateClients();
        const double t1 = threadMs();
        bytes += host.frameDatagramBytes - sent0;
        ++frames;
        ++g->frame;
        if (clientMs.size() < clientMs.capacity())
            clientMs.push_back(t1 - t0);
    }
    summarise(state, clientMs, "clients");
    if (!clientMs.empty()) {
        double sum = 0;
        for (double v : clientMs)
            sum += v;
        state.counters["per_client_us"] = 1e3 * sum / static_cast<double>(clientMs.size()) / clients;
    }
    state.counters["bytes_per_client"] =
        frames ? static_cast<double>(bytes) / static_cast<double>(frames) / clients : 0;
}
BENCHMARK(gameHostClientsAtScale)->Arg(8)->Arg(16)->Arg(32)->Iterations(1500)->Unit(benchmark::kMillisecond);

// A game host with nobody connected, on a small map without creatures, driven
// by its owner's clock at 60 turns a second: the fixed work of an empty
// world's frame (the thread's processor time, the wake-ups between turns
// left out). The argument is the sleep before each turn in microseconds: 0
// runs the turns back to back, warm; 16,667 sleeps as a host thread does, and
// shows what the same work costs when it starts cold each time.
void gameHostIdleFrame(benchmark::State& state) {
    qor::things::ThingDb things = hostBenchThings();
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-host-idle-bench"};
    MapBuilder b;
    for (std::uint8_t x = 0; x < 120; ++x)
        for (std::uint8_t y = 0; y < 120; ++y)
            b.addFloor(x, y, 0);
    b.addObject("PlayerStart", 1, 400, 400).version = 60;
    std::filesystem::create_directories(folder / "idle");
    const auto path = folder / "idle" / "idle.map";
    qor::map::writeMapFile(path, b.build(), things, qor::testdata::testKeyTable());
    qor::server::GameHost::Options o;
    o.gameName = "idle";
    o.maxPlayers = 32;
    o.seed = 1;
    o.keys = qor::StockKeys(qor::testdata::testKeyTable());
    o.gameData = &gameData;
    qor::server::GameHost host(things, path, o);
    std::uint32_t turn = 0;
    auto nowMs = [&] { return static_cast<std::uint32_t>(turn * 1000ull / 60); };
    for (; turn < 120; ++turn)
        host.frame(nowMs());
    const std::uint32_t firstFrame = host.world().frame;
    const auto pause = std::chrono::microseconds(state.range(0));
    double ms = 0;
    for (auto _ : state) {
        if (pause.count() != 0)
            std::this_thread::sleep_for(pause);
        const double t0 = threadMs();
        host.frame(nowMs());
        ms += threadMs() - t0;
        ++turn;
    }
    if (const std::uint32_t frames = host.world().frame - firstFrame; frames != 0)
        state.counters["cpu_us_per_frame"] = 1e3 * ms / frames;
}
BENCHMARK(gameHostIdleFrame)->Arg(0)->Iterations(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(gameHostIdleFrame)->Arg(16667)->Iterations(180)->Unit(benchmark::kMicrosecond);

} // namespace
