// A mod's store and records: reading a pending key while the writer writes
// 256 KB values (reported), 10,000 puts and a flush (reported), and loading
// a records file of 10,000 rows (target under 50 ms).

#include "modes/store/mod_records.h"
#include "modes/store/mod_store.h"

#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

using qor::modes::script::ModRecords;
using qor::modes::script::ModStore;

void BM_StoreReadWhileWriting(benchmark::State& state) {
    qor::testdata::TempFolder folder("qor-store-bench-read");
    ModStore store(folder / "m");
    const std::vector<std::uint8_t> big(262144, 7);
    store.put("pending", {1, 2, 3});
    int n = 0;
    for (auto _ : state) {
        if (n++ % 64 == 0) {
            state.PauseTiming();
            store.put("big" + std::to_string(n % 8), big);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(store.read("pending"));
    }
    store.flush();
}
BENCHMARK(BM_StoreReadWhileWriting)->Unit(benchmark::kMicrosecond);

void BM_StoreTenThousandPutsAndFlush(benchmark::State& state) {
    qor::testdata::TempFolder folder("qor-store-bench-puts");
    const std::vector<std::uint8_t> value(64, 3);
    int round = 0;
    for (auto _ : state) {
        ModStore store(folder / ("m" + std::to_string(round++)));
        for (int i = 0; i < 10000; ++i)
            store.put("k" + std::to_string(i), value);
        store.flush();
    }
}
BENCHMARK(BM_StoreTenThousandPutsAndFlush)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RecordsLoadTenThousandRows(benchmark::State& state) {
    qor::testdata::TempFolder folder("qor-records-bench");
    const auto file = folder / "m_records.txt";
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 10000; ++i)
            out << "+\trows/r" << i << "\t2025-03-01 18:42\tscore=n" << i * 3 << "\twho=sPlayer " << i << "\n";
    }
    for (auto _ : state) {
        ModRecords records(file);
        benchmark::DoNotOptimize(records.lineCount());
    }
}
BENCHMARK(BM_RecordsLoadTenThousandRows)->Unit(benchmark::kMillisecond);

} // namespace
