// The Waypoint tool: placing, Place linked, dragging, Connect, the right
// click's delete, what a full waypoint's refusal shows, the drawing of
// links, and waypoints at impossible positions.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include "mapedit/commands/waypoint_commands.h"

#include <limits>

namespace qorsdl::markers::testing {
namespace {

class WaypointToolTest : public MarkerTest {
protected:
    void SetUp() override {
        MarkerTest::SetUp();
        editor->tool = MapEditor::Tool::Waypoint;
    }
};

TEST_F(WaypointToolTest, AClickOnEmptyMapPlacesTheLowestFreeId) {
    click({100, 100});
    ASSERT_NE(waypoint(1), nullptr);
    EXPECT_EQ(waypoint(1)->flags, 1u);
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{1}));
    EXPECT_EQ(tools->linkStart(), 1u);

    setWaypoints({{1, 10, 10, {}, 1, {}}, {2, 40, 10, {}, 1, {}}, {4, 70, 10, {}, 1, {}}});
    click({900, 900});
    ASSERT_NE(waypoint(3), nullptr);
    EXPECT_EQ(waypoint(3)->x, 900);
    EXPECT_EQ(editor->statusText, "Place waypoint 3");

    // Ctrl on empty map places nothing.
    modifiers(false, true);
    click({1500, 900});
    modifiers(false, false);
    EXPECT_EQ(editor->document.wayPoints.waypoints.size(), 4u);
}

TEST_F(WaypointToolTest, PlaceLinkedLaysAChainFromTheLinkStart) {
    struct Case {
        bool bothWays;
        std::uint8_t classes;
    };
    for (const Case c : {Case{false, 0x80}, Case{true, 0x81}}) {
        SCOPED_TRACE(c.bothWays);
        setWaypoints({});
        editor->select({}, true);
        tools->placeLinked = true;
        tools->bothWays = c.bothWays;
        tools->newLinkClasses = c.classes;
        // Nothing selected: the first is unlinked.
        click({100, 100});
        click({200, 100});
        click({300, 100});
        ASSERT_EQ(editor->document.wayPoints.waypoints.size(), 3u);
        EXPECT_TRUE(waypoint(1)->links.size() == (c.bothWays ? 1u : 1u));
        EXPECT_TRUE(links(1, 2, c.classes));
        EXPECT_TRUE(links(2, 3, c.classes));
        EXPECT_EQ(links(2, 1, c.classes), c.bothWays);
        EXPECT_EQ(links(3, 2, c.classes), c.bothWays);
        EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{3}));
        idle();
    }
}

TEST_F(WaypointToolTest, ADragMovesOnlyPastThreePixels) {
    addWaypoint(1, 500, 500);
    const std::uint64_t before = steps();
    press({500, 500}, ImVec2(100, 100));
    hold({503, 500}, ImVec2(103, 100));
    release({503, 500}, ImVec2(103, 100));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(waypoint(1)->x, 500);
    idle();

    press({500, 500}, ImVec2(300, 300));
    hold({504, 500}, ImVec2(304, 300));
    EXPECT_FALSE(ui->previews.empty());
    EXPECT_EQ(ui->previews.back(), (editor::PreviewKey{1, 4, 0, 0}));
    release({504, 500}, ImVec2(304, 300));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(waypoint(1)->x, 504);
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{1}));
}

TEST_F(WaypointToolTest, ThreeSelectedMoveTogetherAndTheGrabbedOneLandsOnTheGrid) {
    editor->settings.snap = 1;
    addWaypoint(1, 100, 100);
    addWaypoint(2, 150, 130);
    addWaypoint(3, 210, 90);
    tools->selectWaypoints({1, 2, 3}, 1);
    press({150, 130}, ImVec2(200, 200));
    hold({190, 131}, ImVec2(240, 201));
    release({190, 131}, ImVec2(240, 201));
    // 150 + 40 snaps to 184 (8 cells), 130 + 1 to 138: an offset of (34, 8).
    EXPECT_EQ(waypoint(2)->x, 184);
    EXPECT_EQ(waypoint(2)->y, 138);
    EXPECT_EQ(waypoint(1)->x, 134);
    EXPECT_EQ(waypoint(3)->x, 244);
    EXPECT_EQ(waypoint(3)->y, 98);
}

