// The Tide director: an arena map built and written (radius 50; goal: under
// 250 ms), a call of owner.roll from the script, and the lobby's frame with
// 16 players about its signs (goal: under 0.2 ms).

#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/tide/tide_director.h"

#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "server/host/game_host.h"
#include "server/world/world.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>

namespace {

using qor::server::TideDirector;

TideDirector::Options optionsIn(const qor::testdata::TempFolder& folder) {
    TideDirector::Options o;
    o.folder = folder / "maps";
    o.biome = "Dungeon";
    o.onFailure = [](const std::string&) {};
    return o;
}

void BM_TideWriteArenaMap(benchmark::State& state) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-tide-arena-bench"};
    TideDirector director(things, optionsIn(folder));
    for (auto _ : state)
        benchmark::DoNotOptimize(director.writeArenaMap());
}
BENCHMARK(BM_TideWriteArenaMap)->Unit(benchmark::kMillisecond);

void BM_TideOwnerRoll(benchmark::State& state) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::TempFolder folder{"qor-tide-roll-bench"};
    TideDirector director(things, optionsIn(folder));
    lua_State* L = director.script->impl().L();
    lua_getglobal(L, "owner");
    lua_getfield(L, -1, "roll");
    const int roll = lua_gettop(L);
    double x = 0;
    for (auto _ : state) {
        lua_pushvalue(L, roll);
        lua_call(L, 0, 1);
        x = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_TideOwnerRoll);

void BM_TideLobbyFrameSixteenPlayers(benchmark::State& state) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-tide-lobby-bench"};
    TideDirector director(things, optionsIn(folder));
    const std::filesystem::path lobby = director.writeLobbyMap();
    const qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::server::GameHost::Options h;
    h.gameName = "tide";
    h.maxPlayers = 16;
    h.keys = qor::StockKeys(qor::testdata::testKeyTable());
    h.gameData = &gameData;
    qor::server::GameHost host(things, lobby, h);
    for (std::uint8_t peer = 1; peer <= 16; ++peer) {
        qor::net::ClientAccept a;
        qor::net::setText(a.playerName, u"Player" + std::u16string(1, static_cast<char16_t>(u'A' + peer)), 24);
        const auto bytes = qor::net::encodeToBytes(a);
        host.handleClientMessages(peer, bytes.data(), bytes.size());
        const std::uint8_t ready[2] = {0xAD, 0xC0};
        host.handleClientMessages(peer, ready, 2);
    }
    director.tick(host);
    for (auto _ : state) {
        ++host.world().frame;
        director.runLobby(host);
    }
    benchmark::DoNotOptimize(director.failures);
}
BENCHMARK(BM_TideLobbyFrameSixteenPlayers)->Unit(benchmark::kMicrosecond);

} // namespace
