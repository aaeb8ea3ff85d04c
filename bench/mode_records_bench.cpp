// The built-in modes' records and messages: filing a Tide run into a full
// records object and its 100-line file, the file's lock included (target:
// under 5 ms), and the Delving messages a director builds every frame: the
// records board of 10 rows of 16 members and a run map 300 acts deep.

#include "modes/delve/messages/delve_messages.h"
#include "modes/records/tide_records.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

qor::server::TideRecord tideRun(int i) {
    qor::server::TideRecord r;
    r.outcome = i % 3;
    r.seconds = 600 + i;
    r.biome = "crypt";
    r.date = "2026-12-29";
    r.difficulty = "Hard";
    r.stage = 1 + i % 9;
    for (int m = 0; m < 4; ++m)
        r.party.push_back({"Player" + std::to_string(i) + "_" + std::to_string(m), 129, 10, i});
    return r;
}

void BM_TideRecordsAddFullFile(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor-records-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "tide_records.txt";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 100; ++i)
            out << qor::server::tideRecordLine(tideRun(i)) << '\n';
    }
    qor::server::TideRecords records(path);
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(records.add(tideRun(i++)));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TideRecordsAddFullFile)->Unit(benchmark::kMillisecond);

// A hand-edited file of a million lines: the load keeps the best 100 as it
// reads, never more.
void BM_TideRecordsLoadMillionLines(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor-records-load-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "tide_records.txt";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 1000000; ++i)
            out << (i % 3) << '|' << (600 + i % 997) << "|20|crypt|2026-12-29|P" << i << ":1:5:" << (i % 50) << "|Hard|"
                << (1 + i % 9) << '\n';
    }
    for (auto _ : state) {
        qor::server::TideRecords records(path);
        benchmark::DoNotOptimize(records.top(1));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TideRecordsLoadMillionLines)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DelveRecordsMessages(benchmark::State& state) {
    std::vector<qor::server::delvemap::RecordRow> rows(10);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].depth = static_cast<std::uint16_t>(40 - i);
        rows[i].act = 7;
        rows[i].date = "2026-12-29";
        rows[i].difficulty = "Nightmare";
        for (int m = 0; m < 16; ++m)
            rows[i].party.push_back({"Delver" + std::to_string(m), 1});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::server::delvemap::recordsMessages(rows, rows.size()));
}
BENCHMARK(BM_DelveRecordsMessages)->Unit(benchmark::kMicrosecond);

void BM_DelveRunMapMessage(benchmark::State& state) {
    qor::server::delvemap::RunMap map;
    const auto act = [](int i) {
        qor::server::delvemap::MapAct a;
        a.biome = "biome" + std::to_string(i);
        for (auto& row : a.rows)
            row = {0, 1, 2};
        a.path = {0, 1, 2, 1, 0, 0};
        a.gateOut = static_cast<std::uint8_t>(i % 2);
        return a;
    };
    for (int i = 0; i < 300; ++i)
        map.acts.push_back(act(i));
    map.current = act(300);
    map.fork = std::make_pair(act(301), act(302));
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::server::delvemap::runMapMessage(map));
}
BENCHMARK(BM_DelveRunMapMessage)->Unit(benchmark::kMicrosecond);

} // namespace
