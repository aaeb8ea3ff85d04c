// The map editor object's own share of the work: one frame with the fixture's
// Estate open and no interface drawn, and the central apply of a move of
// 1,000 objects (its history step, its selection bookkeeping, its locks).
// Each under 1 ms.
#include "qorsdl/src/editor/core/map_editor.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct EditorOnEstate {
    qor::testdata::TempFolder game{"qor-editor-bench"};
    qor::testdata::TempFolder user{"qor-editor-bench-user"};
    qor::things::ThingDb things;
    std::unique_ptr<qorsdl::MapEditor> editor;

    EditorOnEstate() {
        qor::testdata::installTestKeyTable();
        qor::testdata::writeFixtureGame(game.path());
        things = qor::testdata::fixtureThingDb();
        qorsdl::editor::EditorContext context;
        context.things = &things;
        context.mapsFolder = game.path() / "maps";
        context.userFolder = user.path();
        context.screenshotRun = true;
        editor = std::make_unique<qorsdl::MapEditor>(std::move(context));
        editor->openMap(game.path() / "maps" / "Estate" / "Estate.map");
    }
};

void BM_EditorFrameEstate(benchmark::State& state) {
    EditorOnEstate fixture;
    qorsdl::MapEditor& e = *fixture.editor;
    for (auto _ : state)
        e.frame();
    state.counters["objects"] = static_cast<double>(e.document.objects.size());
}
BENCHMARK(BM_EditorFrameEstate)->Unit(benchmark::kMicrosecond);

void BM_EditorApplyMoveOfThousand(benchmark::State& state) {
    EditorOnEstate fixture;
    qorsdl::MapEditor& e = *fixture.editor;
    qor::mapedit::AddObjectsOp add;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        qor::mapedit::DocObject o;
        o.typeName = "Crate";
        o.header.x = 100.0f + static_cast<float>(i % 100) * 23;
        o.header.y = 100.0f + static_cast<float>(i / 100) * 23;
        add.objects.push_back({e.document.nextObjectId + i, o});
    }
    e.apply({"Add 1000 items", {add}});
    qor::mapedit::Selection all;
    qor::mapedit::MoveObjectsOp move;
    for (const auto& entry : add.objects) {
        all.objects.insert(entry.id);
        move.moves.push_back({entry.id, entry.object.header.x + 46, entry.object.header.y});
    }
    e.select(all, true);
    const qor::mapedit::Edit edit{"Move 1000 items", {move}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.apply(edit));
        state.PauseTiming();
        e.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorApplyMoveOfThousand)->Unit(benchmark::kMicrosecond);

} // namespace
