// The content tool's record tree, rows and links: building the tree of a
// game folder of 50,000 records (when a folder opens; report), showing a
// pack's 50 new types beside 2,500 stock ones (target under 2 ms: the shell
// may do it in a frame), the links of a string, which look at every type
// (target under 1 ms: on a click), and the rows of a 30 s stereo sample,
// decoded and measured whole (report).
#include "qorcontent/gamefiles/record_fields.h"
#include "qorcontent/gamefiles/record_index.h"
#include "qorcontent/gamefiles/record_links.h"

#include "testdata/sound_bag_writer.h"
#include "testdata/string_table_writer.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace videotools::content;
namespace things = qor::things;

// `types` thing types, each with a class, a pretty name and a description
// naming strings, and a string table of `labels` labels.
GameFiles gameFiles(std::size_t types, std::size_t labels) {
    qor::testdata::ThingDbBuilder db;
    const char* const classes[] = {"MONSTER", "WEAPON", "ARMOR", "FOOD", "OBSTACLE", "HOLE", "DOOR", "KEY"};
    for (std::size_t i = 0; i < types; ++i)
        db.addTypeOfClass("Type" + std::to_string(i), classes[i % 8],
                          {"PRETTYNAME = thing:Type" + std::to_string(i),
                           "DESCRIPTION = thing:Type" + std::to_string(i) + "Desc", "HEALTH = 40", "WORTH = 5"});
    GameFiles files;
    files.things = db.db;
    files.things->buildIndex();
    qor::testdata::CsfWriter csf(3, static_cast<std::uint32_t>(labels), static_cast<std::uint32_t>(labels));
    for (std::size_t i = 0; i < labels; ++i)
        csf.label("thing:Type" + std::to_string(i), 1).text(u"The name of one thing, long enough to be cut short");
    files.strings.emplace(csf.out.b.data(), csf.out.b.size());
    return files;
}

// 50,000 records: 20,000 types, 20,000 strings, 5,000 tuning entries and
// 5,000 monsters.
void BM_RecordTreeBuild50000(benchmark::State& state) {
    GameFiles files = gameFiles(20000, 20000);
    std::string tuning, monsters;
    for (int i = 0; i < 5000; ++i) {
        tuning += "Entry" + std::to_string(i) + " = 1 2.5 3;\n";
        monsters += "Type" + std::to_string(i) + "\nHEALTH 40\nEND\n";
    }
    files.gameData.emplace(tuning);
    files.soloMonsters.emplace(monsters.data(), monsters.size(), true);
    for (auto _ : state) {
        RecordIndex index = RecordIndex::build(files);
        benchmark::DoNotOptimize(index.tables.data());
    }
    state.counters["records"] = static_cast<double>(RecordIndex::build(files).recordCount());
}
BENCHMARK(BM_RecordTreeBuild50000)->Unit(benchmark::kMillisecond);

void BM_AddPackTypes2500Plus50(benchmark::State& state) {
    const GameFiles files = gameFiles(2500, 2500);
    RecordIndex index = RecordIndex::build(files);
    things::ThingDb working = *files.things;
    for (int i = 0; i < 50; ++i) {
        things::ThingType type = working.types[static_cast<std::size_t>(i)];
        type.name = "NewType" + std::to_string(i);
        working.types.push_back(std::move(type));
    }
    for (auto _ : state) {
        index.addPackTypes(working, 2500);
        benchmark::DoNotOptimize(index.tables.front().records.data());
    }
}
BENCHMARK(BM_AddPackTypes2500Plus50)->Unit(benchmark::kMicrosecond);

void BM_RecordLinksOfAStringOver2500Types(benchmark::State& state) {
    const GameFiles files = gameFiles(2500, 2500);
    const RecordIndex index = RecordIndex::build(files);
    const RecordRef ref = *index.find(RecordKind::String, "thing:Type2499");
    for (auto _ : state)
        benchmark::DoNotOptimize(recordLinks(files, index, ref));
}
BENCHMARK(BM_RecordLinksOfAStringOver2500Types)->Unit(benchmark::kMicrosecond);

void BM_RecordFieldsOf30sStereoSample(benchmark::State& state) {
    static const qor::testdata::TempFolder folder("qor-bench-records");
    const std::uint32_t rate = 44100;
    const std::vector<std::int16_t> wave = qor::testdata::squareWave(std::size_t{rate} * 30 * 2, 100, 12000);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(wave.size() * 2);
    for (const std::int16_t s : wave) {
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    folder.write("Audio.bag", bytes);
    folder.write("Audio.idx", qor::testdata::soundIndexOf(
                                  0, 2, {{"music", 0, static_cast<std::uint32_t>(bytes.size()), rate, 5, 0}}));
    GameFiles files;
    files.audio = std::make_shared<qor::audio::AudioBag>(qor::audio::openAudioBag(folder.path()));
    for (auto _ : state)
        benchmark::DoNotOptimize(recordFields(files, {TableType::Audio, RecordKind::Audio, 0}));
}
BENCHMARK(BM_RecordFieldsOf30sStereoSample)->Unit(benchmark::kMillisecond);

} // namespace
