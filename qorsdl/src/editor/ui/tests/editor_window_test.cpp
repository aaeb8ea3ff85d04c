#include "qorsdl/src/editor/ui/editor_window.h"

#include "mapedit/commands/polygon_commands.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include "qor/core/files.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace qorsdl::editor {

using qor::mapedit::memberColour;
namespace {

// A tool slot that counts what the window asks of it.
struct CountingTool : EditorTool {
    std::map<std::string, int> calls;
    qor::mapedit::Selection seen;
    void drawPanels(MapEditor&) override { ++calls["panels"]; }
    void problems(MapEditor&) override { ++calls["problems"]; }
    void toolOptions(MapEditor&) override { ++calls["options"]; }
    bool properties(MapEditor&, const qor::mapedit::Selection& s) override {
        ++calls["properties"];
        seen = s;
        return true;
    }
    void drawOverlay(MapEditor&, ImDrawList*, std::array<float, 2>, std::array<float, 2>) override {
        ++calls["overlay"];
    }
    void drawPolygons(MapEditor&, ImDrawList*, std::array<float, 2>) override { ++calls["polygons"]; }
    bool polygonList = false;
    bool listsPolygons(const MapEditor&) const override { return polygonList; }
    void drawWaypoints(MapEditor&, ImDrawList*, std::array<float, 2>, std::array<float, 2>) override {
        ++calls["waypoints"];
    }
};

class WindowTest : public ::testing::Test {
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
        c.markerTools = [this](MapEditor&) {
            auto made = std::make_unique<CountingTool>();
            markers = made.get();
            return made;
        };
        c.scriptPanel = [this](MapEditor&) {
            auto made = std::make_unique<CountingTool>();
            script = made.get();
            return made;
        };
        c.objectTools = [this](MapEditor&) {
            auto made = std::make_unique<CountingTool>();
            objects = made.get();
            return made;
        };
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
        for (int i = 0; i < n; ++i)
            editor->frame();
    }
    DockLayout& dock() { return editor->imgui->dock(); }
    DockId root() { return ImGui::GetCurrentContext() ? ImHashStr("EditorDock", 0, ImHashStr("##editor")) : 0; }

    qor::things::ThingDb things = test::sceneThings();
    qor::things::ModifierDb modifiers;
    ThingArt art{things};
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    qor::testdata::TempFolder user{"qor-window-user"};
    std::unique_ptr<MapEditor> editor;
    EditorWindow* ui = nullptr;
    CountingTool* markers = nullptr;
    CountingTool* script = nullptr;
    CountingTool* objects = nullptr;
};

// The first frame lays out six regions with every listed panel in its own,
// the map in the middle at a little over three fifths of the width.
TEST_F(WindowTest, TheFirstFramePutsEveryPanelInItsRegion) {
    frames(2);
    std::map<DefaultPanel::Region, DockId> nodeOfRegion;
    std::set<DockId> nodes;
    for (const DefaultPanel& panel : defaultPanels()) {
        SCOPED_TRACE(panel.name);
        const DockId node = dock().nodeOf(dockIdentity(panel.name));
        ASSERT_NE(node, 0u);
        const auto [at, fresh] = nodeOfRegion.emplace(panel.region, node);
        EXPECT_EQ(at->second, node);
        nodes.insert(node);
    }
    EXPECT_EQ(nodes.size(), 6u);
    EXPECT_NEAR(editor->viewSize[0], 778, 12);
    // Properties has the larger part of the right column's height, Tool
    // Options below it the rest: at 800 pixels both have room to be used.
    const ImGuiWindow* properties = ImGui::FindWindowByName("Properties");
    const ImGuiWindow* options = ImGui::FindWindowByName("Tool Options");
    ASSERT_NE(properties, nullptr);
    ASSERT_NE(options, nullptr);
    EXPECT_GE(properties->Size.y, 0.42f * 800) << properties->Size.y;
    EXPECT_GE(options->Size.y, 0.35f * 800) << options->Size.y;
    EXPECT_GT(properties->Size.y, options->Size.y);
    EXPECT_TRUE(editor->showLayers && editor->showHistory && editor->showProblems && editor->showProperties &&
                editor->showToolOptions);
    // The next frame draws the map at the area the panel measured.
    frames(1);
    ASSERT_NE(ui->drawing.texture(), nullptr);
    EXPECT_EQ(ui->drawing.textureSize()[0], static_cast<std::int32_t>(editor->viewSize[0]));
}

