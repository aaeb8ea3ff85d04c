// The palette, the Layers panel and the Keyboard Shortcuts window in real
// editor frames, fed key events as the application feeds them.

#include "qorsdl/src/editor/ui/editor_window.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/tests/drawn_text.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qorsdl::editor {

using qor::mapedit::Command;
namespace {

class ChromeTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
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
    // Frames with the window's events handed over as the application does.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            SDL_Event event;
            while (SDL_PollEvent(&event))
                editor->handleEvent(event);
            editor->frame();
        }
    }
    // Presses a control of a window in the next frame.
    static void press(const char* windowName, const char* label) {
        ImGuiWindow* w = ImGui::FindWindowByName(windowName);
        ASSERT_NE(w, nullptr) << windowName;
        ImGui::ActivateItemByID(ImHashStr(label, 0, w->ID));
    }

    qor::things::ThingDb things = test::sceneThings();
    qor::things::ModifierDb modifiers;
    ThingArt art{things};
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    qor::testdata::TempFolder user{"qor-chrome-user"};
    std::unique_ptr<MapEditor> editor;
    EditorWindow* ui = nullptr;
};

TEST_F(ChromeTest, ThePaletteRunsTheHighlightedCommandOnEnterAndCloses) {
    frames(2);
    ASSERT_EQ(editor->settings.layers.grid, 1);
    editor->queueSteps("palette:grid;wait:2;key:Return;wait:2");
    frames(3);
    EXPECT_TRUE(editor->paletteOpen);
    EXPECT_TRUE(ImGui::IsPopupOpen("##palette", ImGuiPopupFlags_AnyPopupId));
    frames(6);
    EXPECT_FALSE(editor->paletteOpen);
    EXPECT_EQ(editor->settings.layers.grid, 2);
}

TEST_F(ChromeTest, AQueryMatchingNothingLeavesTheRowAtMinusOneAndEnterChoosesNothing) {
    frames(2);
    const Layers before = editor->settings.layers;
    editor->queueSteps("palette:qqqzzzxxx;wait:2;key:Down;wait:1;key:Return;wait:2");
    frames(10);
    EXPECT_TRUE(editor->paletteOpen);
    EXPECT_EQ(editor->paletteRow, -1);
    EXPECT_EQ(editor->settings.layers, before);
    editor->queueSteps("key:Escape;wait:2");
    frames(4);
    EXPECT_FALSE(editor->paletteOpen);
}

TEST_F(ChromeTest, ADisabledCommandChosenInThePaletteClosesItAndDoesNothing) {
    frames(2);
    ASSERT_FALSE(editor->registry.enabled("edit.undo"));
    ASSERT_FALSE(editor->registry.search("undo").empty());
    ASSERT_EQ(editor->registry.search("undo").front()->id, "edit.undo");
    const auto position = editor->history.position;
    editor->queueSteps("palette:undo;wait:2;key:Return;wait:2");
    frames(8);
    EXPECT_FALSE(editor->paletteOpen);
    EXPECT_EQ(editor->history.position, position);
}

TEST_F(ChromeTest, ThePaletteRanksLabelsThatStartWithTheWordFirst) {
    const auto results = editor->registry.search("sel");
    ASSERT_GE(results.size(), 3u);
    bool pastStarts = false;
    for (const Command* c : results) {
        const bool starts = toLower(c->label).starts_with("sel");
        EXPECT_FALSE(starts && pastStarts) << c->label << " after a label that does not start with sel";
        pastStarts = pastStarts || !starts;
    }
    EXPECT_EQ(results[0]->label, "Select All");
}

