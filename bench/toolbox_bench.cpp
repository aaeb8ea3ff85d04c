// The toolbox's hot natives, each called from C++ through the mode's VM as
// a script's call reaches it: unitsNear and countNear round a point among
// 2,000 things (targets under 20 us; countNear allocates nothing), nearestFoes
// with 30 enemies in range, qor.units() cached and after a change of the
// players, and the cost of one native call (qor.frame): reported. And the
// natives that change the world: qor.create and qor.delete of 1,000 things
// in one tick, qor.damage and qor.cast calls, and qor.sendRevokes with
// 4,096 records owed to one player: reported.

#include "bench/heap_counter.h"

#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/tests/scripted_mode_rig.h"

#include "server/host/game_host.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>

namespace {

using qor::modes::script::ScriptedMode;
using qor::server::GameHost;

struct ToolboxGame : qor::modes::script::test::ScriptedModeRig {
    std::uint32_t unit = 0;
    qor::server::ServerObject* ghoul = nullptr;

    static Setup setup() {
        Setup s;
        s.folder = "qor-toolbox-bench";
        s.cells = 64;
        s.moreThings = [](qor::testdata::ThingDbBuilder& b) {
            b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
            b.addTypeOfClass(
                "Ghoul", "MONSTER",
                {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
        };
        return s;
    }

    ToolboxGame() : ScriptedModeRig(setup()) {
        qor::server::World& w = host->world();
        // 2,000 crates on a 45 x 45 lattice 30 apart round (1000, 1000),
        // 30 ghouls within 300 of the player's unit at (1000, 1000).
        for (int i = 0; i < 2000; ++i)
            w.spawnObject(host->simulation().things, "Crate", w.frame, 325.0f + 30.0f * static_cast<float>(i % 45),
                          325.0f + 30.0f * static_cast<float>(i / 45));
        if (qor::server::ServerObject* u = w.spawnObject(host->simulation().things, "NewPlayer", w.frame, 1000, 1000)) {
            u->playerData = qor::server::Owned<qor::server::PlayerData>(std::make_unique<qor::server::PlayerData>());
            ++w.playerListRevision;
            unit = u->id;
        }
        for (int i = 0; i < 30; ++i)
            ghoul = w.spawnObject(host->simulation().things, "Ghoul", w.frame, 1010.0f + 9.0f * static_cast<float>(i),
                                  1005.0f + 3.0f * static_cast<float>(i));
        w.updateGrid();
    }

    // Calls qor[name] with the numbers given; false when the call failed.
    template <class... Numbers>
    bool call(const char* name, Numbers... numbers) {
        lua_State* L = mode->impl().L();
        lua_getglobal(L, "qor");
        lua_getfield(L, -1, name);
        lua_remove(L, -2);
        (lua_pushnumber(L, static_cast<double>(numbers)), ...);
        std::string error;
        return mode->impl().vm->call(static_cast<int>(sizeof...(Numbers)), 0, error);
    }
};

ToolboxGame& game() {
    static ToolboxGame g;
    return g;
}

void BM_UnitsNear(benchmark::State& state) {
    ToolboxGame& g = game();
    for (auto _ : state)
        if (!g.call("unitsNear", 1000, 1000, 150)) {
            state.SkipWithError("unitsNear failed");
            break;
        }
}
BENCHMARK(BM_UnitsNear)->Unit(benchmark::kMicrosecond);

void BM_CountNear(benchmark::State& state) {
    ToolboxGame& g = game();
    const std::uint64_t before = qor::bench::allocationCount();
    for (auto _ : state)
        if (!g.call("countNear", 1000, 1000, 150)) {
            state.SkipWithError("countNear failed");
            break;
        }
    state.counters["cxx allocations per call"] =
        static_cast<double>(qor::bench::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CountNear)->Unit(benchmark::kMicrosecond);

void BM_NearestFoes(benchmark::State& state) {
    ToolboxGame& g = game();
    for (auto _ : state)
        if (!g.call("nearestFoes", g.unit, 500, 10, 24)) {
            state.SkipWithError("nearestFoes failed");
            break;
        }
}
BENCHMARK(BM_NearestFoes)->Unit(benchmark::kMicrosecond);

void BM_UnitsCached(benchmark::State& state) {
    ToolboxGame& g = game();
    for (auto _ : state)
        g.call("units");
}
BENCHMARK(BM_UnitsCached)->Unit(benchmark::kMicrosecond);

void BM_UnitsAfterAChange(benchmark::State& state) {
    ToolboxGame& g = game();
    for (auto _ : state) {
        ++g.host->world().playerListRevision;
        g.call("units");
    }
}
BENCHMARK(BM_UnitsAfterAChange)->Unit(benchmark::kMicrosecond);

void BM_OneNativeCall(benchmark::State& state) {
    ToolboxGame& g = game();
    for (auto _ : state)
        g.call("frame");
}
BENCHMARK(BM_OneNativeCall)->Unit(benchmark::kMicrosecond);

void BM_CreateAndDeleteAThousand(benchmark::State& state) {
    ToolboxGame& g = game();
    qor::server::World& w = g.host->world();
    for (auto _ : state) {
        lua_State* L = g.mode->impl().L();
        lua_createtable(L, 1000, 0);
        const int list = lua_gettop(L);
        for (int i = 1; i <= 1000; ++i) {
            lua_getglobal(L, "qor");
            lua_getfield(L, -1, "create");
            lua_remove(L, -2);
            lua_pushliteral(L, "Sword");
            lua_pushnumber(L, 2000 + (i % 40) * 10);
            lua_pushnumber(L, 2000 + (i / 40) * 10);
            std::string error;
            if (!g.mode->impl().vm->call(3, 1, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            lua_rawseti(L, list, i);
        }
        for (int i = 1; i <= 1000; ++i) {
            lua_getglobal(L, "qor");
            lua_getfield(L, -1, "delete");
            lua_remove(L, -2);
            lua_rawgeti(L, list, i);
            std::string error;
            g.mode->impl().vm->call(1, 0, error);
        }
        lua_pop(L, 1);
        state.PauseTiming();
        w.updateGrid();
        w.removeDeletedObjects(nullptr);
        w.removeDeletedObjects(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateAndDeleteAThousand)->Unit(benchmark::kMillisecond);

void BM_Damage(benchmark::State& state) {
    ToolboxGame& g = game();
    for (auto _ : state) {
        g.ghoul->health = 50;
        g.call("damage", g.ghoul->id, g.unit, 1, 0);
    }
}
BENCHMARK(BM_Damage)->Unit(benchmark::kMicrosecond);

void BM_Cast(benchmark::State& state) {
    ToolboxGame& g = game();
    lua_State* L = g.mode->impl().L();
    for (auto _ : state) {
        lua_getglobal(L, "qor");
        lua_getfield(L, -1, "cast");
        lua_remove(L, -2);
        lua_pushnumber(L, 16);
        lua_pushnumber(L, g.unit);
        lua_pushnil(L);
        lua_pushnumber(L, 1000);
        lua_pushnumber(L, 1000);
        std::string error;
        g.mode->impl().vm->call(5, 0, error);
    }
}
BENCHMARK(BM_Cast)->Unit(benchmark::kMicrosecond);

// 4,096 records owed to one player in play: a call sends the first 30.
void BM_SendRevokesOwed(benchmark::State& state) {
    ToolboxGame& g = game();
    auto& m = g.mode->impl();
    qor::server::HostedPlayer player;
    player.peer = 5;
    player.objectId = g.unit;
    player.name = "Owed";
    player.inGame = true;
    g.host->clients.emplace(5, player);
    for (auto _ : state) {
        state.PauseTiming();
        m.revokesOwed["Owed"].assign(4096, {0xF0, 0x11, 1, 0});
        g.host->world().clientMessages.clear();
        ++g.host->world().frame;
        state.ResumeTiming();
        g.call("sendRevokes");
    }
    g.host->clients.erase(5);
    m.revokesOwed.clear();
}
BENCHMARK(BM_SendRevokesOwed)->Unit(benchmark::kMicrosecond);

} // namespace
