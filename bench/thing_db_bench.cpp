// Type lookup by name, the hot path of object creation.
#include "qor/things/thing_db.h"

#include "bench/heap_counter.h"
#include "qor/core/format_error.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Lookups of every type's name (hit) or of names one letter longer (miss),
// with the heap allocations they made per lookup.
void findEach(benchmark::State& state, const char* suffix) {
    const qor::things::ThingDb db = makeDb();
    const std::vector<std::string> names = namesOf(db, suffix);
    std::size_t i = 0;
    const std::uint64_t allocations = qor::bench::allocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.find(names[i]));
        i = i + 1 == names.size() ? 0 : i + 1;
    }
    state.counters["allocs_per_lookup"] =
        double(qor::bench::allocationCount() - allocations) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_ThingDbFindHit(benchmark::State& state) {
    findEach(state, "");
}
BENCHMARK(BM_ThingDbFindHit);

void BM_ThingDbFindMiss(benchmark::State& state) {
    findEach(state, "X");
}
BENCHMARK(BM_ThingDbFindMiss);

// The yardstick: the same names in a plain std::unordered_map.
void plainFindEach(benchmark::State& state, const char* suffix) {
    const qor::things::ThingDb db = makeDb();
    std::unordered_map<std::string, std::uint32_t> plain;
    for (std::uint32_t p = 0; p < db.types.size(); ++p)
        plain.try_emplace(db.types[p].name, p);
    const std::vector<std::string> names = namesOf(db, suffix);
    std::size_t i = 0;
    for (auto _ : state) {
        auto it = plain.find(names[i]);
        benchmark::DoNotOptimize(it == plain.end() ? nullptr : &db.types[it->second]);
        i = i + 1 == names.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// Both side by side, batch by batch, so that a busy machine slows both alike:
// the time of the database's lookups over the plain map's. Argument: 1 for
// hits, 0 for misses.
void BM_ThingDbFindOverPlainMap(benchmark::State& state) {
    const qor::things::ThingDb db = makeDb();
    std::unordered_map<std::string, std::uint32_t> plain;
    for (std::uint32_t p = 0; p < db.types.size(); ++p)
        plain.try_emplace(db.types[p].name, p);
    const std::vector<std::string> names = namesOf(db, state.range(0) ? "" : "X");
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    auto timeOurs = [&] {
        const auto t0 = Clock::now();
        for (const std::string& name : names)
            benchmark::DoNotOptimize(db.find(name));
        ours += Clock::now() - t0;
    };
    auto timePlain = [&] {
        const auto t0 = Clock::now();
        for (const std::string& name : names) {
            auto it = plain.find(name);
            benchmark::DoNotOptimize(it == plain.end() ? nullptr : &db.types[it->second]);
        }
        theirs += Clock::now() - t0;
    };
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            timeOurs();
            timePlain();
        } else {
            timePlain();
            timeOurs();
        }
        oursFirst = !oursFirst;
    }
    const double lookups = double(state.iterations()) * double(names.size());
    state.counters["ns_ours"] = double(std::chrono::nanoseconds(ours).count()) / lookups;
    state.counters["ns_plain"] = double(std::chrono::nanoseconds(theirs).count()) / lookups;
    state.counters["ratio"] = double(ours.count()) / double(theirs.count());
}
BENCHMARK(BM_ThingDbFindOverPlainMap)->Arg(1)->Arg(0);

void BM_PlainUnorderedMapFindHit(benchmark::State& state) {
    plainFindEach(state, "");
}
BENCHMARK(BM_PlainUnorderedMapFindHit);

void BM_PlainUnorderedMapFindMiss(benchmark::State& state) {
    plainFindEach(state, "X");
}
BENCHMARK(BM_PlainUnorderedMapFindMiss);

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

// Peak heap of reading a crafted thing.bin of about 4 MiB, over its size (the
// caller's copy of the file counted too), and whether the reader refused it.
// Argument: the kind of record the file is made of, each in its smallest
// form, and typical object types for comparison.
enum CraftedKind { TinyImages, TinyAnimations, EmptyDebrisNames, OneLetterLines, EmptyTypes, TinySounds, TypicalTypes };

