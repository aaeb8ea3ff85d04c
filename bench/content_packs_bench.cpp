// Content packs at start-up: a large string file under a long patch, a large
// monster table under many keys (every edit reads the text again), the copy
// of a large thing database that each thing patch works on, and the loads of
// all three with three packs installed (start-up has 1 s in all).
#include "qor/content/csf_file.h"
#include "qor/content/pack_registry.h"
#include "qor/content/strings_patch.h"
#include "qor/content/table_patch.h"
#include "qor/content/table_patches.h"
#include "qor/content/thing_patches.h"
#include "qor/things/thing_db.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace qor::content;

std::vector<std::uint8_t> stringFile(int labels) {
    CsfFile file;
    file.version = 3;
    for (int i = 0; i < labels; ++i)
        addCsfLabel(file, "Bench:Label" + std::to_string(i), u"Some text of the stock game, %d of it");
    return writeCsf(file);
}

std::string stringsPatch(int lines, int labels) {
    std::string text = "# bench\n";
    for (int i = 0; i < lines; ++i)
        text += "Bench:Label" + std::to_string(i * 7 % labels) + " = Patched text " + std::to_string(i) + ": %d\n";
    return text;
}

std::string monsterTable(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "Monster" + std::to_string(i) +
                "\n    EXPERIENCE 10\n    HEALTH 100\n    SOLO HEALTH 80\n    SPEED 3\n    RETREAT_RATIO 0.1\n"
                "    MELEE_ATTACK_DAMAGE 5\n    MELEE_ATTACK_RANGE 30\nEND\n";
    return text + std::string(5, '\0');
}

std::string monsterPatch(int keys) {
    std::string text;
    for (int i = 0; i < keys; ++i)
        text += "Monster" + std::to_string(i * 13 % 1500) + "\n    HEALTH " + std::to_string(i) + "\nEND\n";
    return text;
}

qor::things::ThingDb thingDb(int types) {
    qor::things::ThingDb db;
    for (int i = 0; i < types; ++i) {
        qor::things::ThingType& type = db.types.emplace_back();
        type.name = "BenchType" + std::to_string(i);
        type.lines = {"CLASS = MONSTER + IMMOBILE",
                      "SUBCLASS = SMALL_MONSTER",
                      "FLAGS = ACTIVE",
                      "HEALTH = 10",
                      "SIZE = 30 30",
                      "DESCRIPTION = A thing of the stock game"};
        type.draw = qor::things::DrawRecord{"MonsterDraw", std::vector<std::uint8_t>(400, 7)};
    }
    db.buildIndex();
    return db;
}

std::string thingPatch() {
    return "NEW BenchNew1 LIKE BenchType1\n  HEALTH = 20\nEND\n"
           "NEW BenchNew2 LIKE BenchNew1\nEND\n"
           "BenchType5\n  SPEED = 3\nEND\n";
}

void StringPatch10kLabels1kLines(benchmark::State& state) {
    const std::vector<std::uint8_t> file = stringFile(10000);
    const std::string patch = stringsPatch(1000, 10000);
    for (auto _ : state) {
        CsfFile model = readCsf(file.data(), file.size());
        ProblemList problems;
        const auto lines =
            parseStringsPatch(reinterpret_cast<const std::uint8_t*>(patch.data()), patch.size(), &problems);
        CsfFile copy = model;
        const StringPatchResult result = applyStringsPatch(copy, lines);
        if (!result.problems.empty() || !problems.empty())
            state.SkipWithError("the patch did not apply");
        benchmark::DoNotOptimize(writeCsf(copy));
    }
}
BENCHMARK(StringPatch10kLabels1kLines)->Unit(benchmark::kMillisecond);

void MonsterPatch200KB500Keys(benchmark::State& state) {
    const std::string table = monsterTable(200 * 1024);
    const std::string patch = monsterPatch(500);
    for (auto _ : state) {
        TableText text = readTableText(TableKind::Monster, table);
        const TablePatchOutcome outcome = applyTablePatch(text, readTablePatch(TableKind::Monster, patch));
        if (!outcome.problems.empty())
            state.SkipWithError("the patch did not apply");
        benchmark::DoNotOptimize(text.text.data());
    }
}
BENCHMARK(MonsterPatch200KB500Keys)->Unit(benchmark::kMillisecond);

void CopyThingDb2500Types(benchmark::State& state) {
    const qor::things::ThingDb db = thingDb(2500);
    for (auto _ : state) {
        qor::things::ThingDb copy(db);
        benchmark::DoNotOptimize(copy.types.data());
    }
}
BENCHMARK(CopyThingDb2500Types)->Unit(benchmark::kMillisecond);

// All three loads with three packs installed, as start-up runs them.
void StartUpLoadsWithThreePacks(benchmark::State& state) {
    qor::testdata::TempFolder mods;
    mods.write("one/content/strings.patch", stringsPatch(1000, 10000));
    mods.write("two/content/monster.patch", monsterPatch(500));
    mods.write("three/content/thing.patch", thingPatch());
    setReportSink([](const std::string&) {});
    loadPacks(mods.path());
    const std::vector<std::uint8_t> strings = stringFile(10000);
    const std::string table = monsterTable(200 * 1024);
    const qor::things::ThingDb stock = thingDb(2500);
    for (auto _ : state) {
        std::vector<std::uint8_t> s = strings;
        applyStringPatches(s);
        std::vector<std::uint8_t> t(table.begin(), table.end());
        applyTablePatches(kMonsterTable, t);
        qor::things::ThingDb db(stock);
        applyThingPatches(db);
        benchmark::DoNotOptimize(db.types.data());
    }
    installPacks({});
    setReportSink({});
}
BENCHMARK(StartUpLoadsWithThreePacks)->Unit(benchmark::kMillisecond);

} // namespace
