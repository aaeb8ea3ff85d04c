// The floor brush's and the edge tool's Tool Options sections and the Edge
// Rules window, drawn in real frames.

#include "qorsdl/src/editor/ui/editor_window.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>

namespace qorsdl::editor {
namespace {

qor::things::ThingDb panelThings(std::size_t edgeSets) {
    qor::things::ThingDb db = test::sceneThings();
    db.edges.clear();
    for (std::size_t i = 0; i < edgeSets; ++i) {
        qor::things::EdgeRecord& e = db.edges.emplace_back();
        e.name = i == 0 ? "BlendEdge" : "Set" + std::to_string(i);
        e.columns = 3;
        e.rows = i == 0 ? 4 : 3;
        e.images.resize(std::size_t{e.columns} * e.rows);
    }
    return db;
}

class PaintPanelsTest : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        things = panelThings(GetParam());
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("window", 1280, 800, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        EditorContext c;
        c.window = window;
        c.renderer = renderer;
        c.things = &things;
        c.userFolder = user.path();
        c.mapsFolder = user.path() / "maps";
        c.screenshotRun = true;
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<EditorWindow>(e, DrawingArt{&art, nullptr, &modifiers});
            ui = made.get();
            return made;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
    }
    void TearDown() override {
        editor.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            SDL_Event event;
            while (SDL_PollEvent(&event))
                editor->handleEvent(event);
            editor->frame();
        }
    }
    static void press(const char* windowName, const char* label) {
        ImGuiWindow* w = ImGui::FindWindowByName(windowName);
        ASSERT_NE(w, nullptr) << windowName;
        ImGui::ActivateItemByID(ImHashStr(label, 0, w->ID));
    }

    qor::things::ThingDb things;
    qor::things::ModifierDb modifiers;
    ThingArt art{things};
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    qor::testdata::TempFolder user{"qor-paint-panels-user"};
    std::unique_ptr<MapEditor> editor;
    EditorWindow* ui = nullptr;
};

TEST_P(PaintPanelsTest, HoleTrimPicksItsSetOrIsGreyedAndTheEdgeRulesButtonOpensTheWindow) {
    editor->tool = MapEditor::Tool::Floor;
    frames(2);
    press("Tool Options", "Add a hole trim");
    frames(2);
    const int want = GetParam() >= 24 ? 23 : GetParam() == 0 ? -1 : 0;
    EXPECT_EQ(ui->paint.floor.holeTrimEdge, want);
    press("Tool Options", "Edge Rules...");
    frames(2);
    EXPECT_TRUE(editor->edgeRulesRequested);
    ASSERT_NE(ImGui::FindWindowByName("Edge Rules"), nullptr);
    editor->floorTools->state.seed = 7;
    editor->floorTools->rules.setOverride(1, 0, {qor::mapedit::LapKind::Never, -1}, true);
    press("Edge Rules", "Reset to the stock rules");
    frames(2);
    EXPECT_TRUE(editor->floorTools->rules.overrides().empty());
    EXPECT_EQ(editor->floorTools->state.seed, 7u);
}

TEST_P(PaintPanelsTest, TheEdgeDirectionIsClampedIntoTheChosenSetWhenThePanelIsDrawn) {
    if (GetParam() == 0)
        GTEST_SKIP() << "no edge set";
    editor->tool = MapEditor::Tool::Edge;
    ui->paint.edge.edgeSet = 0;
    ui->paint.edge.direction = 40;
    frames(2);
    EXPECT_EQ(ui->paint.edge.direction, 13);
}

INSTANTIATE_TEST_SUITE_P(EdgeSets, PaintPanelsTest, ::testing::Values(0u, 3u, 24u));

} // namespace
} // namespace qorsdl::editor