TEST_F(WindowTest, ResetLayoutBringsPanelsBackAndReopensTheFive) {
    frames(2);
    const DockId left = dock().nodeOf("Layers");
    editor->queueSteps("float:Layers,40,60,320,400");
    frames(3);
    EXPECT_FALSE(dock().isDocked("Layers"));
    ImGuiWindow* layers = ImGui::FindWindowByName("Layers");
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->Pos.x, ImGui::GetMainViewport()->Pos.x + 40);
    EXPECT_EQ(layers->Pos.y, ImGui::GetMainViewport()->Pos.y + 60);
    editor->showHistory = false;
    editor->registry.run("window.resetLayout");
    frames(2);
    EXPECT_TRUE(dock().isDocked("Layers"));
    EXPECT_EQ(dock().nodeOf("Layers"), dock().nodeOf("Object List"));
    EXPECT_NE(dock().nodeOf("Layers"), 0u);
    (void)left;
    EXPECT_TRUE(editor->showHistory);
}

TEST_F(WindowTest, APanelFloatedOutOfTheWindowHasAWindowOfItsOwnUntilFloatingGoesOff) {
    frames(2);
    // Across the window's right edge, its middle still on the offscreen
    // driver's 1024-wide display, which the window overhangs by 128 each side.
    editor->queueSteps("floating:on;float:Layers,1000,60,300,300;wait:2;float-shot:" + (user / "float").string());
    frames(8);
    EXPECT_EQ(editor->imgui->floatingWindowCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(user / "float-1.png"));
    editor->queueSteps("floating:off");
    frames(3);
    EXPECT_EQ(editor->imgui->floatingWindowCount(), 0);
    const ImGuiWindow* layers = ImGui::FindWindowByName("Layers");
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->Pos.x, ImGui::GetMainViewport()->WorkPos.x + 40) << "back over the main window";
}

TEST_F(WindowTest, APanelFloatedOverTheWindowIsTakenOutIntoAWindowOfItsOwn) {
    frames(2);
    // Wholly inside the main window, where a panel would stay drawn in it.
    editor->queueSteps("floating:on;float:Layers,40,60,300,300;wait:2;float-shot:" + (user / "inside").string());
    frames(8);
    EXPECT_EQ(editor->imgui->floatingWindowCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(user / "inside-1.png"));
    const ImGuiWindow* layers = ImGui::FindWindowByName("Layers");
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->Pos.x, ImGui::GetMainViewport()->Pos.x + 40);
    // Without floating panels it is drawn in the main window again, and a
    // float request leaves it there.
    editor->queueSteps("floating:off;wait:1;float:Layers,60,80,300,300");
    frames(6);
    EXPECT_EQ(editor->imgui->floatingWindowCount(), 0);
}

TEST_F(WindowTest, TheMapCannotLeaveItsNode) {
    frames(2);
    editor->queueSteps("float:Map,10,10,200,200");
    frames(40);
    EXPECT_TRUE(dock().isDocked("Map"));
    EXPECT_EQ(editor->statusText, "float: no undocked window Map");
}

