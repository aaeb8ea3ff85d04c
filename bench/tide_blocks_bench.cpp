// The Tide's native blocks once a frame among a full tide: the ready timers
// of 16 runners of 6 weapons with every wait holding among 4,000 creatures
// (goal: under 0.5 ms), the horde's steering and pruning of 4,000 members
// (under 1 ms) and the gatherables' update of 150 gems and 16 takers (under
// 50 us).

#include "modes/tide/gatherables.h"
#include "modes/tide/horde.h"
#include "modes/tide/ready_timers.h"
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
#include <vector>

namespace {

using qor::server::ServerObject;

struct TideGame {
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-tide-bench"};
    std::unique_ptr<qor::server::GameHost> host;
    std::vector<ServerObject*> players;
    std::vector<ServerObject*> creatures;
};

std::unique_ptr<TideGame> makeGame() {
    auto g = std::make_unique<TideGame>();
    qor::testdata::ThingDbBuilder t;
    t.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    t.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    t.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    t.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    t.addTypeOfClass("SoulGem", "TREASURE", {"EXTENT = CIRCLE 4"});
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
            g->players.push_back(unit);
        }
    }
    qor::server::World& w = g->host->world();
    // A ring of creatures about each runner, 60 to 400 units out, the rest
    // between them.
    for (int i = 0; i < 4000; ++i) {
        const ServerObject* p = g->players[static_cast<std::size_t>(i) % g->players.size()];
        const float a = static_cast<float>(i) * 0.37f;
        const float r = 60.0f + static_cast<float>((i * 7) % 340);
        ServerObject* c = w.createObject(g->things, "Ghoul", p->x + r * std::cos(a), p->y + r * std::sin(a));
        c->updating = 1;
        c->enchantments |= 1u << 4;
        g->creatures.push_back(c);
    }
    w.updateGrid();
    return g;
}

void BM_ReadyTimers16Runners6WeaponsWaitsHolding(benchmark::State& state) {
    auto g = makeGame();
    using RT = qor::server::ReadyTimers;
    RT timers;
    timers.things = &g->things;
    std::uint64_t asked = 0;
    timers.fire = [&asked](const RT::Shot& shot) {
        ++asked;
        RT::Wait w;
        w.next = 0;
        w.retry = 0;
        w.range = 300;
        w.tested = 3;
        w.enchant = 4;
        w.reach = 10;
        w.key = 1;
        static constexpr std::uint8_t kTests[] = {RT::NoneNear,   RT::HolderEnchanted, RT::KeptAny,
                                                  RT::OutOfReach, RT::AllUnder,        RT::NoFoe};
        w.test = kTests[shot.slot % 6];
        if (w.test == RT::NoneNear)
            w.range = 40;
        if (w.test == RT::NoFoe)
            w.range = 50;
        return w;
    };
    std::vector<std::vector<RT::Slot>> kits(g->players.size());
    for (std::size_t r = 0; r < kits.size(); ++r) {
        for (std::uint8_t k = 0; k < 6; ++k)
            kits[r].push_back({k, 1, 0});
        g->players[r]->enchantments |= 1u << 4;
        timers.keep(g->players[r]->id, 1, g->creatures[r]->id);
    }
    std::uint32_t frame = 1;
    for (std::size_t r = 0; r < kits.size(); ++r)
        timers.run(*g->host, frame, r, g->players[r]->id, 0, kits[r], 0);
    const std::uint64_t askedFirst = asked;
    for (auto _ : state) {
        ++frame;
        for (std::size_t r = 0; r < kits.size(); ++r)
            timers.run(*g->host, frame, r, g->players[r]->id, 0, kits[r], 0);
    }
    state.counters["script asks after the first frame"] = static_cast<double>(asked - askedFirst);
}
BENCHMARK(BM_ReadyTimers16Runners6WeaponsWaitsHolding)->Unit(benchmark::kMicrosecond);

void BM_HordeSteerAndPrune4000(benchmark::State& state) {
    auto g = makeGame();
    qor::server::Horde horde;
    for (ServerObject* c : g->creatures)
        horde.members.push_back({c->id, 1, 0, 50, 0, 0});
    std::uint32_t frame = 1;
    horde.steer(*g->host, frame, g->players); // every member due at once, as a new stage's
    for (auto _ : state) {
        ++frame;
        horde.steer(*g->host, frame, g->players);
        horde.prune(*g->host);
    }
    state.counters["members"] = static_cast<double>(horde.members.size());
}
BENCHMARK(BM_HordeSteerAndPrune4000)->Unit(benchmark::kMicrosecond);

void BM_Gatherables150Gems16Takers(benchmark::State& state) {
    auto g = makeGame();
    qor::server::Gatherables gems;
    gems.touch = 0;
    gems.take = 18;
    gems.life = 1 << 30;
    gems.most = 150;
    gems.base = 6;
    gems.jitter = 4;
    gems.pull = 200;
    gems.near = 20;
    std::vector<qor::server::Gatherables::Taker> takers;
    for (ServerObject* p : g->players)
        takers.push_back({p, 200});
    qor::server::World& w = g->host->world();
    // Far from every taker, so that the same 150 stay each frame.
    for (int i = 0; i < 150; ++i) {
        ServerObject* gem = w.createObject(g->things, "SoulGem", 100.0f + static_cast<float>(i % 15) * 330.0f,
                                           100.0f + static_cast<float>(i / 15) * 30.0f + 5000.0f);
        gems.items.push_back({gem->id, 1, 0});
    }
    w.updateGrid();
    std::uint32_t frame = 1;
    for (auto _ : state) {
        gems.update(*g->host, ++frame, takers);
        gems.trim(w);
    }
    state.counters["gems"] = static_cast<double>(gems.items.size());
}
BENCHMARK(BM_Gatherables150Gems16Takers)->Unit(benchmark::kMicrosecond);

} // namespace
