// Type lookup by name, the hot path of object creation.
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int typeCount = 2000;

qor::things::ThingDb makeDb() {
    qor::things::ThingDb db;
    db.types.reserve(typeCount);
    for (int i = 0; i < typeCount; ++i) {
        qor::things::ThingType& type = db.types.emplace_back();
        type.name = "BenchType" + std::to_string(i * 7919 % 100003);
        type.lines = {"CLASS = MONSTER + IMMOBILE", "SUBCLASS = SMALL_MONSTER", "FLAGS = ACTIVE BELOW"};
    }
    db.buildIndex();
    return db;
}

std::vector<std::string> namesOf(const qor::things::ThingDb& db, const char* suffix) {
    std::vector<std::string> names;
    for (const auto& type : db.types)
        names.push_back(type.name + suffix);
    return names;
}

void BM_ThingDbFindHit(benchmark::State& state) {
    const qor::things::ThingDb db = makeDb();
    const std::vector<std::string> names = namesOf(db, "");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.find(names[i]));
        i = i + 1 == names.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThingDbFindHit);

void BM_ThingDbFindMiss(benchmark::State& state) {
    const qor::things::ThingDb db = makeDb();
    const std::vector<std::string> names = namesOf(db, "X");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.find(names[i]));
        i = i + 1 == names.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThingDbFindMiss);

// Class bits of the found type: a cached field read after the index build.
void BM_ThingDbFindAndClassBits(benchmark::State& state) {
    const qor::things::ThingDb db = makeDb();
    const std::vector<std::string> names = namesOf(db, "");
    std::size_t i = 0;
    for (auto _ : state) {
        const qor::things::ThingType* type = db.find(names[i]);
        benchmark::DoNotOptimize(type->classBits() | type->flagBits());
        i = i + 1 == names.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThingDbFindAndClassBits);

void BM_ThingDbBuildIndex(benchmark::State& state) {
    qor::things::ThingDb db = makeDb();
    for (auto _ : state)
        db.buildIndex();
    state.SetItemsProcessed(state.iterations() * typeCount);
}
BENCHMARK(BM_ThingDbBuildIndex);

} // namespace