// The saved layout names every docked panel's node, and a panel made free
// has no line of its own.
TEST_F(WindowTest, SavedLayoutsKeepDockedPanelsOnly) {
    const auto docked = user / "d.ini";
    const auto floated = user / "f.ini";
    editor->queueSteps("wait:1;layout-save:" + docked.string() +
                       ";float:Layers,40,60,320,400;wait:1;layout-save:" + floated.string());
    frames(8);
    const auto text = [](const std::filesystem::path& p) {
        const auto bytes = qor::readFile(p);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string d = text(docked), f = text(floated);
    EXPECT_NE(d.find("[QorDock]"), std::string::npos);
    EXPECT_NE(d.find(",Layers\n"), std::string::npos);
    EXPECT_NE(d.find(",Mod Preview\n"), std::string::npos);
    EXPECT_EQ(f.find(",Layers\n"), std::string::npos);
    EXPECT_NE(f.find(",Object List\n"), std::string::npos);
}

TEST_F(WindowTest, ClosingAPanelClearsItsFlagAndTheCommandBringsItBack) {
    frames(2);
    editor->showLayers = false;
    frames(1);
    EXPECT_TRUE(dock().isDocked("Layers"));
    editor->registry.run("window.layers");
    frames(1);
    EXPECT_TRUE(editor->showLayers);
    EXPECT_EQ(dock().nodeOf("Layers"), dock().nodeOf("Object List"));
}

// The panels the window draws hand their content to the tools' slots: the
// marker tools' windows, the selection's properties, the tool options of
// their tools, the overlays by their layers; the script panel's windows and
// problems.
TEST_F(WindowTest, PanelsReachTheToolsSlots) {
    editor->tool = MapEditor::Tool::Waypoint;
    editor->settings.layers.polygons = false;
    editor->selection.waypoints.insert(7);
    editor->selection.changed();
    frames(3);
    EXPECT_EQ(markers->calls["panels"], 3);
    EXPECT_GE(markers->calls["properties"], 2);
    EXPECT_EQ(markers->seen.waypoints, (std::set<std::uint32_t>{7}));
    EXPECT_GE(markers->calls["options"], 2);
    EXPECT_GE(markers->calls["waypoints"], 2);
    EXPECT_GE(markers->calls["overlay"], 2);
    // Once a frame, as the marker tools' is: drawn twice, its translucent
    // boxes and rings would show twice as dense.
    EXPECT_EQ(objects->calls["overlay"], markers->calls["overlay"]);
    EXPECT_EQ(markers->calls["polygons"], 0);
    editor->settings.layers.polygons = true;
    editor->settings.layers.waypoints = false;
    const int waypoints = markers->calls["waypoints"];
    frames(1);
    EXPECT_EQ(markers->calls["polygons"], 1);
    EXPECT_EQ(markers->calls["waypoints"], waypoints);
    EXPECT_EQ(script->calls["panels"], 4);
    EXPECT_GE(script->calls["problems"], 3);
    EXPECT_EQ(script->calls["properties"], 0);
    // The Select tool's options are the panel's own.
    const int options = markers->calls["options"];
    editor->tool = MapEditor::Tool::Select;
    frames(1);
    EXPECT_EQ(markers->calls["options"], options);
    // With the polygon list open the map shows the polygons, whatever the
    // layer says.
    editor->settings.layers.polygons = false;
    const int polygons = markers->calls["polygons"];
    markers->polygonList = true;
    frames(1);
    EXPECT_EQ(markers->calls["polygons"], polygons + 1);
    markers->polygonList = false;
}

TEST(MemberColours, SixColoursByIdModuloSix) {
    EXPECT_EQ(memberColour(0), IM_COL32(240, 200, 60, 255));
    EXPECT_EQ(memberColour(1), IM_COL32(90, 200, 255, 255));
    EXPECT_EQ(memberColour(5), IM_COL32(255, 160, 80, 255));
    EXPECT_EQ(memberColour(6), memberColour(0));
    EXPECT_EQ(memberColour(4294967295u), memberColour(3));
}

} // namespace
// Selected floor cells are outlined as regions: two cells that share an
// edge draw six edges between them, two apart eight, and a block of them
// only its border.
TEST_F(WindowTest, SelectedFloorCellsAreOutlinedAsRegions) {
    frames(3);
    ASSERT_NE(ImGui::GetCurrentContext(), nullptr);
    const auto centre = editor->viewCentre;
    const auto cx = static_cast<std::int16_t>(centre[0] / 23), cy = static_cast<std::int16_t>(centre[1] / 23);
    const auto edges = [&](std::initializer_list<std::array<int, 2>> cells) {
        qor::mapedit::Selection s;
        for (const auto& c : cells)
            s.tiles.insert({static_cast<std::int16_t>(cx + c[0]), static_cast<std::int16_t>(cy + c[1])});
        ImDrawList list(ImGui::GetDrawListSharedData());
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        ui->outlineSelection(&list, s, 0, 0, IM_COL32(255, 255, 0, 255), 0, 0, 2);
        return list.VtxBuffer.Size;
    };
    const int one = edges({{0, 0}});
    ASSERT_GT(one, 0);
    EXPECT_EQ(edges({{0, 0}, {1, 1}}) * 4, one * 6) << "neighbours across an edge";
    EXPECT_EQ(edges({{0, 0}, {2, 0}}) * 4, one * 8) << "cells apart";
    // A diamond of five: the middle one and its four neighbours; twelve
    // edges outline it, none of the middle one's.
    EXPECT_EQ(edges({{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) * 4, one * 12);
}

// The editor's own selection's outline is kept between frames, and follows
// at once a change of the selection and an edit that moves or removes what
// it outlines.
TEST_F(WindowTest, KeptSelectionOutlineFollowsSelectionAndEdits) {
    frames(3);
    ASSERT_NE(ImGui::GetCurrentContext(), nullptr);
    const auto centre = editor->viewCentre;
    qor::mapedit::AddObjectsOp add;
    for (std::uint32_t i = 0; i < 3; ++i) {
        qor::mapedit::DocObject o;
        o.typeName = "Crate";
        o.header.x = centre[0] + 30.0f * static_cast<float>(i);
        o.header.y = centre[1];
        o.header.extent = editor->document.nextObjectId + i;
        add.objects.push_back({editor->document.nextObjectId + i, o});
    }
    const std::uint32_t first = add.objects.front().id;
    ASSERT_TRUE(editor->apply({"Add", {add}}));
    const auto outline = [&]() {
        ImDrawList list(ImGui::GetDrawListSharedData());
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        ui->outlineSelection(&list, editor->selection, 0, 0, IM_COL32(255, 255, 0, 255), 0, 0, 2);
        std::vector<float> xs;
        for (const ImDrawVert& v : list.VtxBuffer)
            xs.push_back(v.pos.x);
        return xs;
    };
    qor::mapedit::Selection one;
    one.objects.insert(first);
    editor->select(one);
    const std::vector<float> single = outline();
    ASSERT_FALSE(single.empty());
    EXPECT_EQ(outline(), single); // kept: the same again
    qor::mapedit::Selection all;
    for (const auto& entry : add.objects)
        all.objects.insert(entry.id);
    editor->select(all);
    EXPECT_EQ(outline().size(), 3 * single.size());
    // Moved by an edit: the kept outline moves with it, by the move on screen.
    editor->select(one);
    qor::mapedit::MoveObjectsOp move;
    move.moves.push_back({first, centre[0] + 100, centre[1]});
    ASSERT_TRUE(editor->apply({"Move", {move}}));
    const std::vector<float> moved = outline();
    ASSERT_EQ(moved.size(), single.size());
    EXPECT_NEAR(moved.front() - single.front(), 100 * editor->zoom, 0.5f);
    // Removed by an edit: nothing left to outline.
    qor::mapedit::RemoveObjectsOp remove;
    remove.ids.push_back(first);
    ASSERT_TRUE(editor->apply({"Remove", {remove}}));
    EXPECT_TRUE(outline().empty());
}

// The overlays drawn over the map while a gesture or a pick is under way,
// found by their colours in a draw list of their own.
class OverlayTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        frames(3);
        ASSERT_NE(ImGui::GetCurrentContext(), nullptr);
        qor::mapedit::AddObjectsOp add;
        qor::mapedit::DocObject o;
        o.typeName = "Crate";
        o.header.x = editor->viewCentre[0];
        o.header.y = editor->viewCentre[1];
        o.header.extent = editor->document.nextObjectId;
        crate = editor->document.nextObjectId;
        add.objects.push_back({crate, o});
        ASSERT_TRUE(editor->apply({"Add", {add}}));
        crateAt = ui->drawing.worldToScreen({o.header.x, o.header.y});
    }
    void mouse(std::array<float, 2> at, bool press, bool held) {
        MouseFrame m;
        m.pos = at;
        m.clicked[0] = press;
        m.down[0] = held;
        m.released[0] = !held;
        ui->mapInput(m, editor->viewPos, true);
    }
    struct Drawn {
        std::vector<ImDrawVert> verts;
        std::vector<ImDrawVert> of(ImU32 colour) const {
            std::vector<ImDrawVert> out;
            for (const ImDrawVert& v : verts)
                if (v.col == colour)
                    out.push_back(v);
            return out;
        }
    };
    static float meanX(const std::vector<ImDrawVert>& vs) {
        float sum = 0;
        for (const ImDrawVert& v : vs)
            sum += v.pos.x;
        return vs.empty() ? 0 : sum / static_cast<float>(vs.size());
    }
    Drawn overlays(bool promptOnly = false) {
        ImDrawList list(ImGui::GetDrawListSharedData());
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        list.PushTexture(ImGui::GetIO().Fonts->TexRef);
        const ImVec2 pos(editor->viewPos[0], editor->viewPos[1]), size(editor->viewSize[0], editor->viewSize[1]);
        // Without the renderer rings are drawn as circles, their colour in
        // their vertices rather than in an image.
        SDL_Renderer* const kept = std::exchange(editor->context.renderer, nullptr);
        if (promptOnly)
            ui->drawPickPrompt(&list, pos);
        else
            ui->drawOverlays(&list, pos, size);
        editor->context.renderer = kept;
        return {{list.VtxBuffer.begin(), list.VtxBuffer.end()}};
    }
    std::uint32_t crate = 0;
    std::array<float, 2> crateAt{0, 0};
};

