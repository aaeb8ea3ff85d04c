// The Waypoints window and the waypoint part of the Properties panel on
// the real editor: search, bulk buttons, Shift ranges, sorting, the run-time
// flag, links to missing waypoints, chains and the several-waypoints form.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

namespace qorsdl::markers::testing {
namespace {

class WaypointWindowsTest : public MarkerTest {
protected:
    void SetUp() override {
        MarkerTest::SetUp();
        inputAt.reset();
    }
    void openList() {
        tools->waypointsWindowOpen = true;
        frame();
        frame([] {
            ImGui::SetWindowPos("Waypoints", ImVec2(0, 0));
            ImGui::SetWindowSize("Waypoints", ImVec2(900, 900));
        });
        frame();
    }
    std::function<void()> panel() {
        return [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(700, 1500));
            ImGui::Begin("Props", nullptr, ImGuiWindowFlags_NoDecoration);
            tools->waypointProperties();
            ImGui::End();
        };
    }
    void show() {
        frame(panel());
        frame(panel());
    }
    void search(const std::string& text) {
        clickScreen(where("Searchbynumberorname"));
        typeText(text, ImGuiKey_None);
        frame();
    }
    // The row whose first column shows the id (the Id column starts rows).
    ImVec2 row(std::uint32_t id) const {
        for (const DrawnText& run : glyphRuns)
            if (run.text == std::to_string(id) && run.glyphs[0].x < 30)
                return ImVec2(run.glyphs[0].x + 2, run.glyphs[0].y + 6);
        ADD_FAILURE() << "no row " << id;
        return ImVec2(-100, -100);
    }
    std::vector<std::uint32_t> rowOrder() const {
        std::vector<std::pair<float, std::uint32_t>> rows;
        for (const DrawnText& run : glyphRuns)
            if (run.glyphs[0].x < 30 && !run.text.empty() &&
                run.text.find_first_not_of("0123456789") == std::string::npos && run.glyphs[0].y > 100)
                rows.push_back({run.glyphs[0].y, static_cast<std::uint32_t>(std::stoul(run.text))});
        std::sort(rows.begin(), rows.end());
        std::vector<std::uint32_t> out;
        for (const auto& r : rows)
            out.push_back(r.second);
        return out;
    }
    void selectWaypoints(std::set<std::uint32_t> ids) { tools->selectWaypoints(ids, std::nullopt); }
    void named(std::uint32_t id, const char* name) {
        for (auto& w : editor->document.wayPoints.waypoints)
            if (w.id == id)
                w.name = name;
    }
};

TEST_F(WaypointWindowsTest, ASearchListsIdsAndNamesAndEnableAllTouchesOnlyThose) {
    for (std::uint32_t id : {1u, 2u, 10u, 21u, 30u})
        addWaypoint(id, 100.0f * id, 100, 0);
    addWaypoint(40, 500, 500, 0);
    named(40, "Gate1");
    openList();
    EXPECT_TRUE(drewText("6waypoints"));
    search("1");
    EXPECT_TRUE(drewText("(4listed)"));
    const std::uint64_t before = steps();
    clickScreen(where("EnableAll"));
    EXPECT_EQ(steps(), before + 1);
    for (const auto& w : editor->document.wayPoints.waypoints)
        EXPECT_EQ(w.flags & 1, (w.id == 2 || w.id == 30) ? 0u : 1u) << w.id;
    // All listed already on: nothing to undo.
    idle();
    clickScreen(where("EnableAll"));
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(WaypointWindowsTest, DeleteListedDeletesAllAndUndoBringsThemBack) {
    addWaypoint(1, 100, 100);
    addWaypoint(2, 200, 100);
    editor->document.wayPoints.waypoints[0].links.push_back({2, 0x80});
    selectWaypoints({1});
    openList();
    clickScreen(where("DeleteListed"));
    EXPECT_TRUE(editor->document.wayPoints.waypoints.empty());
    EXPECT_TRUE(editor->selection.waypoints.empty());
    editor->undo();
    ASSERT_EQ(editor->document.wayPoints.waypoints.size(), 2u);
    EXPECT_TRUE(links(1, 2));
}

TEST_F(WaypointWindowsTest, ShiftAddsARangeInTheTablesOrderFromTheLastPlainClick) {
    for (std::uint32_t id = 1; id <= 6; ++id)
        addWaypoint(id, 100.0f * id, 100);
    openList();
    modifiers(true, false);
    clickScreen(row(4));
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{4}));
    modifiers(false, false);
    idle();
    clickScreen(row(2));
    idle();
    modifiers(true, false);
    clickScreen(row(5));
    modifiers(false, false);
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{2, 3, 4, 5}));
    EXPECT_EQ(tools->linkAnchor, 2u);
}

