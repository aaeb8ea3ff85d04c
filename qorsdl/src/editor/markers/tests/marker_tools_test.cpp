// The marker tools' object: its commands and the two it wraps, the window
// host's focus countdowns and its tidying when the tool changes, and the
// flag editors.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include "mapedit/commands/marker_options.h"

namespace qorsdl::markers::testing {
namespace {

TEST_F(MarkerTest, CommandsAreRegisteredWithTheirShortcutsAndWrapDeleteAndEscape) {
    const auto& r = editor->registry;
    for (const char* id :
         {"window.mapInfo", "window.waypoints", "window.polygons", "window.groups", "window.minimap", "window.strings",
          "waypoint.enableAll", "waypoint.disableAll", "waypoint.connect", "polygon.new", "view.ambientPreview"})
        EXPECT_NE(r.find(id), nullptr) << id;
    EXPECT_TRUE(
        qor::mapedit::chordsEqual(r.find("window.mapInfo")->defaultChord, *qor::mapedit::parseChord("Ctrl+Shift+M")));
    EXPECT_TRUE(qor::mapedit::chordsEqual(r.find("window.minimap")->defaultChord, *qor::mapedit::parseChord("M")));
    EXPECT_TRUE(r.find("window.polygons")->defaultChord.empty());
    EXPECT_EQ(r.find("waypoint.connect")->label, "Waypoint Connect Mode");

    // Without waypoints the bulk commands are off; the Tool Options button
    // then does nothing.
    EXPECT_FALSE(r.enabled("waypoint.enableAll"));
    EXPECT_FALSE(r.enabled("waypoint.disableAll"));
    EXPECT_FALSE(r.run("waypoint.enableAll"));
    addWaypoint(1, 100, 100, 0);
    addWaypoint(2, 200, 100, 1);
    ASSERT_TRUE(r.run("waypoint.enableAll"));
    EXPECT_EQ(waypoint(1)->flags, 1u);
    EXPECT_EQ(editor->statusText, "Enable 1 waypoint");
    r.run("waypoint.enableAll");
    EXPECT_EQ(editor->statusText, "Every waypoint is enabled already");
    r.run("waypoint.disableAll");
    EXPECT_EQ(waypoint(2)->flags, 0u);

    r.run("window.groups");
    EXPECT_TRUE(tools->groupsWindowOpen);
    EXPECT_TRUE(r.find("window.groups")->checkedTest());
    r.run("view.ambientPreview");
    EXPECT_TRUE(tools->ambientPreview);
    r.run("waypoint.connect");
    EXPECT_EQ(editor->tool, MapEditor::Tool::Waypoint);
    EXPECT_EQ(tools->waypointMode, 1u);
    r.run("waypoint.connect");
    EXPECT_EQ(tools->waypointMode, 0u);
}

TEST_F(MarkerTest, AWindowTakesTheFocusInItsFirstThreeFramesAfterItOpens) {
    editor->registry.run("window.waypoints");
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        frame();
        seen.push_back(tools->focusCountdowns[0]);
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 0, 0, 0}));
    editor->registry.run("window.waypoints");
    frame();
    EXPECT_EQ(tools->focusCountdowns[0], -1);
    // Opened by a button or a step: the same three frames again.
    tools->waypointsWindowOpen = true;
    frame();
    EXPECT_EQ(tools->focusCountdowns[0], 2);
    EXPECT_EQ(tools->focusCountdowns[1], -1);
}

TEST_F(MarkerTest, ChangingTheToolDropsTheDrawingAndTheDragWithoutAnEdit) {
    editor->registry.run("polygon.new");
    click({100, 100});
    click({300, 100});
    ASSERT_EQ(tools->drawnCorners.size(), 2u);
    editor->statusText.clear();
    editor->tool = MapEditor::Tool::Wall;
    frame();
    EXPECT_EQ(tools->polygonDrawing, 0);
    EXPECT_TRUE(tools->drawnCorners.empty());
    EXPECT_EQ(editor->statusText, "");

    addWaypoint(1, 500, 500);
    editor->tool = MapEditor::Tool::Waypoint;
    const std::uint64_t before = steps();
    press({500, 500});
    hold({540, 500}, ImVec2(270, 250));
    ASSERT_EQ(tools->drag.kind, MarkerTools::WaypointDrag);
    editor->tool = MapEditor::Tool::Select;
    frame();
    EXPECT_EQ(tools->drag.kind, MarkerTools::NoDrag);
    release({540, 500}, ImVec2(270, 250));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(waypoint(1)->x, 500);
}

