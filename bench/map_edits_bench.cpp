// Edits of the map document: apply and inverse of a 10,000-tile TilesOp and
// of a MoveObjectsOp of 1,000 objects (each under 1 ms), a RemoveObjectsOp
// of 1,000 carried objects, the op codec over an edit of about 1 MB, and
// recording into a history that trims on every step.
#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/edits/history.h"
#include "testdata/fixture_game.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qor::mapedit;

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    return db;
}

DocObject barrel(std::uint32_t carrier) {
    DocObject o;
    o.typeName = "Barrel";
    o.header.detailsFlag = 0;
    if (carrier != 0) {
        o.carrier = carrier;
    } else {
        o.header.detailsFlag = 1;
        o.header.details = qor::map::ObjectDetails{};
        o.header.details->onPickup = qor::map::ScriptHandler{};
        o.header.details->decay = 0;
    }
    return o;
}

Edit tiles(int count) {
    TilesOp op;
    qor::map::FloorTile t;
    t.tile = 1;
    for (int i = 0; i < count; ++i) {
        const int y = i / 100, x = (i % 100) * 2 + y % 2;
        op.changes.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), t});
    }
    return Edit{"tiles", {op}};
}

void BM_EditTilesApplyAndInverse(benchmark::State& state) {
    MapDocument doc;
    const Edit edit = tiles(10000);
    for (auto _ : state) {
        Edit inverse = apply(doc, edit);
        apply(doc, inverse);
    }
}
BENCHMARK(BM_EditTilesApplyAndInverse)->Unit(benchmark::kMicrosecond);

void BM_EditMoveApplyAndInverse(benchmark::State& state) {
    MapDocument doc;
    MoveObjectsOp op;
    for (std::uint32_t id = 1; id <= 1000; ++id) {
        doc.objects[id] = barrel(0);
        op.moves.push_back({id, 10.0f * id, 20});
    }
    const Edit edit{"move", {op}};
    for (auto _ : state) {
        Edit inverse = apply(doc, edit);
        apply(doc, inverse);
    }
}
BENCHMARK(BM_EditMoveApplyAndInverse)->Unit(benchmark::kMicrosecond);

void BM_EditRemoveCarried(benchmark::State& state) {
    MapDocument doc;
    doc.objects[1] = barrel(0);
    for (std::uint32_t id = 2; id <= 1001; ++id)
        doc.objects[id] = barrel(1);
    const Edit edit{"remove", {RemoveObjectsOp{{1}}}};
    for (auto _ : state) {
        Edit inverse = apply(doc, edit);
        apply(doc, inverse);
    }
}
BENCHMARK(BM_EditRemoveCarried)->Unit(benchmark::kMicrosecond);

// About 1 MB: 10,000 objects and 40,000 tiles.
Edit largeEdit() {
    AddObjectsOp add;
    for (std::uint32_t id = 1; id <= 10000; ++id)
        add.objects.push_back({id, barrel(0)});
    Edit e = tiles(40000);
    e.ops.push_back(add);
    return e;
}

void BM_EditEncode(benchmark::State& state) {
    const Edit e = largeEdit();
    std::size_t size = 0;
    for (auto _ : state)
        size = encodeEdit(e, things()).size();
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EditEncode)->Unit(benchmark::kMillisecond);

void BM_EditDecode(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = encodeEdit(largeEdit(), things());
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeEdit(bytes.data(), bytes.size(), things()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_EditDecode)->Unit(benchmark::kMillisecond);

// Every record past the first few trims the oldest step.
void BM_HistoryRecordTrimming(benchmark::State& state) {
    History h;
    const Edit e = tiles(100);
    h.budget = 20 * (2 * editSize(e));
    for (auto _ : state)
        h.record(e, e);
    state.counters["dropped"] = static_cast<double>(h.dropped);
}
BENCHMARK(BM_HistoryRecordTrimming)->Unit(benchmark::kMicrosecond);

} // namespace