TEST_F(WaypointWindowsTest, SortingByNamePutsTheEmptyFirstAndKeepsEqualNamesInOrder) {
    addWaypoint(5, 100, 100);
    addWaypoint(3, 200, 100);
    addWaypoint(9, 300, 100);
    addWaypoint(1, 400, 100);
    named(5, "b");
    named(3, "a");
    named(9, "a");
    openList();
    EXPECT_EQ(rowOrder(), (std::vector<std::uint32_t>{1, 3, 5, 9}));
    clickScreen(where("Name"));
    frame();
    EXPECT_EQ(rowOrder(), (std::vector<std::uint32_t>{1, 3, 9, 5}));
}

TEST_F(WaypointWindowsTest, TheRunTimeFlagIsWarnedOfAndCleared) {
    addWaypoint(1, 100, 100, 0x3);
    selectWaypoints({1});
    show();
    EXPECT_EQ(colourOf("Flag0x2isthegame'srun-timemark"), ImGui::ColorConvertFloat4ToU32(editor->themeColour(0)));
    clickScreen(where("Clear0x2"), panel());
    EXPECT_EQ(editor->document.wayPoints.waypoints[0].flags, 0x1u);
    frame(panel());
    EXPECT_FALSE(drewText("Flag0x2"));
}

TEST_F(WaypointWindowsTest, ALinkToAMissingWaypointShowsItsIdAndGoToDoesNothing) {
    addWaypoint(1, 100, 100);
    addWaypoint(2, 900, 900);
    auto& list = editor->document.wayPoints.waypoints;
    list[0].links = {{2, 0x80}, {77, 0x80}};
    list[1].links = {{1, 0x80}};
    selectWaypoints({1});
    show();
    EXPECT_TRUE(drewText("(bothways)"));
    EXPECT_TRUE(drewText("Linkedfrom:"));
    const auto view = editor->viewCentre;
    // The second row's Go to.
    ImVec2 second(-100, -100);
    int seen = 0;
    for (const DrawnText& run : glyphRuns)
        if (const auto at = run.text.find("Goto"); at != std::string::npos && ++seen == 2)
            second = ImVec2(run.glyphs[at].x + 2, run.glyphs[at].y + 6);
    clickScreen(second, panel());
    EXPECT_EQ(editor->viewCentre, view);
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{1}));
    clickScreen(where("Goto"), panel());
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{900, 900}));
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{2}));
}

TEST_F(WaypointWindowsTest, AChainLinksInIdOrderAsOneStepAndSeveralShowMixedFlags) {
    addWaypoint(3, 100, 100);
    addWaypoint(1, 200, 100);
    addWaypoint(7, 300, 100, 0);
    selectWaypoints({1, 3, 7});
    show();
    EXPECT_TRUE(drewText("3waypoints"));
    const std::uint64_t before = steps();
    clickScreen(where("Linktheminachain"), panel());
    EXPECT_EQ(steps(), before + 1);
    EXPECT_TRUE(links(1, 3));
    EXPECT_TRUE(links(3, 7));
    EXPECT_FALSE(links(3, 1));
    EXPECT_EQ(editor->statusText, "Link 3 waypoints in a chain");
    idle();
    frame(panel());
    clickScreen(where("Linktheminachain"), panel());
    EXPECT_EQ(steps(), before + 1);

    // 1 enabled, 7 not: the Enabled row is mixed; a click sets it on both.
    selectWaypoints({1, 7});
    show();
    EXPECT_TRUE(drewText("2waypoints"));
    clickScreen(where("Enabled(0x1)"), panel());
    for (const auto& w : editor->document.wayPoints.waypoints)
        EXPECT_EQ(w.flags & 1, 1u) << w.id;
}

TEST_F(WaypointWindowsTest, ANameAndAPositionEachCommitOnce) {
    addWaypoint(4, 100, 100);
    selectWaypoints({4});
    show();
    const ImVec2 name = where("Name");
    clickScreen(ImVec2(name.x + 130, name.y), panel());
    typeText("Door", ImGuiKey_Enter, panel());
    EXPECT_EQ(editor->document.wayPoints.waypoints[0].name, "Door");
    EXPECT_EQ(editor->statusText, "Rename waypoint 4");
    // Ctrl+click types into a drag box.
    const ImVec2 x = where("100.00");
    modifiers(false, true);
    clickScreen(x, panel());
    modifiers(false, false);
    frame(panel());
    selectAllText(panel());
    typeText("9999", ImGuiKey_Enter, panel());
    EXPECT_EQ(editor->document.wayPoints.waypoints[0].x, 5887.0f);
    EXPECT_EQ(editor->statusText, "Move waypoint 4 (Position x: 9999 is more than it takes: set to its most, 5887)");
    // Below the least, likewise.
    const ImVec2 y = where("100.00");
    modifiers(false, true);
    clickScreen(y, panel());
    modifiers(false, false);
    frame(panel());
    selectAllText(panel());
    typeText("-50", ImGuiKey_Enter, panel());
    EXPECT_EQ(editor->document.wayPoints.waypoints[0].y, 0.0f);
    EXPECT_EQ(editor->statusText, "Move waypoint 4 (Position y: -50 is less than it takes: set to its least, 0)");
}

} // namespace
} // namespace qorsdl::markers::testing
