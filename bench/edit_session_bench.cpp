// The edit session's wire over the full map (every tile pair floored, 5,000
// walls, 5,000 objects): the session document both ways (each under 50 ms),
// the keys of a 1,000-object move (under 1 ms), a 4 MiB message split into
// chunks and put back together, and holding only 10,000 keys.
#include "full_map.h"
#include "mapedit/document/read_document.h"
#include "mapedit/session/element_key.h"
#include "mapedit/session/lock_table.h"
#include "mapedit/session/session_document.h"
#include "mapedit/session/session_packets.h"

#include <benchmark/benchmark.h>

namespace {

using qor::bench::fullMap;
using qor::bench::FullMap;
using namespace qor::mapedit;

const MapDocument& fullDocument() {
    static const MapDocument doc = [] {
        const FullMap& m = fullMap();
        return copyThroughSessionDocument(loadDocument(m.path, m.things, m.keys), m.things);
    }();
    return doc;
}

void BM_EncodeSessionDocument(benchmark::State& state) {
    const FullMap& m = fullMap();
    const MapDocument& doc = fullDocument();
    std::size_t size = 0;
    for (auto _ : state) {
        const auto bytes = encodeSessionDocument(doc, m.things);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeSessionDocument)->Unit(benchmark::kMillisecond);

void BM_DecodeSessionDocument(benchmark::State& state) {
    const FullMap& m = fullMap();
    const auto bytes = encodeSessionDocument(fullDocument(), m.things);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeSessionDocument(bytes.data(), bytes.size(), m.things));
}
BENCHMARK(BM_DecodeSessionDocument)->Unit(benchmark::kMillisecond);

void BM_TouchedElementsOfAMove(benchmark::State& state) {
    const MapDocument& doc = fullDocument();
    MoveObjectsOp move;
    for (const auto& [id, object] : doc.objects) {
        if (move.moves.size() == 1000)
            break;
        move.moves.push_back({id, object.header.x + 23, object.header.y});
    }
    const Edit edit{"move", {move}};
    for (auto _ : state)
        benchmark::DoNotOptimize(touchedElements(doc, edit));
}
BENCHMARK(BM_TouchedElementsOfAMove)->Unit(benchmark::kMicrosecond);

void BM_SessionPacketsAndReassembly(benchmark::State& state) {
    std::vector<std::uint8_t> payload(std::size_t{4} << 20);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    std::uint32_t counter = 0;
    for (auto _ : state) {
        const auto packets = sessionPackets(12, payload.data(), payload.size(), counter);
        ChunkAssembly assembly;
        std::optional<SessionMessage> whole;
        for (const auto& p : packets)
            whole = assembleSessionMessage(assembly, p.data(), p.size());
        benchmark::DoNotOptimize(whole);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(payload.size()));
}
BENCHMARK(BM_SessionPacketsAndReassembly)->Unit(benchmark::kMillisecond);

void BM_HoldOnly(benchmark::State& state) {
    ElementKeys keys;
    for (std::int32_t i = 0; i < 10000; ++i)
        keys.insert(elementKey(ElementKind::Tile, i % 256, i / 256));
    ElementKeys shifted;
    for (std::int32_t i = 5000; i < 15000; ++i)
        shifted.insert(elementKey(ElementKind::Tile, i % 256, i / 256));
    for (auto _ : state) {
        LockTable table;
        table.holdOnly(2, keys, 1);
        benchmark::DoNotOptimize(table.holdOnly(2, shifted, 2));
    }
}
BENCHMARK(BM_HoldOnly)->Unit(benchmark::kMillisecond);

} // namespace
