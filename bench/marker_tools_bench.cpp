// The marker tools' frame: the Polygon tool over 500 polygons of 10 corners
// on 5,000 points (a hovered frame with Shift held: the polygon under the
// mouse, the corner and edge searches a click makes, every outline and
// name, the selected polygon's handles and the "+ corner" edge hit) against
// a 4 ms target; and the waypoints drawn, 2,000 of them with 4,000 links,
// the whole map in view.
#include "mapedit/commands/polygon_queries.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/markers/marker_tools.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

struct HoverUi : qorsdl::editor::EditorUi {
    std::optional<std::array<float, 2>> mouse;
    std::optional<std::array<float, 2>> mouseWorld(const qorsdl::MapEditor&) const override { return mouse; }
};

struct MarkerBench {
    qor::testdata::TempFolder user{"qor-markers-bench"};
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::MarkerTools* tools = nullptr;
    HoverUi* ui = nullptr;
    ImGuiContext* imgui = nullptr;

    MarkerBench() {
        qorsdl::editor::EditorContext c;
        c.mapsFolder = user.path();
        c.userFolder = user.path();
        c.screenshotRun = true;
        c.ui = [this](qorsdl::MapEditor&) {
            auto made = std::make_unique<HoverUi>();
            ui = made.get();
            return made;
        };
        c.markerTools = [](qorsdl::MapEditor& e) { return std::make_unique<qorsdl::MarkerTools>(e); };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(c));
        tools = static_cast<qorsdl::MarkerTools*>(editor->markerTools.get());
        editor->viewCentre = {2944, 2944};
        editor->viewSize = {1600, 1000};
        editor->zoom = 0.3f;
        imgui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1600, 1000);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    }
    ~MarkerBench() {
        ImGui::DestroyContext(imgui);
        editor.reset();
    }

    // 500 polygons in a grid of 20 x 25 cells, 10 corners each on a circle.
    void polygons() {
        qor::mapedit::MapDocument& doc = editor->document;
        std::uint32_t point = 1;
        for (int i = 0; i < 500; ++i) {
            const float cx = 150 + static_cast<float>(i % 25) * 230, cy = 150 + static_cast<float>(i / 25) * 280;
            qor::mapedit::Polygon p;
            p.name = "Polygon " + std::to_string(i + 1);
            for (int k = 0; k < 10; ++k) {
                const float a = static_cast<float>(k) * 0.6283f;
                doc.polygons.points.push_back({point, cx + 90 * std::cos(a), cy + 110 * std::sin(a)});
                p.corners.push_back(point++);
            }
            doc.polygons.polygons.push_back(p);
            doc.polygonIds.push_back(doc.nextPolygonId++);
        }
        qor::mapedit::Selection s;
        s.polygons.insert(doc.polygonIds[260]);
        editor->select(s, true);
        editor->tool = qorsdl::MapEditor::Tool::Polygon;
    }
    void waypoints() {
        auto& list = editor->document.wayPoints.waypoints;
        for (std::uint32_t i = 0; i < 2000; ++i) {
            qor::map::Waypoint w{
                i + 1, 50 + static_cast<float>(i % 50) * 115, 50 + static_cast<float>(i / 50) * 140, {}, 1, {}};
            w.links.push_back({(i + 1) % 2000 + 1, 0x80});
            w.links.push_back({(i + 50) % 2000 + 1, static_cast<std::uint8_t>(i % 3 == 0 ? 0x81 : 0x80)});
            list.push_back(w);
        }
    }
};

void BM_PolygonToolFrame(benchmark::State& state) {
    MarkerBench b;
    b.polygons();
    const std::array<float, 2> mouse{3030, 2000};
    b.ui->mouse = mouse;
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Shift, true);
    for (auto _ : state) {
        ImGui::NewFrame();
        b.tools->toolInput(*b.editor, mouse, true, false);
        const float r = b.tools->pickTolerance();
        benchmark::DoNotOptimize(qor::mapedit::nearestCorner(b.editor->document, std::nullopt, mouse[0], mouse[1], r));
        benchmark::DoNotOptimize(qor::mapedit::nearestEdge(b.editor->document, std::nullopt, mouse[0], mouse[1], r));
        benchmark::DoNotOptimize(qor::mapedit::polygonAt(b.editor->document, mouse[0], mouse[1]));
        ImDrawList* draw = ImGui::GetBackgroundDrawList();
        b.tools->drawPolygons(*b.editor, draw, {0, 0});
        b.tools->drawOverlay(*b.editor, draw, {0, 0}, b.editor->viewSize);
        ImGui::Render();
    }
}
BENCHMARK(BM_PolygonToolFrame)->Unit(benchmark::kMillisecond);

void BM_DrawWaypoints(benchmark::State& state) {
    MarkerBench b;
    b.waypoints();
    b.editor->zoom = 1.2f;
    b.editor->viewSize = {6000, 6000};
    for (auto _ : state) {
        ImGui::NewFrame();
        b.tools->drawWaypoints(*b.editor, ImGui::GetBackgroundDrawList(), {0, 0}, b.editor->viewSize);
        ImGui::Render();
    }
}
BENCHMARK(BM_DrawWaypoints)->Unit(benchmark::kMillisecond);

} // namespace
