// The property panel's map overlay over a large map: 5,000 objects (half of
// them teleporters linked in pairs), 50 selected lights with cones and keys
// and 20 movers on looping paths, links shown, over a 1280 x 800 view;
// against a frame of 16 ms. One light's cone at a moment, reported.
#include "qor/map/xfer_fixtures.h"
#include "qor/map/xfer_lights_glyphs_rewards.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/overlay/overlay_drawing.h"
#include "qorsdl/src/editor/props/property_panel.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

namespace {

namespace xf = qor::map::xfer;

qor::things::ThingDb overlayThings() {
    qor::testdata::ThingDbBuilder b;
    b.addType("Gate", {"CLASS = IMMOBILE", "XFER = TransporterXfer"});
    b.addType("Lamp", {"CLASS = IMMOBILE", "XFER = InvisibleLightXfer"});
    b.addType("Lift", {"CLASS = IMMOBILE", "XFER = MoverXfer"});
    b.addType("Crate", {"CLASS = IMMOBILE"});
    return b.parsed();
}

struct OverlayMap {
    qor::testdata::TempFolder user{"qor-overlay-bench"};
    qor::things::ThingDb things = overlayThings();
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::PropertyPanel* panel = nullptr;
    ImGuiContext* imgui = nullptr;

    OverlayMap() {
        qorsdl::editor::EditorContext c;
        c.things = &things;
        c.userFolder = user.path();
        c.mapsFolder = user.path();
        c.propertyPanel = [](qorsdl::MapEditor& e) { return std::make_unique<qorsdl::PropertyPanel>(e); };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(c));
        panel = static_cast<qorsdl::PropertyPanel*>(editor->propertyPanel.get());
        auto& doc = editor->document;
        std::uint32_t id = 1;
        const auto place = [&](const char* type, float x, float y, qor::map::XferRecord record) {
            qor::mapedit::DocObject o;
            o.typeName = type;
            o.header.x = x;
            o.header.y = y;
            o.header.extent = id;
            o.xfer = std::move(record);
            doc.objects[id] = std::move(o);
            return id++;
        };
        for (int i = 0; i < 4930; ++i) {
            const float x = 100 + static_cast<float>(i % 70) * 80, y = 100 + static_cast<float>(i / 70) * 80;
            if (i % 2 == 0)
                place("Gate", x, y, xf::Transporter{id + 1});
            else
                place("Crate", x, y, xf::Default{});
        }
        for (std::uint32_t w = 1; w <= 200; ++w) {
            qor::map::Waypoint p;
            p.id = w;
            p.x = static_cast<float>(200 + w * 20);
            p.y = static_cast<float>(300 + (w % 10) * 40);
            p.links.push_back({(w % 10 == 0) ? w - 9 : w + 1, 0});
            doc.wayPoints.waypoints.push_back(p);
        }
        for (std::uint32_t m = 0; m < 20; ++m) {
            xf::Mover mover;
            mover.waypoint = m * 10 + 1;
            mover.carries = 2;
            place("Lift", 300 + static_cast<float>(m) * 200, 2000, mover);
        }
        for (int l = 0; l < 50; ++l) {
            xf::InvisibleLight light;
            light.intensity = 30;
            light.red = 255;
            light.omni = l % 2 == 0 ? 0xFFFF : 0;
            light.cone = 6000;
            light.coneKeys[0] = 20;
            light.coneKeys[1] = 60;
            light.coneStep = 30;
            light.colorKeys[0] = {255, 0, 0};
            light.colorKeys[1] = {0, 0, 255};
            light.colorStep = 20;
            editor->selection.objects.insert(place("Lamp", 500 + static_cast<float>(l) * 60, 900, light));
        }
        editor->selection.changed();
        doc.nextObjectId = id;
        editor->zoom = 0.25f;
        editor->viewCentre = {2944, 2944};
        imgui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 800);
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    }
    ~OverlayMap() {
        ImGui::DestroyContext(imgui);
        editor.reset();
    }
};

// Target: well under the 16 ms of a frame (as a share of it).
void BM_PropertyOverlay(benchmark::State& state) {
    OverlayMap map;
    for (auto _ : state) {
        ImGui::NewFrame();
        map.panel->drawOverlay(*map.editor, ImGui::GetForegroundDrawList(), {0, 0}, {1280, 800});
        benchmark::DoNotOptimize(ImGui::GetForegroundDrawList()->VtxBuffer.Size);
        ImGui::EndFrame();
    }
}
BENCHMARK(BM_PropertyOverlay)->Unit(benchmark::kMillisecond);

// Reported: one light's cone at a moment.
void BM_LightConeAt(benchmark::State& state) {
    OverlayMap map;
    const qor::mapedit::DocObject& light = map.editor->document.objects.at(*map.editor->selection.objects.begin());
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qorsdl::lightConeAt(map.editor->document, &map.things, light, t));
        t += 1;
    }
}
BENCHMARK(BM_LightConeAt);

} // namespace
