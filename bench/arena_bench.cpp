// The arena builder: the Tide's arena (a plain room of radius 50 at (128,
// 128), the Dungeon biome), a winding level of 16 segments with every
// feature (its peak native bytes reported), and arenaMap of it.
// Targets: the Tide's arena under 200 ms; arenaMap under 50 ms.
#include "modes/mapgen/arena.h"
#include "modes/mapgen/gen_vm.h"
#include "modes/mapgen/map_natives.h"

#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace {

using namespace qor::mapgen;

const qor::things::ThingDb& arenaThings() {
    static const qor::things::ThingDb made = qor::testdata::fixtureThingDb();
    return made;
}

ArenaParams tideArena() {
    ArenaParams p;
    p.centerX = p.centerY = 128;
    p.radius = 50;
    p.biome = "Dungeon";
    return p;
}

ArenaParams everyFeature() {
    ArenaParams p;
    p.seed = 11;
    p.segments = 16;
    p.biome = "Dungeon";
    p.gates = {{"GauntletExitA", "Crypt", "Sign1"}, {"GauntletExitB", "", "Sign1"}};
    p.writeGates = true;
    p.traps = 8;
    p.puzzles = 3;
    p.ambushes = 2;
    p.doors = 2;
    p.obelisks = 2;
    p.depth = 8;
    p.monsters.assign(16, "Zombie");
    p.chests = {"CryptChest1", "CryptChest1"};
    return p;
}

void BM_BuildTideArena(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(buildArena(arenaThings(), tideArena()));
}
BENCHMARK(BM_BuildTideArena)->Unit(benchmark::kMillisecond);

void BM_BuildWindingEveryFeature(benchmark::State& state) {
    std::uint64_t peak = 0;
    for (auto _ : state) {
        // buildArena's own steps, on a VM whose peak can be read.
        auto vm = qor::modes::script::GenVm::create();
        MapWriter writer(arenaThings());
        vm->run(
            "arena", "build",
            [&](lua_State* L) {
                pushArenaParams(L, everyFeature(), kArenaLayoutFields);
                pushMapWriter(L, writer);
                return 2;
            },
            1, nullptr);
        peak = vm->peakNativeBytes();
    }
    state.counters["peak_native_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_BuildWindingEveryFeature)->Unit(benchmark::kMillisecond);

void BM_ArenaMap(benchmark::State& state) {
    qor::testdata::installTestKeyTable();
    const qor::map::MapFile map = buildArena(arenaThings(), everyFeature());
    for (auto _ : state)
        benchmark::DoNotOptimize(arenaMap(map, arenaThings()));
}
BENCHMARK(BM_ArenaMap)->Unit(benchmark::kMillisecond);

} // namespace
