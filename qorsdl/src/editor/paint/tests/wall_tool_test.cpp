#include "qorsdl/src/editor/paint/tests/paint_fixture.h"

#include "mapedit/commands/wall_strokes.h"
#include "mapedit/selection/tests/selection_fixture.h"
#include "qorsdl/src/editor/paint/wall_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace qorsdl::editor {
namespace {

using qor::mapedit::Cell;
using qor::mapedit::testing::putWall;
using testing::PaintTest;

// Off the lattice the neighbour toward the larger offset is taken, the
// vertical one on a tie; off the map there is none.
TEST(WallCellUnder, SnapsOddCellsTowardTheLargerOffsetAndVerticallyOnATie) {
    struct Case {
        float x, y;
        std::optional<Cell> want;
    };
    const std::vector<Case> cases = {
        {23 * 10 + 5, 23 * 10 + 20, Cell{10, 10}},  // even cell as it is
        {23 * 11 + 20, 23 * 10 + 12, Cell{12, 10}}, // odd, right of centre
        {23 * 11 + 2, 23 * 10 + 12, Cell{10, 10}},  // odd, left
        {23 * 11 + 12, 23 * 10 + 21, Cell{11, 11}}, // odd, below
        {23 * 11 + 12, 23 * 10 + 1, Cell{11, 9}},   // odd, above
        {23 * 11, 23 * 10, Cell{11, 9}},            // a tie goes vertically
        {23 * 1 + 12, 2, std::nullopt},             // odd (1, 0) stepping up off the map
        {5, 23 * 1 + 12, std::nullopt},             // odd (0, 1) stepping left off the map
        {23 * 254 + 20, 23 * 1 + 12, std::nullopt}, // odd (254, 1) stepping to x 255
        {-1, 40, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(wallCellUnder({c.x, c.y}), c.want);
    }
}

TEST(WallPath, ZigzagsAlongARowAndStopsAtSixHundredSteps) {
    EXPECT_EQ(wallPath({10, 10}, {14, 10}), (std::vector<Cell>{{11, 9}, {12, 10}, {13, 9}, {14, 10}}));
    EXPECT_EQ(wallPath({10, 10}, {13, 13}), (std::vector<Cell>{{11, 11}, {12, 12}, {13, 13}}));
    EXPECT_EQ(wallPath({10, 10}, {10, 14}), (std::vector<Cell>{{9, 11}, {10, 12}, {9, 13}, {10, 14}}));
    EXPECT_TRUE(wallPath({10, 10}, {10, 10}).empty());
    // A row walk from x 0 to 254 along y 0 would step to y -1 first: it stops.
    EXPECT_TRUE(wallPath({0, 0}, {254, 0}).empty());
    EXPECT_EQ(wallPath({0, 1}, {254, 1}).size(), 254u);
    EXPECT_LE(wallPath({0, 0}, {254, 254}).size(), 600u);
}

TEST(WallBrushOfSettings, PlaceIgnoresAutoFacingWindowFacingsAndShiftDrawsSmart) {
    WallSettings s;
    s.facing = 12;
    s.mode = WallMode::Place;
    s.variationFrom = 3;
    s.variationTo = 1;
    s.minimapFromPolygons = false;
    s.minimapGroup = 300;
    const auto b = wallBrush(s, 9, true);
    EXPECT_EQ(b.facing, 1);
    EXPECT_TRUE(b.window);
    EXPECT_FALSE(b.autoFacing);
    EXPECT_TRUE(b.smartDraw);
    EXPECT_EQ(b.variationTo, 3);
    EXPECT_EQ(b.minimapGroup, 255);
    EXPECT_EQ(b.seed, 9u);
    EXPECT_FALSE(b.secret.has_value());
    s.mode = WallMode::Draw;
    EXPECT_TRUE(wallBrush(s, 1, false).autoFacing);
    EXPECT_FALSE(wallBrush(s, 1, false).smartDraw);
}

class WallToolTest : public PaintTest {
protected:
    void SetUp() override {
        PaintTest::SetUp();
        editor->tool = MapEditor::Tool::Wall;
    }
    std::vector<Cell> walls() const {
        std::vector<Cell> out;
        for (const auto& [cell, w] : editor->document.walls)
            out.push_back(cell);
        return out;
    }
};

TEST_F(WallToolTest, ADrawDragPreviewsTheWalkAndCommitsOneEditOnRelease) {
    const auto a = at(10, 10), b = at(13, 13);
    press(a[0], a[1]);
    hold(b[0], b[1]);
    EXPECT_EQ(walls(), (std::vector<Cell>{{10, 10}, {11, 11}, {12, 12}, {13, 13}}));
    EXPECT_TRUE(editor->history.steps.empty());
    // Back over cells already in the stroke: nothing is added.
    const auto back = at(11, 11);
    hold(back[0], back[1]);
    EXPECT_EQ(paint().stroke.cells.size(), 4u);
    release(back[0], back[1]);
    EXPECT_FALSE(paint().stroke.active);
    ASSERT_EQ(editor->history.steps.size(), 1u);
    EXPECT_EQ(walls().size(), 4u);
    EXPECT_EQ(paint().strokeCounter, 2u);
}

TEST_F(WallToolTest, APressWithAnOpenStrokeCommitsThatStrokeFirst) {
    const auto a = at(10, 10), b = at(12, 12), c = at(20, 20);
    press(a[0], a[1]);
    hold(b[0], b[1]);
    // Its release went unseen: the next press commits it, then starts anew.
    press(c[0], c[1]);
    ASSERT_EQ(editor->history.steps.size(), 1u);
    release(c[0], c[1]);
    ASSERT_EQ(editor->history.steps.size(), 2u);
    editor->undo();
    editor->undo();
    EXPECT_TRUE(editor->document.walls.empty());
}

TEST_F(WallToolTest, AnEditDuringAStrokeEndsItUnmadeWithItsCellsRestored) {
    putWall(editor->document, 30, 30, 0);
    const auto a = at(10, 10), b = at(12, 12);
    press(a[0], a[1]);
    hold(b[0], b[1]);
    ASSERT_EQ(walls().size(), 4u);
    ASSERT_TRUE(editor->ui->toolBusy(*editor));
    editor->apply(qor::mapedit::removeWalls(editor->document, things, {{30, 30}}, false));
    EXPECT_FALSE(paint().stroke.active);
    EXPECT_TRUE(editor->document.walls.empty());
    editor->undo();
    EXPECT_EQ(walls(), (std::vector<Cell>{{30, 30}}));
}

TEST_F(WallToolTest, LineStrokesRebuildFromTheStartOnlyOnANewCell) {
    paint().wall.mode = WallMode::Line;
    const auto a = at(10, 10);
    press(a[0], a[1]);
    hold(23 * 14 + 5, 23 * 14 + 5);
    const std::vector<Cell> line = paint().stroke.cells;
    EXPECT_EQ(line.size(), 5u);
    hold(23 * 14 + 18, 23 * 14 + 18);
    EXPECT_EQ(paint().stroke.cells, line);
    hold(23 * 12 + 11, 23 * 12 + 11);
    EXPECT_EQ(paint().stroke.cells.size(), 3u);
    release(0, 0);
    EXPECT_EQ(walls().size(), 3u);
}

// The Line runs from the start cell to the pointer's cell, whichever side
// of the start's centre the pointer lies: the preview while held and the
// walls after the release are the same cells.
TEST_F(WallToolTest, ALineDragGivesTheLineOfItsStartAndThePointersCell) {
    paint().wall.mode = WallMode::Line;
    const auto a = at(10, 10);
    struct Case {
        const char* what;
        float dx, dy; // the pointer's offset from the start cell's centre
        std::vector<Cell> want;
    };
    const Case cases[] = {
        {"level, just above the start", 23 * 4, -2, {{10, 10}, {11, 11}, {12, 12}}},
        {"level, just below the start", 23 * 4, 2, {{10, 10}, {11, 11}, {12, 12}}},
        {"down the diagonal", 23 * 3, 23 * 3, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}},
        {"up the other diagonal", 23 * 3 - 5, -23 * 3 + 5, {{10, 10}, {11, 9}, {12, 8}, {13, 7}}},
        {"down, a little left", -23 * 2, 23 * 4, {{10, 10}, {9, 11}, {8, 12}, {7, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float x = a[0] + c.dx, y = a[1] + c.dy;
        const auto cell = wallCellUnder({x, y});
        ASSERT_TRUE(cell);
        EXPECT_EQ(qor::mapedit::wallLine({10, 10}, *cell), c.want);
        press(a[0], a[1]);
        hold(x, y);
        EXPECT_EQ(paint().stroke.cells, c.want);
        EXPECT_EQ(walls().size(), c.want.size());
        release(x, y);
        std::vector<Cell> want = c.want;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(walls(), want);
        editor->undo();
        ASSERT_TRUE(editor->document.walls.empty());
    }
}

// A draw click and a right click's erase act on one cell, the one the
// status bar names: off the wall lattice the one a stroke snaps to.
TEST_F(WallToolTest, TheStatusBarDrawAndEraseShareOneCell) {
    putWall(editor->document, 12, 12, 0);
    struct Case {
        float x, y;
        Cell cell;
    };
    // (11, 10) is off the lattice: left of its centre (10, 10), below it
    // (11, 11); (10, 10) as it is.
    for (const Case c : {Case{23 * 11 + 2, 23 * 10 + 12, {10, 10}}, Case{23 * 11 + 12, 23 * 10 + 21, {11, 11}},
                         Case{23 * 10 + 5, 23 * 10 + 20, {10, 10}}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        press(c.x, c.y);
        release(c.x, c.y);
        EXPECT_TRUE(editor->document.walls.contains(c.cell));
        rightClick(c.x, c.y);
        EXPECT_FALSE(editor->document.walls.contains(c.cell));
    }
    // A right click where no wall is changes nothing.
    const std::size_t steps = editor->history.steps.size();
    rightClick(23 * 20 + 5, 23 * 20 + 5);
    EXPECT_EQ(editor->history.steps.size(), steps);
    EXPECT_TRUE(editor->document.walls.contains(Cell{12, 12}));
}

// Delete takes a selected wall away as the tool's erase does, the
// neighbours re-faced only while "Re-face neighbours on erase" is on.
TEST_F(WallToolTest, DeleteObeysReFaceNeighboursOnErase) {
    for (const bool reface : {true, false}) {
        SCOPED_TRACE(reface ? "re-face on" : "re-face off");
        editor->document = qor::mapedit::MapDocument::blank();
        editor->history = qor::mapedit::History{};
        // A cross: its centre and four arms.
        for (auto [x, y, facing] : {std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>{10, 10, 2},
                                    {9, 9, 1},
                                    {11, 9, 0},
                                    {9, 11, 0},
                                    {11, 11, 1}})
            putWall(editor->document, x, y, facing);
        paint().wall.refaceOnErase = reface;
        paint().wall.recomputeEdges = false;
        editor->select(qor::mapedit::Selection{{}, {Cell{9, 9}}, {}, {}, {}}, true);
        ASSERT_TRUE(editor->registry.run("edit.delete"));
        EXPECT_FALSE(editor->document.walls.contains({9, 9}));
        EXPECT_EQ(editor->document.walls.at({10, 10}).facing, reface ? 5 : 2);
        EXPECT_EQ(editor->history.steps.size(), 1u);
        EXPECT_TRUE(editor->selection.empty());
    }
}

TEST_F(WallToolTest, PlaceKeepsTheChosenFacingAndLeavesNeighboursAlone) {
    putWall(editor->document, 10, 10, 0);
    paint().wall.mode = WallMode::Place;
    paint().wall.facing = 7;
    const auto c = at(11, 11);
    press(c[0], c[1]);
    EXPECT_EQ(editor->document.walls.at({11, 11}).facing, 7);
    EXPECT_EQ(editor->document.walls.at({10, 10}).facing, 0);
    EXPECT_EQ(paint().strokeCounter, 2u);
    EXPECT_FALSE(paint().stroke.active);
}

TEST_F(WallToolTest, DrawWithShiftLeavesTheWallsAlreadyThereUnchanged) {
    // A lone wall south-west of the stroke's first cell, facing the other
    // diagonal.
    putWall(editor->document, 9, 11, 1);
    const auto a = at(10, 10), b = at(12, 12);
    press(a[0], a[1], true);
    hold(b[0], b[1], true);
    frame(b[0], b[1], ToolMouse{false, false, true, false});
    ASSERT_EQ(editor->history.steps.size(), 1u);
    EXPECT_EQ(editor->document.walls.at({9, 11}).facing, 1);
    // Without Shift the wall next to the stroke is re-faced to join it.
    editor->undo();
    press(a[0], a[1]);
    hold(b[0], b[1]);
    release(b[0], b[1]);
    EXPECT_NE(editor->document.walls.at({9, 11}).facing, 1);
}

TEST_F(WallToolTest, AnOutlineOnAnOpenMapShowsItsMessageAndChangesNothing) {
    paint().wall.mode = WallMode::Outline;
    const auto c = at(40, 40);
    press(c[0], c[1]);
    EXPECT_EQ(editor->statusText,
              "Outline: click inside a floor area bounded by holes or walls (an open map has no outline)");
    EXPECT_TRUE(editor->history.steps.empty());
    EXPECT_EQ(paint().strokeCounter, 1u);
    // One tile among holes is a closed area: walls all round it.
    const auto cell = qor::mapedit::tileAt({c[0], c[1]});
    ASSERT_TRUE(cell);
    qor::mapedit::testing::tile(editor->document, cell->x, cell->y);
    press(c[0], c[1]);
    ASSERT_EQ(editor->history.steps.size(), 1u);
    EXPECT_EQ(editor->history.steps[0].edit.label,
              "Wall outline (" + std::to_string(editor->document.walls.size()) + " walls)");
    EXPECT_FALSE(editor->document.walls.empty());
    EXPECT_EQ(paint().strokeCounter, 2u);
}

TEST_F(WallToolTest, PropertiesClicksPickTheWallUnderThePointerShiftToggles) {
    paint().wall.mode = WallMode::Properties;
    putWall(editor->document, 10, 10, 0);
    putWall(editor->document, 12, 12, 0);
    const auto a = at(10, 10), b = at(12, 12), empty = at(20, 20);
    press(a[0], a[1]);
    EXPECT_EQ(editor->selection.walls, (std::set<Cell>{{10, 10}}));
    press(b[0], b[1], true);
    EXPECT_EQ(editor->selection.walls, (std::set<Cell>{{10, 10}, {12, 12}}));
    press(a[0], a[1], true);
    EXPECT_EQ(editor->selection.walls, (std::set<Cell>{{12, 12}}));
    press(empty[0], empty[1], true);
    EXPECT_EQ(editor->selection.walls, (std::set<Cell>{{12, 12}}));
    press(empty[0], empty[1]);
    EXPECT_TRUE(editor->selection.walls.empty());
}

TEST_F(WallToolTest, EachStrokePlaceAndOutlineRaisesTheCounterSoTheVariantsDiffer) {
    // A long straight line of the four-variant material: two strokes of the
    // same cells pick their variants from different seeds.
    paint().wall.mode = WallMode::Line;
    paint().wall.variationFrom = 0;
    paint().wall.variationTo = 3;
    const auto a = at(10, 10), b = at(40, 40);
    std::vector<std::vector<int>> variants;
    for (int round = 0; round < 2; ++round) {
        press(a[0], a[1]);
        hold(b[0], b[1]);
        release(b[0], b[1]);
        std::vector<int> v;
        for (const auto& [cell, w] : editor->document.walls)
            v.push_back(w.variant);
        variants.push_back(v);
        editor->undo();
    }
    EXPECT_EQ(paint().strokeCounter, 3u);
    EXPECT_NE(variants[0], variants[1]);
}

TEST_F(WallToolTest, AltClickIsTheEyedropperAndStartsNoStroke) {
    putWall(editor->document, 10, 10, 3, 1, 0);
    const auto c = at(10, 10);
    press(c[0], c[1], false, true);
    EXPECT_EQ(paint().wall.material, 1);
    EXPECT_EQ(editor->statusText, "Eyedropper: Brick");
    EXPECT_FALSE(paint().stroke.active);
}

} // namespace
} // namespace qorsdl::editor
