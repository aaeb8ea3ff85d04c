#include "qorsdl/src/editor/paint/tests/paint_fixture.h"

#include "mapedit/edits/apply_edit.h"
#include "qorsdl/src/editor/paint/wall_properties_state.h"

#include <gtest/gtest.h>

namespace qorsdl::editor {
namespace {

using qor::mapedit::Cell;
using qor::mapedit::WallState;
using qor::mapedit::testing::putWall;
using qor::mapedit::testing::wallThings;

class WallPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        putWall(doc, 10, 10, 0);
        putWall(doc, 12, 12, 1);
        putWall(doc, 14, 14, 2);
    }
    void applyEdit(const qor::mapedit::Edit& edit) { qor::mapedit::apply(doc, edit); }

    qor::things::ThingDb things = wallThings();
    qor::mapedit::MapDocument doc = qor::mapedit::MapDocument::blank();
    std::set<Cell> three{{10, 10}, {12, 12}, {14, 14}};
};

TEST_F(WallPropertiesTest, AChangeOfThreeWallsIsOneEditAndCellsWithoutAWallAreSkipped) {
    std::set<Cell> cells = three;
    cells.insert({20, 20});
    const auto edit =
        wallChangeEdit(doc, things, cells, "Wall material Brick", [](WallState& s) { s.wall.material = 1; });
    EXPECT_EQ(edit.label, "Wall material Brick");
    ASSERT_EQ(edit.ops.size(), 1u);
    applyEdit(edit);
    for (const Cell c : three)
        EXPECT_EQ(doc.walls.at(c).material, 1);
    EXPECT_FALSE(doc.walls.contains({20, 20}));
    EXPECT_EQ(wallHeading(things, 3, 0), "3 walls");
    EXPECT_EQ(wallHeading(things, 1, 1), "Brick");
    EXPECT_EQ(wallHeading(things, 1, 77), "Wall");
}

TEST_F(WallPropertiesTest, TheFacingPreviewNamesFacingsUpToTwelveAndNumbersTheRest) {
    EXPECT_EQ(facingPreview(11), "11 window SW-NE");
    EXPECT_EQ(facingPreview(12), "12 window NW-SE");
    EXPECT_EQ(facingPreview(13), "13");
    // Bit 7 is the wall's own flag, not part of the facing.
    EXPECT_EQ(facingPreview(0x80 | 2), "2  cross");
}

TEST_F(WallPropertiesTest, SecretOnResetsTheRecordAndTheStatesSetTheirOpening) {
    WallState s = *doc.wallAt({12, 12});
    s.hasSecret = true;
    s.secret.wait = 40;
    s.secret.state = 3;
    s.secret.flags = 6;
    makeSecret(s);
    EXPECT_EQ(s.secret.wait, 3u);
    EXPECT_EQ(s.secret.state, 1);
    EXPECT_EQ(s.secret.flags, 0);
    EXPECT_EQ(s.secret.x, 12u);
    EXPECT_EQ(s.secret.y, 12u);
    setSecretState(s.secret, 3);
    EXPECT_EQ(s.secret.openAmount, 23);
    EXPECT_EQ(s.secret.seenBy, 0xFFFFFFFFu);
    setSecretState(s.secret, 1);
    EXPECT_EQ(s.secret.openAmount, 0);
    EXPECT_EQ(s.secret.seenBy, 0u);
}

TEST_F(WallPropertiesTest, SecretChangesTouchOnlyTheSecretWalls) {
    applyEdit(wallChangeEdit(doc, things, {{12, 12}}, "Make secret", makeSecret));
    const auto edit = wallChangeEdit(
        doc, things, three, "Secret wall flags", [](WallState& s) { s.secret.flags |= 2; }, true);
    applyEdit(edit);
    EXPECT_EQ(doc.wallAt({12, 12})->secret.flags, 2);
    EXPECT_FALSE(doc.wallAt({10, 10})->hasSecret);
    EXPECT_FALSE(doc.wallAt({14, 14})->hasSecret);
}

TEST(VariantPreviewSteps, ADragIsOnePreviewPerValueAndOneCommitOnRelease) {
    using A = VariantPreview::Action;
    VariantPreview p;
    EXPECT_EQ(p.step(true, false, false, 0), A::Show);
    EXPECT_EQ(p.step(true, false, false, 0), A::None);
    EXPECT_EQ(p.step(true, false, false, 2), A::Show);
    EXPECT_EQ(p.step(true, false, false, 3), A::Show);
    EXPECT_EQ(p.step(false, true, false, 3), A::Commit);
    EXPECT_EQ(p.finalValue, 3);
    EXPECT_FALSE(p.active);
    EXPECT_EQ(p.step(false, false, false, 3), A::None);
}

TEST(VariantPreviewSteps, EscapeCancelsAndTheRestOfThatDragDoesNothing) {
    using A = VariantPreview::Action;
    VariantPreview p;
    p.step(true, false, false, 1);
    EXPECT_EQ(p.step(true, false, true, 1), A::Cancel);
    EXPECT_EQ(p.step(true, false, false, 2), A::None);
    EXPECT_EQ(p.step(true, false, false, 3), A::None);
    EXPECT_EQ(p.step(false, true, false, 3), A::None);
    // The next drag previews again.
    EXPECT_EQ(p.step(true, false, false, 1), A::Show);
}

TEST(NumberField, ReportsOnlyAFinishedEditClampedIntoItsRange) {
    NumberFieldState f;
    f.begin(1, 100);
    EXPECT_EQ(f.buffer, 100);
    // Typing 300 while the field is active: kept, clamped, not reported.
    f.buffer = 300;
    EXPECT_FALSE(f.end(100, 0, 255, false, true));
    EXPECT_EQ(f.buffer, 255);
    f.begin(2, 100);
    EXPECT_EQ(f.buffer, 255);
    // Leaving the field commits it.
    EXPECT_EQ(f.end(100, 0, 255, true, false), 255);
    // A field not drawn for a frame starts again from the value.
    f.editing = true;
    f.buffer = 7;
    f.begin(9, 100);
    EXPECT_EQ(f.buffer, 100);
    f.buffer = -5;
    EXPECT_EQ(f.end(100, 0, 255, true, false), 0);
    // An edit that comes back to the value reports nothing.
    f.begin(10, 100);
    EXPECT_FALSE(f.end(100, 0, 255, true, false));
}

class VariantEditTest : public testing::PaintTest {};

TEST_F(VariantEditTest, TheVariantEditGivesEverySelectedWallTheVariant) {
    putWall(editor->document, 10, 10, 0);
    putWall(editor->document, 12, 12, 0);
    const auto edit = paint().wallVariantEdit({{10, 10}, {12, 12}, {30, 30}}, 3);
    EXPECT_EQ(edit.label, "Wall variant");
    ASSERT_TRUE(editor->apply(edit));
    EXPECT_EQ(editor->document.walls.at({10, 10}).variant, 3);
    EXPECT_EQ(editor->document.walls.at({12, 12}).variant, 3);
    EXPECT_EQ(editor->history.steps.size(), 1u);
}

} // namespace
} // namespace qorsdl::editor
