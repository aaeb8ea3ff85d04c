#include <benchmark/benchmark.h>

#include "qor/crypto/cipher.h"
#include "qor/crypto/key_table_search.h"
#include "testdata/test_key_table.h"

#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kExecutableSize = 3 * 1024 * 1024;

// One key schedule the plain way: the unit of the search's cost.
void BM_BlowfishKeySchedule(benchmark::State& state) {
    const auto table = qor::testdata::testKeyTable();
    for (auto _ : state) {
        qor::Blowfish cipher(table.data() + 7 * 28, 56);
        benchmark::DoNotOptimize(cipher);
    }
}
BENCHMARK(BM_BlowfishKeySchedule);

// The search's cost per candidate key on one thread (no table: every offset
// of a 128 KB stand-in is tried).
void BM_SearchCostPerKey(benchmark::State& state) {
    const auto exe = qor::testdata::executableWithKeyTable(128 * 1024, std::nullopt);
    const auto probe = qor::makeKeyTableProbe(qor::testdata::tinyThingBin(), qor::testdata::tinyGameDataBin());
    std::uint64_t scheduled = 0;
    for (auto _ : state)
        scheduled += qor::findKeyTable(exe, *probe, 1).keysScheduled;
    state.counters["ns_per_key"] =
        benchmark::Counter(double(scheduled), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchCostPerKey)->Unit(benchmark::kMillisecond);

// Searches `exe` for the table at `offset` with state.range(0) threads, once
// an iteration; gives the keys the last search scheduled.
std::uint64_t searchEachIteration(benchmark::State& state, const std::vector<std::uint8_t>& exe, std::size_t offset) {
    const auto probe = qor::makeKeyTableProbe(qor::testdata::tinyThingBin(), qor::testdata::tinyGameDataBin());
    std::uint64_t scheduled = 0;
    for (auto _ : state) {
        const auto result = qor::findKeyTable(exe, *probe, unsigned(state.range(0)));
        if (result.offset != offset)
            state.SkipWithError("table not found");
        scheduled = result.keysScheduled;
    }
    return scheduled;
}

// The whole search over a 3 MB executable. The table sits at an unaligned
// offset near the end, so every aligned offset and nearly every other one is
// tried first: the worst case of a real install. Argument: threads.
void BM_FindKeyTableIn3MB(benchmark::State& state) {
    const std::size_t offset = kExecutableSize - 4096 + 3;
    const auto exe = qor::testdata::executableWithKeyTable(kExecutableSize, offset);
    const std::uint64_t scheduled = searchEachIteration(state, exe, offset);
    state.counters["keys"] = double(scheduled);
    state.counters["keys_per_s"] =
        benchmark::Counter(double(scheduled) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindKeyTableIn3MB)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same worst place for the table, in 3 MB of machine code and strings
// instead of random bytes: few windows look like a key, and those are tried
// first. Argument: threads.
void BM_FindKeyTableInCodeLike3MB(benchmark::State& state) {
    const std::size_t offset = kExecutableSize - 4096 + 3;
    const auto exe = qor::testdata::codeLikeExecutableWithKeyTable(kExecutableSize, offset);
    const std::uint64_t scheduled = searchEachIteration(state, exe, offset);
    state.counters["keys"] = double(scheduled);
}
BENCHMARK(BM_FindKeyTableInCodeLike3MB)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A 3 MB stand-in shaped like a real executable: 2.25 MB of code, then
// 0.75 MB of initialised data with the table at an unaligned offset in it.
// The data sections are searched first. Argument: threads.
void BM_FindKeyTableInDataSection(benchmark::State& state) {
    const std::uint32_t dataBegin = 2304 * 1024;
    const std::size_t offset = dataBegin + 600 * 1024 + 1;
    auto exe = qor::testdata::executableWithKeyTable(kExecutableSize, offset);
    qor::testdata::writeExecutableHeaders(exe, {{0x400, dataBegin}}, {{dataBegin, std::uint32_t(kExecutableSize)}});
    const std::uint64_t scheduled = searchEachIteration(state, exe, offset);
    state.counters["keys"] = double(scheduled);
}
BENCHMARK(BM_FindKeyTableInDataSection)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