TEST_F(ChromeTest, TheFourRebuildingSwitchesBumpTheGenerationOncePerChange) {
    frames(3);
    struct Case {
        const char* label;
        bool Layers::*value;
        std::uint64_t bump;
    };
    for (const Case c : {Case{"Floor", &Layers::floor, 1}, Case{"Floor edges", &Layers::edges, 1},
                         Case{"Walls", &Layers::walls, 1}, Case{"Objects", &Layers::objects, 1},
                         Case{"Waypoints", &Layers::waypoints, 0}, Case{"Polygons", &Layers::polygons, 0},
                         Case{"Links", &Layers::links, 0}, Case{"Type names", &Layers::labelTypes, 0}}) {
        SCOPED_TRACE(c.label);
        const bool was = editor->settings.layers.*c.value;
        const std::uint64_t generation = editor->layerGeneration;
        press("Layers", c.label);
        frames(1);
        EXPECT_EQ(editor->settings.layers.*c.value, !was);
        press("Layers", c.label);
        frames(1);
        EXPECT_EQ(editor->settings.layers.*c.value, was);
        EXPECT_EQ(editor->layerGeneration, generation + 2 * c.bump);
    }
    const std::uint64_t generation = editor->layerGeneration;
    press("Layers", "Floor##lock");
    frames(1);
    EXPECT_TRUE(editor->settings.locks.floor);
    EXPECT_TRUE(editor->settings.layers.floor);
    EXPECT_EQ(editor->layerGeneration, generation);
}

TEST_F(ChromeTest, TheLayersCombosShowOnlyTheirThreeEntries) {
    frames(2);
    editor->settings.layers.grid = 7;
    editor->settings.layers.extents = -3;
    editor->settings.layers.pendingView = 2;
    frames(1);
    EXPECT_EQ(editor->settings.layers.grid, 2);
    EXPECT_EQ(editor->settings.layers.extents, 0);
    EXPECT_EQ(editor->settings.layers.pendingView, 2);
}

TEST_F(ChromeTest, TheShortcutsWindowOpensWithItsCommandAndItsCloseBoxClearsTheFlag) {
    frames(2);
    editor->registry.run("help.keys");
    frames(2);
    ImGuiWindow* w = ImGui::FindWindowByName("Keyboard Shortcuts");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Active);
    editor->shortcutsRequested = false;
    frames(1);
    EXPECT_FALSE(w->Active);
}

// The Tool Options panel follows the tool: the Select section's controls
// set the settings at once, and key 2 puts the wall options there in the
// same frame.
TEST_F(ChromeTest, ToolOptionsFollowTheToolAndTheSelectSectionSetsItsSettings) {
    frames(2);
    press("Tool Options", "Lasso");
    frames(1);
    EXPECT_EQ(editor->settings.regionShape, 2);
    press("Tool Options", "Floor##ca");
    frames(1);
    EXPECT_FALSE(editor->settings.copyKinds.tiles);
    EXPECT_TRUE(editor->settings.copyKinds.walls);
    press("Tool Options", "###copyArea");
    frames(1);
    EXPECT_TRUE(editor->areaCopyArmed);
    editor->cancelOrDeselect();
    EXPECT_FALSE(editor->areaCopyArmed);

    editor->queueSteps("key:2");
    frames(3);
    ASSERT_EQ(editor->tool, MapEditor::Tool::Wall);
    press("Tool Options", "Place");
    frames(1);
    EXPECT_EQ(ui->paint.wall.mode, WallMode::Place);
}

// At 1280 x 800 the default layout shares the right column between
// Properties and Tool Options (with the Minimap docked beside it): each has
// room to be used, the wall tool's options from its modes to its kind
// without scrolling; choosing Place unfolds the facings.
// Offline the toolbar's last group is Validate. Marks stand between the
// groups of a row: one before Validate unless Validate starts a row, and
// none at a row's start or end (the row wraps at 1280 pixels).
TEST_F(ChromeTest, MarksStandBetweenToolbarGroupsAndNoneEndsARow) {
    frames(3);
    struct Glyph {
        char c;
        ImVec2 at;
    };
    std::vector<Glyph> glyphs;
    std::optional<ImVec2> validate;
    for (const testing::DrawnText& r : testing::drawnGlyphRuns()) {
        for (std::size_t i = 0; i < r.glyphs.size(); ++i)
            glyphs.push_back({r.text[i], r.glyphs[i]});
        if (const std::size_t at = r.text.find("Validate"); at != std::string::npos && !validate)
            validate = r.glyphs[at];
    }
    ASSERT_TRUE(validate);
    // The toolbar's rows: those under the menu bar down to Validate's.
    const float menuRow = std::min_element(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) {
                              return a.at.y < b.at.y;
                          })->at.y;
    std::map<float, std::vector<const Glyph*>> rows;
    for (const Glyph& g : glyphs)
        if (g.at.y > menuRow + 2 && g.at.y <= validate->y + 2)
            rows[std::round(g.at.y)].push_back(&g);
    ASSERT_GE(rows.size(), 1u);
    int marks = 0;
    for (auto& [y, row] : rows) {
        std::sort(row.begin(), row.end(), [](const Glyph* a, const Glyph* b) { return a->at.x < b->at.x; });
        EXPECT_NE(row.front()->c, '|') << "a row starts with a mark at y " << y;
        EXPECT_NE(row.back()->c, '|') << "a row ends with a mark at y " << y;
        EXPECT_LT(row.back()->at.x, 1260.0f) << "a group runs past the window's edge at y " << y;
        marks += static_cast<int>(std::count_if(row.begin(), row.end(), [](const Glyph* g) { return g->c == '|'; }));
    }
    EXPECT_GE(marks, 4) << "between the groups";
    // Just before Validate: a mark, or nothing on its row.
    const std::vector<const Glyph*>& last = rows.rbegin()->second;
    const auto before = std::find_if(last.rbegin(), last.rend(), [&](const Glyph* g) { return g->at.x < validate->x; });
    if (before != last.rend()) {
        EXPECT_EQ((*before)->c, '|');
    }
}