// A dragged move shows the selection faint where it was and bright where it
// goes, whether or not its preview could be put on the map.
TEST_F(OverlayTest, AMoveShowsWhereTheSelectionWasAndWhereItGoes) {
    editor->settings.snap = 0;
    mouse(crateAt, true, true);
    mouse({crateAt[0] + 100, crateAt[1]}, false, true);
    ASSERT_EQ(static_cast<Gesture>(editor->dragMode), Gesture::Move);
    ASSERT_TRUE(ui->drawing.preview().applied());
    const float shift = 100; // pixels, at the drawing's zoom
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "preview shown" : "no preview");
        if (!shown)
            ui->drawing.dropPreview();
        const Drawn d = overlays();
        const auto was = d.of(IM_COL32(255, 165, 0, 90)), goes = d.of(IM_COL32(255, 200, 90, 255));
        ASSERT_FALSE(was.empty());
        ASSERT_FALSE(goes.empty());
        EXPECT_NEAR(meanX(was), crateAt[0], 1);
        EXPECT_NEAR(meanX(goes), crateAt[0] + shift, 1);
        EXPECT_TRUE(d.of(IM_COL32(255, 165, 0, 255)).empty());
    }
    mouse({crateAt[0] + 100, crateAt[1]}, false, false);
    EXPECT_FALSE(overlays().of(IM_COL32(255, 165, 0, 255)).empty());
}

