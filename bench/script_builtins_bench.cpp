// Map-script builtins on the fake world: nanoseconds per call, by family.

#include "script/script_host.h"
#include "script/tests/fake_world.h"
#include "script/tests/script_fixtures.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace qor::script;

struct BuiltinBench {
    test::FakeWorld world;
    ScriptHost* host;

    BuiltinBench() {
        host = &world.load(test::makeProgram({}, 0, 4));
        world.walls[{1, 2}] = WallCellFacts{true, 1, 0};
        world.addObject(5, 50, object_bits::kElevator, object_bits::kEnabled);
        world.waypoints[4] = {{1.0f, 2.0f, 1}, "W"};
    }
    void call(unsigned id, std::initializer_list<std::int32_t> args) {
        host->vm.sp = 0;
        for (std::int32_t a : args)
            host->vm.push(a);
        host->callBuiltin(id, host->vm);
        // Keep the fake's records from growing without end.
        if (world.calls.size() > 4096)
            world.calls.clear();
        if (world.messages.size() > 4096)
            world.messages.clear();
    }
};

// With `text`, the first argument is that string's index.
void runFamily(benchmark::State& state, unsigned id, std::initializer_list<std::int32_t> args, bool strings = false,
               std::string text = {}) {
    BuiltinBench b;
    std::vector<std::int32_t> a(args);
    if (!text.empty()) {
        a[0] = static_cast<std::int32_t>(b.host->vm.addString(std::move(text)));
        b.host->vm.programStringCount = b.host->vm.strings.size();
    }
    for (auto _ : state) {
        b.host->vm.sp = 0;
        for (std::int32_t w : a)
            b.host->vm.push(w);
        b.host->callBuiltin(id, b.host->vm);
        benchmark::DoNotOptimize(b.host->vm.sp);
        if (strings)
            b.host->vm.dropTempStrings();
        if (b.world.calls.size() > 4096)
            b.world.calls.clear();
        if (b.world.messages.size() > 4096)
            b.world.messages.clear();
    }
}

void BM_BuiltinWallToggle(benchmark::State& s) {
    runFamily(s, 5, {65536 + 2});
}
void BM_BuiltinObjectToggle(benchmark::State& s) {
    runFamily(s, 23, {50});
}
void BM_BuiltinWaypointToggle(benchmark::State& s) {
    runFamily(s, 25, {4});
}
void BM_BuiltinRandom(benchmark::State& s) {
    runFamily(s, 45, {1, 100});
}
void BM_BuiltinIntToString(benchmark::State& s) {
    runFamily(s, 48, {-12345}, true);
}
void BM_BuiltinEffect(benchmark::State& s) {
    runFamily(s, 100, {0, std::bit_cast<std::int32_t>(1.5f), std::bit_cast<std::int32_t>(2.5f), 0, 0}, false,
              "smoke_blast");
}
void BM_BuiltinQuestStatus(benchmark::State& s) {
    BuiltinBench b;
    std::int32_t name = static_cast<std::int32_t>(b.host->vm.addString("Door"));
    for (auto _ : s) {
        b.call(119, {5, name});
        b.call(121, {name});
        benchmark::DoNotOptimize(b.host->vm.sp);
    }
}
void BM_BuiltinRoutedToWorld(benchmark::State& s) {
    runFamily(s, 51, {50, 10});
}

BENCHMARK(BM_BuiltinWallToggle);
BENCHMARK(BM_BuiltinObjectToggle);
BENCHMARK(BM_BuiltinWaypointToggle);
BENCHMARK(BM_BuiltinRandom);
BENCHMARK(BM_BuiltinIntToString);
BENCHMARK(BM_BuiltinEffect);
BENCHMARK(BM_BuiltinQuestStatus);
BENCHMARK(BM_BuiltinRoutedToWorld);

} // namespace
