// The Properties, History and Problems windows over a real editor: what
// each shows for the states it reads, texts from outside shown as typed,
// and a typed value landing on the objects it was typed for.

#include "qorsdl/src/editor/core/tests/editor_fixture.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/imgui_host/problem_table.h"

#include "qorsdl/src/map_view/tests/scene_fixture.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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
    void drawPanels(MapEditor&) override {
        if (GImGui->LogEnabled)
            ImGui::LogFinish();
        ImGui::LogToBuffer();
    }
    bool properties(MapEditor& e, const qor::mapedit::Selection& s) override {
        return onProperties ? onProperties(e, s) : false;
    }
};

// Drawn after the panels: keeps the frame's texts.
// Stands in for the script panel: its section's counts are the test's.
struct LogEnd : EditorTool {
    std::string text;
    std::array<std::size_t, 2> counts{0, 0};
    std::vector<std::string> rows; // its section's rows, one line each
    void drawPanels(MapEditor&) override { text = GImGui->LogBuffer.c_str(); }
    std::array<std::size_t, 2> problemCounts(MapEditor&) override { return counts; }
    void problems(MapEditor&) override {
        for (const std::string& row : rows)
            ImGui::TextUnformatted(row.c_str());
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
        // Drawn after the modal dialogs: keeps the frame's texts up to them.
        c.hostSessionDialog = [this](MapEditor&) { dialogText = GImGui->LogBuffer.c_str(); };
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
    // Frames as the application runs them: the events the steps pushed
    // reach the editor first.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            SDL_Event event;
            while (SDL_PollEvent(&event))
                editor->handleEvent(event);
            editor->frame();
        }
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    qor::things::ThingDb sceneDb = test::sceneThings();
    qor::things::ModifierDb modifiers;
    ThingArt art{sceneDb};
    LogStart* start = nullptr;
    LogEnd* end = nullptr;
    EditorWindow* ui = nullptr;
    std::string dialogText;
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
         {"Nothing selected.", "Map: Caf\xc3\xa9", "1 wall, 2 floor tiles, 1 object,", "Map Info..."},
         {}},
        {"objects and walls",
         objectsAndWalls,
         {"2 selected", "1 object", "1 wall", "one kind at a time", "Keep only the objects"},
         {"floor tiles", "Nothing selected."}},
        {"two tiles", twoTiles, {"2 selected", "2 floor tiles"}, {"Keep only the objects", "1 object"}},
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
        if (editor->history.steps.size() == 1) {
            text = shown("History");
            EXPECT_TRUE(has(text, "1 change")) << text;
            EXPECT_FALSE(has(text, "1 changes")) << text;
        }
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
        std::array<std::size_t, 2> script{0, 0};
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
        {"warnings only", {{1, "map", "w"}}, false, {"0 errors, 1 warning"}, {"saving is refused", "1 warnings"}},
        // The script's rows count with the map's; only the map's errors
        // refuse a save.
        {"the script's too", {{1, "map", "w"}}, false, {"1 error, 3 warnings"}, {"saving is refused"}, {1, 2}},
        {"the script's alone", {}, false, {"0 errors, 1 warning"}, {"No problems"}, {0, 1}},
        {"mixed, checking", mixed, true, {"Validating...", "wall 1,2##x"}, {"2 errors"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->issues = c.issues;
        end->counts = c.script;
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

    end->counts = {0, 0};
    ProblemSession session;
    editor->session = &session;
    EXPECT_FALSE(has(shown("Problems"), "Session"));
    session.list = {{9, "stuck ##9 %d"}};
    const std::string text = shown("Problems");
    EXPECT_TRUE(has(text, "Session")) << text;
    EXPECT_TRUE(has(text, "stuck ##9 %d"));
    editor->session = nullptr;
}

// Every counted row can be scrolled to, whatever the script's section
// holds: the map's table lays out all its rows in the panel's own scroll
// (not in a box of whatever height the sections leave), and stepping the
// panel down its whole height brings the table's top and its end into view.
TEST_F(PanelsTest, EveryProblemRowIsReachableUnderALongScriptSection) {
    using I = qor::mapedit::Issue;
    struct Case {
        const char* name;
        std::size_t scriptRows;
        std::vector<I> issues;
    };
    const Case cases[] = {
        {"one warning beside two script rows", 2, {{1, "map", "no PlayerStart: nobody can join"}}},
        {"three beside a section taller than the panel",
         80,
         {{0, "object 7", "first of three"}, {1, "object 8", "second of three"}, {1, "map", "last of three"}}},
        {"no script rows", 0, {{1, "map", "alone"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->issues = c.issues;
        end->rows.clear();
        for (std::size_t i = 0; i < c.scriptRows; ++i)
            end->rows.push_back("script row " + std::to_string(i));
        end->counts = {0, c.scriptRows};
        std::string seen = shown("Problems");
        ImGuiWindow* panel = ImGui::FindWindowByName("Problems");
        ASSERT_NE(panel, nullptr);
        ASSERT_GT(panel->InnerRect.GetHeight(), 20.0f);
        bool topShown = false, endShown = false;
        for (int step = 0; step < 200; ++step) {
            const ImGuiTable* table = ImGui::TableFindByID(panel->GetID("##issues"));
            ASSERT_NE(table, nullptr);
            const float rows = static_cast<float>(c.issues.size() + 1) * ImGui::GetTextLineHeight();
            EXPECT_GE(table->OuterRect.GetHeight(), rows);
            topShown = topShown || (table->OuterRect.Min.y >= panel->InnerRect.Min.y - 1 &&
                                    table->OuterRect.Min.y < panel->InnerRect.Max.y);
            endShown = endShown || (table->OuterRect.Max.y <= panel->InnerRect.Max.y + 1 &&
                                    table->OuterRect.Max.y > panel->InnerRect.Min.y);
            if (panel->Scroll.y >= panel->ScrollMax.y)
                break;
            ImGui::SetScrollY(panel, panel->Scroll.y + panel->InnerRect.GetHeight() / 2);
            frames(1);
            seen += end->text;
        }
        EXPECT_TRUE(topShown);
        EXPECT_TRUE(endShown);
        for (const I& issue : c.issues)
            EXPECT_TRUE(has(seen, issue.text)) << issue.text;
        ImGui::SetScrollY(panel, 0);
        frames(2);
    }
    editor->issues.clear();
    end->rows.clear();
    end->counts = {0, 0};
}

// A problems table's columns in a region of a given width: the place as
// wide as its text up to a third, the text the rest; too narrow a region
// stacks the place over the text rather than wrap it a letter a line.
TEST(ProblemColumnsTest, ColumnsFitTheirTextsAndANarrowRegionStacks) {
    struct Case {
        float region, where;
        ProblemColumns want;
    };
    const Case cases[] = {
        {1000, 120, {70, 120, 810, false}}, {1000, 500, {70, 333.3333f, 596.6667f, false}},
        {400, 120, {70, 120, 210, false}},  {300, 120, {70, 0, 230, true}},
        {50, 120, {70, 0, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        const ProblemColumns got = problemColumns(c.region, 70, c.where, 208);
        EXPECT_EQ(got.stacked, c.want.stacked);
        EXPECT_NEAR(got.severity, c.want.severity, 0.01);
        EXPECT_NEAR(got.where, c.want.where, 0.01);
        EXPECT_NEAR(got.problem, c.want.problem, 0.01);
    }
}

// Save As checks the typed name every frame, saves on Enter only while the
// name is accepted, and a cancel drops what waited for the save.
TEST_F(PanelsTest, SaveAsChecksTheNameAndCancelDropsTheWaitingAction) {
    auto& e = *editor;
    std::filesystem::create_directories(e.context.mapsFolder / "taken");
    struct Case {
        const char* name;
        const char* line;
        bool saves;
    };
    const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
    const std::string writes = "Writes fresh" + separator + "fresh.map, .qxz and .qxe";
    const Case cases[] = {
        {"", nullptr, false},
        {"much too long a name", nullptr, false},
        {"taken", "A map with this name is there: saving replaces it (you are asked first).", true},
        {"fresh", writes.c_str(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.mapName.clear();
        e.saveAsName.fill('\0');
        std::memcpy(e.saveAsName.data(), c.name, std::strlen(c.name));
        e.saveAsOpen = true;
        frames(3);
        EXPECT_TRUE(has(dialogText, "Into ")) << dialogText;
        if (c.line)
            EXPECT_TRUE(has(dialogText, c.line)) << dialogText;
        else
            EXPECT_FALSE(has(dialogText, "Writes ")) << dialogText;
        e.queueSteps("key:Return;wait:2");
        frames(6);
        // Another map of the name is replaced only once the question says so.
        EXPECT_EQ(e.question.has_value(), std::string(c.name) == "taken");
        if (e.question) {
            EXPECT_EQ(e.question->title, "Replace the Map?");
            EXPECT_TRUE(e.mapName.empty());
            EXPECT_TRUE(e.answerQuestion("Replace"));
            frames(2);
        }
        EXPECT_EQ(e.mapName, c.saves ? c.name : "") << e.problemText;
        if (!c.saves) {
            e.queueSteps("key:Escape;wait:2");
            frames(6);
        }
        EXPECT_EQ(ImGui::FindWindowByName("Save As") ? ImGui::FindWindowByName("Save As")->Active : false, false);
    }
    // The map's own save name names what it writes.
    e.saveAsOpen = true;
    frames(3);
    EXPECT_TRUE(has(dialogText, writes)) << dialogText;
    bool ran = false;
    e.afterSave = [&ran] { ran = true; };
    e.queueSteps("key:Escape;wait:2");
    frames(6);
    EXPECT_FALSE(e.afterSave);
    EXPECT_FALSE(ran);
}

TEST_F(PanelsTest, OpenMapRescansAsItOpens) {
    auto& e = *editor;
    std::filesystem::create_directories(e.context.mapsFolder / "Manor");
    std::ofstream(e.context.mapsFolder / "Manor" / "MANOR.MAP") << "x";
    e.openMapDialog = true;
    frames(3);
    ASSERT_EQ(e.mapList.size(), 1u);
    EXPECT_EQ(e.mapList[0].name, "Manor");
    EXPECT_TRUE(has(dialogText, "Manor")) << dialogText;
    ASSERT_NE(ImGui::FindWindowByName("Open Map"), nullptr);
    EXPECT_TRUE(ImGui::FindWindowByName("Open Map")->Active);
    e.queueSteps("key:Escape;wait:2");
    frames(6);
    EXPECT_FALSE(ImGui::FindWindowByName("Open Map")->Active);
}

std::string areaLabelFor(std::int32_t cells) {
    return cells == 0 ? "No floor" : std::to_string(cells) + " x " + std::to_string(cells) + " cells";
}

// Presses a button of a window as a click would, on the next frame.
void press(const char* window, const char* button) {
    ImGuiWindow* w = ImGui::FindWindowByName(window);
    ASSERT_NE(w, nullptr) << window;
    ImGui::ActivateItemByID(ImHashStr(button, 0, w->ID));
}

TEST_F(PanelsTest, NewMapCreatesFromTheOptionsAndCancelKeepsTheDocument) {
    auto& e = *editor;
    struct Case {
        const char* name;
        std::int32_t floored;
        std::uint32_t types;
        const char* status;
    };
    const Case cases[] = {
        {"defaults", 64, 4, "Started a new map (64 x 64 cells of floor)"},
        {"no floor, no game types", 0, 0, "Started a new map (no floor)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.newMapOptions.flooredSize = c.floored;
        e.newMapOptions.gameTypes = c.types;
        e.newMapRequested = true;
        frames(3);
        EXPECT_TRUE(has(dialogText, "Game types")) << dialogText;
        EXPECT_TRUE(has(dialogText, areaLabelFor(c.floored)));
        press("New Map", "Create");
        frames(3);
        EXPECT_EQ(e.statusText, c.status);
        EXPECT_EQ(e.document.info.gameTypes, c.types);
        EXPECT_EQ(e.document.tiles.tileCount() > 0, c.floored > 0);
        EXPECT_EQ(std::string(e.document.info.title.data()), "Untitled");
        EXPECT_EQ(e.newMapOptions.title, "Untitled");
        EXPECT_FALSE(ImGui::FindWindowByName("New Map")->Active);
    }
    // Cancel and Escape leave the document and its history as they were.
    ASSERT_TRUE(e.apply(addObject(e.document)));
    const auto objects = e.document.objects.size();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        e.newMapRequested = true;
        frames(3);
        if (escape)
            e.queueSteps("key:Escape;wait:2");
        else
            press("New Map", "Cancel");
        frames(6);
        EXPECT_FALSE(ImGui::FindWindowByName("New Map")->Active);
        EXPECT_EQ(e.document.objects.size(), objects);
        EXPECT_EQ(e.history.steps.size(), 1u);
    }
}

bool showing(const char* window) {
    const ImGuiWindow* w = ImGui::FindWindowByName(window);
    return w && w->Active;
}

TEST_F(PanelsTest, TheStartScreenOpensMapsAfterARescanOrStartsBlank) {
    auto& e = *editor;
    std::filesystem::create_directories(e.context.mapsFolder / "Mine");
    std::ofstream(e.context.mapsFolder / "Mine" / "mine.map") << "x";
    const auto objects = e.document.objects.size();
    e.startScreenRequested = true;
    frames(3);
    EXPECT_TRUE(showing("Map Editor##start"));
    press("Map Editor##start", "Start with a blank map");
    frames(3);
    EXPECT_FALSE(showing("Map Editor##start"));
    EXPECT_EQ(e.document.objects.size(), objects);
    EXPECT_TRUE(e.mapList.empty());

    e.startScreenRequested = true;
    frames(3);
    press("Map Editor##start", "Open Map...");
    frames(3);
    EXPECT_FALSE(showing("Map Editor##start"));
    EXPECT_TRUE(showing("Open Map"));
    ASSERT_EQ(e.mapList.size(), 1u);
    EXPECT_EQ(e.mapList[0].name, "Mine");
}

// Save in Unsaved Changes on an unnamed map goes through Save As: the
// waiting action runs after it saved, never after a cancel; Don't Save
// runs it at once; Cancel and Escape drop it.
TEST_F(PanelsTest, UnsavedChangesRunsTheWaitingActionOnlyAfterASave) {
    auto& e = *editor;
    struct Case {
        const char* name;
        const char* button; // null: Escape
        bool thenSave;      // in the Save As that opens
        bool runs;
    };
    const Case cases[] = {
        {"save, then Save As", "Save", true, true}, {"save, then cancel Save As", "Save", false, false},
        {"don't save", "Don't Save", false, true},  {"cancel", "Cancel", false, false},
        {"escape", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.mapName.clear();
        ASSERT_TRUE(e.apply(addObject(e.document)));
        e.validatedRevision = e.history.revision;
        int ran = 0;
        e.guarded(MapEditor::Pending::NewMap, [&ran] { ++ran; });
        ASSERT_EQ(ran, 0);
        frames(3);
        ASSERT_TRUE(showing("Unsaved Changes"));
        if (c.button)
            press("Unsaved Changes", c.button);
        else
            e.queueSteps("key:Escape;wait:2");
        frames(6);
        EXPECT_FALSE(showing("Unsaved Changes"));
        EXPECT_EQ(e.pendingKind, MapEditor::Pending::None);
        if (std::string(c.button ? c.button : "") == "Save") {
            ASSERT_TRUE(showing("Save As"));
            // A new map has no name to suggest: one is typed.
            e.queueSteps(c.thenSave ? "text:named;wait:2;key:Return;wait:2" : "key:Escape;wait:2");
            frames(8);
            EXPECT_FALSE(showing("Save As"));
            EXPECT_EQ(e.mapName, c.thenSave ? "named" : "");
        }
        EXPECT_EQ(ran, c.runs ? 1 : 0);
        EXPECT_FALSE(e.afterSave);
    }
}

// A map opened from another folder: Save in Unsaved Changes asks where it
// goes first, and the close waiting behind both boxes goes on only after
// Save There.
TEST_F(PanelsTest, TheCloseWaitsThroughSaveIntoTheMapsFolder) {
    auto& e = *editor;
    ASSERT_TRUE(e.saveAs("mine")) << e.problemText;
    qor::testdata::TempFolder other{"qor-panels-other"};
    const std::filesystem::path outside = other.path() / "mine.map";
    std::filesystem::copy_file(e.mapPath, outside);
    constexpr const char* question = "Save Into the Maps Folder?##question";
    for (const char* answer : {"Save There", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(answer ? answer : "Escape");
        ASSERT_TRUE(e.openMap(outside)) << e.problemText;
        ASSERT_TRUE(e.apply(addObject(e.document)));
        e.validatedRevision = e.history.revision;
        int ran = 0;
        e.guarded(MapEditor::Pending::Close, [&ran] { ++ran; });
        frames(3);
        press("Unsaved Changes", "Save");
        frames(3);
        ASSERT_TRUE(showing(question));
        EXPECT_EQ(ran, 0);
        if (answer)
            press(question, answer);
        else
            e.queueSteps("key:Escape;wait:2");
        frames(6);
        EXPECT_FALSE(showing(question));
        EXPECT_EQ(ran, answer ? 1 : 0);
        EXPECT_EQ(e.hasUnsavedChanges(), !answer);
        EXPECT_FALSE(e.afterSave);
    }
}

// Escape closes an open combo box's list and nothing else: the window it
// stands in stays, and so does the selection.
TEST_F(PanelsTest, EscapeClosesAnOpenComboAndLeavesTheRest) {
    auto& e = *editor;
    ASSERT_TRUE(e.apply(addObject(e.document)));
    qor::mapedit::Selection one;
    one.objects.insert(e.document.objects.begin()->first);
    e.select(one, true);
    e.settingsRequested = true;
    frames(3);
    ASSERT_TRUE(showing("Editor Settings"));
    press("Editor Settings", "Theme##settings");
    frames(2);
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
    e.queueSteps("key:Escape;wait:2");
    frames(4);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
    EXPECT_TRUE(showing("Editor Settings"));
    EXPECT_EQ(e.selection.objects, one.objects);
}

TEST_F(PanelsTest, AFailedSaveInUnsavedChangesLeavesTheActionUnrun) {
    auto& e = *editor;
    ASSERT_TRUE(e.saveAs("mine")) << e.problemText;
    ASSERT_TRUE(e.apply(addObject(e.document)));
    e.validatedRevision = e.history.revision;
    // A file where the map's folder must be: the save cannot write.
    std::filesystem::remove_all(e.context.mapsFolder / "mine");
    std::ofstream(e.context.mapsFolder / "mine") << "x";
    int ran = 0;
    e.guarded(MapEditor::Pending::NewMap, [&ran] { ++ran; });
    frames(3);
    press("Unsaved Changes", "Save");
    frames(3);
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(e.problemText.empty());
    // The Problem box shows the text until OK; a new text replaces it.
    EXPECT_TRUE(showing("Problem##err"));
    e.problemText = "second ##2 %s";
    frames(2);
    EXPECT_TRUE(has(dialogText, "second ##2 %s")) << dialogText;
    e.queueSteps("key:Return;wait:2");
    frames(6);
    EXPECT_TRUE(e.problemText.empty());
    EXPECT_FALSE(showing("Problem##err"));
    frames(2);
    EXPECT_FALSE(showing("Problem##err"));
}

// Save As asked for in the frame the Problem box closes opens after it,
// and is not pushed off by it.
TEST_F(PanelsTest, ARequestMadeAsTheProblemBoxClosesOpensAfterIt) {
    auto& e = *editor;
    e.problemText = "cannot open x";
    frames(3);
    ASSERT_TRUE(showing("Problem##err"));
    e.queueSteps("key:Return;file.saveAs;wait:3");
    frames(8);
    EXPECT_TRUE(e.problemText.empty());
    EXPECT_FALSE(showing("Problem##err"));
    EXPECT_TRUE(showing("Save As"));
    EXPECT_FALSE(e.saveAsOpen);
}

TEST_F(PanelsTest, EndTheSessionAnswersByButtonKeyOrStep) {
    auto& e = *editor;
    struct Case {
        const char* name;
        bool quitting;
        const char* step;
        bool confirmed;
    };
    const Case cases[] = {
        {"confirm by step, closing", false, "session-end:confirm", true},
        {"confirm by step, quitting", true, "session-end:confirm", true},
        {"cancel by step", false, "session-end:cancel", false},
        {"escape", true, "key:Escape", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.closeRequested = e.quitConfirmed = false;
        e.endSessionForQuit = c.quitting;
        e.endSessionRequested = true;
        frames(3);
        EXPECT_TRUE(e.endSessionShowing);
        EXPECT_TRUE(has(dialogText, c.quitting ? "End and Quit" : "End Session")) << dialogText;
        e.queueSteps(std::string(c.step) + ";wait:2");
        frames(6);
        EXPECT_FALSE(e.endSessionShowing);
        EXPECT_FALSE(showing("End the Session?"));
        EXPECT_EQ(c.quitting ? e.quitConfirmed : e.closeRequested, c.confirmed);
        EXPECT_FALSE(c.quitting ? e.closeRequested : e.quitConfirmed);
    }
    // With no prompt up the step changes nothing.
    e.closeRequested = false;
    e.queueSteps("session-end:confirm;wait:2");
    frames(4);
    EXPECT_FALSE(e.closeRequested);
    EXPECT_EQ(e.endSessionAnswer, 0);
}

TEST_F(PanelsTest, AboutAndSettingsShowTheirTexts) {
    auto& e = *editor;
    e.aboutRequested = true;
    frames(3);
    EXPECT_TRUE(has(dialogText, "QoR Core Map Editor")) << dialogText;
    EXPECT_TRUE(has(dialogText, std::string("Panels: Dear ImGui ") + IMGUI_VERSION + ", MIT."));
    press("About the Map Editor", "Close");
    frames(3);
    EXPECT_FALSE(showing("About the Map Editor"));

    e.registry.run("window.settings");
    frames(3);
    EXPECT_TRUE(showing("Editor Settings"));
    // Only where windows cannot be placed is the switch greyed and said why.
    EXPECT_EQ(has(dialogText, "(not on this system: e.g. Wayland can't place our windows)"), !floatingPanelsSupported())
        << dialogText;
    EXPECT_TRUE(has(dialogText, "Settings: " + e.settingsPath.string()));
    press("Editor Settings", "Close");
    frames(3);
    EXPECT_FALSE(e.settingsRequested);
    EXPECT_FALSE(showing("Editor Settings"));
}

// A row of the Open Map list, clicked as the mouse would.
void pressMapRow(int row) {
    ImGuiWindow* list = nullptr;
    for (ImGuiWindow* w : GImGui->Windows)
        if (std::string_view(w->Name).starts_with("Open Map/##maps"))
            list = w;
    ASSERT_NE(list, nullptr);
    ImGui::ActivateItemByID(ImHashStr("##map", 0, ImHashData(&row, sizeof row, list->ID)));
}

// Open is enabled only while the selected row is shown: a search that
// hides it disables Open until the row shows again.
TEST_F(PanelsTest, OpenMapOpensOnlyAShownSelectedRow) {
    auto& e = *editor;
    for (const char* name : {"alpha", "Beta"}) {
        std::filesystem::create_directories(e.context.mapsFolder / name);
        std::ofstream(e.context.mapsFolder / name / (std::string(name) + ".map")) << "not a map";
    }
    e.openMapDialog = true;
    frames(3);
    ASSERT_EQ(e.mapList.size(), 2u);
    pressMapRow(1);
    frames(2);
    press("Open Map", "##search");
    frames(2);
    e.queueSteps("text:alp;wait:2");
    frames(5);
    EXPECT_FALSE(has(dialogText, "Beta")) << dialogText;
    press("Open Map", "Open");
    frames(3);
    EXPECT_TRUE(showing("Open Map"));
    EXPECT_TRUE(e.problemText.empty());
    press("Open Map", "##search");
    frames(2);
    e.queueSteps("key:Backspace;wait:1;key:Backspace;wait:1;key:Backspace;wait:2");
    frames(10);
    EXPECT_TRUE(has(dialogText, "Beta")) << dialogText;
    press("Open Map", "Open");
    frames(3);
    EXPECT_FALSE(showing("Open Map"));
    // The file is no map: opening it reports why.
    EXPECT_NE(e.problemText.find("Beta"), std::string::npos) << e.problemText;
}

// Enter in the search box opens the one map the list is down to; with two
// shown and none picked it opens nothing.
TEST_F(PanelsTest, EnterInOpenMapsSearchOpensTheOneMapShown) {
    auto& e = *editor;
    for (const char* name : {"alpha", "Beta", "Bettany"}) {
        std::filesystem::create_directories(e.context.mapsFolder / name);
        std::ofstream(e.context.mapsFolder / name / (std::string(name) + ".map")) << "not a map";
    }
    e.openMapDialog = true;
    frames(3);
    ASSERT_EQ(e.mapList.size(), 3u);
    e.queueSteps("text:bet;wait:2;key:Return;wait:2");
    frames(8);
    EXPECT_TRUE(showing("Open Map"));
    EXPECT_EQ(e.statusText.find("Open failed"), std::string::npos) << e.statusText;
    EXPECT_TRUE(e.problemText.empty()) << e.problemText;
    e.queueSteps("text:t;wait:2;key:Return;wait:2");
    frames(8);
    EXPECT_FALSE(showing("Open Map"));
    // Opened: the file is no map, and the report names the one shown.
    EXPECT_NE((e.problemText + e.statusText).find("Bettany"), std::string::npos) << e.statusText;
}

// Clicking a History row moves through every step between, one at a time,
// and stops where a step does not move.
TEST_F(PanelsTest, HistoryRowsGoToTheirStepOneStepAtATime) {
    auto& e = *editor;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(e.apply(addObject(e.document)));
    e.validatedRevision = e.history.revision;
    shown("History");
    ImGuiWindow* list = nullptr;
    for (ImGuiWindow* w : GImGui->Windows)
        if (std::string_view(w->Name).starts_with("History/##hist"))
            list = w;
    ASSERT_NE(list, nullptr);
    const int first = 0;
    ImGui::ActivateItemByID(ImHashStr("(opened)", 0, ImHashData(&first, sizeof first, list->ID)));
    frames(3);
    EXPECT_EQ(e.history.position, 0u);
    EXPECT_EQ(e.document.objects.size(), 0u);
    const int third = 3;
    ImGui::ActivateItemByID(ImHashStr("##h", 0, ImHashData(&third, sizeof third, list->ID)));
    frames(3);
    EXPECT_EQ(e.history.position, 3u);
    EXPECT_EQ(e.document.objects.size(), 3u);
}

} // namespace
} // namespace qorsdl::editor
