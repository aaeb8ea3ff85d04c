// The object commands over a large map: one extent set and a renumbering of
// 5,000 objects (under 1 ms; a renumbering that changes every record copies
// 5,000 whole records into its op and is reported), a field set on 1,000
// selected objects and the link index of 5,000 (reported), and a new map with
// a 254-cell floor (under 50 ms).

#include "mapedit/commands/element_links.h"
#include "mapedit/commands/field_edits.h"
#include "mapedit/commands/new_document.h"
#include "mapedit/commands/object_extents.h"
#include "mapedit/edits/apply_edit.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace qor::mapedit;
namespace xf = qor::map::xfer;

// 5,000 objects: chests of two items each, every tenth a teleporter to the
// one before, in groups of 100 extents.
const MapDocument& bigMap() {
    static const MapDocument doc = [] {
        MapDocument d;
        for (std::uint32_t id = 1; id <= 5000; ++id) {
            DocObject o;
            o.typeName = id % 10 == 0 ? "Teleporter" : "Crate";
            o.header.extent = 5001 - id; // reversed, so that a reorder renumbers all
            o.header.x = static_cast<float>(id % 250) * 23;
            o.header.y = static_cast<float>(id / 250) * 23;
            o.header.details.emplace();
            o.header.detailsFlag = 1;
            if (id % 10 == 0)
                o.xfer = xf::Transporter{5001 - (id - 1)};
            if (id % 3 != 1) {
                o.carrier = id - (id % 3 == 2 ? 1 : 2);
                o.order = id % 3;
            } else {
                o.order = id;
            }
            d.objects.emplace(id, std::move(o));
        }
        d.nextObjectId = 5001;
        for (std::uint32_t g = 0; g < 50; ++g) {
            qor::map::Group group;
            group.kind = 0;
            for (std::uint32_t k = 1; k <= 100; ++k)
                group.members.push_back(g * 100 + k);
            d.groupData.groups.push_back(std::move(group));
            d.groupIds.push_back(g + 1);
        }
        return d;
    }();
    return doc;
}

void BM_SetExtent(benchmark::State& state) {
    const MapDocument& doc = bigMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(setExtent(doc, 10, 9000));
}
BENCHMARK(BM_SetExtent)->Unit(benchmark::kMicrosecond);

void BM_ReorderExtents(benchmark::State& state) {
    const MapDocument& doc = bigMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(reorderExtents(doc, 1));
}
BENCHMARK(BM_ReorderExtents)->Unit(benchmark::kMicrosecond);

// The same map once reordered: the walk and the lookups, no record copied.
void BM_ReorderExtentsInOrder(benchmark::State& state) {
    static const MapDocument doc = [] {
        MapDocument d = bigMap();
        apply(d, reorderExtents(d, 1));
        return d;
    }();
    for (auto _ : state)
        benchmark::DoNotOptimize(reorderExtents(doc, 1));
}
BENCHMARK(BM_ReorderExtentsInOrder)->Unit(benchmark::kMicrosecond);

void BM_SetFieldOnObjects(benchmark::State& state) {
    const MapDocument& doc = bigMap();
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 1; id <= 1000; ++id)
        ids.push_back(id);
    FieldValue team;
    team.i = 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(setFieldOnObjects(doc, ids, "header.team", team, {}));
}
BENCHMARK(BM_SetFieldOnObjects)->Unit(benchmark::kMicrosecond);

void BM_LinkIndexRebuild(benchmark::State& state) {
    const MapDocument& doc = bigMap();
    LinkIndex index;
    for (auto _ : state) {
        index.rebuild(doc);
        benchmark::DoNotOptimize(index.links().size());
    }
}
BENCHMARK(BM_LinkIndexRebuild)->Unit(benchmark::kMicrosecond);

void BM_NewDocument254(benchmark::State& state) {
    qor::things::ThingDb db;
    db.types.emplace_back().name = "PlayerStart";
    qor::things::FloorRecord& grass = db.floors.emplace_back();
    grass.name = "Grass";
    grass.columns = 4;
    grass.rows = 4;
    db.buildIndex();
    NewMapOptions options = newMapOptions(db);
    options.flooredArea = 254;
    for (auto _ : state)
        benchmark::DoNotOptimize(newDocument(db, options));
}
BENCHMARK(BM_NewDocument254)->Unit(benchmark::kMillisecond);

} // namespace
