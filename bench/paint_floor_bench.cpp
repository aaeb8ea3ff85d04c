// The floor brush and the edge tool on the fixture's Estate: a frame of a
// size-16 floor drag (its dabs, their automatic edges and the view's tile
// sync), under 4 ms of a 16 ms frame; the release of an Auto edge drag over
// 500 cells, reported.

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/paint/paint_tools.h"
#include "qorsdl/src/editor/view/map_drawing.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using qorsdl::MapEditor;
using qorsdl::editor::ToolMouse;

struct FloorBenchUi : qorsdl::editor::EditorUi {
    explicit FloorBenchUi(MapEditor& e) : drawing(e, qorsdl::editor::DrawingArt{}), paint(e, drawing, nullptr) {}
    void settleGestures(MapEditor&) override { paint.settle(); }
    void initToolDefaults(MapEditor&) override { paint.initToolDefaults(); }
    qorsdl::editor::MapDrawing drawing;
    qorsdl::editor::PaintTools paint;
};

struct EstatePaint {
    qor::testdata::TempFolder game{"qor-paint-floor-bench"};
    qor::testdata::TempFolder user{"qor-paint-floor-bench-user"};
    qor::things::ThingDb things;
    std::unique_ptr<MapEditor> editor;
    FloorBenchUi* ui = nullptr;

    EstatePaint() {
        qor::testdata::installTestKeyTable();
        qor::testdata::writeFixtureGame(game.path());
        things = qor::testdata::fixtureThingDb();
        qorsdl::editor::EditorContext c;
        c.things = &things;
        c.mapsFolder = game.path() / "maps";
        c.userFolder = user.path();
        c.screenshotRun = true;
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<FloorBenchUi>(e);
            ui = made.get();
            return made;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        editor->openMap(game.path() / "maps" / "Estate" / "Estate.map");
    }
    void frame(float x, float y, ToolMouse mouse) {
        bool right = false;
        ui->paint.toolInput({x, y}, true, mouse, right);
    }
};

void BM_FloorDragFrameSize16(benchmark::State& state) {
    EstatePaint b;
    b.editor->tool = MapEditor::Tool::Floor;
    b.editor->brushSize = 16;
    for (auto _ : state) {
        // A fresh stroke each time, so that the timed frame's stamp (one
        // spacing on) paints tiles the map does not have yet.
        state.PauseTiming();
        b.ui->paint.endFloorStroke(false);
        b.frame(1000, 1480, ToolMouse{true, true});
        state.ResumeTiming();
        b.frame(1130, 1480, ToolMouse{false, true});
    }
    b.ui->paint.endFloorStroke(false);
}
BENCHMARK(BM_FloorDragFrameSize16)->Unit(benchmark::kMillisecond);

void BM_AutoEdgeDragRelease500(benchmark::State& state) {
    EstatePaint b;
    b.editor->tool = MapEditor::Tool::Edge;
    b.ui->paint.edge.mode = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Undone, so that every release changes the edges again.
        if (!b.editor->history.steps.empty())
            b.editor->undo();
        for (int i = 0; b.ui->paint.edge.dragSet.size() < 500; ++i) {
            const int y = 40 + i / 40, x = 2 * (i % 40) + 40 + (y & 1);
            b.ui->paint.edge.dragSet.insert({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
        }
        state.ResumeTiming();
        b.frame(1400, 1480, ToolMouse{false, false});
    }
}
BENCHMARK(BM_AutoEdgeDragRelease500)->Unit(benchmark::kMillisecond);

} // namespace
