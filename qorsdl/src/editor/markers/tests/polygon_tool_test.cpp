// The Polygon tool: drawing and closing, corners picked, dragged, snapped,
// inserted and deleted, polygons selected and moved, the drawing of
// outlines, names and ambient fills, and what a refused drawing shows.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include "mapedit/commands/polygon_queries.h"

#include <limits>

namespace qorsdl::markers::testing {
namespace {

class PolygonToolTest : public MarkerTest {
protected:
    void SetUp() override {
        MarkerTest::SetUp();
        editor->tool = MapEditor::Tool::Polygon;
    }
    std::uint32_t lastPolygon() const { return editor->document.polygonIds.back(); }
};

TEST_F(PolygonToolTest, ThreeClicksAndEnterAddATriangleAtTheEndSelected) {
    addPolygon({{2000, 2000}, {2100, 2000}, {2050, 2100}});
    editor->registry.run("polygon.new");
    EXPECT_EQ(editor->statusText,
              "New polygon: click its corners; Enter, a double click or the first corner closes it; Escape cancels");
    click({100, 100});
    click({300, 100});
    key(ImGuiKey_Enter);
    EXPECT_EQ(editor->statusText, "A polygon needs at least 3 corners");
    EXPECT_EQ(tools->polygonDrawing, 1);
    // A double click with two corners does nothing.
    click({300, 100});
    EXPECT_EQ(tools->drawnCorners.size(), 2u);
    idle();
    click({200, 300});
    key(ImGuiKey_Enter);
    EXPECT_EQ(tools->polygonDrawing, 0);
    ASSERT_EQ(editor->document.polygons.polygons.size(), 2u);
    EXPECT_EQ(editor->statusText, "Add polygon Polygon 2");
    const auto& added = editor->document.polygons.polygons.back();
    EXPECT_EQ(added.name, "Polygon 2");
    EXPECT_EQ(added.minimapGroup, 100);
    EXPECT_EQ(corners(lastPolygon()), (std::vector<std::array<float, 2>>{{100, 100}, {300, 100}, {200, 300}}));
    EXPECT_EQ(editor->selection.polygons, (std::set<std::uint32_t>{lastPolygon()}));
}

TEST_F(PolygonToolTest, TheFirstCornerClosesOnlyFromThreeCornersAndRightClickTakesOneBack) {
    tools->startPolygon();
    click({100, 100});
    click({300, 100});
    click({104, 100}); // within 8 pixels of the first, but only two drawn
    EXPECT_EQ(tools->drawnCorners.size(), 3u);
    rightClickAt({500, 500});
    EXPECT_EQ(tools->drawnCorners.size(), 2u);
    click({200, 300});
    click({105, 104});
    EXPECT_EQ(tools->polygonDrawing, 0);
    ASSERT_EQ(editor->document.polygons.polygons.size(), 1u);
    EXPECT_EQ(corners(lastPolygon()).size(), 3u);

    // With nothing drawn a right click ends the drawing silently.
    tools->startPolygon();
    editor->statusText.clear();
    rightClickAt({500, 500});
    EXPECT_EQ(tools->polygonDrawing, 0);
    EXPECT_EQ(editor->statusText, "");
}

TEST_F(PolygonToolTest, EnterInATextFieldDoesNotFinish) {
    tools->startPolygon();
    for (const auto p : {std::array<float, 2>{100, 100}, {300, 100}, {200, 300}}) {
        click(p);
        idle();
    }
    std::array<char, 16> text{};
    bool focus = true;
    const auto field = [&] {
        ImGui::Begin("Texts");
        if (focus)
            ImGui::SetKeyboardFocusHere();
        focus = false;
        ImGui::InputText("##t", text.data(), text.size());
        ImGui::End();
    };
    frame(field);
    frame(field);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Enter, true);
    frame(field);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Enter, false);
    frame(field);
    EXPECT_EQ(tools->polygonDrawing, 1);
    EXPECT_TRUE(editor->document.polygons.polygons.empty());
}

