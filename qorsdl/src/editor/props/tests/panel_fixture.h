#pragma once

// The property panel on a real map editor without a window, a clock the
// test moves, and a Dear ImGui context of the test's own: each frame draws
// what the test asks inside one window, records the text drawn and where
// each glyph went, so that a test can read the panel and click on it.

#include "mapedit/commands/new_objects.h"
#include "mapedit/placing/type_palette.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/props/property_panel.h"
#include "qorsdl/src/imgui_host/tests/drawn_text.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl::props::testing {

inline const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addType("Crate", {"CLASS = IMMOBILE"});
        b.addType("Bat", {"CLASS = MONSTER"});
        b.addType("Zombie", {"CLASS = MONSTER"});
        b.addType("Lamp", {"CLASS = IMMOBILE", "XFER = InvisibleLightXfer"});
        b.addType("Gate", {"CLASS = IMMOBILE", "XFER = TransporterXfer"});
        b.addType("Rune", {"CLASS = IMMOBILE", "XFER = GlyphXfer"});
        b.addType("Apple", {"CLASS = FOOD", "PICKUP = FoodPickup"});
        b.addType("Pit", {"CLASS = IMMOBILE", "XFER = HoleXfer"});
        b.addType("Sentinel", {"CLASS = IMMOBILE", "XFER = SentryXfer"});
        b.addType("Lift", {"CLASS = IMMOBILE", "XFER = ElevatorXfer"});
        b.addType("Doorway", {"CLASS = IMMOBILE", "XFER = ExitXfer"});
        b.addType("Ogre", {"CLASS = MONSTER", "XFER = MonsterXfer"});
        b.addType("Guard", {"CLASS = MONSTER", "XFER = NPCXfer"});
        b.addType("Spawner", {"CLASS = IMMOBILE", "XFER = MonsterGeneratorXfer"});
        b.addType("Merchant", {"CLASS = MONSTER", "SUBCLASS = SHOPKEEPER", "XFER = MonsterXfer"});
        b.addType("Sword", {"CLASS = WEAPON", "PICKUP = WeaponPickup", "XFER = WeaponXfer"});
        b.addType("Scroll", {"CLASS = READABLE", "PICKUP = SpellRewardPickup", "XFER = SpellRewardXfer"});
        b.addType("Reward", {"CLASS = IMMOBILE", "XFER = RewardMarkerXfer"});
        return b.parsed();
    }();
    return db;
}

// The object tools as far as the panel asks: a palette of the test's
// types and a browser type.
struct FakeObjectTools : editor::EditorTool {
    std::unique_ptr<qor::mapedit::TypePalette> palette;
    std::string browser;
    qor::mapedit::NewObjects* maker = nullptr;
    const qor::things::ModifierDb* modifiers = nullptr;
    std::string browserType(const MapEditor&) const override { return browser; }
    const qor::things::ModifierDb* modifierTable(const MapEditor&) const override { return modifiers; }
    qor::mapedit::NewObjects* newObjects(MapEditor&) override { return maker; }
    const qor::mapedit::TypePalette* typePalette(const MapEditor&) const override { return palette.get(); }
};

inline qor::mapedit::DocObject object(const char* type, std::uint32_t extent, bool details = false) {
    qor::mapedit::DocObject o;
    o.typeName = type;
    o.header.x = 100;
    o.header.y = 100;
    o.header.extent = extent;
    o.header.detailsFlag = details ? 1 : 0;
    if (details) {
        o.header.details.emplace();
        o.header.details->onPickup.emplace();
        o.header.details->decay = 0;
    }
    return o;
}

