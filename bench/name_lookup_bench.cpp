// Lookups in the fixed name tables: sound names (case-free) and map-script
// builtins (exact).
#include "qor/audio/sound_names.h"
#include "qor/script/builtin_table.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_SoundIdEveryName(benchmark::State& state) {
    std::vector<std::string> names;
    for (std::uint32_t id = 0; id < qor::audio::kSoundNameCount; ++id)
        names.emplace_back(qor::audio::soundName(id));
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(qor::audio::soundId(name));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_SoundIdEveryName);

void BM_BuiltinIndexEveryName(benchmark::State& state) {
    std::vector<std::string> names;
    for (const auto& b : qor::script::builtinTable)
        names.emplace_back(b.name);
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(qor::script::builtinIndex(name));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_BuiltinIndexEveryName);

} // namespace