TEST_F(WaypointToolTest, AClickOnASelectedWaypointWithAnObjectSelectedTakesOnlyTheWaypoint) {
    addWaypoint(1, 100, 100);
    const std::uint32_t id = editor->document.nextObjectId;
    editor->apply({"Add Crate", {qor::mapedit::AddObjectsOp{{{id, crate(400, 400)}}}}});
    qor::mapedit::Selection both;
    both.objects.insert(id);
    both.waypoints.insert(1);
    editor->select(both, true);
    click({100, 100});
    EXPECT_TRUE(editor->selection.objects.empty());
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{1}));
}

TEST_F(WaypointToolTest, ConnectChainsLinksAndSaysWhyNothingChanged) {
    addWaypoint(7, 100, 100);
    addWaypoint(8, 300, 100);
    tools->waypointMode = 1;
    click({100, 100});
    EXPECT_EQ(editor->statusText, "Links start from waypoint 7: click the next one");
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{7}));
    EXPECT_TRUE(waypoint(7)->links.empty());

    click({300, 100});
    EXPECT_TRUE(links(7, 8));
    EXPECT_FALSE(links(8, 7));
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{8}));
    const std::uint64_t after = steps();
    click({300, 100});
    EXPECT_EQ(steps(), after);

    tools->selectWaypoints({7}, 7);
    click({300, 100});
    EXPECT_EQ(editor->statusText, "Already linked with these flags");
    tools->selectWaypoints({7}, 7);
    tools->newLinkClasses = 0x81;
    click({300, 100});
    EXPECT_TRUE(links(7, 8, 0x81));

    // Shift unlinks; a missing link says so and still moves the start.
    tools->selectWaypoints({8}, 8);
    modifiers(true, false);
    click({100, 100});
    EXPECT_EQ(editor->statusText, "No link from 8 to 7");
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{7}));
    click({300, 100});
    modifiers(false, false);
    EXPECT_FALSE(links(7, 8, 0x81));

    // A click off every waypoint in Connect mode only prompts.
    click({900, 900});
    EXPECT_EQ(editor->statusText, "Connect: click a waypoint (Shift+click unlinks)");
}

// A drag in Connect mode links the waypoint it starts on to the one it
// ends on, whatever was selected; Shift unlinks along a drag the same way.
TEST_F(WaypointToolTest, AConnectDragLinksTheWaypointsItStartsAndEndsOn) {
    addWaypoint(1, 100, 100);
    addWaypoint(2, 300, 100);
    addWaypoint(3, 500, 300);
    tools->waypointMode = 1;
    tools->selectWaypoints({3}, 3);
    press({100, 100});
    // No link yet on the press: the drag is still deciding where it ends.
    EXPECT_TRUE(waypoint(3)->links.empty());
    EXPECT_TRUE(waypoint(1)->links.empty());
    hold({200, 100}, ImVec2(100, 50));
    release({300, 100});
    EXPECT_TRUE(links(1, 2));
    EXPECT_FALSE(links(3, 1));
    EXPECT_TRUE(waypoint(3)->links.empty());
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{2}));

    // Shift along a drag removes that link.
    modifiers(true, false);
    press({100, 100});
    hold({200, 100}, ImVec2(100, 50));
    release({300, 100});
    modifiers(false, false);
    EXPECT_FALSE(links(1, 2));

    // A drag that ends off every waypoint links nothing and says how.
    const std::uint64_t before = steps();
    press({100, 100});
    hold({200, 600}, ImVec2(100, 300));
    release({200, 600});
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(editor->statusText, "Connect: drag onto another waypoint to link the two");
}

TEST_F(WaypointToolTest, BothWaysAddsOnlyTheMissingHalf) {
    addWaypoint(7, 100, 100);
    addWaypoint(8, 300, 100);
    editor->apply(qor::mapedit::linkWaypoints(editor->document, 8, 7, false, 0x80));
    tools->waypointMode = 1;
    tools->bothWays = true;
    tools->selectWaypoints({7}, 7);
    click({300, 100});
    EXPECT_TRUE(links(7, 8));
    EXPECT_EQ(waypoint(8)->links.size(), 1u);
}

TEST_F(WaypointToolTest, ARightClickDeletesAWaypointWithTheLinksIntoItAndUndoBringsThemBack) {
    addWaypoint(1, 100, 100);
    addWaypoint(2, 300, 100);
    editor->apply(qor::mapedit::linkWaypoints(editor->document, 1, 2, true, 0x80));
    rightClickAt({300, 100});
    EXPECT_EQ(waypoint(2), nullptr);
    EXPECT_TRUE(waypoint(1)->links.empty());
    editor->undo();
    ASSERT_NE(waypoint(2), nullptr);
    EXPECT_TRUE(links(1, 2));
    EXPECT_TRUE(links(2, 1));

    // Switched off, the right click leaves it.
    tools->rightClickDeletes = false;
    rightClickAt({300, 100});
    EXPECT_NE(waypoint(2), nullptr);
}