std::vector<std::uint8_t> craftedThingBin(CraftedKind kind, std::size_t size) {
    std::vector<std::uint8_t> b;
    auto u8 = [&](std::uint8_t v) { b.push_back(v); };
    auto u16 = [&](std::uint16_t v) {
        u8(std::uint8_t(v));
        u8(std::uint8_t(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(std::uint16_t(v));
        u16(std::uint16_t(v >> 16));
    };
    auto u64 = [&](std::uint64_t v) {
        u32(std::uint32_t(v));
        u32(std::uint32_t(v >> 32));
    };
    auto tag = [&](std::string_view t) { b.insert(b.end(), t.rbegin(), t.rend()); };
    auto str = [&](std::string_view t) {
        u8(std::uint8_t(t.size()));
        b.insert(b.end(), t.begin(), t.end());
    };
    auto count = [&](std::uint64_t n) {
        while (b.size() % 8)
            u8(0);
        u64(n);
    };
    switch (kind) {
        case TinyImages:
            tag("IMAG");
            u32(std::uint32_t(size / 6));
            for (std::size_t i = 0; i < size / 6; ++i) {
                str("");
                u8(1);
                u32(7);
            }
            break;
        case TinyAnimations:
            tag("IMAG");
            u32(std::uint32_t(size / 5));
            for (std::size_t i = 0; i < size / 5; ++i) {
                str("");
                u8(2);
                u8(0);
                u8(0);
                str("");
            }
            break;
        case EmptyDebrisNames:
            tag("WALL");
            u32(1);
            str("Rubble");
            u32(0);
            u32(0);
            u32(0);
            u8(0);
            u8(0);
            count(size);
            b.resize(b.size() + size, 0);
            str("");
            str("");
            str("");
            u8(0);
            for (int d = 0; d < 15; ++d)
                count(0);
            tag("END ");
            break;
        case OneLetterLines:
            tag("THNG");
            str("Chatty");
            for (std::size_t i = 0; i < size / 2; ++i)
                str("X");
            u8(0);
            break;
        case EmptyTypes:
            for (std::size_t i = 0; i < size / 6; ++i) {
                tag("THNG");
                str("");
                u8(0);
            }
            break;
        case TinySounds:
            tag("AUD ");
            u32(std::uint32_t(size / 11));
            for (std::size_t i = 0; i < size / 11; ++i) {
                str("");
                u16(0);
                u8(0);
                u16(0);
                u32(0);
                u8(0);
            }
            break;
        case TypicalTypes:
            for (int i = 0; b.size() < size; ++i) {
                tag("THNG");
                str("ObjectType" + std::to_string(i));
                for (const char* line :
                     {"CLASS = MONSTER", "SUBCLASS = SMALL_MONSTER", "FLAGS = ACTIVE BELOW", "HEALTH = 40",
                      "SPEED = 30", "EXTENT = CIRCLE 12", "MASS = 20", "AUDIO_EVENT = MonsterHit"})
                    str(line);
                str("DRAW = MonsterDraw");
                str("MonsterDraw");
                count(96);
                b.resize(b.size() + 96, 0x11);
                u8(0);
            }
            break;
    }
    while (b.size() % 8)
        u8(0);
    return b;
}

void BM_ThingBinPeakMemory(benchmark::State& state) {
    const std::vector<std::uint8_t> file = craftedThingBin(CraftedKind(state.range(0)), 4u << 20);
    double ratio = 0;
    bool refused = false;
    for (auto _ : state) {
        qor::bench::resetPeakHeap();
        const std::size_t before = qor::bench::liveHeapBytes();
        try {
            qor::things::ThingDb db(file.data(), file.size());
            benchmark::DoNotOptimize(db);
        } catch (const qor::FormatError&) {
            refused = true;
        }
        ratio = double(qor::bench::peakHeapBytes() - before + file.size()) / double(file.size());
    }
    state.counters["peak_per_file_byte"] = ratio;
    state.counters["refused"] = refused;
    state.counters["file_MiB"] = double(file.size()) / (1 << 20);
}
BENCHMARK(BM_ThingBinPeakMemory)->DenseRange(TinyImages, TypicalTypes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
