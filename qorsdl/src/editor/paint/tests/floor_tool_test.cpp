#include "mapedit/commands/tests/floor_fixture.h"
#include "mapedit/document/write_document.h"
#include "mapedit/grid/grid_geometry.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/editor/paint/tests/paint_fixture.h"
#include "qorsdl/src/map_view/map_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qorsdl::editor {
namespace {

using qor::mapedit::cellCentre;
using qor::mapedit::FloorCell;
using qor::mapedit::testing::at;
using qor::mapedit::testing::floorBox;
using qor::mapedit::testing::tileOf;
using testing::PaintTest;

constexpr std::uint8_t grass = 0, dirt = 1;

TEST(FloorStampSpacing, AQuarterOfTheBrushWidthAndNeverBelowEight) {
    struct Case {
        int size;
        float want;
    };
    for (const Case c : {Case{3, 24.375f}, Case{1, 8.125f}, Case{16, 130.0f}, Case{0, 8.0f}, Case{-4, 8.0f}})
        EXPECT_FLOAT_EQ(floorStampSpacing(c.size), c.want) << c.size;
}

TEST(FloorStampPoints, StampsWholeSpacingsAndMovesTheLastPointToTheFinalStamp) {
    std::array<float, 2> last{100, 100};
    const auto points = floorStampPoints(last, {150, 100}, 24.375f);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[0][0], 124.375f);
    EXPECT_FLOAT_EQ(points[1][0], 148.75f);
    EXPECT_FLOAT_EQ(last[0], 148.75f);
    EXPECT_FLOAT_EQ(last[1], 100.0f);
    // Less than a spacing away: nothing, and the last point stays.
    EXPECT_TRUE(floorStampPoints(last, {160, 100}, 24.375f).empty());
    EXPECT_FLOAT_EQ(last[0], 148.75f);
}

class FloorToolTest : public PaintTest {
protected:
    FloorToolTest() : PaintTest(qor::mapedit::testing::floorThings()) {}
    void SetUp() override {
        PaintTest::SetUp();
        editor->tool = MapEditor::Tool::Floor;
        editor->brushSize = 3;
        floorBox(editor->document, grass, 20, 20, 80, 80);
        paint().floor.brush.floor = dirt;
    }
    std::size_t tilesOf(std::uint8_t floor) const {
        std::size_t n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (const auto* t = editor->document.tileAt(x, y); t && t->tile == floor)
                    ++n;
        return n;
    }
    static std::array<float, 2> point(int x, int y) {
        const auto c = cellCentre(qor::mapedit::testing::at(x, y));
        return {c.x, c.y};
    }
    void frame(std::array<float, 2> p, ToolMouse mouse, bool hovered = true, bool right = false) {
        paint().toolInput(p, hovered, mouse, right);
    }
};

TEST_F(FloorToolTest, ADragPaintsLiveAndCommitsOneEditOnRelease) {
    const auto a = point(40, 40), b = point(60, 40);
    frame(a, {true, true});
    ASSERT_TRUE(paint().busy());
    const std::size_t afterPress = tilesOf(dirt);
    EXPECT_GT(afterPress, 0u);
    frame(b, {false, true});
    const std::size_t painted = tilesOf(dirt);
    EXPECT_GT(painted, afterPress);
    EXPECT_TRUE(editor->history.steps.empty());
    frame(b, {false, false});
    EXPECT_FALSE(paint().busy());
    ASSERT_EQ(editor->history.steps.size(), 1u);
    EXPECT_EQ(tilesOf(dirt), painted);
    EXPECT_EQ(editor->history.steps[0].edit.label.rfind("Paint DirtDark (", 0), 0u);
    EXPECT_EQ(paint().strokeCounter, 2u);
    editor->undo();
    EXPECT_EQ(tilesOf(dirt), 0u);
}

TEST_F(FloorToolTest, TheViewShowsTheStrokeAndItsCommitDrawsNothingAgain) {
    const qor::things::ModifierDb modifiers;
    ThingArt art(things);
    editor->mapView =
        std::make_unique<MapView>(qor::mapedit::writeSections(editor->document, things), things, art, modifiers, 3);
    editor->syncedViewKey = 0;
    // Each of the view's tiles as the document has it.
    const auto viewMatches = [&] {
        std::size_t wrong = 0;
        for (const MapView::Tile& t : editor->mapView->tiles_) {
            const auto cell = qor::mapedit::tileAt({t.x + 23, t.y + 23});
            const qor::map::FloorTile* doc = cell ? editor->document.tileAt(cell->x, cell->y) : nullptr;
            if (!doc || doc->tile != t.tile || static_cast<std::int16_t>(doc->variation) != t.variation ||
                doc->edges != t.edges)
                ++wrong;
        }
        return wrong;
    };
    const auto a = point(40, 40), b = point(60, 40);
    frame(a, {true, true});
    frame(b, {false, true});
    EXPECT_FALSE(editor->mapView->takeChangedFloor().empty());
    EXPECT_EQ(viewMatches(), 0u);
    frame(b, {false, false});
    ASSERT_EQ(editor->history.steps.size(), 1u);
    // The committed edit leaves every tile as the stroke showed it.
    EXPECT_TRUE(editor->mapView->takeChangedFloor().empty());
    EXPECT_EQ(viewMatches(), 0u);
    editor->undo();
    EXPECT_FALSE(editor->mapView->takeChangedFloor().empty());
    EXPECT_EQ(viewMatches(), 0u);
    editor->mapView.reset();
}