TEST_F(WaypointToolTest, AFullWaypointsRefusalShowsItsTextAndAppliesNothing) {
    std::vector<qor::map::Waypoint> list{{1, 100, 100, {}, 1, {}}, {2, 3000, 3000, {}, 1, {}}};
    for (std::uint32_t i = 0; i < 255; ++i)
        list[0].links.push_back({1000 + i, 0x80});
    setWaypoints(list);
    const std::uint64_t before = steps();
    tools->placeLinked = true;
    tools->selectWaypoints({1}, 1);
    click({600, 600});
    EXPECT_EQ(editor->statusText, "map editor: a waypoint holds at most 255 links");
    EXPECT_EQ(editor->document.wayPoints.waypoints.size(), 2u);
    EXPECT_EQ(steps(), before);

    idle();
    tools->waypointMode = 1;
    tools->selectWaypoints({1}, 1);
    click({3000, 3000});
    EXPECT_EQ(editor->statusText, "map editor: a waypoint holds at most 255 links");
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(tools->linkStart(), 2u);
}

TEST_F(WaypointToolTest, ALinkRefusedForAHeldWaypointStillMovesTheLinkStart) {
    addWaypoint(7, 100, 100);
    addWaypoint(8, 300, 100);
    tools->waypointMode = 1;
    tools->selectWaypoints({7}, 7);
    editor->lockTable.locks[qor::mapedit::elementKey(qor::mapedit::ElementKind::Waypoint, 7)] = {9, ticks};
    const std::uint64_t before = steps();
    click({300, 100});
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(waypoint(7)->links.empty());
    EXPECT_NE(editor->statusText.find(" refused: "), std::string::npos) << editor->statusText;
    EXPECT_EQ(tools->linkStart(), 8u);
}

TEST_F(WaypointToolTest, LinksAreDrawnWithTheirClassesAndOneWayArrows) {
    editor->zoom = 1;
    addWaypoint(1, 800, 1000);
    addWaypoint(2, 1000, 1000);
    addWaypoint(3, 1200, 1000, 0);
    std::vector<qor::map::Waypoint> list = editor->document.wayPoints.waypoints;
    list[0].links.push_back({2, 0x01});
    list[1].links.push_back({3, 0x80});
    list[2].links.push_back({2, 0x80});
    list[2].links.push_back({99, 0x80}); // to a waypoint that isn't there
    setWaypoints(list);
    drawMap();
    EXPECT_TRUE(drewColour(IM_COL32(200, 140, 255, 210)));
    EXPECT_TRUE(drewText("0x1", IM_COL32(200, 140, 255, 210)));
    EXPECT_TRUE(drewColour(IM_COL32(255, 170, 60, 200)));
    EXPECT_TRUE(drewColour(IM_COL32(60, 220, 120, 230)));
    EXPECT_TRUE(drewColour(IM_COL32(130, 130, 130, 230)));
    EXPECT_TRUE(drewText("1", IM_COL32(190, 255, 210, 220)));

    // Below zoom 1 the classes aren't written; below 0.5 nor the ids.
    editor->zoom = 0.4f;
    drawMap();
    EXPECT_FALSE(drewText("0x1"));
    EXPECT_FALSE(drewColour(IM_COL32(190, 255, 210, 220)));
}

TEST_F(WaypointToolTest, WaypointsAtImpossiblePositionsAreNeitherDrawnNorPicked) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    setWaypoints({{1, nan, 100, {}, 1, {{2, 0x80}}}, {2, inf, inf, {}, 1, {{1, 0x80}}}, {3, 1000, 1000, {}, 1, {}}});
    drawMap();
    EXPECT_FALSE(drewColour(IM_COL32(255, 170, 60, 200)));
    EXPECT_TRUE(drewColour(IM_COL32(60, 220, 120, 230)));
    EXPECT_FALSE(tools->waypointAt(nan, 100).has_value());
    EXPECT_FALSE(tools->waypointAt(inf, inf).has_value());
    EXPECT_EQ(tools->waypointAt(1000, 1000), 3u);
}

} // namespace
} // namespace qorsdl::markers::testing
