// The text editor's checks run on every keystroke. A map cycle of 150 lines
// over 150 maps: cold, each map read and deciphered once (what one check
// costs), and with the run's cache already filled (the walk and the host's
// reader alone). A rules file of 200 lines, read once per mode: under 16 ms.
#include "qorcontent/checks/map_cycle_check.h"
#include "qorcontent/checks/rule_set_check.h"

#include "qor/map/map_writer.h"
#include "qor/things/spells.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <stdexcept>
#include <string>

namespace {

using namespace videotools::content;

struct CycleFixture {
    qor::testdata::TempFolder folder{"qor-bench-cycle"};
    GameFiles files;
    std::string text;

    CycleFixture() {
        qor::testdata::installTestKeyTable();
        const char* headers[] = {"[DEATHMATCH]",  "[CAPTURE THE FLAG]", "[KING OF THE REALM]",
                                 "[ELIMINATION]", "[FLAGBALL]",         "[QUEST]"};
        for (int i = 0; i < 150; ++i) {
            // A room of floor with its MapInfo: a map of every mode a cycle lists.
            qor::testdata::MapBuilder builder;
            qor::map::MapInfo info;
            info.gameTypes = 0x7E;
            builder.info = info;
            for (std::uint8_t x = 10; x < 40; ++x)
                for (std::uint8_t y = 10; y < 40; ++y)
                    builder.addFloor(x, y, 0);
            const std::string name = fmt::format("Map{:03}", i);
            const auto images =
                qor::map::packMapImages(builder.build().bytes(), qor::StockKeys(qor::testdata::testKeyTable()));
            files.maps.push_back(folder.write("maps/" + name + "/" + name + ".map", images.map));
            if (i % 25 == 0)
                text += std::string(headers[i / 25]) + "\n";
            text += name + "\n";
        }
        const TextCheck check = checkMapCycle(text, files);
        if (!check.problems.empty() || check.facts[1].second == "none")
            throw std::logic_error("the cycle's maps aren't there");
    }
};

void BM_CheckMapCycleCold(benchmark::State& state) {
    const CycleFixture fixture;
    for (auto _ : state)
        benchmark::DoNotOptimize(checkMapCycle(fixture.text, fixture.files));
    state.counters["maps"] = 150;
}
BENCHMARK(BM_CheckMapCycleCold)->Unit(benchmark::kMillisecond);

void BM_CheckMapCycleCached(benchmark::State& state) {
    const CycleFixture fixture;
    MapFlagsCache cache;
    checkMapCycle(fixture.text, fixture.files, cache);
    for (auto _ : state)
        benchmark::DoNotOptimize(checkMapCycle(fixture.text, fixture.files, cache));
}
BENCHMARK(BM_CheckMapCycleCached)->Unit(benchmark::kMicrosecond);

void BM_CheckRuleSet200Lines(benchmark::State& state) {
    qor::testdata::ThingDbBuilder builder;
    for (std::uint32_t id = 1; id <= 136; ++id)
        builder.addSpell(id).flags = 0x1000000;
    GameFiles files;
    files.things = builder.parsed();
    const char* headers[] = {"[COMMON]", "[DEATHMATCH]", "[CAPTURE_THE_FLAG]", "[QUEST]", "[FLAGBALL]"};
    std::string text;
    for (int line = 0; line < 200; ++line) {
        if (line % 40 == 0)
            text += std::string(headers[line / 40]) + "\n";
        else if (line % 3 == 0)
            text += "set weapon Bow off\n";
        else
            text += fmt::format("set spell \"{}\" off\n", qor::things::spellName(1 + line % 136));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(checkRuleSet(text, files));
}
BENCHMARK(BM_CheckRuleSet200Lines)->Unit(benchmark::kMillisecond);

} // namespace
