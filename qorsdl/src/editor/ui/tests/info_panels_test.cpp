// The Properties, History and Problems windows over a real editor: what
// each shows for the states it reads, texts from outside shown as typed,
// and a typed value landing on the objects it was typed for.

#include "qorsdl/src/editor/core/tests/editor_fixture.h"
#include "qorsdl/src/editor/ui/editor_window.h"

#include "qorsdl/src/map_view/tests/scene_fixture.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <future>
#include <map>
#include <string>

namespace qorsdl::editor {
namespace {

using testing::addObject;
using testing::EditorTest;
using testing::FakeSession;
using testing::object;

// Drawn before the panels: begins logging every text drawn, and answers
// the properties of what it is handed.
struct LogStart : EditorTool {
    std::function<bool(MapEditor&, const qor::mapedit::Selection&)> onProperties;
    void drawPanels(MapEditor&) override { ImGui::LogToBuffer(); }
    bool properties(MapEditor& e, const qor::mapedit::Selection& s) override {
        return onProperties ? onProperties(e, s) : false;
    }
};

// Drawn after the panels: keeps the frame's texts.
struct LogEnd : EditorTool {
    std::string text;
    void drawPanels(MapEditor&) override {
        text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
    }
};

struct ProblemSession : FakeSession {
    std::map<std::uint32_t, std::string> list;
    std::map<std::uint32_t, std::string> problems() const override { return list; }
};

class PanelsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        EditorContext c = context();
        c.things = &sceneDb;
        c.markerTools = [this](MapEditor&) {
            auto made = std::make_unique<LogStart>();
            start = made.get();
            return made;
        };
        c.scriptPanel = [this](MapEditor&) {
            auto made = std::make_unique<LogEnd>();
            end = made.get();
            return made;
        };
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<EditorWindow>(e, DrawingArt{&art, nullptr, &modifiers});
            ui = made.get();
            return made;
        };
        open(std::move(c));
        editor->validatedRevision = editor->history.revision;
        frames(2);
    }
    // The texts of the frame after the window's tab is brought forward.
    std::string shown(const std::string& window) {
        MapEditor& e = *editor;
        e.showLayers = e.showToolOptions = false;
        e.showProperties = window == "Properties";
        e.showHistory = window == "History";
        e.showProblems = window == "Problems";
        e.imgui->dock().focusWindow(window);
        frames(2);
        return end->text;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            editor->frame();
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    qor::things::ThingDb sceneDb = test::sceneThings();
    qor::things::ModifierDb modifiers;
    ThingArt art{sceneDb};
    LogStart* start = nullptr;
    LogEnd* end = nullptr;
    EditorWindow* ui = nullptr;
};

