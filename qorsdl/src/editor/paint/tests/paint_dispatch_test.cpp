#include "qorsdl/src/editor/paint/tests/paint_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl::editor {
namespace {

using qor::mapedit::testing::putWall;
using testing::PaintTest;
using Tool = MapEditor::Tool;

// Counts what the object tools are handed.
struct CountingTool final : EditorTool {
    int inputs = 0;
    int rightClicks = 0;
    bool toolInput(MapEditor&, std::array<float, 2>, bool, bool rightClick) override {
        ++inputs;
        rightClicks += rightClick ? 1 : 0;
        return true;
    }
};

class DispatchTest : public PaintTest {
protected:
    DispatchTest() {
        objectTools = [this](MapEditor&) {
            auto made = std::make_unique<CountingTool>();
            counting = made.get();
            return made;
        };
    }
    CountingTool* counting = nullptr;
};

TEST_F(DispatchTest, TheFloorLockRefusesTheFloorAndEdgeToolsWithItsMessage) {
    editor->settings.locks.floor = true;
    for (const Tool tool : {Tool::Floor, Tool::Edge}) {
        editor->tool = tool;
        editor->statusText.clear();
        bool right = false;
        EXPECT_TRUE(paint().toolInput({500, 500}, true, ToolMouse{true, true}, right));
        EXPECT_EQ(editor->statusText, "That layer is locked (Layers panel)");
        // Hovering alone says nothing.
        editor->statusText.clear();
        paint().toolInput({500, 500}, true, ToolMouse{}, right);
        EXPECT_TRUE(editor->statusText.empty());
    }
    // A right click on a locked layer is spent too.
    editor->tool = Tool::Wall;
    editor->settings.locks.walls = true;
    putWall(editor->document, 10, 10, 0);
    bool right = true;
    paint().toolInput(at(10, 10), true, ToolMouse{}, right);
    EXPECT_FALSE(right);
    EXPECT_EQ(editor->document.walls.size(), 1u);
    EXPECT_TRUE(editor->history.steps.empty());
}

TEST_F(DispatchTest, ARightClickReachesTheObjectToolsOnceAndIsForgotten) {
    ASSERT_NE(counting, nullptr);
    editor->tool = Tool::Object;
    bool right = true;
    EXPECT_TRUE(paint().toolInput({100, 100}, true, ToolMouse{}, right));
    EXPECT_FALSE(right);
    paint().toolInput({100, 100}, true, ToolMouse{}, right);
    EXPECT_EQ(counting->inputs, 2);
    EXPECT_EQ(counting->rightClicks, 1);
    // The Select tool takes nothing, and drops a stray right click.
    editor->tool = Tool::Select;
    right = true;
    EXPECT_FALSE(paint().toolInput({100, 100}, true, ToolMouse{}, right));
    EXPECT_FALSE(right);
    EXPECT_EQ(counting->inputs, 2);
}

TEST_F(DispatchTest, ALockedLayerIsNotPickedWhateverItsPickSwitch) {
    editor->settings.pick = {true, true, true, true};
    editor->settings.locks.objects = true;
    const auto f = editor->pickFilter();
    EXPECT_FALSE(f.objects);
    EXPECT_TRUE(f.walls);
    EXPECT_TRUE(f.tiles);
    EXPECT_TRUE(f.waypoints);
}

TEST_F(DispatchTest, TheEyedropperReportsWhatItFoundAndChangesNothingWithoutIt) {
    editor->tool = Tool::Wall;
    const WallSettings before = paint().wall;
    paint().eyedropper(at(10, 10), true);
    EXPECT_EQ(editor->statusText, "Eyedropper: no wall there");
    EXPECT_EQ(paint().wall.material, before.material);
    EXPECT_EQ(paint().wall.autoVariation, before.autoVariation);

    // A crafted wall: facing past the table, a material past the list.
    putWall(editor->document, 10, 10, 99, 200, 2);
    paint().wall.facing = 4;
    paint().eyedropper(at(10, 10), true);
    EXPECT_EQ(editor->statusText, "Eyedropper: 200 (facing, variant and kind too)");
    EXPECT_EQ(paint().wall.facing, 4);
    EXPECT_EQ(paint().wall.material, 200);
    EXPECT_EQ(paint().wall.variationFrom, 2);
    EXPECT_FALSE(paint().wall.autoVariation);

    for (const auto& [tool, text] :
         {std::pair{Tool::Floor, "Eyedropper: no floor there"}, std::pair{Tool::Edge, "Eyedropper: no edge there"},
          std::pair{Tool::Object, "The eyedropper works with the wall, floor and edge tools"}}) {
        editor->tool = tool;
        paint().eyedropper({-50, 900}, false);
        EXPECT_EQ(editor->statusText, text);
    }
}

TEST_F(DispatchTest, StepsSetTheToolsAndCountAsHandledWithUnusableArguments) {
    struct Case {
        const char* step;
        std::function<bool()> check;
    };
    PaintTools& p = paint();
    const std::vector<Case> cases = {
        {"wallmode:line", [&] { return p.wall.mode == WallMode::Line; }},
        {"wallmode:draw", [&] { return p.wall.mode == WallMode::Draw; }},
        {"wallmode:rect", [&] { return p.wall.mode == WallMode::Rectangle; }},
        {"wallmode:whatever", [&] { return p.wall.mode == WallMode::Draw; }},
        {"wallfacing:99", [&] { return p.wall.facing == 12; }},
        {"wallfacing:-3", [&] { return p.wall.facing == 0; }},
        {"brush:0", [&] { return editor->brushSize == 1; }},
        {"brush:5 0.5 2", [&] { return editor->brushSize == 5 && p.floor.brush.noise == 1.0f; }},
        {"wallkind:secret", [&] { return p.wall.secret && !p.wall.window && !p.wall.breakable; }},
        {"wallkind:window", [&] { return !p.wall.secret && p.wall.window; }},
        {"wallmat:Brick", [&] { return p.wall.material == 1; }},
        {"wallmat:Nothing", [&] { return p.wall.material == 1; }},
        {"ontop:1", [&] { return p.floor.paintedOnTop; }},
        {"ontop:10", [&] { return !p.floor.paintedOnTop; }},
        {"edgedir:7", [&] { return p.edge.direction == 7; }},
        {"edgemode:auto", [&] { return p.edge.mode == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_TRUE(editor->ui->runToolStep(*editor, c.step));
        EXPECT_TRUE(c.check());
    }
    EXPECT_TRUE(editor->ui->runToolStep(*editor, "floor:Marble"));
    EXPECT_EQ(editor->statusText, "No floor Marble");
    EXPECT_FALSE(editor->ui->runToolStep(*editor, "floorX:Marble"));
}

TEST_F(DispatchTest, AWallStrokeStepPlacesItsShapeAndThreeNumbersDoNothing) {
    editor->tool = Tool::Wall;
    EXPECT_TRUE(paint().runToolStep("stroke:1425,1425,1541"));
    EXPECT_TRUE(editor->document.walls.empty());
    paint().runToolStep("wallmode:line");
    paint().runToolStep("stroke:1425,1425,1541,1541");
    EXPECT_EQ(editor->document.walls.size(), 7u);
    for (int i = 61; i <= 67; ++i)
        EXPECT_TRUE(editor->document.walls.contains({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)}));
    EXPECT_EQ(paint().strokeCounter, 2u);
    paint().runToolStep("wallmode:erase");
    paint().runToolStep("stroke:1425,1425,1541,1541");
    EXPECT_TRUE(editor->document.walls.empty());
    // A Draw stroke walks from the first cell to the second.
    paint().runToolStep("wallmode:draw");
    paint().runToolStep("stroke:1380 1480 1460 1560");
    EXPECT_EQ(editor->document.walls.size(), 4u);
    EXPECT_TRUE(editor->document.walls.contains({60, 64}));
    EXPECT_TRUE(editor->document.walls.contains({63, 67}));
}

} // namespace
} // namespace qorsdl::editor
