// The property panel's work: one frame of the panel over 1,000 selected
// objects of four record kinds, drawn through the editor's host on the
// software renderer at 1280 x 800 (arg 0 draws the window empty, so the
// difference is the panel's share of a 16 ms frame), and of it the shared
// fields rebuilt each frame; and one field set on 1,000 objects through the
// selection-wide apply, as one edit.
#include "qor/map/xfer_fixtures.h"
#include "qor/map/xfer_lights_glyphs_rewards.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/props/property_panel.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

namespace {

namespace xf = qor::map::xfer;

const qor::things::ThingDb& panelThings() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addType("Crate", {"CLASS = IMMOBILE"});
        b.addType("Lamp", {"CLASS = IMMOBILE", "XFER = InvisibleLightXfer"});
        b.addType("Gate", {"CLASS = IMMOBILE", "XFER = TransporterXfer"});
        b.addType("Rune", {"CLASS = IMMOBILE", "XFER = GlyphXfer"});
        return b.parsed();
    }();
    return db;
}

struct PanelOnThousand {
    qor::testdata::TempFolder user{"qor-props-bench-user"};
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::PropertyPanel* panel = nullptr;
    std::vector<std::uint32_t> ids;

    PanelOnThousand() {
        qorsdl::editor::EditorContext context;
        context.things = &panelThings();
        context.mapsFolder = user.path();
        context.userFolder = user.path();
        context.screenshotRun = true;
        context.propertyPanel = [](qorsdl::MapEditor& e) { return std::make_unique<qorsdl::PropertyPanel>(e); };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(context));
        panel = static_cast<qorsdl::PropertyPanel*>(editor->propertyPanel.get());
        qor::mapedit::AddObjectsOp add;
        const char* types[] = {"Crate", "Lamp", "Gate", "Rune"};
        for (std::uint32_t i = 0; i < 1000; ++i) {
            qor::mapedit::DocObject o;
            o.typeName = types[i % 4];
            o.header.extent = 100 + i;
            o.header.x = static_cast<float>(100 + (i % 40) * 23);
            o.header.y = static_cast<float>(100 + (i / 40) * 23);
            o.header.details.emplace();
            o.header.details->team = static_cast<std::uint8_t>(i % 3);
            o.header.details->onPickup.emplace();
            o.header.details->decay = 0;
            if (i % 4 == 1)
                o.xfer = xf::InvisibleLight{};
            else if (i % 4 == 2)
                o.xfer = xf::Transporter{};
            else if (i % 4 == 3)
                o.xfer = xf::Glyph{};
            const std::uint32_t id = editor->document.nextObjectId + i;
            add.objects.push_back({id, std::move(o)});
            ids.push_back(id);
        }
        editor->apply({"Add 1000 items", {add}});
        qor::mapedit::Selection all;
        all.objects.insert(ids.begin(), ids.end());
        editor->select(all);
    }
};

void BM_PanelFrameThousandMixed(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 1280, 800, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        SDL_Quit();
        return;
    }
    {
        PanelOnThousand fixture;
        qorsdl::editor::ImGuiHost host;
        host.init(window, renderer, "", qorsdl::editor::themeDark, false, 1.0f, true);
        const bool withPanel = state.range(0) != 0;
        const auto frame = [&] {
            host.newFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(420, 800));
            ImGui::Begin("Properties", nullptr, ImGuiWindowFlags_NoDecoration);
            if (withPanel)
                fixture.panel->draw(fixture.editor->selection);
            ImGui::End();
            SDL_RenderClear(renderer);
            host.render();
            SDL_FlushRenderer(renderer);
        };
        frame();
        frame();
        for (auto _ : state)
            frame();
        state.counters["selected"] = static_cast<double>(fixture.editor->selection.objects.size());
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_PanelFrameThousandMixed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the panel rebuilds each frame before it draws: the shared fields of
// the 1,000 objects.
void BM_SharedFieldsOfThousand(benchmark::State& state) {
    PanelOnThousand fixture;
    for (auto _ : state) {
        auto fields = qor::mapedit::sharedFields(fixture.editor->document, fixture.ids, fixture.panel->fieldContext);
        benchmark::DoNotOptimize(fields.data());
    }
}
BENCHMARK(BM_SharedFieldsOfThousand)->Unit(benchmark::kMillisecond);

void BM_FieldSetOnThousand(benchmark::State& state) {
    PanelOnThousand fixture;
    const auto fields = qor::mapedit::sharedFields(fixture.editor->document, fixture.ids, fixture.panel->fieldContext);
    const auto team = std::find_if(fields.begin(), fields.end(),
                                   [](const qor::mapedit::SharedField& f) { return f.field.key == "header.team"; });
    if (team == fields.end()) {
        state.SkipWithError("no team field");
        return;
    }
    const auto apply = fixture.panel->selectionApply(fixture.ids);
    qor::mapedit::FieldValue value = team->value;
    std::int64_t next = 0;
    for (auto _ : state) {
        value.i = 1 + (next++ % 2);
        apply(team->field, value, ~std::uint64_t{0});
    }
    state.counters["objects"] = 1000;
}
BENCHMARK(BM_FieldSetOnThousand)->Unit(benchmark::kMillisecond);

} // namespace