TEST_F(PanelsTest, PropertiesRouteOnTheKindsSelected) {
    auto& doc = editor->document;
    doc.objects.emplace(1, object("Crate"));
    doc.setWall(qor::map::Wall{});
    qor::map::FloorTile plain;
    plain.variation = 0xFFFF;
    plain.edges = {{1, 0, 0, 3}, {7, 0, 9, 1}};
    ASSERT_TRUE(doc.setTile(10, 20, plain));
    qor::map::FloorTile odd;
    odd.tile = 200;
    ASSERT_TRUE(doc.setTile(12, 20, odd));
    std::memcpy(doc.info.title.data(), "Caf\xe9", 4);

    using S = qor::mapedit::Selection;
    S objectsAndWalls;
    objectsAndWalls.objects = {1};
    objectsAndWalls.walls = {doc.walls.begin()->first};
    S twoTiles;
    twoTiles.tiles = {{10, 20}, {12, 20}};
    struct Case {
        const char* name;
        S selection;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {"nothing",
         {},
         {"Nothing selected.", "Map: Caf\xc3\xa9", "1 walls, 2 floor tiles, 1 objects", "Map Info..."},
         {}},
        {"objects and walls",
         objectsAndWalls,
         {"2 selected", "1 objects", "1 walls", "one kind at a time", "Keep only the objects"},
         {"floor tiles", "Nothing selected."}},
        {"two tiles", twoTiles, {"2 selected", "2 floor tiles"}, {"Keep only the objects", "1 objects"}},
        {"a tile",
         S{{}, {}, {{10, 20}}},
         {"Plain", "-1", "Edges", "Blend over Sand, direction 3", "? over ?, direction 1"},
         {"selected"}},
        {"a tile of no known floor", S{{}, {}, {{12, 20}}}, {"Floor", "Tile", "12, 20"}, {"selected"}},
        {"a hole", S{{}, {}, {{14, 20}}}, {}, {"selected", "Tile", "Floor"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->selection = c.selection;
        const std::string text = shown("Properties");
        for (const auto& p : c.present)
            EXPECT_TRUE(has(text, p)) << p << " in\n" << text;
        for (const auto& a : c.absent)
            EXPECT_FALSE(has(text, a)) << a << " in\n" << text;
    }
}

// A value typed for one object commits as the field loses focus in the
// frame the selection moved to another: it lands on the first, the second
// stays selected, and what the commit removed leaves the selection.
TEST_F(PanelsTest, ATypedValueLandsOnTheObjectsItWasTypedFor) {
    for (bool removesTheNext : {false, true}) {
        SCOPED_TRACE(removesTheNext);
        auto& doc = editor->document;
        doc.objects.clear();
        doc.objects.emplace(1, object("Crate"));
        doc.objects.emplace(2, object("Crate"));
        std::vector<std::set<std::uint32_t>> committedOn;
        bool focus = true;
        std::array<char, 16> field{};
        start->onProperties = [&](MapEditor& e, const qor::mapedit::Selection& s) {
            if (focus) {
                ImGui::SetKeyboardFocusHere();
                focus = false;
            }
            ImGui::InputText("Name", field.data(), field.size());
            if (ImGui::IsItemDeactivatedAfterEdit()) {
                committedOn.push_back(s.objects);
                if (removesTheNext)
                    e.document.objects.erase(2);
            }
            return true;
        };
        editor->selection = {};
        editor->selection.objects = {1};
        editor->imgui->dock().focusWindow("Properties");
        frames(3);
        ASSERT_TRUE(editor->typingInProperties);
        ImGui::GetIO().AddInputCharacter('x');
        frames(1);
        // The click on the map: the selection changes and the field loses focus.
        editor->selection = {};
        editor->selection.objects = {2};
        ImGui::ClearActiveID();
        frames(1);
        ASSERT_EQ(committedOn.size(), 1u);
        EXPECT_EQ(committedOn[0], (std::set<std::uint32_t>{1}));
        EXPECT_EQ(editor->selection.objects, removesTheNext ? std::set<std::uint32_t>{} : std::set<std::uint32_t>{2});
        EXPECT_FALSE(editor->typingInProperties);
        start->onProperties = {};
    }
}

TEST_F(PanelsTest, HistoryRowsNumberStepsAndShowLabelsAsTyped) {
    std::string text = shown("History");
    EXPECT_TRUE(has(text, "(opened)")) << text;
    EXPECT_TRUE(has(text, "0 changes"));
    for (const char* label : {"Add a##b %d", "Same", "Same"}) {
        auto edit = addObject(editor->document);
        edit.label = label;
        ASSERT_TRUE(editor->apply(edit));
    }
    editor->undo();
    editor->validatedRevision = editor->history.revision;
    text = shown("History");
    EXPECT_TRUE(has(text, "1. Add a##b %d")) << text;
    EXPECT_TRUE(has(text, "2. Same"));
    EXPECT_TRUE(has(text, "3. Same"));
    EXPECT_TRUE(has(text, "3 changes"));
    editor->history.dropped = 5;
    text = shown("History");
    EXPECT_TRUE(has(text, "(older changes dropped)")) << text;
    EXPECT_TRUE(has(text, "6. Add a##b %d"));
    EXPECT_FALSE(has(text, "(opened)"));
}

TEST_F(PanelsTest, ProblemsSummaryTableAndSessionSection) {
    using I = qor::mapedit::Issue;
    struct Case {
        const char* name;
        std::vector<I> issues;
        bool running;
        std::vector<std::string> present, absent;
    };
    const std::vector<I> mixed = {
        {0, "wall 1,2##x", "a"}, {0, "wall 1,2##x", "b"}, {1, "map", "c %s"}, {1, "map", "d"}, {1, "map", "e"}};
    const Case cases[] = {
        {"none", {}, false, {"No problems: the game will load this map."}, {"Validating...", "Session"}},
        {"none, checking", {}, true, {"Validating..."}, {"No problems"}},
        {"mixed",
         mixed,
         false,
         {"2 errors, 3 warnings", "(saving is refused until the errors are fixed)", "wall 1,2##x", "c %s", "Error",
          "Warning"},
         {"Validating..."}},
        {"warnings only", {{1, "map", "w"}}, false, {"0 errors, 1 warnings"}, {"saving is refused"}},
        {"mixed, checking", mixed, true, {"Validating...", "wall 1,2##x"}, {"2 errors"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->issues = c.issues;
        std::promise<std::vector<I>> pending;
        if (c.running)
            editor->checkTask = pending.get_future();
        const std::string text = shown("Problems");
        for (const auto& p : c.present)
            EXPECT_TRUE(has(text, p)) << p << " in\n" << text;
        for (const auto& a : c.absent)
            EXPECT_FALSE(has(text, a)) << a << " in\n" << text;
        if (c.running) {
            pending.set_value(c.issues);
            frames(1);
        }
    }

    ProblemSession session;
    editor->session = &session;
    EXPECT_FALSE(has(shown("Problems"), "Session"));
    session.list = {{9, "stuck ##9 %d"}};
    const std::string text = shown("Problems");
    EXPECT_TRUE(has(text, "Session")) << text;
    EXPECT_TRUE(has(text, "stuck ##9 %d"));
    editor->session = nullptr;
}

} // namespace
} // namespace qorsdl::editor
