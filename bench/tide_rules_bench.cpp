// The Tide's rules: a plain-number rule call (xpFor through callTideRule;
// goal: under 5 us), a spawn about 6 units with 240 creatures on a real
// host (the horde full, so the cost is the script's look about each unit),
// and making the built-in script.

#include "modes/common/shared_routines.h"
#include "modes/server/toolbox_support.h"
#include "modes/tide/tide_rules.h"

#include "server/host/game_host.h"
#include "server/world/world.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <vector>

namespace {

using qor::modes::script::ScriptedMode;
using qor::server::TideDirector;

void BM_TideRuleCallXpFor(benchmark::State& state) {
    std::unique_ptr<ScriptedMode> script;
    qor::server::makeTideScript(script, nullptr, {}, 0);
    const qor::server::TideRuleRefs refs = qor::server::lookUpTideRules(*script);
    double out[1] = {};
    double level = 1;
    for (auto _ : state) {
        const double args[1] = {level};
        qor::server::callTideRule(*script, refs, TideDirector::Rule::xpFor, args, out);
        level = out[0] > 1000 ? 1 : level + 1;
    }
    benchmark::DoNotOptimize(out[0]);
}
BENCHMARK(BM_TideRuleCallXpFor);

void BM_MakeTideScript(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<ScriptedMode> script;
        qor::server::makeTideScript(script, nullptr, {}, 0);
        benchmark::DoNotOptimize(script.get());
    }
}
BENCHMARK(BM_MakeTideScript)->Unit(benchmark::kMillisecond);

void BM_TideSpawnSixUnitsFullHorde(benchmark::State& state) {
    qor::testdata::ThingDbBuilder b;
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Zombie", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8"});
    b.addFloor("Plain");
    const qor::things::ThingDb things = b.parsed();
    const qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-tide-bench"};
    qor::testdata::MapBuilder m;
    for (std::uint8_t x = 0; x < 120; ++x)
        for (std::uint8_t y = 0; y < 120; ++y)
            m.addFloor(x, y, 0);
    m.addObject("PlayerStart", 1, 1380, 1380).version = 60;
    std::filesystem::create_directories(folder / "bench");
    const auto path = folder / "bench" / "bench.map";
    qor::map::writeMapFile(path, m.build(), things, qor::testdata::testKeyTable());
    qor::server::GameHost::Options o;
    o.gameName = "bench";
    o.keys = qor::StockKeys(qor::testdata::testKeyTable());
    o.gameData = &gameData;
    qor::server::GameHost host(things, path, o);
    qor::server::World& world = host.world();
    std::vector<std::uint32_t> units;
    for (int i = 0; i < 6; ++i)
        units.push_back(world.createObject(things, "Crate", 800.0f + static_cast<float>(i) * 220, 1380)->id);
    for (int i = 0; i < 240; ++i)
        world.createObject(things, "Zombie", 700.0f + static_cast<float>(i % 40) * 35,
                           1200.0f + static_cast<float>(i / 40) * 60);
    world.updateGrid();

    std::uint32_t rng = 1;
    std::unique_ptr<ScriptedMode> script;
    qor::server::makeTideScript(
        script, &things,
        [&rng](ScriptedMode& s) {
            s.addOwnerFunction("roll", [&rng](lua_State* L) {
                rng ^= rng << 13;
                rng ^= rng >> 17;
                rng ^= rng << 5;
                lua_pushnumber(L, rng);
                return 1;
            });
            s.addOwnerFunction("foeCount", [](lua_State* L) {
                lua_pushnumber(L, 240);
                return 1;
            });
        },
        0);
    script->start(host);
    const qor::server::TideRuleRefs refs = qor::server::lookUpTideRules(*script);
    double frame = 100;
    for (auto _ : state) {
        double next = 0;
        qor::server::callTideRule(
            *script, refs, TideDirector::Rule::spawn, 1,
            [&](lua_State* L) {
                for (const double a : {frame, 120.0, 0.0, 1.0, 6.0})
                    lua_pushnumber(L, a);
                lua_pushliteral(L, "Crypt");
                qor::modes::script::pushIdList(L, units);
                return 7;
            },
            [&next](lua_State* L) { next = lua_tonumber(L, -1); });
        frame = next;
    }
    benchmark::DoNotOptimize(frame);
}
BENCHMARK(BM_TideSpawnSixUnitsFullHorde)->Unit(benchmark::kMicrosecond);

} // namespace
