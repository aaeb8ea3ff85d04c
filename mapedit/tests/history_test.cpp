#include "document_fixture.h"

#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/history.h"

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

// An edit of about `bytes` bytes: a script of that size.
Edit step(std::string label, std::size_t bytes = 1) {
    return Edit{std::move(label), {ScriptObjectOp{{1, std::vector<std::uint8_t>(bytes, 1)}}}};
}

History filled(int steps, std::uint64_t budget = 1 << 20) {
    History h;
    h.budget = budget;
    for (int i = 0; i < steps; ++i)
        h.record(step("s" + std::to_string(i)), step("u"));
    return h;
}

TEST(History, EmptyEditsRecordNothing) {
    History h;
    h.record(Edit{"nothing", {WallsOp{}}}, step("u"));
    EXPECT_TRUE(h.steps.empty());
    EXPECT_EQ(h.revision, 0u);
    MapDocument doc;
    const MapDocument before = doc;
    h.apply(doc, Edit{"nothing", {}});
    EXPECT_EQ(h.position, 0u);
    EXPECT_TRUE(doc == before);
}

TEST(History, RecordingDropsTheRedoBranchAndMaybeTheSavedState) {
    for (const std::int64_t mark : {3, 1}) {
        History h = filled(3);
        h.savedMark = mark;
        ASSERT_TRUE(h.stepBack());
        ASSERT_TRUE(h.stepBack());
        const std::uint64_t kept = h.steps[0].bytes;
        h.record(step("new"), step("u"));
        EXPECT_EQ(h.steps.size(), 2u);
        EXPECT_EQ(h.position, 2u);
        EXPECT_EQ(h.totalBytes, kept + h.steps[1].bytes);
        EXPECT_EQ(h.savedMark, mark == 3 ? -1 : 1);
    }
}

TEST(History, UndoAndRedoAtTheEnds) {
    MapDocument doc;
    History h;
    EXPECT_EQ(h.undo(doc), "");
    EXPECT_EQ(h.redo(doc), "");
    EXPECT_EQ(h.revision, 0u);
    h.apply(doc, step("script", 3));
    EXPECT_EQ(doc.scriptObject.bytes.size(), 3u);
    EXPECT_EQ(h.redo(doc), "");
    EXPECT_EQ(h.undo(doc), "script");
    EXPECT_TRUE(doc.scriptObject.bytes.empty());
    EXPECT_EQ(h.redo(doc), "script");
    EXPECT_EQ(doc.scriptObject.bytes.size(), 3u);
    EXPECT_EQ(h.revision, 3u);
    EXPECT_FALSE(h.stepForward());
}

TEST(History, TrimKeepsTheLastAppliedStep) {
    History h;
    h.budget = 4096;
    h.record(step("big", 10000), step("u"));
    EXPECT_EQ(h.steps.size(), 1u); // alone over budget, it stays
    h.savedMark = 1;
    h.record(step("small"), step("u"));
    EXPECT_EQ(h.steps.size(), 1u);
    EXPECT_EQ(h.dropped, 1u);
    EXPECT_EQ(h.position, 1u);
    EXPECT_EQ(h.savedMark, 1); // equal to the new dropped: still reachable
    EXPECT_EQ(h.steps[0].edit.label, "small");
    EXPECT_EQ(h.totalBytes, h.steps[0].bytes);

    History g;
    g.budget = 4096;
    g.record(step("big", 10000), step("u"));
    g.savedMark = 0;
    g.record(step("small"), step("u"));
    EXPECT_EQ(g.savedMark, -1);
}

TEST(History, ReplaceStepAndClear) {
    History h = filled(3);
    h.stepBack();
    const std::uint64_t revision = h.revision;
    h.replaceStep(1, step("rebased", 100), step("u"));
    EXPECT_EQ(h.steps[1].edit.label, "rebased");
    EXPECT_EQ(h.revision, revision);
    std::uint64_t sum = 0;
    for (const auto& s : h.steps)
        sum += s.bytes;
    EXPECT_EQ(h.totalBytes, sum);
    h.replaceStep(3, step("x"), step("u"));
    h.replaceStep(0, step("x"), step("u"));
    EXPECT_EQ(h.steps[0].edit.label, "s0");
    EXPECT_EQ(h.steps[2].edit.label, "s2");

    h.savedMark = 2;
    h.budget = 99;
    h.clear();
    EXPECT_TRUE(h.steps.empty());
    EXPECT_EQ(h.savedMark, 0);
    EXPECT_EQ(h.dropped + h.position, 0u);
    EXPECT_EQ(h.totalBytes, 0u);
    EXPECT_EQ(h.budget, 99u);
    EXPECT_EQ(h.revision, revision + 1);
}

TEST(History, AFailedUndoKeepsItsPlace) {
    MapDocument doc;
    History h;
    h.record(step("s"), Edit{"bad", {RemoveObjectsOp{{5}}}});
    const std::uint64_t revision = h.revision;
    EXPECT_EQ(formatErrorOf([&] { h.undo(doc); }), "map editor op: object 5 doesn't exist");
    EXPECT_EQ(h.position, 1u);
    EXPECT_EQ(h.revision, revision);
    EXPECT_EQ(formatErrorOf([&] { h.undo(doc); }), "map editor op: object 5 doesn't exist");
}

} // namespace
