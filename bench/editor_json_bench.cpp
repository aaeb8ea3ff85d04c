// The map editor's JSON reader on one large object: the duplicate-key check
// must not grow with the square of the key count.
#include "qor/json/json_reader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// About 1.5 MB of text for 100,000 keys.
std::string objectWithKeys(int count) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ",\n";
        text += "\"object" + std::to_string(i) + "\":" + std::to_string(i % 1000);
    }
    return text + "}";
}

void BM_EditorJsonObjectKeys(benchmark::State& state) {
    const std::string text = objectWithKeys(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::json::parse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EditorJsonObjectKeys)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