TEST_F(PolygonToolTest, ACornerClickPicksAndOnlyADragPastThreePixelsMovesIt) {
    const std::uint32_t id = addPolygon({{100, 100}, {300, 100}, {300, 300}});
    const std::uint64_t before = steps();
    press({300, 100}, ImVec2(50, 50));
    release({300, 100}, ImVec2(50, 50));
    EXPECT_TRUE(tools->pickedCorner.picked);
    EXPECT_EQ(tools->pickedCorner.index, 1u);
    EXPECT_EQ(editor->selection.polygons, (std::set<std::uint32_t>{id}));
    EXPECT_EQ(steps(), before);

    press({300, 100}, ImVec2(50, 50));
    hold({303, 100}, ImVec2(53, 50));
    release({303, 100}, ImVec2(53, 50));
    EXPECT_EQ(steps(), before);
    idle();
    press({300, 100}, ImVec2(150, 50));
    hold({304, 100}, ImVec2(154, 50));
    EXPECT_EQ(ui->previews.back(), (editor::PreviewKey{2, 304, 100, 1}));
    release({304, 100}, ImVec2(154, 50));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(corners(id)[1], (std::array<float, 2>{304, 100}));
}

TEST_F(PolygonToolTest, ADraggedCornerSnapsToAnotherPolygonsCornerAndToTheGridNearItsOwn) {
    editor->settings.snap = 1;
    const std::uint32_t a = addPolygon({{100, 100}, {300, 100}, {300, 300}});
    addPolygon({{500, 107}, {700, 100}, {700, 300}});
    selectPolygons({a});
    press({300, 100}, ImVec2(50, 50));
    hold({495, 104}, ImVec2(100, 50));
    release({495, 104}, ImVec2(100, 50));
    EXPECT_EQ(corners(a)[1], (std::array<float, 2>{500, 107}));
    idle();
    // Near its own polygon's corner: the grid.
    press({500, 107}, ImVec2(300, 50));
    hold({302, 295}, ImVec2(350, 50));
    release({302, 295}, ImVec2(350, 50));
    EXPECT_EQ(corners(a)[1], (std::array<float, 2>{299, 299}));
}

TEST_F(PolygonToolTest, DraggingASharedCornerMovesBothPolygons) {
    const std::uint32_t a = addPolygon({{100, 100}, {300, 100}, {300, 300}});
    const std::uint32_t b = addPolygon({{600, 600}, {700, 600}, {700, 700}});
    // b's second corner names a's second point.
    editor->document.polygons.polygons[1].corners[1] = editor->document.polygons.polygons[0].corners[1];
    tools->snapToCorners = false;
    selectPolygons({a});
    press({300, 100}, ImVec2(50, 50));
    hold({320, 140}, ImVec2(80, 50));
    release({320, 140}, ImVec2(80, 50));
    EXPECT_EQ(corners(a)[1], (std::array<float, 2>{320, 140}));
    EXPECT_EQ(corners(b)[1], (std::array<float, 2>{320, 140}));
}

TEST_F(PolygonToolTest, ShiftClickInsertsOnAnEdgeAndTheClosingEdgeAppends) {
    const std::uint32_t id = addPolygon({{100, 100}, {300, 100}, {300, 300}});
    tools->snapToCorners = false;
    modifiers(true, false);
    click({200, 200}); // on the edge from (300, 300) back to (100, 100)
    EXPECT_EQ(corners(id).size(), 4u);
    EXPECT_EQ(corners(id).back(), (std::array<float, 2>{200, 200}));
    EXPECT_TRUE(tools->pickedCorner.picked);
    EXPECT_EQ(tools->pickedCorner.index, 3u);
    idle();
    click({1500, 1500});
    EXPECT_EQ(editor->statusText, "Shift+click on a polygon's edge to add a corner there");
    modifiers(false, false);
}