TEST_F(ChromeTest, TheDefaultLayoutGivesToolOptionsRoomAt1280x800) {
    editor->tool = MapEditor::Tool::Wall;
    frames(4);
    const ImGuiWindow* w = ImGui::FindWindowByName("Tool Options");
    ASSERT_NE(w, nullptr);
    EXPECT_GE(w->InnerRect.GetHeight(), 250.0f);
    EXPECT_EQ(w->Scroll.y, 0.0f);
    bool facingsShown = false, windowKindShown = false;
    for (const testing::DrawnText& run : testing::drawnGlyphRuns()) {
        if (run.glyphs.empty())
            continue;
        const ImVec2 at = run.glyphs.front();
        const bool across = at.x >= w->InnerRect.Min.x && at.x < w->InnerRect.Max.x && at.y >= w->InnerRect.Min.y;
        if (run.text == "Facing")
            facingsShown |= across && at.y + ImGui::GetFontSize() <= w->InnerRect.Max.y;
        if (run.text == "Window")
            windowKindShown |= across && at.y + ImGui::GetFontSize() <= w->InnerRect.Max.y;
    }
    EXPECT_TRUE(facingsShown) << "Tool Options is " << w->InnerRect.GetHeight() << " high";
    EXPECT_TRUE(windowKindShown) << "Tool Options is " << w->InnerRect.GetHeight() << " high";
    ui->paint.wall.mode = WallMode::Place;
    frames(3);
    const std::vector<testing::DrawnText> runs = testing::drawnGlyphRuns();
    EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [](const auto& run) { return run.text == "Auto-facing"; }));
    const ImGuiWindow* properties = ImGui::FindWindowByName("Properties");
    ASSERT_NE(properties, nullptr);
    EXPECT_GE(properties->InnerRect.GetHeight(), 300.0f);
}