using editor::testing::DrawnText;

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor::EditorContext c;
        c.things = &things();
        c.mapsFolder = maps.path();
        c.userFolder = user.path();
        c.clock = [this] { return ticks; };
        c.objectTools = [this](MapEditor&) {
            auto tools = std::make_unique<FakeObjectTools>();
            tools->palette = std::make_unique<qor::mapedit::TypePalette>(things());
            tools->modifiers = modifierTable;
            objectTools = tools.get();
            return tools;
        };
        c.propertyPanel = [](MapEditor& e) { return std::make_unique<PropertyPanel>(e); };
        editor = std::make_unique<MapEditor>(std::move(c));
        MapEditor::NewMapOptions bare = editor->newMapOptions;
        bare.flooredSize = 0;
        bare.startInMiddle = false;
        editor->newMap(bare);
        panel = static_cast<PropertyPanel*>(editor->propertyPanel.get());
        imgui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 2000);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.ConfigInputTrickleEventQueue = false;
        // Every ASCII glyph baked before the test's frames: a glyph baked
        // later may grow the atlas and move the others' texture corners.
        std::string ascii;
        for (char ch = ' '; ch < 127; ++ch)
            ascii += ch;
        frame([&] { ImGui::TextUnformatted(ascii.c_str()); });
        frame([&] { ImGui::TextUnformatted(ascii.c_str()); });
        SDL_GetLogOutputFunction(&oldLog, &oldLogData);
        SDL_SetLogOutputFunction(
            [](void* self, int, SDL_LogPriority, const char* message) {
                static_cast<PanelTest*>(self)->logged.emplace_back(message);
            },
            this);
    }
    // The game's modifier table the object tools hand on; set before SetUp.
    const qor::things::ModifierDb* modifierTable = nullptr;

    void TearDown() override {
        SDL_SetLogOutputFunction(oldLog, oldLogData);
        ImGui::DestroyContext(imgui);
        editor.reset();
    }

    std::uint32_t add(qor::mapedit::DocObject o) {
        const std::uint32_t id = editor->document.nextObjectId;
        EXPECT_TRUE(editor->apply({"Add " + o.typeName, {qor::mapedit::AddObjectsOp{{{id, std::move(o)}}}}}));
        return id;
    }
    void selectIds(std::vector<std::uint32_t> ids) {
        qor::mapedit::Selection s;
        s.objects.insert(ids.begin(), ids.end());
        editor->select(s);
    }
    bool step(const std::string& text) { return panel->runStep(*editor, text); }
    std::uint64_t undoSteps() const { return editor->absolutePosition(); }
    const qor::mapedit::DocObject& at(std::uint32_t id) const { return editor->document.objects.at(id); }

    // One frame drawing `body` inside the window "Properties".
    void frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(windowWidth, 2000));
        ImGui::Begin("Properties", nullptr, ImGuiWindowFlags_NoDecoration);
        // Depth 0: logging must not open closed tree nodes.
        ImGui::LogToBuffer(0);
        body();
        shownText = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
        glyphRuns = editor::testing::drawnGlyphRuns();
    }
    void frame() {
        frame([this] { panel->draw(editor->selection); });
    }

    // Where a text was drawn (blanks ignored); fails the test when nowhere.
    ImVec2 where(const std::string& wanted) const {
        return editor::testing::whereDrawn(glyphRuns, wanted, editor::testing::Pick::First);
    }
    // The same, for the text drawn last (a popup's row over a combo's).
    ImVec2 whereLast(const std::string& wanted) const {
        return editor::testing::whereDrawn(glyphRuns, wanted, editor::testing::Pick::Last);
    }
    // The colour of a run of glyphs (blanks left out), 0 when not drawn.
    ImU32 glyphColour(const std::string& squeezed) const {
        for (const DrawnText& run : glyphRuns)
            if (run.text.find(squeezed) != std::string::npos)
                return run.colour;
        return 0;
    }
    bool shows(const std::string& text) const { return shownText.find(text) != std::string::npos; }

    // Presses and lets go of the left button at a point, a frame each.
    void click(ImVec2 p, const std::function<void()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(p.x, p.y);
        frame(body);
        io.AddMouseButtonEvent(0, true);
        frame(body);
        io.AddMouseButtonEvent(0, false);
        frame(body);
    }
    void click(ImVec2 p) {
        click(p, [this] { panel->draw(editor->selection); });
    }
    // Clicks into the box showing `shown`, selects all, types and leaves.
    void retype(const std::string& shown, const std::string& text) {
        const auto body = [this] { panel->draw(editor->selection); };
        click(where(shown), body);
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(ImGuiMod_Ctrl, true);
        io.AddKeyEvent(ImGuiKey_A, true);
        frame(body);
        io.AddKeyEvent(ImGuiKey_A, false);
        io.AddKeyEvent(ImGuiMod_Ctrl, false);
        frame(body);
        type(text, body);
        idle(body);
    }
    // Frames enough for the next press not to count as a double click.
    void idle(const std::function<void()>& body) {
        for (int i = 0; i < 30; ++i)
            frame(body);
    }
    // Escape twice: out of a popup's text field, then out of the popup.
    void escape(const std::function<void()>& body) {
        for (int i = 0; i < 2; ++i) {
            ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, true);
            frame(body);
            ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, false);
            frame(body);
        }
    }
    // Types into the box with the keyboard, then Enter leaves it.
    void type(const std::string& text, const std::function<void()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddInputCharactersUTF8(text.c_str());
        frame(body);
        io.AddKeyEvent(ImGuiKey_Enter, true);
        frame(body);
        io.AddKeyEvent(ImGuiKey_Enter, false);
        frame(body);
    }

    qor::testdata::TempFolder user{"qor-props-user"};
    qor::testdata::TempFolder maps{"qor-props-maps"};
    std::uint64_t ticks = 100000;
    std::unique_ptr<MapEditor> editor;
    PropertyPanel* panel = nullptr;
    FakeObjectTools* objectTools = nullptr;
    ImGuiContext* imgui = nullptr;
    std::string shownText;
    std::vector<DrawnText> glyphRuns;
    // The Properties window's width in the frames drawn.
    float windowWidth = 600;
    std::vector<std::string> logged;

private:
    SDL_LogOutputFunction oldLog = nullptr;
    void* oldLogData = nullptr;
};

} // namespace qorsdl::props::testing