TEST_F(FloorToolTest, ADragOffTheGridStampsOnlyCellsThatExistAndAReleaseOutsideEndsIt) {
    paint().floor.brush.autoEdge = false;
    floorBox(editor->document, grass, 0, 0, 10, 10);
    frame(point(4, 4), {true, true});
    frame({-400, -400}, {false, true}, false);
    EXPECT_TRUE(paint().busy());
    // Released outside the view: the next frame ends the stroke.
    frame({-400, -400}, {false, false}, false);
    EXPECT_FALSE(paint().busy());
    ASSERT_EQ(editor->history.steps.size(), 1u);
    for (int y = -3; y < 10; ++y)
        for (int x = -3; x < 0; ++x)
            EXPECT_EQ(editor->document.tileAt(x, y), nullptr);
    EXPECT_NE(editor->document.tileAt(0, 0), nullptr);
}

TEST_F(FloorToolTest, RightClickRemovesOneTileAtAnySizeAndNothingOnAHole) {
    editor->brushSize = 9;
    const std::size_t before = tilesOf(grass);
    frame(point(50, 50), {}, true, true);
    EXPECT_EQ(tilesOf(grass), before - 1);
    EXPECT_EQ(editor->document.tileAt(50, 50), nullptr);
    ASSERT_EQ(editor->history.steps.size(), 1u);
    frame(point(50, 50), {}, true, true);
    EXPECT_EQ(editor->history.steps.size(), 1u);
    EXPECT_EQ(paint().strokeCounter, 1u);
}

TEST_F(FloorToolTest, APressWithAnOpenStrokeCommitsThatStrokeFirst) {
    frame(point(30, 30), {true, true});
    frame(point(36, 30), {false, true});
    const std::size_t first = tilesOf(dirt);
    // Its release went unseen: the new press records it, then paints anew.
    frame(point(70, 70), {true, true});
    ASSERT_EQ(editor->history.steps.size(), 1u);
    frame(point(70, 70), {false, false});
    ASSERT_EQ(editor->history.steps.size(), 2u);
    editor->undo();
    EXPECT_EQ(tilesOf(dirt), first);
    editor->undo();
    EXPECT_EQ(tilesOf(dirt), 0u);
}

TEST_F(FloorToolTest, AnEditDuringAStrokeRestoresItsCellsAndRecordsNothingOfIt) {
    frame(point(40, 40), {true, true});
    ASSERT_GT(tilesOf(dirt), 0u);
    qor::mapedit::Edit other;
    qor::mapedit::TilesOp op;
    op.changes.push_back({10, 10, tileOf(dirt)});
    other.label = "other";
    other.ops.push_back(op);
    editor->apply(other);
    EXPECT_FALSE(paint().busy());
    EXPECT_EQ(tilesOf(dirt), 1u);
    ASSERT_EQ(editor->history.steps.size(), 1u);
    EXPECT_EQ(paint().strokeCounter, 2u);
}

TEST(LapPreviewOfRules, PaintedOnTopAlwaysLapsElseTheRulesSay) {
    const auto db = qor::mapedit::testing::floorThings();
    const qor::mapedit::EdgeRules rules(db);
    struct Case {
        int brush, under;
        bool onTop;
        LapPreview want;
    };
    const std::vector<Case> cases = {
        {dirt, grass, false, LapPreview::BrushLaps},
        {grass, dirt, false, LapPreview::UnderLaps},
        {grass, dirt, true, LapPreview::BrushLaps},
        {grass, 4, true, LapPreview::BrushLaps},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lapPreview(rules, c.brush, c.under, c.onTop), c.want) << c.brush << " " << c.under;
}

TEST(HoleTrimDefault, SetTwentyThreeWithTwentyFourSetsElseZeroAndNoneWithoutSets) {
    qor::things::ThingDb db;
    EXPECT_EQ(holeTrimDefault(db), std::nullopt);
    db.edges.resize(3);
    EXPECT_EQ(holeTrimDefault(db), 0);
    db.edges.resize(24);
    EXPECT_EQ(holeTrimDefault(db), 23);
}

TEST(FixedVariantGrid, ShowsAtMostSixRows) {
    qor::things::FloorRecord f;
    f.columns = 4;
    f.rows = 8;
    EXPECT_EQ(fixedGridColumns(f), 4);
    EXPECT_EQ(fixedGridRows(f), 6);
    f.columns = f.rows = 3;
    EXPECT_EQ(fixedGridRows(f), 3);
    f.columns = f.rows = 0;
    EXPECT_EQ(fixedGridColumns(f), 1);
    EXPECT_EQ(fixedGridRows(f), 1);
}

} // namespace
} // namespace qorsdl::editor
