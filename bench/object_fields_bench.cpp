// The property panel rebuilds an object's field list on every request: one
// weapon's or monster's list must take well under a tenth of a millisecond,
// and a whole map's lists are timed beside it.

#include "mapedit/fields/object_fields.h"
#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_items.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

namespace xf = qor::map::xfer;
using qor::mapedit::DocObject;

DocObject chargedWeapon() {
    DocObject o;
    o.typeName = "StaffOfFire";
    o.recordVersion = 64;
    o.header.details.emplace();
    o.header.details->onPickup.emplace();
    o.header.details->decay = 0;
    xf::Weapon w;
    w.charges = xf::WeaponCharges{5, 10, 50};
    o.xfer = w;
    return o;
}

void BM_ObjectFieldsWeapon(benchmark::State& state) {
    const DocObject o = chargedWeapon();
    const qor::mapedit::FieldContext context{};
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::objectFields(o, context));
}
BENCHMARK(BM_ObjectFieldsWeapon)->Unit(benchmark::kMicrosecond);

// A shopkeeping maiden with both voices: the longest creature list.
void BM_ObjectFieldsMonster(benchmark::State& state) {
    DocObject o;
    o.typeName = "Maiden";
    o.recordVersion = 64;
    o.header.details.reset();
    xf::Monster m;
    m.color.emplace();
    m.voice = "Maiden";
    m.voice2 = "Wounded";
    m.shop.emplace();
    o.xfer = m;
    const qor::mapedit::FieldContext context{};
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::objectFields(o, context));
}
BENCHMARK(BM_ObjectFieldsMonster)->Unit(benchmark::kMicrosecond);

// 5,000 objects of mixed kinds, as a large map holds them.
void BM_ObjectFieldsMap(benchmark::State& state) {
    std::vector<DocObject> objects;
    for (int k = 0; k < 5000; ++k) {
        DocObject o = chargedWeapon();
        switch (k % 5) {
            case 0:
                o.xfer = xf::Default{};
                break;
            case 1:
                o.xfer = xf::Gold{};
                break;
            case 2:
                o.xfer = xf::Armor{};
                o.recordVersion = 62;
                break;
            case 3:
                o.xfer = xf::Exit{};
                break;
            default:
                break;
        }
        objects.push_back(std::move(o));
    }
    const qor::mapedit::FieldContext context{};
    for (auto _ : state)
        for (const DocObject& o : objects)
            benchmark::DoNotOptimize(qor::mapedit::objectFields(o, context));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(objects.size()));
}
BENCHMARK(BM_ObjectFieldsMap)->Unit(benchmark::kMillisecond);

} // namespace
