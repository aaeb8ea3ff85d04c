// The painting tools' frame costs: a Draw stroke's preview rebuilt at 600
// cells, the tools' overlay over 5,000 special walls, a thumbnail asked
// for again; a frame has 16 ms.

#include "mapedit/commands/tests/wall_fixture.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/paint/paint_tools.h"
#include "qorsdl/src/editor/view/map_drawing.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

namespace {

using qorsdl::MapEditor;

struct PaintBenchUi : qorsdl::editor::EditorUi {
    explicit PaintBenchUi(MapEditor& e) : drawing(e, qorsdl::editor::DrawingArt{}), paint(e, drawing, nullptr) {}
    qorsdl::editor::MapDrawing drawing;
    qorsdl::editor::PaintTools paint;
};

struct PaintBench {
    PaintBench() {
        qor::testdata::installTestKeyTable();
        qorsdl::editor::EditorContext c;
        c.things = &things;
        c.userFolder = user.path();
        c.mapsFolder = user.path() / "maps";
        c.screenshotRun = true;
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<PaintBenchUi>(e);
            ui = made.get();
            return made;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        editor->document = qor::mapedit::MapDocument::blank();
        editor->viewSize = {1280, 800};
        editor->viewCentre = {2944, 2944};
    }
    qor::things::ThingDb things = qor::mapedit::testing::wallThings();
    qor::testdata::TempFolder user{"qor-paint-bench"};
    std::unique_ptr<MapEditor> editor;
    PaintBenchUi* ui = nullptr;
};

// 600 lattice cells of a stroke, rows of 100 one above the other.
qor::mapedit::Cell strokeCell(int i) {
    const int y = 20 + i / 100;
    return {static_cast<std::uint8_t>(2 * (i % 100) + y % 2), static_cast<std::uint8_t>(y)};
}

void BM_DrawStrokePreview600(benchmark::State& state) {
    PaintBench b;
    auto& stroke = b.ui->paint.stroke;
    stroke.active = true;
    stroke.start = strokeCell(0);
    for (int i = 0; i < 600; ++i)
        stroke.cells.push_back(strokeCell(i));
    b.ui->paint.previewWallStroke();
    int turn = 0;
    for (auto _ : state) {
        // A new cell each frame: the preview is taken back and built again.
        stroke.cells.back() = (++turn % 2) ? qor::mapedit::Cell{220, 30} : strokeCell(599);
        b.ui->paint.previewWallStroke();
    }
    b.ui->paint.finishWallStroke(false);
}
BENCHMARK(BM_DrawStrokePreview600)->Unit(benchmark::kMillisecond);

void BM_ToolOverlaySpecialWalls5000(benchmark::State& state) {
    PaintBench b;
    b.editor->zoom = 0.125f;
    auto& doc = b.editor->document;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        const std::uint32_t x = 2 * (i % 120) + 8, y = 20 + 2 * (i / 120);
        if (i % 3 == 0)
            doc.secretWalls.walls.push_back(qor::map::SecretWall{x, y});
        else if (i % 3 == 1)
            doc.destructableWalls.walls.push_back({x, y});
        else
            doc.windowWalls.walls.push_back({x, y});
    }
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 800);
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    ImGui::NewFrame();
    ImGui::Begin("bench");
    for (auto _ : state) {
        ImGui::GetWindowDrawList()->_ResetForNewFrame();
        b.ui->paint.drawToolOverlay(ImGui::GetWindowDrawList(), {0, 0}, {1280, 800}, std::array<float, 2>{2944, 2944});
    }
    ImGui::End();
    ImGui::EndFrame();
    ImGui::DestroyContext();
}
BENCHMARK(BM_ToolOverlaySpecialWalls5000)->Unit(benchmark::kMicrosecond);

void BM_ThumbnailCacheHit(benchmark::State& state) {
    PaintBench b;
    b.ui->paint.wallThumb(0, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.ui->paint.wallThumb(0, 0, 0));
}
BENCHMARK(BM_ThumbnailCacheHit)->Unit(benchmark::kNanosecond);

} // namespace
