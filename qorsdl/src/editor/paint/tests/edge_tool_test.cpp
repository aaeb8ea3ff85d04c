#include "mapedit/commands/tests/floor_fixture.h"
#include "qorsdl/src/editor/paint/tests/paint_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsdl::editor {
namespace {

using qor::mapedit::cellCentre;
using qor::mapedit::FloorCell;
using qor::mapedit::testing::floorBox;
using qor::mapedit::testing::tileOf;
using testing::PaintTest;

constexpr std::uint8_t grass = 0, dirt = 1;

FloorCell cellAt(int x, int y) {
    return qor::mapedit::testing::at(x, y);
}

class EdgeToolTest : public PaintTest {
protected:
    EdgeToolTest() : PaintTest(qor::mapedit::testing::floorThings()) {}
    void SetUp() override {
        PaintTest::SetUp();
        editor->tool = MapEditor::Tool::Edge;
        floorBox(editor->document, grass, 30, 30, 70, 70);
        paint().edge.edgeSet = 0;
        paint().edge.direction = 1;
        paint().edge.blendFloor = dirt;
    }
    void click(int x, int y, bool shift = false, bool right = false) {
        const auto c = cellCentre(cellAt(x, y));
        paint().toolInput({c.x, c.y}, true, ToolMouse{!right, !right, shift, false}, right);
        if (!right)
            paint().toolInput({c.x, c.y}, true, ToolMouse{false, false, shift, false}, right);
    }
    const std::vector<qor::map::TileEdge>& edgesAt(int x, int y) const { return editor->document.tileAt(x, y)->edges; }
    std::set<FloorCell>& marked() { return editor->floorTools->state.handEdited; }
};

TEST_F(EdgeToolTest, AddPutsTheEdgeOnTopMarksTheTileAndRefusesTheSameEdgeTwice) {
    click(50, 50);
    ASSERT_EQ(edgesAt(50, 50).size(), 1u);
    const qor::map::TileEdge& e = edgesAt(50, 50).back();
    EXPECT_EQ(e.tile, dirt);
    EXPECT_EQ(e.edge, 0);
    EXPECT_EQ(e.direction, 1);
    ASSERT_EQ(editor->history.steps.size(), 1u);
    EXPECT_EQ(editor->history.steps[0].edit.label, "Add a BlendEdge edge");
    EXPECT_TRUE(marked().contains(cellAt(50, 50)));
    click(50, 50);
    EXPECT_EQ(editor->statusText, "That edge is on the tile already");
    EXPECT_EQ(editor->history.steps.size(), 1u);
}

TEST_F(EdgeToolTest, AddRefusesAHoleADirectionPastTheSetAndASetTheDatabaseLacks) {
    struct Case {
        int x, y, set, direction;
        std::string status;
    };
    editor->document.setTile(40, 40, std::nullopt);
    const std::vector<Case> cases = {
        {40, 40, 0, 1, "No tile there to put an edge on"}, {50, 50, 0, 12, "BlendEdge has no direction 12"},
        {50, 50, 2, 12, "Short has no direction 12"},      {50, 50, 3, 0, "There is no edge set 3"},
        {50, 50, -1, 0, "There is no edge set -1"},
    };
    for (const Case& c : cases) {
        paint().edge.edgeSet = c.set;
        paint().edge.direction = c.direction;
        click(c.x, c.y);
        EXPECT_EQ(editor->statusText, c.status);
    }
    EXPECT_TRUE(editor->history.steps.empty());
    EXPECT_TRUE(marked().empty());
}

TEST_F(EdgeToolTest, RemoveTakesTheLastEdgeOrAWholeSetAndNothingWhenNoneMatch) {
    qor::map::FloorTile t = tileOf(grass);
    t.edges = {{dirt, 0, 1, 1}, {dirt, 0, 0, 2}, {dirt, 0, 1, 3}};
    editor->document.setTile(50, 50, t);
    paint().edge.mode = 2;
    paint().edge.edgeSet = 2;
    // Shift-Remove of a set the tile has none of: no edit.
    click(50, 50, true);
    EXPECT_TRUE(editor->history.steps.empty());
    EXPECT_TRUE(marked().empty());
    paint().edge.edgeSet = 1;
    click(50, 50, true);
    ASSERT_EQ(edgesAt(50, 50).size(), 1u);
    EXPECT_EQ(edgesAt(50, 50)[0].direction, 2);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Remove DenseGrassEdge edges");
    EXPECT_TRUE(marked().contains(cellAt(50, 50)));
    // A right click takes the last edge whatever the mode; on a tile
    // without edges it does nothing.
    click(50, 50, false, true);
    EXPECT_TRUE(edgesAt(50, 50).empty());
    EXPECT_EQ(editor->history.steps.back().edit.label, "Remove an edge");
    const std::size_t steps = editor->history.steps.size();
    click(50, 50, false, true);
    click(52, 50, false, true);
    EXPECT_EQ(editor->history.steps.size(), steps);
    // The whole set of a set the database lacks is refused by name.
    editor->document.setTile(50, 50, t);
    paint().edge.edgeSet = 9;
    click(50, 50, true);
    EXPECT_EQ(editor->statusText, "There is no edge set 9");
    EXPECT_EQ(edgesAt(50, 50).size(), 3u);
}

TEST_F(EdgeToolTest, AnAutoDragClearsTheMarksItCrossesAndGivesThemAutomaticEdges) {
    floorBox(editor->document, dirt, 52, 30, 70, 70);
    marked().insert(cellAt(51, 51));
    paint().edge.mode = 0;
    const auto a = cellCentre(cellAt(51, 49)), m = cellCentre(cellAt(51, 51)), b = cellCentre(cellAt(51, 53));
    bool right = false;
    paint().toolInput({a.x, a.y}, true, ToolMouse{true, true}, right);
    EXPECT_TRUE(paint().busy());
    paint().toolInput({m.x, m.y}, true, ToolMouse{false, true}, right);
    paint().toolInput({b.x, b.y}, true, ToolMouse{false, true}, right);
    EXPECT_TRUE(editor->history.steps.empty());
    paint().toolInput({b.x, b.y}, true, ToolMouse{false, false}, right);
    EXPECT_FALSE(paint().busy());
    EXPECT_FALSE(marked().contains(cellAt(51, 51)));
    ASSERT_EQ(editor->history.steps.size(), 1u);
    EXPECT_EQ(editor->history.steps[0].edit.label.rfind("Auto-edge ", 0), 0u);
    EXPECT_FALSE(edgesAt(51, 51).empty());
}

TEST(EdgeDirectionNames, ThreeByThreeInTableOrderAndFourByThree) {
    qor::things::EdgeRecord set;
    set.columns = 3;
    set.rows = 3;
    ASSERT_EQ(edgeDirectionCount(set), 12);
    const std::vector<std::string> table = {"S point", "SW side", "W point", "SE side", "NW side", "E point",
                                            "NE side", "N point", "SE+SW",   "SW+NW",   "NE+NW",   "NE+SE"};
    for (int d = 0; d < 12; ++d)
        EXPECT_EQ(edgeDirectionName(set, d), table[static_cast<std::size_t>(d)]) << d;
    // W, the record's second size, runs along the long sides.
    set.rows = 4;
    ASSERT_EQ(edgeDirectionCount(set), 14);
    const std::vector<std::string> wide = {"S point", "SW side", "SW side", "W point", "SE side", "NW side", "E point",
                                           "NE side", "NE side", "N point", "SE+SW",   "SW+NW",   "NE+NW",   "NE+SE"};
    for (int d = 0; d < 14; ++d)
        EXPECT_EQ(edgeDirectionName(set, d), wide[static_cast<std::size_t>(d)]) << d;
    EXPECT_EQ(edgeDirectionName(set, 14), "?");
}

} // namespace
} // namespace qorsdl::editor
