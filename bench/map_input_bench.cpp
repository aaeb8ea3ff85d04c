// One grid step of a dragged move of many objects (the preview taken back,
// the move built and shown, the view patched), and the live units' sprites
// and labels; a frame has 16 ms.

#include "mapedit/selection/move_selection.h"
#include "mapedit/selection/tests/selection_fixture.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/view/map_drawing.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

namespace {

using namespace qor::mapedit::testing;
using qorsdl::MapEditor;

struct BenchUi : qorsdl::editor::EditorUi {
    explicit BenchUi(MapEditor& e) : drawing(e, qorsdl::editor::DrawingArt{}) {}
    void updateLiveUnits(MapEditor&) override { drawing.updateLiveUnits(); }
    qorsdl::editor::MapDrawing drawing;
};

struct BenchEditor {
    BenchEditor() {
        qor::testdata::installTestKeyTable();
        qorsdl::editor::EditorContext c;
        c.things = &fixtureThings();
        c.userFolder = user.path();
        c.mapsFolder = user.path() / "maps";
        c.screenshotRun = true;
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<BenchUi>(e);
            ui = made.get();
            return made;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        editor->document = blankDoc();
        editor->viewSize = {1280, 800};
        editor->viewCentre = {1500, 1500};
    }
    qor::testdata::TempFolder user{"qor-map-input-bench"};
    std::unique_ptr<MapEditor> editor;
    BenchUi* ui = nullptr;
};

void BM_MoveDragGridStep(benchmark::State& state) {
    BenchEditor b;
    for (int i = 0; i < 5000; ++i)
        b.editor->selection.objects.insert(put(b.editor->document, "Barrel", 500.0f + static_cast<float>(i % 100) * 23,
                                               500.0f + static_cast<float>(i / 100) * 23));
    b.editor->selection.changed();
    float offset = 0;
    for (auto _ : state) {
        offset += 23;
        b.ui->drawing.setPreview({offset, 0, 0, 0}, [&](std::optional<qor::mapedit::Selection>& out) {
            qor::mapedit::Selection moved;
            auto edit = qor::mapedit::moveSelection(b.editor->document, b.editor->selection, &moved, offset, 0);
            out = std::move(moved);
            return edit;
        });
        if (offset > 2000)
            offset = 0;
    }
    b.ui->drawing.dropPreview();
}
BENCHMARK(BM_MoveDragGridStep)->Unit(benchmark::kMillisecond);

void BM_LiveUnitLabels250(benchmark::State& state) {
    BenchEditor b;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 800);
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    ImGui::NewFrame();
    ImGui::Begin("bench");
    std::vector<qorsdl::editor::LiveUnit> units;
    for (int i = 0; i < 250; ++i) {
        qorsdl::editor::LiveUnit u;
        u.id = static_cast<std::uint16_t>(i + 1);
        u.x = 1000.0f + static_cast<float>(i % 25) * 40;
        u.y = 1200.0f + static_cast<float>(i / 25) * 60;
        u.name = "Player " + std::to_string(i);
        u.team = static_cast<std::uint8_t>(i % 11);
        units.push_back(u);
    }
    b.editor->updateLiveUnits(units);
    for (auto _ : state) {
        auto sprites = b.ui->drawing.liveUnitSprites();
        benchmark::DoNotOptimize(sprites);
        ImGui::GetWindowDrawList()->_ResetForNewFrame();
        b.ui->drawing.drawLiveUnitLabels(ImGui::GetWindowDrawList(), {0, 0});
    }
    ImGui::End();
    ImGui::EndFrame();
    ImGui::DestroyContext();
}
BENCHMARK(BM_LiveUnitLabels250)->Unit(benchmark::kMicrosecond);

} // namespace