// A box dragged over empty ground is drawn filled and outlined while the
// button is held; an area copy's in its own colours; nothing once let go.
TEST_F(OverlayTest, TheDraggedBoxIsDrawnWhileItIsHeld) {
    const std::array<float, 2> empty{crateAt[0] + 150, crateAt[1] + 120};
    mouse(empty, true, true);
    ASSERT_EQ(static_cast<Gesture>(editor->dragMode), Gesture::Region);
    EXPECT_TRUE(overlays().of(IM_COL32(255, 220, 100, 255)).empty()) << "not dragged yet";
    mouse({empty[0] + 80, empty[1] + 60}, false, true);
    const Drawn box = overlays();
    EXPECT_FALSE(box.of(IM_COL32(255, 220, 100, 25)).empty());
    EXPECT_FALSE(box.of(IM_COL32(255, 220, 100, 255)).empty());
    mouse({empty[0] + 80, empty[1] + 60}, false, false);
    EXPECT_TRUE(overlays().of(IM_COL32(255, 220, 100, 255)).empty());

    editor->areaCopyArmed = true;
    mouse(empty, true, true);
    mouse({empty[0] + 80, empty[1] + 60}, false, true);
    ASSERT_EQ(static_cast<Gesture>(editor->dragMode), Gesture::CopyArea);
    const Drawn copy = overlays();
    EXPECT_FALSE(copy.of(IM_COL32(120, 220, 255, 30)).empty());
    EXPECT_FALSE(copy.of(IM_COL32(120, 220, 255, 255)).empty());
    EXPECT_TRUE(copy.of(IM_COL32(255, 220, 100, 255)).empty());
}