// Ctrl+A in a text field selects its text, as the window's events bring
// it: what is typed next replaces the text (the map's Select All is not
// run while a field has the keyboard).
TEST_F(ChromeTest, CtrlAInATextFieldSelectsItsText) {
    editor->shortcutsRequested = true;
    frames(3);
    ImGuiWindow* w = ImGui::FindWindowByName("Keyboard Shortcuts");
    ASSERT_NE(w, nullptr);
    const ImGuiID field = ImHashStr("##kf", 0, w->ID);
    ImGui::ActivateItemByID(field);
    frames(2);
    ASSERT_EQ(ImGui::GetActiveID(), field);
    const auto push = [&](SDL_EventType type, SDL_Keycode key, SDL_Scancode code, SDL_Keymod mod) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.key = key;
        e.key.scancode = code;
        e.key.mod = mod;
        e.key.down = type == SDL_EVENT_KEY_DOWN;
        SDL_PushEvent(&e);
    };
    const auto text = [&](const char* typed) {
        SDL_Event e{};
        e.type = SDL_EVENT_TEXT_INPUT;
        e.text.windowID = SDL_GetWindowID(window);
        e.text.text = typed;
        SDL_PushEvent(&e);
        frames(2);
    };
    const auto typed = [&] {
        const ImGuiInputTextState* state = ImGui::GetInputTextState(field);
        return state ? std::string(state->TextA.Data, static_cast<std::size_t>(state->TextLen)) : std::string();
    };
    text("wall");
    ASSERT_EQ(typed(), "wall");
    const std::size_t selected = editor->selection.objects.size();
    push(SDL_EVENT_KEY_DOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, SDL_KMOD_LCTRL);
    push(SDL_EVENT_KEY_DOWN, SDLK_A, SDL_SCANCODE_A, SDL_KMOD_LCTRL);
    frames(1);
    push(SDL_EVENT_KEY_UP, SDLK_A, SDL_SCANCODE_A, SDL_KMOD_LCTRL);
    push(SDL_EVENT_KEY_UP, SDLK_LCTRL, SDL_SCANCODE_LCTRL, SDL_KMOD_NONE);
    frames(2);
    text("door");
    EXPECT_EQ(typed(), "door");
    EXPECT_EQ(editor->selection.objects.size(), selected);

    // A quick hand (or a tool that types) lets go of Ctrl before the A,
    // both between the same two frames as the press of A.
    push(SDL_EVENT_KEY_DOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, SDL_KMOD_LCTRL);
    frames(1);
    push(SDL_EVENT_KEY_DOWN, SDLK_A, SDL_SCANCODE_A, SDL_KMOD_LCTRL);
    push(SDL_EVENT_KEY_UP, SDLK_LCTRL, SDL_SCANCODE_LCTRL, SDL_KMOD_NONE);
    push(SDL_EVENT_KEY_UP, SDLK_A, SDL_SCANCODE_A, SDL_KMOD_NONE);
    frames(3);
    text("gate");
    EXPECT_EQ(typed(), "gate");
    EXPECT_EQ(editor->selection.objects.size(), selected);
}

// Opening the material picker clears the filter typed the last time.
TEST_F(ChromeTest, ReopeningTheMaterialPickerClearsItsFilter) {
    editor->tool = MapEditor::Tool::Wall;
    frames(2);
    const char typed[] = "STONE";
    std::copy(std::begin(typed), std::end(typed), ui->paint.pickerFilter.begin());
    ImGuiWindow* w = ImGui::FindWindowByName("Tool Options");
    ASSERT_NE(w, nullptr);
    ImGui::ActivateItemByID(ImHashStr("##pick", 0, ImHashStr("wallmat", 0, w->ID)));
    frames(2);
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_EQ(ui->paint.pickerFilter[0], '\0');
}

// The Properties panel of three selected walls: each change is one edit of
// all three; a secret flag goes to the secret walls only.
TEST_F(ChromeTest, TheWallPropertiesChangeEverySelectedWallInOneEdit) {
    frames(2);
    for (const std::uint8_t x : {10, 12, 14}) {
        qor::map::Wall w;
        w.x = w.y = x;
        editor->document.setWall(w);
        editor->selection.walls.insert({x, x});
    }
    editor->selection.changed();
    const std::size_t steps = editor->history.steps.size();
    press("Properties", "Breakable");
    frames(1);
    ASSERT_EQ(editor->history.steps.size(), steps + 1);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Make breakable");
    for (const std::uint8_t x : {10, 12, 14})
        EXPECT_TRUE(editor->document.wallAt({x, x})->destructable);

    editor->selection.walls = {{12, 12}};
    frames(1);
    press("Properties", "Secret");
    frames(1);
    EXPECT_TRUE(editor->document.wallAt({12, 12})->hasSecret);
    EXPECT_EQ(editor->document.wallAt({12, 12})->secret.state, 1);
    // The first selected wall is the secret one: its block is shown.
    editor->selection.walls = {{12, 12}, {14, 14}};
    frames(1);
    press("Properties", "Opens when touched");
    frames(1);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Secret wall flags");
    EXPECT_EQ(editor->document.wallAt({12, 12})->secret.flags, 2);
    EXPECT_FALSE(editor->document.wallAt({14, 14})->hasSecret);
}

} // namespace
} // namespace qorsdl::editor