TEST_F(PolygonToolTest, OverlapsSelectTheEarlierAndCtrlTogglesWithoutAMove) {
    const std::uint32_t a = addPolygon({{100, 100}, {500, 100}, {500, 500}, {100, 500}});
    const std::uint32_t b = addPolygon({{200, 200}, {600, 200}, {600, 600}, {200, 600}});
    const std::uint32_t id = editor->document.nextObjectId;
    editor->apply({"Add Crate", {qor::mapedit::AddObjectsOp{{{id, crate(2000, 2000)}}}}});
    click({400, 400});
    EXPECT_EQ(editor->selection.polygons, (std::set<std::uint32_t>{a}));
    idle();
    modifiers(false, true);
    const std::uint64_t before = steps();
    press({550, 550}, ImVec2(10, 10));
    hold({600, 580}, ImVec2(60, 40));
    release({600, 580}, ImVec2(60, 40));
    modifiers(false, false);
    EXPECT_EQ(editor->selection.polygons, (std::set<std::uint32_t>{a, b}));
    EXPECT_EQ(steps(), before);

    // Empty map without Ctrl empties the selection, objects too.
    qor::mapedit::Selection mixed = editor->selection;
    mixed.objects.insert(id);
    editor->select(mixed, true);
    idle();
    click({3000, 3000});
    EXPECT_TRUE(editor->selection.empty());
}

TEST_F(PolygonToolTest, DraggingInsideTheSelectedPolygonMovesItWhole) {
    editor->settings.snap = 1;
    const std::uint32_t id = addPolygon({{92, 92}, {299, 92}, {299, 299}});
    selectPolygons({id});
    press({250, 150}, ImVec2(10, 10));
    hold({280, 160}, ImVec2(40, 20));
    release({280, 160}, ImVec2(40, 20));
    // The first corner lands on the grid: (92 + 30, 92 + 10) snaps to (115, 92).
    const auto moved = corners(id);
    EXPECT_EQ(moved[0], (std::array<float, 2>{115, 92}));
    EXPECT_EQ(moved[1], (std::array<float, 2>{322, 92}));
    EXPECT_EQ(editor->statusText, "Move 1 polygon");
}

