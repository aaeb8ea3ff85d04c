// A Tide run's arena: one arena frame with 6 runners of 6 weapons each and
// 240 creatures (goal: under 3 ms), the soul gems' step of 150 gems drawn
// to 6 holders (goal: under 50 us), and an offer of picks made.

#include "modes/tide/gatherables.h"
#include "modes/tide/tide_director.h"

#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "server/host/game_host.h"
#include "server/world/world.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using qor::server::GameHost;
using qor::server::ServerObject;
using qor::server::TideDirector;

// A fixture arena loaded on a host with six quest characters in it.
struct ArenaRig {
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::TempFolder folder{"qor-tide-arena-run-bench"};
    qor::things::GameData gameData{
        "WarriorMaxHealth = 150\nWizardMaxHealth = 75\nConjurerMaxHealth = 100\n"
        "WizardMaxMana = 150\nConjurerMaxMana = 125\nWarriorMaxStrength = 125\n"
        "WarriorMaxSpeed = 60000\nWizardMaxSpeed = 60000\nConjurerMaxSpeed = 60000\n"
        "BaseHealth = 50\nBaseMana = 20\nBaseStrength = 30\nBaseSpeed = 60000\n"
        "XPTable = 0 0 100 300 700 1500 3000\n"};
    std::unique_ptr<TideDirector> director;
    std::unique_ptr<GameHost> host;
    std::vector<ServerObject*> units;

    ArenaRig() {
        qor::testdata::installTestKeyTable();
        TideDirector::Options o;
        o.folder = folder / "maps";
        o.biome = "Dungeon";
        o.onFailure = [](const std::string&) {};
        director = std::make_unique<TideDirector>(things, o);
        director->mapChange("ZUD_1");
        GameHost::Options h;
        h.gameName = "tide";
        h.maxPlayers = 8;
        h.gameFlags = 2;
        h.keys = qor::StockKeys(qor::testdata::testKeyTable());
        h.gameData = &gameData;
        host = std::make_unique<GameHost>(things, folder / "maps" / "ZUD_1" / "ZUD_1.map", h);
        for (std::uint8_t peer = 1; peer <= 6; ++peer) {
            qor::net::ClientAccept a;
            qor::net::setText(a.playerName, u"Runner" + std::u16string(1, static_cast<char16_t>(u'A' + peer)), 24);
            a.playerClass = static_cast<std::uint8_t>(peer % 3);
            a.questFlags = 0x80;
            const auto bytes = qor::net::encodeToBytes(a);
            host->handleClientMessages(peer, bytes.data(), bytes.size());
            const std::uint8_t ready[2] = {0xAD, 0xC0};
            host->handleClientMessages(peer, ready, 2);
            if (ServerObject* u = host->playerObject(peer))
                units.push_back(u);
        }
        std::uint32_t now = 1000;
        for (int i = 0; i < 3; ++i) {
            host->frame(now += 34);
            director->tick(*host);
        }
    }
};

void BM_TideArenaFrameSixRunners240Creatures(benchmark::State& state) {
    ArenaRig rig;
    qor::server::World& world = rig.host->world();
    for (auto& [key, r] : rig.director->runners) {
        r.weapons.clear();
        for (std::uint8_t kind : {0, 2, 4, 12, 20, 31})
            r.weapons.push_back({kind, 3, 0});
    }
    const ServerObject* centre = rig.units.empty() ? nullptr : rig.units[0];
    const float cx = centre ? centre->x : 2700, cy = centre ? centre->y : 2700;
    const char* kinds[] = {"Zombie", "GiantLeech", "SmallSpider", "Bat"};
    for (int i = 0; i < 240; ++i) {
        const float a = static_cast<float>(i) * 0.0261799f;
        const float d = 150.0f + static_cast<float>(i % 7) * 40.0f;
        if (ServerObject* c = world.createObject(rig.things, kinds[i % 4], cx + d * std::cos(a), cy + d * std::sin(a)))
            rig.director->horde.members.push_back({c->id, 1, 0, 0, 0, 0});
    }
    world.updateGrid();
    for (auto _ : state) {
        ++world.frame;
        rig.director->runArena(*rig.host);
    }
    state.counters["creatures"] = static_cast<double>(rig.director->horde.members.size());
    state.counters["failures"] = rig.director->failures;
    state.counters["runners"] = static_cast<double>(rig.units.size());
    double fired = 0;
    for (const auto& [key, r] : rig.director->runners)
        for (const auto& w : r.weapons)
            fired += w.readyAt > 0 ? 1 : 0;
    state.counters["weaponsFired"] = fired;
}
BENCHMARK(BM_TideArenaFrameSixRunners240Creatures)->Unit(benchmark::kMillisecond);

void BM_TideGemsStep150Gems6Holders(benchmark::State& state) {
    ArenaRig rig;
    qor::server::World& world = rig.host->world();
    qor::server::Gatherables& gems = rig.director->gems;
    // Drawn from far, and slowly, so that none is taken while measured.
    gems.base = 0;
    gems.jitter = 1;
    gems.life = 0x7FFFFFFF;
    gems.pull = 0.001f;
    std::vector<qor::server::Gatherables::Taker> takers;
    for (ServerObject* u : rig.units)
        takers.push_back({u, 4000.0f});
    for (int i = 0; i < 150; ++i)
        if (ServerObject* g = world.createObject(rig.things, "RedOrb", 1000.0f + static_cast<float>(i) * 10, 4000))
            gems.items.push_back({g->id, 1, static_cast<std::int32_t>(world.frame)});
    state.counters["made"] = static_cast<double>(gems.items.size());
    for (auto _ : state) {
        ++world.frame;
        gems.update(*rig.host, world.frame, takers);
    }
    state.counters["gems"] = static_cast<double>(gems.items.size());
}
BENCHMARK(BM_TideGemsStep150Gems6Holders)->Unit(benchmark::kMicrosecond);

void BM_TideOfferPicks(benchmark::State& state) {
    ArenaRig rig;
    if (rig.units.empty() || rig.director->runners.empty()) {
        state.SkipWithError("no runner");
        return;
    }
    ServerObject& unit = *rig.units[0];
    TideDirector::Runner* runner = nullptr;
    for (auto& [key, r] : rig.director->runners)
        if (r.unit == unit.id)
            runner = &r;
    if (!runner) {
        state.SkipWithError("no runner of the first unit");
        return;
    }
    runner->banked = 1;
    for (auto _ : state) {
        rig.director->offerPicks(*rig.host, unit, *runner);
        rig.host->world().clientMessages.clear();
    }
    benchmark::DoNotOptimize(runner->offer.size());
}
BENCHMARK(BM_TideOfferPicks)->Unit(benchmark::kMicrosecond);

} // namespace
