// A Vadov level's kept health, blessings and champion: the regenerate beat
// over 200 raised creatures and 20 regenerating elites (goal: under 0.1 ms),
// the blessings group keeping 16 blessed players (goal: under 0.05 ms), and
// a frame of the champion's networking and play once it is in the game.

#include "modes/common/watchers.h"
#include "modes/delve/delve_director.h"
#include "modes/delve/delve_host.h"
#include "modes/delve/tests/delve_director_test_access.h"
#include "server/host/game_host.h"
#include "server/host/tests/udp_host_loop.h"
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
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using qor::server::DelveDirectorTestAccess;

struct DelveGiftsGame {
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-delve-gifts-bench"};
    std::optional<qor::server::DelveDirector> director;
    std::unique_ptr<qor::server::GameHost> host;
    ~DelveGiftsGame() {
        if (director)
            director->releaseBuilds()(true);
    }
};

// Players joined in-process take peers from firstPeer on (a client over the
// network takes the lowest free one).
std::unique_ptr<DelveGiftsGame> makeGame(int players, int firstPeer = 1) {
    qor::installKeyTable(qor::testdata::testKeyTable());
    auto g = std::make_unique<DelveGiftsGame>();
    qor::server::DelveDirector::Options d;
    d.mapsFolder = g->folder.path();
    g->director.emplace(g->things, d);
    qor::server::GameHost::Options o;
    o.seed = 1;
    o.gameName = "Delve bench";
    o.maxPlayers = 8;
    o.mapsFolder = g->folder.path();
    o.keys = qor::StockKeys(qor::testdata::testKeyTable());
    o.gameData = &g->gameData;
    const auto lobby = qor::server::setUpDelveHost(*g->director, o, false, {});
    g->host = std::make_unique<qor::server::GameHost>(g->things, lobby, o);
    for (int peer = firstPeer; peer < firstPeer + players; ++peer) {
        qor::net::ClientAccept a;
        qor::net::setText(a.playerName, u"Delver" + std::u16string(1, static_cast<char16_t>(u'A' + peer)), 24);
        const auto bytes = qor::net::encodeToBytes(a);
        g->host->handleClientMessages(static_cast<std::uint8_t>(peer), bytes.data(), bytes.size());
        const std::uint8_t arrival[2] = {0xAD, 0xC0};
        g->host->handleClientMessages(static_cast<std::uint8_t>(peer), arrival, 2);
    }
    g->director->tick(*g->host);
    g->director->setState(qor::server::DelveDirector::InRun);
    DelveDirectorTestAccess::setLevelSerial(*g->director, 1);
    ++g->host->world().frame;
    g->director->playLevel(*g->host);
    return g;
}

void delveRegenerate(benchmark::State& state) {
    auto g = makeGame(1);
    qor::server::World& w = g->host->world();
    std::vector<qor::server::ServerObject*> foes;
    for (int i = 0; i < 220; ++i)
        if (auto* z = w.createObject(g->things, "Skeleton", 400.0f + static_cast<float>(i % 40) * 60.0f,
                                     400.0f + static_cast<float>(i / 40) * 60.0f))
            foes.push_back(z);
    const int regenerating[] = {4};
    for (std::size_t i = 0; i < foes.size(); ++i) {
        foes[i]->maxHealth = foes[i]->health = 500;
        if (i < 20)
            g->director->makeElite(*foes[i], regenerating);
        else
            g->director->keepHealth(*foes[i]);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < 20 && i < foes.size(); ++i)
            foes[i]->health = 400;
        g->director->regenerate();
    }
    state.counters["raised"] = static_cast<double>(DelveDirectorTestAccess::raisedHealth(*g->director).size());
}
BENCHMARK(delveRegenerate)->Unit(benchmark::kMicrosecond);

void delveKeepBlessings(benchmark::State& state) {
    auto g = makeGame(16);
    for (const auto& [peer, p] : g->host->clients) {
        auto& held = g->director->blessingsHeld()[p.name];
        held[3] = held[5] = held[0] = 1;
        if (auto* unit = g->host->world().objectById(p.objectId))
            unit->health = unit->maxHealth = 100;
        g->director->keepBlessings(p.name);
    }
    qor::server::World& w = g->host->world();
    ++w.frame;
    g->director->playLevel(*g->host); // the stats told once
    qor::modes::Watchers& watchers = *g->director->watchers();
    const int group = DelveDirectorTestAccess::blessingsGroup(*g->director);
    for (auto _ : state) {
        ++w.frame;
        watchers.runKeepers(group, *g->host, w.frame, 1);
    }
    int hasted = 0;
    for (const auto& [peer, p] : g->host->clients)
        if (const auto* unit = w.objectById(p.objectId))
            hasted += (unit->enchantments >> 9) & 1u;
    state.counters["hasted"] = hasted;
    state.counters["present"] = static_cast<double>(watchers.players(group, *g->host).size());
}
BENCHMARK(delveKeepBlessings)->Unit(benchmark::kMicrosecond);

// The champion of a guardian level joined over the loopback address and made
// the guardian; each iteration times one pumpBotBoss (its sockets read, the
// bot's step, its datagrams sent) after one host frame, which is untimed.
void delvePumpBotBoss(benchmark::State& state) {
    auto g = makeGame(1, 7);
    qor::server::GameHost& host = *g->host;
    qor::server::World& w = host.world();
    qor::server::test::UdpHostLoop loop(host);
    qor::server::test::LoopbackClock clock(1000);
    qor::server::test::FrameCadence cadence;
    qor::server::DelveLevel level;
    level.room = qor::server::kRoomGuardian;
    level.boss = "Skeleton";
    level.botBoss = 1;
    g->director->setLevel(level);
    DelveDirectorTestAccess::setCentreSpots(*g->director, {{600, 600}});
    g->director->setHostPort(loop.endpoint().port);
    DelveDirectorTestAccess::setLevelSerial(*g->director, 2);
    const auto hostFrame = [&] {
        const std::uint32_t now = clock.ms();
        const bool due = cadence.due(now);
        loop.pump(now, due);
        if (due)
            g->director->playLevel(host);
        return due;
    };
    const std::uint32_t deadline = clock.ms() + 30000;
    while (clock.ms() < deadline &&
           (qor::server::DelveDirectorTestAccess::botBossName(*g->director).empty() || g->director->guardianId() == 0 ||
            !w.objectById(g->director->guardianId()) || !w.objectById(g->director->guardianId())->playerData)) {
        hostFrame();
        g->director->pumpBotBoss();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (g->director->guardianId() == 0) {
        state.SkipWithError("the champion never joined");
        return;
    }
    for (auto _ : state) {
        // One director frame per host frame, at the host's pace.
        state.PauseTiming();
        while (!hostFrame())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
        g->director->pumpBotBoss();
    }
    state.counters["champion"] = qor::server::DelveDirectorTestAccess::botBossName(*g->director).empty() ? 0 : 1;
}
BENCHMARK(delvePumpBotBoss)->Unit(benchmark::kMicrosecond)->Iterations(150);

} // namespace