TEST_F(PolygonToolTest, RightClickOnACornerDeletesItDownToThree) {
    const std::uint32_t id = addPolygon({{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    rightClickAt({100, 300});
    EXPECT_EQ(corners(id).size(), 3u);
    EXPECT_EQ(editor->selection.polygons, (std::set<std::uint32_t>{id}));
    rightClickAt({100, 100});
    EXPECT_EQ(corners(id).size(), 3u);
    EXPECT_EQ(editor->statusText,
              "A polygon keeps at least 3 corners (Delete with no corner picked deletes the polygon)");
}

TEST_F(PolygonToolTest, OutlinesFillsAndNamesAreDrawnByTheirRules) {
    const std::uint32_t black = addPolygon({{700, 800}, {900, 800}, {900, 1000}}, {0, 0, 0});
    addPolygon({{1000, 800}, {1200, 800}, {1200, 1000}}, {255, 255, 255});
    selectPolygons({black});
    drawMap();
    EXPECT_TRUE(drewColour(IM_COL32(255, 210, 60, 255)));
    EXPECT_TRUE(drewColour(IM_COL32(255, 210, 60, 28)));
    EXPECT_TRUE(drewColour(IM_COL32(120, 200, 255, 200)));
    EXPECT_TRUE(drewText("P1", IM_COL32(255, 230, 140, 255)));
    EXPECT_TRUE(drewText("P2", IM_COL32(160, 220, 255, 220)));
    // Corner handles of the selected one.
    EXPECT_TRUE(drewColour(IM_COL32(255, 90, 160, 255)));

    tools->ambientPreview = true;
    drawMap();
    EXPECT_TRUE(drewColour(IM_COL32(0, 0, 0, 191)));
    EXPECT_TRUE(drewColour(IM_COL32(255, 255, 255, 24)));

    editor->zoom = 0.19f;
    drawMap();
    EXPECT_FALSE(drewText("P1"));
    EXPECT_FALSE(drewText("P2"));
}

TEST_F(PolygonToolTest, TheDrawingIsShownWithItsRubberBandAndPrompt) {
    tools->startPolygon();
    drawMap();
    EXPECT_TRUE(drewText("Drawapolygon:clickitsfirstcorner"));
    click({900, 900});
    click({1100, 900});
    click({1000, 1100});
    ui->mouse = std::array<float, 2>{901, 901};
    drawMap();
    EXPECT_TRUE(drewText("3corners:Enter"));
    // The first corner would close it: drawn larger in green.
    EXPECT_TRUE(drewColour(IM_COL32(120, 255, 160, 255)));
    EXPECT_TRUE(drewColour(IM_COL32(255, 230, 120, 30)));
}

TEST_F(PolygonToolTest, APolygonAnotherEditorHoldsIsNeitherPickedNorDragged) {
    const std::uint32_t id = addPolygon({{100, 100}, {300, 100}, {300, 300}});
    editor->lockTable
        .locks[qor::mapedit::elementKey(qor::mapedit::ElementKind::Polygon, static_cast<std::int32_t>(id))] = {9,
                                                                                                               ticks};
    const std::uint64_t before = steps();
    press({300, 100}, ImVec2(10, 10));
    hold({340, 140}, ImVec2(60, 60));
    release({340, 140}, ImVec2(60, 60));
    EXPECT_FALSE(tools->pickedCorner.picked);
    EXPECT_TRUE(editor->selection.polygons.empty());
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(corners(id)[1], (std::array<float, 2>{300, 100}));
}

TEST_F(PolygonToolTest, ARefusedDrawingShowsWhyAndEnds) {
    tools->startPolygon();
    tools->drawnCorners.assign(65536, {100, 100});
    tools->finishPolygon();
    EXPECT_EQ(editor->statusText, "map editor: too many corners");
    EXPECT_EQ(tools->polygonDrawing, 0);
    EXPECT_TRUE(tools->drawnCorners.empty());
    EXPECT_TRUE(editor->document.polygons.polygons.empty());
}

TEST_F(PolygonToolTest, ACornerAfterOneWithoutAPointIsTheOneDeletedAndDragged) {
    const std::uint32_t id = addPolygon({{100, 100}, {300, 100}, {300, 300}, {100, 300}, {50, 200}});
    // The second corner names a point the map doesn't have.
    editor->document.polygons.polygons[0].corners[1] = 999;
    rightClickAt({300, 300});
    const auto& kept = editor->document.polygons.polygons[0].corners;
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[1], 999u);
    EXPECT_EQ(corners(id), (std::vector<std::array<float, 2>>{{100, 100}, {100, 300}, {50, 200}}));

    idle();
    tools->snapToCorners = false;
    press({100, 300}, ImVec2(10, 10));
    EXPECT_EQ(tools->pickedCorner.index, 2u);
    hold({120, 320}, ImVec2(40, 40));
    release({120, 320}, ImVec2(40, 40));
    EXPECT_EQ(corners(id)[1], (std::array<float, 2>{120, 320}));
}

TEST_F(PolygonToolTest, CornersAtImpossiblePositionsAreLeftOutOfDrawingPickingAndSnapping) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::uint32_t id = addPolygon({{100, 100}, {inf, 100}, {300, 300}, {nan, nan}});
    selectPolygons({id});
    drawMap();
    EXPECT_TRUE(drewColour(IM_COL32(255, 210, 60, 255)));
    EXPECT_FALSE(qor::mapedit::nearestCorner(editor->document, std::nullopt, inf, 100, 10).found);
    const auto snapped = tools->snapCorner(std::nullopt, 5000, 100);
    EXPECT_EQ(snapped, (std::array<float, 2>{5000, 100}));
    // A click there picks nothing and makes no edit.
    const std::uint64_t before = steps();
    click({5887, 100});
    EXPECT_FALSE(tools->pickedCorner.picked);
    EXPECT_EQ(steps(), before);
}

} // namespace
} // namespace qorsdl::markers::testing