// A pending pick rings the candidate under the mouse and joins it to the
// request's anchor, in the pick's colour when it is of the kind asked for.
TEST_F(OverlayTest, APendingPickRingsItsCandidateAndJoinsItToTheAnchor) {
    MapEditor::PickRequest request;
    request.prompt = "Pick an object";
    request.showLine = true;
    request.anchor = {editor->viewCentre[0] - 200, editor->viewCentre[1]};
    editor->pick(1, request);
    ui->drawing.mouseOverride = std::array<float, 2>{crateAt[0] + 3, crateAt[1] + 2};
    const Drawn on = overlays(true);
    const auto ring = on.of(IM_COL32(120, 220, 255, 255));
    ASSERT_FALSE(ring.empty());
    EXPECT_NEAR(meanX(ring), crateAt[0], 1);
    EXPECT_FALSE(on.of(IM_COL32(120, 220, 255, 220)).empty());
    EXPECT_TRUE(on.of(IM_COL32(160, 160, 160, 160)).empty());

    ui->drawing.mouseOverride = std::array<float, 2>{crateAt[0] + 150, crateAt[1] + 120};
    const Drawn off = overlays(true);
    EXPECT_TRUE(off.of(IM_COL32(120, 220, 255, 255)).empty());
    EXPECT_FALSE(off.of(IM_COL32(160, 160, 160, 160)).empty());
    ui->drawing.mouseOverride.reset();
}

// A polygon another editor holds is outlined by its corners in that
// editor's colour: it has no spot of its own to ring.
TEST_F(OverlayTest, APolygonAnotherEditorHoldsIsOutlinedByItsCorners) {
    struct HeldSession : EditorSession {
        qor::mapedit::LockTable table;
        std::optional<std::uint32_t> submit(const qor::mapedit::Edit&, qor::mapedit::Edit&, std::string&) override {
            return std::nullopt;
        }
        StepResult submitStep(const qor::mapedit::Edit&, const qor::mapedit::Edit&) override { return {}; }
        const qor::mapedit::LockTable& locks() const override { return table; }
        std::uint64_t changes() const override { return 0; }
    };
    const float x = editor->viewCentre[0], y = editor->viewCentre[1];
    std::uint32_t id = 0;
    ASSERT_TRUE(
        editor->apply(qor::mapedit::addPolygon(editor->document, {{x - 60, y - 40}, {x + 60, y - 40}, {x, y + 50}},
                                               qor::mapedit::newPolygon(editor->document), &id)));
    HeldSession held;
    held.table.locks[{4, static_cast<std::int32_t>(id), 0, ""}] = {7, 0};
    editor->session = &held;
    const Drawn d = overlays();
    editor->session = nullptr;
    const auto theirs = d.of(memberColour(7));
    ASSERT_FALSE(theirs.empty());
    float left = theirs.front().pos.x, right = left, bottom = theirs.front().pos.y;
    for (const ImDrawVert& v : theirs) {
        left = std::min(left, v.pos.x);
        right = std::max(right, v.pos.x);
        bottom = std::max(bottom, v.pos.y);
    }
    // The line is 3 pixels wide: its mitred corners stand a little out.
    EXPECT_NEAR(left, ui->drawing.worldToScreen({x - 60, y})[0], 6);
    EXPECT_NEAR(right, ui->drawing.worldToScreen({x + 60, y})[0], 6);
    EXPECT_NEAR(bottom, ui->drawing.worldToScreen({x, y + 50})[1], 6);
}

} // namespace qorsdl::editor