TEST_F(MarkerTest, DeleteWithACornerPickedTakesTheCornerNotTheSelection) {
    const std::uint32_t four = addPolygon({{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    const std::uint32_t three = addPolygon({{1000, 1000}, {1200, 1000}, {1100, 1200}});
    editor->tool = MapEditor::Tool::Polygon;
    selectPolygons({four});
    tools->pickedCorner = {four, 1, true};
    ASSERT_TRUE(editor->registry.run("edit.delete"));
    EXPECT_EQ(corners(four).size(), 3u);
    EXPECT_FALSE(tools->pickedCorner.picked);
    EXPECT_TRUE(editor->selection.polygons.contains(four));

    selectPolygons({three});
    tools->pickedCorner = {three, 0, true};
    const std::uint64_t before = steps();
    editor->registry.run("edit.delete");
    EXPECT_EQ(editor->statusText,
              "A polygon keeps at least 3 corners (Delete with no corner picked deletes the polygon)");
    EXPECT_EQ(steps(), before);
    EXPECT_FALSE(tools->pickedCorner.picked);
    EXPECT_TRUE(editor->document.polygonIndex(three).has_value());

    // No corner picked: the editor's own delete takes the polygon.
    editor->registry.run("edit.delete");
    EXPECT_FALSE(editor->document.polygonIndex(three).has_value());
}

TEST_F(MarkerTest, EscapeCancelsTheDrawingFirstThenTheDragThenDeselects) {
    editor->registry.run("polygon.new");
    click({100, 100});
    editor->registry.run("select.none");
    EXPECT_EQ(tools->polygonDrawing, 0);
    EXPECT_EQ(editor->statusText, "Polygon cancelled");
    tools->drag.kind = MarkerTools::CornerDrag;
    editor->registry.run("select.none");
    EXPECT_EQ(tools->drag.kind, MarkerTools::NoDrag);
}

TEST_F(MarkerTest, FlagsEditorShowsKnownBitsOtherBitsAndMixedRows) {
    const auto& options = qor::mapedit::waypointFlagOptions();
    std::uint32_t bit = 0;
    bool on = false;
    bool clicked = false;
    auto draw = [&](std::uint32_t value, std::uint32_t mixed) {
        return [&, value, mixed] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900, 400));
            ImGui::Begin("Flags", nullptr, ImGuiWindowFlags_NoDecoration);
            clicked |= tools->flagsEditor("wp", options, value, mixed, bit, on);
            ImGui::End();
        };
    };
    frame(draw(0x5, 0));
    EXPECT_TRUE(drewText("Enabled(0x1)"));
    EXPECT_TRUE(drewText("Registered(runtimeonly)(0x2)"));
    EXPECT_TRUE(drewText("Otherbits:0x4"));

    // Two of three enabled: the mixed row's click sets the bit on all.
    inputAt.reset();
    const ImGuiWindow* w = nullptr;
    frame(draw(0x1, 0x1));
    w = ImGui::FindWindowByName("Flags");
    ASSERT_NE(w, nullptr);
    const ImVec2 box(w->Pos.x + 12, w->Pos.y + w->WindowPadding.y + ImGui::GetFrameHeight() / 2);
    ImGui::GetIO().AddMousePosEvent(box.x, box.y);
    frame(draw(0x1, 0x1));
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    frame(draw(0x1, 0x1));
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    frame(draw(0x1, 0x1));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(bit, 0x1u);
    EXPECT_TRUE(on);

    // An empty table over 0 shows nothing.
    glyphRuns.clear();
    frame([&] {
        ImGui::Begin("Empty", nullptr, ImGuiWindowFlags_NoDecoration);
        tools->flagsEditor("none", {}, 0, 0, bit, on);
        ImGui::End();
    });
    EXPECT_FALSE(drewText("Otherbits"));
}

TEST_F(MarkerTest, RouteClassButtonShowsTheClassesAndItsPopupReportsTheNewByte) {
    std::uint8_t classes = 0x81;
    std::uint8_t changed = 0;
    bool reported = false;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 300));
        ImGui::Begin("Links", nullptr, ImGuiWindowFlags_NoDecoration);
        if (tools->routeClassesButton("a", classes, changed))
            reported = true;
        tools->routeClassesButton("b", 0x80, changed);
        ImGui::End();
    };
    frame(draw);
    EXPECT_TRUE(drewText("0x81"));
    EXPECT_TRUE(drewText("0x80"));
    const ImGuiWindow* w = ImGui::FindWindowByName("Links");
    ASSERT_NE(w, nullptr);
    const ImVec2 button(w->Pos.x + w->WindowPadding.x + 8, w->Pos.y + w->WindowPadding.y + 6);
    ImGui::GetIO().AddMousePosEvent(button.x, button.y);
    frame(draw);
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    frame(draw);
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    frame(draw);
    frame(draw);
    ASSERT_TRUE(drewText("Routeclassesofthislink"));
    // The last row of the popup is Default (roaming, Blink).
    const ImGuiWindow* popup = ImGui::GetTopMostPopupModal();
    if (!popup)
        popup = ImGui::GetCurrentContext()->OpenPopupStack.empty()
                    ? nullptr
                    : ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
    ASSERT_NE(popup, nullptr);
    const float row = ImGui::GetFrameHeightWithSpacing();
    const ImVec2 last(popup->Pos.x + popup->WindowPadding.x + 8,
                      popup->Pos.y + popup->Size.y - popup->WindowPadding.y - row / 2);
    ImGui::GetIO().AddMousePosEvent(last.x, last.y);
    frame(draw);
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    frame(draw);
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    frame(draw);
    EXPECT_TRUE(reported);
    EXPECT_EQ(changed, 0x01);
}

} // namespace
} // namespace qorsdl::markers::testing
