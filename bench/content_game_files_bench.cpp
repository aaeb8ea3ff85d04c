// The content tool's game files: opening the fixture game folder, the record
// search the search list runs as the user types (a linear scan, bounded by
// its limit; target under 16 ms over 50,000 records), resolving the picked
// record (every frame) and the background scan of the maps.
#include "qorcontent/gamefiles/game_files.h"
#include "qorcontent/gamefiles/map_usage.h"
#include "qorcontent/gamefiles/record_index.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace videotools::content;

const qor::testdata::TempFolder& fixtureFolder() {
    static const qor::testdata::TempFolder folder("qor-bench-gamefiles");
    static const bool written = (qor::testdata::writeFixtureGame(folder.path()), true);
    (void)written;
    return folder;
}

// 50,000 records in tables of 5,000, named like the game's own.
const RecordIndex& bigIndex() {
    static const RecordIndex index = [] {
        const GameFiles none;
        RecordIndex built;
        RecordIndexBuilder builder{none, built};
        const char* const stems[] = {"Goblin",     "OgreLord", "SPELL_BLINK", "BarrelBreak", "GUIMenu.wnd:Label",
                                     "FloorStone", "WallWood", "MeleeSword",  "Wolf",        "Scroll"};
        std::uint32_t id = 0;
        for (int t = 0; t < 10; ++t) {
            RecordTable& table = builder.addTable(static_cast<TableType>(t % 8), "Table" + std::to_string(t));
            for (int r = 0; r < 5000; ++r, ++id)
                table.records.emplace_back(table.kind, static_cast<RecordKind>(t), id,
                                           std::string(stems[(r + t) % 10]) + std::to_string(r));
        }
        built.reindex();
        return built;
    }();
    return index;
}

void BM_GameFilesLoadFixture(benchmark::State& state) {
    const auto& folder = fixtureFolder();
    for (auto _ : state) {
        GameFiles files = GameFiles::load({folder.path(), {}, folder / "mods"});
        benchmark::DoNotOptimize(files.status.data());
    }
}
BENCHMARK(BM_GameFilesLoadFixture)->Unit(benchmark::kMillisecond);

// A query that matches nothing walks every record.
void BM_RecordSearchNoMatch(benchmark::State& state) {
    const RecordIndex& index = bigIndex();
    for (auto _ : state)
        benchmark::DoNotOptimize(index.search("dragonfire", 5000));
}
BENCHMARK(BM_RecordSearchNoMatch)->Unit(benchmark::kMillisecond);

// One record in ten matches: the limit is reached with the last record.
void BM_RecordSearchOneInTen(benchmark::State& state) {
    const RecordIndex& index = bigIndex();
    for (auto _ : state)
        benchmark::DoNotOptimize(index.search("LORD", 5000));
}
BENCHMARK(BM_RecordSearchOneInTen)->Unit(benchmark::kMillisecond);

// A common letter: the limit is reached early.
void BM_RecordSearchToTheLimit(benchmark::State& state) {
    const RecordIndex& index = bigIndex();
    for (auto _ : state)
        benchmark::DoNotOptimize(index.search("o", 5000));
}
BENCHMARK(BM_RecordSearchToTheLimit)->Unit(benchmark::kMillisecond);

void BM_RecordOfReference(benchmark::State& state) {
    const RecordIndex& index = bigIndex();
    const RecordRef ref = index.tables[7].records[2500].ref();
    for (auto _ : state)
        benchmark::DoNotOptimize(index.record(ref));
}
BENCHMARK(BM_RecordOfReference);

void BM_ScanMapUsage200(benchmark::State& state) {
    const auto& folder = fixtureFolder();
    const GameFiles files = GameFiles::load({folder.path(), {}, {}}); // installs the folder's keys
    std::vector<std::filesystem::path> paths;
    while (paths.size() < 200)
        paths.push_back(files.maps[paths.size() % files.maps.size()]);
    for (auto _ : state) {
        MapUsage usage = scanMapUsage(paths);
        benchmark::DoNotOptimize(usage.byType.size());
    }
}
BENCHMARK(BM_ScanMapUsage200)->Unit(benchmark::kMillisecond);

} // namespace
