#include "qorsdl/src/editor/view/map_drawing.h"

#include "mapedit/selection/move_selection.h"
#include "mapedit/selection/tests/selection_fixture.h"
#include "mapedit/session/selection_keys.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace qorsdl::editor {
namespace {

using qor::mapedit::Selection;
using namespace qor::mapedit::testing;

struct PreviewUi : EditorUi {
    PreviewUi(MapEditor& e) : drawing(e, DrawingArt{}) {}
    MapDrawing drawing;
};

// The editor's preview over a small document, with counters of the builds.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        EditorContext c;
        c.things = &fixtureThings();
        c.userFolder = user.path();
        c.mapsFolder = user.path() / "maps";
        c.screenshotRun = true;
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<PreviewUi>(e);
            ui = made.get();
            return made;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        editor->document = blankDoc();
        a = put(editor->document, "Barrel", 1000, 1000);
        b = put(editor->document, "Barrel", 1200, 1000);
        editor->selection.objects = {a};
    }
    // The move of the selection by (dx, 0), offering the moved selection.
    PreviewBuilder mover(float dx) {
        return [this, dx](std::optional<Selection>& out) {
            ++builds;
            Selection moved;
            auto edit = qor::mapedit::moveSelection(editor->document, editor->selection, &moved, dx, 0);
            moved.objects.insert(b);
            out = moved;
            return edit;
        };
    }
    float xOf(std::uint32_t id) const { return editor->document.objects.at(id).header.x; }
    MapDrawing& drawing() { return ui->drawing; }

    qor::testdata::TempFolder user{"qor-preview"};
    std::unique_ptr<MapEditor> editor;
    PreviewUi* ui = nullptr;
    std::uint32_t a = 0, b = 0;
    int builds = 0;
};

// The same key again builds nothing and changes nothing; a NaN key never
// matches, so it builds each time.
TEST_F(PreviewTest, TheSameKeyBuildsOnce) {
    drawing().setPreview({23, 0, 0, 0}, mover(23));
    drawing().setPreview({23, 0, 0, 0}, mover(23));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(xOf(a), 1023);
    const float nan = std::nanf("");
    drawing().setPreview({nan, 0, 0, 0}, mover(5));
    drawing().setPreview({nan, 0, 0, 0}, mover(5));
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(xOf(a), 1005);
}

// A preview replaces the selection while shown; taking it back gives the
// selection and the document exactly as they were.
TEST_F(PreviewTest, DroppingRestoresTheDocumentAndSelection) {
    const auto before = editor->document;
    drawing().setPreview({46, 0, 0, 0}, mover(46));
    EXPECT_EQ(xOf(a), 1046);
    EXPECT_TRUE(editor->selection.objects.contains(b));
    drawing().setPreview({23, 0, 0, 0}, mover(23));
    EXPECT_EQ(xOf(a), 1023);
    drawing().dropPreview();
    EXPECT_EQ(editor->document, before);
    EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{a}));
    EXPECT_FALSE(drawing().preview().active);
    EXPECT_FALSE(editor->previewShown);
}

// Dropping with nothing applied only ends the request; an empty edit is
// requested but not applied.
TEST_F(PreviewTest, DroppingWithNothingAppliedOnlyEndsTheRequest) {
    drawing().setPreview({0, 0, 0, 0}, mover(0));
    EXPECT_TRUE(drawing().preview().active);
    EXPECT_FALSE(drawing().preview().applied());
    EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{a}));
    drawing().dropPreview();
    EXPECT_FALSE(drawing().preview().active);
    EXPECT_EQ(xOf(a), 1000);
}

// An element another editor holds is left as it is, silently, and the
// selection stays.
TEST_F(PreviewTest, ElementsOthersHoldAreNotPreviewed) {
    editor->lockTable.take(9, qor::mapedit::selectionKeys(editor->document, editor->selection), 1);
    editor->statusText.clear();
    drawing().setPreview({23, 0, 0, 0}, mover(23));
    EXPECT_EQ(xOf(a), 1000);
    EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{a}));
    EXPECT_TRUE(drawing().preview().active);
    EXPECT_EQ(editor->statusText, "");
}

// The real edit applied after the preview reaches the document once.
TEST_F(PreviewTest, TheRealApplyComesOnce) {
    drawing().setPreview({23, 0, 0, 0}, mover(23));
    drawing().dropPreview();
    EXPECT_TRUE(editor->apply(qor::mapedit::moveSelection(editor->document, editor->selection, nullptr, 23, 0)));
    EXPECT_EQ(xOf(a), 1023);
    // The next preview builds on the moved document.
    drawing().setPreview({23, 0, 0, 0}, mover(23));
    EXPECT_EQ(xOf(a), 1046);
}

// A builder that throws leaves no half-made preview: the request stays,
// nothing is applied, the saved selection is back, and the reason shows
// once for the key.
TEST_F(PreviewTest, AFailingBuilderLeavesNothingShown) {
    drawing().setPreview({23, 0, 0, 0}, mover(23));
    ASSERT_EQ(editor->selection.objects, (std::set<std::uint32_t>{a, b}));
    int fails = 0;
    const PreviewBuilder failing = [&](std::optional<Selection>& out) -> qor::mapedit::Edit {
        ++fails;
        out = Selection{};
        throw std::runtime_error("no room");
    };
    drawing().setPreview({46, 0, 0, 0}, failing);
    EXPECT_EQ(editor->statusText, "Preview failed: no room");
    EXPECT_EQ(xOf(a), 1000);
    EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{a}));
    EXPECT_TRUE(drawing().preview().active);
    EXPECT_FALSE(drawing().preview().applied());
    editor->statusText.clear();
    drawing().setPreview({46, 0, 0, 0}, failing);
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(editor->statusText, "");
    drawing().setPreview({69, 0, 0, 0}, mover(69));
    EXPECT_EQ(xOf(a), 1069);
}

} // namespace
} // namespace qorsdl::editor
