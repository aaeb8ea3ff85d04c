// The property panel's selection-wide fields are built every frame, and its
// name pickers list a table on each open: 1,000 selected objects of mixed
// kinds are timed for the one, a 1,200-type database and 2,000 sound sets
// (each well under half a millisecond) for the other.

#include "mapedit/fields/field_choices.h"
#include "mapedit/fields/shared_fields.h"
#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_items.h"
#include "qor/map/xfer_monster_generator.h"
#include "qor/tables/sound_set_db.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace xf = qor::map::xfer;
using qor::mapedit::DocObject;

void BM_SharedFieldsMixedSelection(benchmark::State& state) {
    qor::mapedit::MapDocument doc;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 1; id <= 1000; ++id) {
        DocObject o;
        o.typeName = "Thing";
        o.recordVersion = 63;
        o.header.extent = id;
        o.header.details.emplace();
        o.header.details->flags = id & 7;
        switch (id % 4) {
            case 0:
                o.xfer = xf::Default{};
                break;
            case 1:
                o.xfer = xf::MonsterGenerator{};
                break;
            case 2:
                o.xfer = xf::Armor{};
                break;
            default:
                o.xfer = xf::Monster{};
                break;
        }
        doc.objects[id] = std::move(o);
        ids.push_back(id);
    }
    const qor::mapedit::FieldContext context{};
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::sharedFields(doc, ids, context));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
BENCHMARK(BM_SharedFieldsMixedSelection)->Unit(benchmark::kMillisecond);

// The same selection of one kind: every field survives to the last object.
void BM_SharedFieldsGenerators(benchmark::State& state) {
    qor::mapedit::MapDocument doc;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 1; id <= 1000; ++id) {
        DocObject o;
        o.typeName = "Spawner";
        o.recordVersion = 63;
        o.header.details.emplace();
        xf::MonsterGenerator gen;
        gen.most = static_cast<std::uint8_t>(id);
        o.xfer = gen;
        doc.objects[id] = std::move(o);
        ids.push_back(id);
    }
    const qor::mapedit::FieldContext context{};
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::sharedFields(doc, ids, context));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
BENCHMARK(BM_SharedFieldsGenerators)->Unit(benchmark::kMillisecond);

void BM_FieldChoicesTypes(benchmark::State& state) {
    qor::things::ThingDb db;
    for (int k = 0; k < 1200; ++k)
        db.types.emplace_back().name = "ThingType" + std::to_string(k);
    const qor::mapedit::FieldContext context{&db};
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::fieldChoices(qor::mapedit::FieldKind::TypeName, context, "", -1));
}
BENCHMARK(BM_FieldChoicesTypes)->Unit(benchmark::kMicrosecond);

// Names repeated and out of order, as content packs leave them.
void BM_FieldChoicesSoundSets(benchmark::State& state) {
    qor::things::SoundSetDb db;
    for (int k = 0; k < 2000; ++k)
        db.records.push_back({"SoundSet" + std::to_string((k * 7919) % 1800), {}});
    const qor::mapedit::FieldContext context{nullptr, nullptr, &db};
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::fieldChoices(qor::mapedit::FieldKind::SoundSet, context, "", -1));
}
BENCHMARK(BM_FieldChoicesSoundSets)->Unit(benchmark::kMicrosecond);

} // namespace
