// The pack editor's working copies are rebuilt on the first look after a
// change, which is the frame after a keystroke: with a game of 2,500 object
// types and 10,000 labels and a pack of 500 table edits (over a monster table
// of 200 records of all 29 keys, more than the stock game has), each rebuild
// (the change included) should stay under 16 ms. A monster form looks up the edit
// of each of its 29 rows every frame: over 5,000 edits that should stay
// under 2 ms. Opening a pack takes time in proportion to its records: a
// pack of 20,428 (table, string and thing edits, some of them given twice)
// should open in under 12 times the time of one of 1,484.
#include "qorcontent/packs/field_docs.h"
#include "qorcontent/packs/pack_editor.h"

#include "qor/content/csf_file.h"
#include "qor/content/table_text.h"
#include "testdata/draw_record_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace videotools::content;

constexpr int kMonsters = 200;
constexpr int kTypes = 2500;
constexpr int kLabels = 10000;

// A monster table of 200 records of every documented key, and 500 edits of it.
void fillTables(PackEditor& e) {
    std::string text;
    for (int m = 0; m < kMonsters; ++m) {
        text += "Monster" + std::to_string(m) + "\n";
        for (const FieldDoc& row : fieldDocsOf(1, ""))
            text += "    " + std::string(row.key) + " " + std::to_string(m % 97) + "\n";
        text += "END\n";
    }
    e.stockTables[1] = qor::content::readTableText(qor::content::TableKind::Monster, std::move(text));
    const auto rows = fieldDocsOf(1, "");
    for (int i = 0; i < 500; ++i)
        e.setTableValue(1, "", "Monster" + std::to_string(i * 7 % kMonsters), std::string(rows[i % rows.size()].key), 0,
                        std::to_string(1000 + i));
}

void fillThings(PackEditor& e) {
    qor::testdata::ThingDbBuilder b;
    for (int t = 0; t < kTypes; ++t) {
        qor::things::ThingType& type =
            b.addType("Type" + std::to_string(t),
                      {"CLASS = MONSTER", "SUBCLASS = SMALL_MONSTER", "HEALTH = 50", "SPEED = 4", "WEIGHT = 20",
                       "EXTENT = CIRCLE 10", "MASS = 5", "DESCRIPTION = some words of a type"});
        type.menuIcon = qor::testdata::imageNumber(t);
    }
    b.db.buildIndex();
    e.stockThings = b.db;
    for (int i = 0; i < 10; ++i)
        e.newTypes.push_back({"NewType" + std::to_string(i), "Type" + std::to_string(i)});
    for (int i = 0; i < 200; ++i)
        e.thingEdits.push_back(
            {"Type" + std::to_string(i * 11 % kTypes), i % 2 ? "HEALTH" : "WEIGHT", std::to_string(10 + i % 200)});
}

void fillStrings(PackEditor& e) {
    qor::content::CsfFile csf;
    csf.version = 3;
    for (int l = 0; l < kLabels; ++l)
        qor::content::addCsfLabel(csf, "Label:" + std::to_string(l), u"A text of a label, a few words long");
    csf.labelCount = kLabels;
    csf.stringCount = kLabels;
    e.stockStrings = std::move(csf);
    for (int i = 0; i < 100; ++i)
        e.setTexts("Label:" + std::to_string(i * 37), {u"A changed text"}, std::nullopt);
}

PackEditor& benchEditor() {
    static PackEditor e = [] {
        PackEditor made;
        fillTables(made);
        fillThings(made);
        fillStrings(made);
        return made;
    }();
    return e;
}

void BM_TableAfterOneChange(benchmark::State& state) {
    PackEditor& e = benchEditor();
    int n = 0;
    for (auto _ : state) {
        e.setTableValue(1, "", "Monster3", "HEALTH", 0, std::to_string(200 + n++ % 2));
        benchmark::DoNotOptimize(e.tableFor(1));
    }
    state.counters["edits"] = static_cast<double>(e.tableEdits.size());
}
BENCHMARK(BM_TableAfterOneChange)->Unit(benchmark::kMillisecond);

void BM_ThingsAfterOneChange(benchmark::State& state) {
    PackEditor& e = benchEditor();
    int n = 0;
    for (auto _ : state) {
        e.setThingValue("Type5", "HEALTH", std::to_string(60 + n++ % 2));
        benchmark::DoNotOptimize(e.workingContent());
    }
    state.counters["types"] = static_cast<double>(e.workingContent()->types.size());
    if (!e.thingPatchMessages.empty())
        state.SkipWithError(e.thingPatchMessages.front().c_str());
}
BENCHMARK(BM_ThingsAfterOneChange)->Unit(benchmark::kMillisecond);

void BM_StringsAfterOneChange(benchmark::State& state) {
    PackEditor& e = benchEditor();
    int n = 0;
    for (auto _ : state) {
        e.setTexts("Label:5", {n++ % 2 ? u"One text" : u"Another text"}, std::nullopt);
        benchmark::DoNotOptimize(e.workingStringTable());
    }
    state.counters["labels"] = static_cast<double>(e.workingStringTable()->labels.size());
}
BENCHMARK(BM_StringsAfterOneChange)->Unit(benchmark::kMillisecond);

void BM_FindTableEditOfAMonsterForm(benchmark::State& state) {
    PackEditor e;
    const auto rows = fieldDocsOf(1, "");
    for (int i = 0; i < 5000; ++i)
        e.tableEdits.push_back(
            {1, "", "Monster" + std::to_string(i % 250), std::string(rows[i % rows.size()].key), 0, "1"});
    // The form's record is edited last: every row scans nearly all edits.
    for (const FieldDoc& row : rows.subspan(0, 3))
        e.tableEdits.push_back({1, "", "Ogre", std::string(row.key), 0, "1"});
    for (auto _ : state)
        for (const FieldDoc& row : rows)
            benchmark::DoNotOptimize(e.findTableEdit(1, "", "Ogre", row.key, 0));
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_FindTableEditOfAMonsterForm)->Unit(benchmark::kMicrosecond);

// A pack of `records` records, a third each of monster edits, labels and
// object types; every tenth record is given again later, as a modder's
// pasted block would be.
void writePack(const std::filesystem::path& folder, int records) {
    const int each = records / 3;
    std::string monsters;
    std::string strings;
    std::string things;
    const auto rows = fieldDocsOf(1, "");
    for (int i = 0; i < each; ++i) {
        const int again = i % 10 == 9 ? i / 2 : i;
        monsters += "Monster" + std::to_string(again % kMonsters) + "\n    " +
                    std::string(rows[again % rows.size()].key) + " " + std::to_string(i) + "\nEND\n";
        strings += "Label:" + std::to_string(again) + " = A pack's text " + std::to_string(i) + "\n";
        things += "Type" + std::to_string(again % kTypes) + "\n    HEALTH = " + std::to_string(i) + "\n    WEIGHT" +
                  std::to_string(again) + " = 3\nEND\n";
    }
    const auto write = [&](const char* name, const std::string& text) {
        std::FILE* file = std::fopen((folder / name).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    };
    write("monster.patch", monsters);
    write("strings.patch", strings);
    write("thing.patch", things);
}

void BM_LoadPackOfRecords(benchmark::State& state) {
    PackEditor& e = benchEditor();
    const PackEditor kept = e;
    const qor::testdata::TempFolder folder("qor-bench-pack");
    writePack(folder.path(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.load(folder.path(), "big"));
        state.PauseTiming();
        e = kept;
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadPackOfRecords)->Arg(1484)->Arg(20428)->Unit(benchmark::kMillisecond);

} // namespace
