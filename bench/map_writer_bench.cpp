// The map generator's map writer: a large map turned into sections and
// encoded, a large map script assembled, and one writer call from a script.
// Target: mapSections plus encodeMap of 5,000 objects and 20,000 floor
// cells with edges under 50 ms.
#include "modes/mapgen/cell_map.h"
#include "modes/mapgen/gen_vm.h"
#include "modes/mapgen/map_natives.h"
#include "modes/mapgen/map_sections.h"
#include "modes/mapgen/random.h"
#include "modes/mapgen/tests/map_fixture.h"

#include "qor/map/map_writer.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

namespace {

using namespace qor::mapgen;

const qor::things::ThingDb& benchThings() {
    static const qor::things::ThingDb made = testing::mapThings();
    return made;
}

void BM_MapSectionsAndEncode(benchmark::State& state) {
    MapWriter w(benchThings());
    const char* types[] = {"Plain", "Zombie", "RewardMarkerPlus", "Rock", "Obelisk"};
    for (int i = 0; i < 5000; ++i)
        w.object(types[i % 5], std::nullopt, "", static_cast<float>(100 + i % 200 * 20),
                 static_cast<float>(100 + i / 200 * 20));
    CellMap plan, layers;
    int cells = 0;
    for (int x = 20; x < 240 && cells < 20000; ++x)
        for (int y = 20; y < 240 && cells < 20000; ++y)
            if ((x + y) % 2 == 0) {
                plan.set(x, y, static_cast<std::int16_t>((x / 7 + y / 5) % 3));
                layers.set(x, y, static_cast<std::int16_t>((x / 7 + y / 5) % 3));
                ++cells;
            }
    Minstd stream;
    stream.seed(3);
    w.floors(plan, layers, 0, stream);
    for (auto _ : state) {
        const qor::map::MapFile file = mapSections(w, {"Bench", "Bench", 4, 1, 6});
        benchmark::DoNotOptimize(qor::map::encodeMap(file, benchThings()));
    }
}
BENCHMARK(BM_MapSectionsAndEncode)->Unit(benchmark::kMillisecond);

void BM_AssembleScript(benchmark::State& state) {
    MapScript s;
    const std::int32_t g = s.global("count");
    for (int i = 0; i < 500; ++i) {
        ScriptFn& f = s.fn("F" + std::to_string(i), 1, 2);
        f.label("top").storeGlobal(g).loadGlobal(g).pushInt(1).emit(7).endStore();
        f.loadLocal(0).jumpIf("top").pushString("Door" + std::to_string(i % 20)).call("ObjectOn");
        f.pushInt(30).pushFunction("F" + std::to_string((i + 1) % 500)).call("FrameTimer");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(assembleScript(s));
}
BENCHMARK(BM_AssembleScript)->Unit(benchmark::kMillisecond);

void BM_OneBareCall(benchmark::State& state) {
    std::string error;
    const auto modules = qor::modes::script::makeGenModules(
        {{"b", "return {one = function(w, n) for i = 1, n do w:bare('Plain', 100, 100) end end}"}}, "bench", error);
    auto vm = qor::modes::script::GenVm::create(modules, {});
    constexpr int kCalls = 10000;
    for (auto _ : state) {
        MapWriter w(benchThings());
        vm->run(
            "b", "one",
            [&](lua_State* L) {
                pushMapWriter(L, w);
                lua_pushnumber(L, kCalls);
                return 2;
            },
            0, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_OneBareCall)->Unit(benchmark::kMillisecond);

} // namespace
