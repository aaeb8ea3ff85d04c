// The map editor's document over a full map (every tile pair floored, 5,000
// walls, 5,000 objects, 300 waypoints): loading it from its enciphered file,
// writing its body bytes and copying it. Loading and writing each stay under
// 50 ms.
#include "full_map.h"
#include "mapedit/document/read_document.h"
#include "mapedit/document/write_document.h"

#include <benchmark/benchmark.h>

namespace {

using qor::bench::fullMap;
using qor::bench::FullMap;

void BM_DocumentLoad(benchmark::State& state) {
    const FullMap& m = fullMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::loadDocument(m.path, m.things, m.keys));
}
BENCHMARK(BM_DocumentLoad)->Unit(benchmark::kMillisecond);

void BM_DocumentMapBytes(benchmark::State& state) {
    const FullMap& m = fullMap();
    const auto doc = qor::mapedit::loadDocument(m.path, m.things, m.keys);
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::mapBytes(doc, m.things));
}
BENCHMARK(BM_DocumentMapBytes)->Unit(benchmark::kMillisecond);

void BM_DocumentCopy(benchmark::State& state) {
    const FullMap& m = fullMap();
    const auto doc = qor::mapedit::loadDocument(m.path, m.things, m.keys);
    for (auto _ : state) {
        qor::mapedit::MapDocument copy = doc;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_DocumentCopy)->Unit(benchmark::kMillisecond);

} // namespace
