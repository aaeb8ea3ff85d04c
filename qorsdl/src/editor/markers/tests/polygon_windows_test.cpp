// The Polygons window and the polygon part of the Properties panel on the
// real editor: reordering, search, the name, group, handler and flag
// edits, several selected, the corner table, and framing polygons whose
// corners a crafted map left without a number.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include <limits>

namespace qorsdl::markers::testing {
namespace {

class PolygonWindowsTest : public MarkerTest {
protected:
    void SetUp() override {
        MarkerTest::SetUp();
        inputAt.reset();
        p1 = addPolygon({{100, 100}, {300, 100}, {200, 300}});
        p2 = addPolygon({{1000, 1000}, {1200, 1000}, {1100, 1200}});
        p3 = addPolygon({{2000, 2000}, {2100, 2000}, {2050, 2100}});
    }
    // The Properties panel's polygon part, in a window of the test's.
    std::function<void()> panel() {
        return [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(700, 1800));
            ImGui::Begin("Props", nullptr, ImGuiWindowFlags_NoDecoration);
            tools->polygonProperties();
            ImGui::End();
        };
    }
    void openList() {
        tools->polygonsWindowOpen = true;
        frame();
        frame([] {
            ImGui::SetWindowPos("Polygons", ImVec2(0, 0));
            ImGui::SetWindowSize("Polygons", ImVec2(900, 800));
        });
        frame();
    }
    void show() {
        frame(panel());
        frame(panel());
    }
    void clickIn(ImVec2 p) { clickScreen(p, panel()); }
    // The field right of a row's label in the panel.
    ImVec2 fieldOf(const std::string& label) {
        const ImVec2 p = where(label);
        return ImVec2(p.x + 130, p.y);
    }
    void retype(const std::string& label, const std::string& text) {
        clickIn(fieldOf(label));
        selectAllText(panel());
        typeText(text, ImGuiKey_Enter, panel());
    }
    // A button that follows a text on its line: `before` button widths of
    // the buttons between them, then an arrow button's middle.
    ImVec2 arrowAfterButton(const std::string& buttonText) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const ImVec2 text = where(buttonText);
        const float left = text.x - 2 - style.FramePadding.x;
        const float width = ImGui::CalcTextSize(buttonText.c_str()).x + 2 * style.FramePadding.x;
        return ImVec2(left + width + style.ItemSpacing.x + ImGui::GetFrameHeight() / 2, text.y);
    }
    const qor::mapedit::Polygon& polygon(std::uint32_t id) const {
        return editor->document.polygons.polygons[*editor->document.polygonIndex(id)];
    }
    std::vector<std::uint32_t> order() const { return editor->document.polygonIds; }

    std::uint32_t p1 = 0, p2 = 0, p3 = 0;
};

TEST_F(PolygonWindowsTest, TheUpArrowMovesTheActivePolygonOneEarlierAndStopsAtTheFirst) {
    selectPolygons({p2});
    openList();
    EXPECT_TRUE(drewText("3polygons"));
    EXPECT_TRUE(drewText("inthegame'sorder"));
    clickScreen(arrowAfterButton("Delete"));
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{p2, p1, p3}));
    EXPECT_EQ(editor->statusText, "Move polygon P2 to position 1");
    const std::uint64_t before = steps();
    idle();
    clickScreen(arrowAfterButton("Delete"));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{p2, p1, p3}));
}

TEST_F(PolygonWindowsTest, FirstAndLastReorderFromThePanel) {
    selectPolygons({p1});
    show();
    EXPECT_TRUE(drewText("Position1of3"));
    const std::uint64_t before = steps();
    clickIn(where("First"));
    EXPECT_EQ(steps(), before);
    clickIn(where("Last"));
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{p2, p3, p1}));
    EXPECT_EQ(editor->statusText, "Move polygon P1 to position 3");
    frame(panel());
    EXPECT_TRUE(drewText("Position3of3"));
}

TEST_F(PolygonWindowsTest, ANameOutsideTheCodePageIsMarkedWhileTypedAndStoredWithAQuestionMark) {
    selectPolygons({p1});
    show();
    clickIn(fieldOf("Name"));
    selectAllText(panel());
    typeText("Up\xE2\x86\x91", ImGuiKey_None, panel());
    EXPECT_TRUE(drewText("(?)"));
    typeText("", ImGuiKey_Enter, panel());
    frame(panel());
    EXPECT_EQ(polygon(p1).name, "Up?");
    EXPECT_EQ(editor->statusText, "Characters the map's 8-bit text can't hold became '?'");
    EXPECT_FALSE(drewText("(?)"));
    EXPECT_TRUE(drewText("Polygon:Up?"));
}

TEST_F(PolygonWindowsTest, TheSearchFindsNamesAndHandlersAndRowsKeepTheirPositions) {
    editor->document.polygons.polygons[0].name = "Gate";
    editor->document.polygons.polygons[1].name = "Wall";
    editor->document.polygons.polygons[2].name = "Door";
    editor->document.polygons.polygons[2].playerEnter.name = "OpenGate";
    editor->document.polygons.polygons[2].monsterEnter.name = "Shut";
    openList();
    clickScreen(where("Searchbynameorhandler"));
    typeText("gate", ImGuiKey_None);
    frame();
    EXPECT_TRUE(drewText("Gate"));
    EXPECT_TRUE(drewText("Door"));
    EXPECT_FALSE(drewText("Wall"));
    EXPECT_TRUE(drewText("player:OpenGate"));
    EXPECT_TRUE(drewText("monster:Shut"));
    // The rows' numbers are their places in the whole list.
    const ImVec2 door = where("Door");
    bool three = false;
    for (const DrawnText& run : glyphRuns)
        three |= run.text == "3" && std::abs(run.glyphs[0].y - (door.y - 6)) < 2;
    EXPECT_TRUE(three);
}

