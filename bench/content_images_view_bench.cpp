// The Images window's list over 60,000 slots: recomputing the filtered list
// on a key change, by a name and by an index list.
#include "qorcontent/views/images_view.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace videotools::gui;

SlotFacts sixtyThousand() {
    SlotFacts f;
    f.count = 60'000;
    f.bagCount = 40'000;
    f.packOpen = true;
    f.name = [](std::int32_t s) { return s < 40'000 ? "img" + std::to_string(s) + ".pcx" : std::string(); };
    f.type = [](std::int32_t s) { return static_cast<std::uint8_t>(s % 9); };
    f.hasHd = [](std::int32_t s) { return s % 2 == 0; };
    f.edited = [](std::int32_t) { return false; };
    return f;
}

void BM_ImagesFilterByName(benchmark::State& state) {
    const SlotFacts facts = sixtyThousand();
    SlotFilter filter;
    filter.text = "g12";
    for (auto _ : state)
        benchmark::DoNotOptimize(filterSlots(filter, facts));
}
BENCHMARK(BM_ImagesFilterByName)->Unit(benchmark::kMillisecond);

void BM_ImagesFilterByIndexList(benchmark::State& state) {
    const SlotFacts facts = sixtyThousand();
    SlotFilter filter;
    filter.text = "100-200,305";
    for (auto _ : state)
        benchmark::DoNotOptimize(filterSlots(filter, facts));
}
BENCHMARK(BM_ImagesFilterByIndexList)->Unit(benchmark::kMillisecond);

} // namespace
