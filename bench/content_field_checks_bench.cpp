// The pack editor's value checks and key lookups: the Problems list checks
// every change of a pack each frame, so one pass over all 307 documented rows
// with typical values is the figure to watch; the lookup of a gamedata.bin
// rule (the last one, the longest scan) should stay under a microsecond.
#include "qorcontent/packs/field_checks.h"
#include "qorcontent/packs/field_docs.h"
#include "qorcontent/packs/gamedata_docs.h"

#include <benchmark/benchmark.h>

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace videotools::content;

// A typical value for each kind of key, as a pack would hold it.
std::string_view typicalValue(const FieldDoc& row) {
    switch (row.kind) {
        case FieldKind::wholeNumber:
            return "50";
        case FieldKind::number:
            return "0.75";
        case FieldKind::numberList:
            return "30 45 60";
        case FieldKind::soundName:
            return "FistHit";
        case FieldKind::flagNames:
        case FieldKind::oneName:
            return row.choices.back();
        case FieldKind::colour:
            return "200 150 40";
        case FieldKind::colourSlot:
            return "COLOR3";
        default:
            return "SOME_TEXT";
    }
}

struct Change {
    const FieldDoc* row;
    std::string_view value;
};

std::vector<Change> everyRowOnce() {
    std::vector<Change> changes;
    for (const auto rows : {thingFieldDocs(), fieldDocsOf(3, ""), fieldDocsOf(3, "WEAPON_DEFINITIONS"),
                            fieldDocsOf(2, ""), fieldDocsOf(1, ""), gamedataFieldDocs()})
        for (const FieldDoc& row : rows)
            changes.push_back({&row, typicalValue(row)});
    for (const Change& c : changes)
        if (!checkFieldValue(*c.row, c.value).empty())
            throw std::logic_error("a typical value the game refuses: " + std::string(c.row->key));
    return changes;
}

void BM_CheckEveryDocumentedRow(benchmark::State& state) {
    const std::vector<Change> changes = everyRowOnce();
    for (auto _ : state)
        for (const Change& c : changes)
            benchmark::DoNotOptimize(checkFieldValue(*c.row, c.value));
    state.counters["rows"] = static_cast<double>(changes.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(changes.size()));
}
BENCHMARK(BM_CheckEveryDocumentedRow);

void BM_FindLastGamedataRule(benchmark::State& state) {
    const std::string key = "repaircoefficient";
    benchmark::DoNotOptimize(gamedataFieldDocs());
    for (auto _ : state)
        benchmark::DoNotOptimize(findFieldDoc(0, key));
}
BENCHMARK(BM_FindLastGamedataRule);

} // namespace