TEST_F(PolygonWindowsTest, TheMinimapGroupThroughTheFieldAndNone) {
    editor->document.polygons.polygons[0].minimapGroup = 5;
    selectPolygons({p1});
    show();
    retype("Minimap group", "100");
    EXPECT_EQ(polygon(p1).minimapGroup, 100);
    EXPECT_EQ(editor->statusText, "Polygon minimap group 100");

    editor->document.polygons.polygons[0].minimapGroup = 7;
    idle();
    frame(panel());
    clickIn(where("None"));
    EXPECT_EQ(polygon(p1).minimapGroup, 100);
    EXPECT_EQ(editor->statusText, "Polygon minimap group none");
    const std::uint64_t before = steps();
    idle();
    frame(panel());
    clickIn(where("None"));
    EXPECT_EQ(steps(), before);
}

TEST_F(PolygonWindowsTest, ClearingAHandlerNamesNone) {
    editor->document.polygons.polygons[0].playerEnter.name = "OnEnter";
    selectPolygons({p1});
    show();
    clickIn(where("OnEnter"));
    selectAllText(panel());
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiKey_Backspace, true);
    frame(panel());
    io.AddKeyEvent(ImGuiKey_Backspace, false);
    typeText("", ImGuiKey_Enter, panel());
    EXPECT_EQ(polygon(p1).playerEnter.name, "");
    EXPECT_EQ(editor->statusText, "Polygon player-enter handler none");

    retype("Monster enters", "OnMonster");
    EXPECT_EQ(polygon(p1).monsterEnter.name, "OnMonster");
    EXPECT_EQ(editor->statusText, "Polygon monster-enter handler OnMonster");
}

TEST_F(PolygonWindowsTest, SeveralSelectedOfferDeleteAndFrameAndListThem) {
    selectPolygons({p1, p3});
    show();
    EXPECT_TRUE(drewText("2polygons"));
    EXPECT_TRUE(drewText("1."));
    EXPECT_TRUE(drewText("3."));
    EXPECT_TRUE(drewText("P3"));
    EXPECT_FALSE(drewText("2."));
    EXPECT_FALSE(drewText("Corners("));
    EXPECT_FALSE(drewText("Minimapgroup"));
    clickIn(where("Frame"));
    EXPECT_FLOAT_EQ(editor->viewCentre[0], (100 + 2100) / 2.0f);
    EXPECT_FLOAT_EQ(editor->viewCentre[1], (100 + 2100) / 2.0f);
    clickIn(where("Delete"));
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{p2}));
    EXPECT_EQ(editor->statusText, "Delete 2 items");
}

TEST_F(PolygonWindowsTest, FlagsSecretAndTheListsDelete) {
    selectPolygons({p2});
    show();
    clickIn(where("Secretarea(0x1)"));
    EXPECT_EQ(polygon(p2).flags, 1u);
    EXPECT_EQ(editor->statusText, "Set polygon flag 0x1");
    openList();
    EXPECT_EQ(colourOf("secret"), ImGui::ColorConvertFloat4ToU32(editor->themeColour(1)));
    clickScreen(where("Delete"));
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{p1, p3}));
    EXPECT_TRUE(editor->selection.polygons.empty());
}

TEST_F(PolygonWindowsTest, ACornerRowPicksTheCornerAndGoesThere) {
    selectPolygons({p2});
    show();
    EXPECT_TRUE(drewText("Corners(3)"));
    EXPECT_TRUE(drewText("1200.0"));
    const ImVec2 x = where("1200.0");
    clickIn(ImVec2(x.x - 40, x.y));
    EXPECT_TRUE(tools->pickedCorner.picked);
    EXPECT_EQ(tools->pickedCorner.polygonId, p2);
    EXPECT_EQ(tools->pickedCorner.index, 1u);
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{1200, 1000}));
    EXPECT_TRUE(editor->focusActive);
    EXPECT_EQ(editor->zoom, 1.0f);
}

TEST_F(PolygonWindowsTest, NamesFromTheMapAreDrawnWhole) {
    editor->document.polygons.polygons[0].name = "Gate##hidden";
    selectPolygons({p1});
    show();
    EXPECT_TRUE(drewText("Polygon:Gate##hidden"));
    openList();
    EXPECT_TRUE(drewText("Gate##hidden"));
}

TEST_F(PolygonWindowsTest, CornersThatAreNoNumberNeverReachTheView) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::uint32_t bad = addPolygon({{nan, 10}, {inf, 20}, {30, nan}});
    const std::uint32_t mixed = addPolygon({{nan, 10}, {400, 500}, {600, 700}});
    editor->viewCentre = {1000, 1000};
    editor->zoom = 1;
    tools->frameSelection({bad});
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{1000, 1000}));
    EXPECT_EQ(editor->zoom, 1.0f);
    tools->centreView(false, {nan, 5});
    tools->centreView(true, {5, inf});
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{1000, 1000}));
    tools->frameSelection({mixed});
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{500, 600}));
    EXPECT_TRUE(std::isfinite(editor->zoom));
    tools->centreView(true, {100, 100});
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{100, 100}));
}

} // namespace
} // namespace qorsdl::markers::testing
