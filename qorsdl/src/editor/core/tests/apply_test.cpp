#include "editor_fixture.h"

namespace qorsdl::editor::testing {
namespace {

TEST_F(EditorTest, ApplyRecordsTheStepAndItsSelection) {
    MapEditor& e = open();
    e.setStatus("before");
    EXPECT_FALSE(e.apply({"Nothing", {qor::mapedit::MoveObjectsOp{}}}));
    EXPECT_EQ(e.statusText, "before");
    EXPECT_TRUE(e.history.steps.empty());

    ASSERT_TRUE(e.apply(addObject(e.document)));
    EXPECT_EQ(e.statusText, "Add Crate");
    EXPECT_EQ(e.lastChangeTicks, ticks);
    ASSERT_TRUE(e.apply(addObject(e.document)));
    EXPECT_EQ(e.stepSelections.size(), 2u);
    e.undo();
    ASSERT_TRUE(e.apply(addObject(e.document)));
    // Positions 0 and 1 remain; the one the undone step left above is gone.
    EXPECT_EQ(e.stepSelections.size(), 2u);
    EXPECT_FALSE(e.stepSelections.contains(2));
}

TEST_F(EditorTest, AFailingEditRecordsNothing) {
    MapEditor& e = open();
    EXPECT_FALSE(e.apply({"Remove", {qor::mapedit::RemoveObjectsOp{{42}}}}));
    EXPECT_EQ(e.statusText.rfind("Remove failed: ", 0), 0u) << e.statusText;
    EXPECT_TRUE(e.history.steps.empty());
    EXPECT_FALSE(e.hasUnsavedChanges());
}

TEST_F(EditorTest, EditsAndSelectionsMeetOtherEditorsLocks) {
    MapEditor& e = open();
    for (int i = 0; i < 3; ++i)
        e.apply(addObject(e.document));
    e.lockTable.take(7, {{0, 1, 0, {}}, {0, 2, 0, {}}}, 5);

    EXPECT_FALSE(e.apply(moveObject(1, 50, 50)));
    EXPECT_EQ(e.statusText, "Move 1 item refused: object 1 is being edited by editor 7");

    Selection three;
    three.objects = {1, 2, 3};
    e.select(three);
    EXPECT_EQ(e.selection.objects, (std::set<std::uint32_t>{3}));
    EXPECT_EQ(e.statusText, "2 items skipped: being edited by others");
    EXPECT_EQ(e.lockTable.holder({0, 3, 0, {}}), 0u);

    e.setStatus("quiet");
    Selection one;
    one.objects = {2};
    e.select(one, true);
    EXPECT_EQ(e.statusText, "quiet");
    e.select(one);
    EXPECT_EQ(e.statusText, "1 item skipped: being edited by others");
    // Giving up the selection gives up its lock.
    EXPECT_FALSE(e.lockTable.holder({0, 3, 0, {}}));
}

TEST_F(EditorTest, ACarriedObjectCountsAsItsCarrier) {
    MapEditor& e = open();
    e.apply(addObject(e.document));
    qor::mapedit::DocObject carried = object("Crate");
    carried.carrier = 1;
    e.apply({"Add", {qor::mapedit::AddObjectsOp{{{2, carried}}}}});
    e.lockTable.take(7, {{0, 1, 0, {}}}, 5);
    Selection inner;
    inner.objects = {2};
    e.select(inner);
    EXPECT_TRUE(e.selection.objects.empty());
    EXPECT_EQ(e.statusText, "1 item skipped: being edited by others");
}

TEST_F(EditorTest, HoldingOneElement) {
    MapEditor& e = open();
    const qor::mapedit::ElementKey script = qor::mapedit::wholeScriptKey();
    EXPECT_TRUE(e.holdElement(script, false)); // not held: nothing to release
    EXPECT_TRUE(e.holdElement(script, true));
    e.lockTable.locks.clear(); // a second take must not reach the table
    EXPECT_TRUE(e.holdElement(script, true));
    EXPECT_TRUE(e.lockTable.locks.empty());
    EXPECT_TRUE(e.holdElement(script, false));

    e.lockTable.take(4, {script}, 1);
    EXPECT_FALSE(e.holdElement(script, true));
    EXPECT_EQ(e.statusText, "the script is being edited by editor 4");
    EXPECT_EQ(e.heldByOther(script), 4u);
    EXPECT_EQ(e.editorName(0), "the host");
    EXPECT_EQ(e.editorName(7), "editor 7");
}

TEST_F(EditorTest, InASessionTheClientTakesTheEdit) {
    FakeSession s;
    EditorContext c = context();
    c.session = &s;
    MapEditor& e = open(std::move(c));
    ASSERT_TRUE(e.apply(addObject(e.document)));
    // Recorded at once, before the host answers, so it can be undone.
    EXPECT_EQ(e.history.position, 1u);
    EXPECT_EQ(e.pendingOps, (std::map<std::uint32_t, std::uint64_t>{{0, 0}}));
    EXPECT_EQ(e.sessionChangesSeen, 1u);
    EXPECT_EQ(e.windowTitle(), "[EDIT]  (session) - QoR Core Map Editor");

    s.refuse = "a play-test is running";
    EXPECT_FALSE(e.apply(addObject(e.document)));
    EXPECT_EQ(e.statusText, "Add Crate refused: a play-test is running");
    EXPECT_EQ(e.history.position, 1u);
    EXPECT_EQ(e.editorName(3), "member3");

    s.stepResult = {false, false, "out of step", {}};
    e.undo();
    EXPECT_EQ(e.statusText, "Can't undo: out of step");
    EXPECT_EQ(e.history.position, 1u);
    s.stepResult = {true, true, {}, "1 part left as it is"};
    e.undo();
    EXPECT_EQ(e.statusText, "Nothing left to undo in Add Crate: 1 part left as it is");
    EXPECT_EQ(e.history.position, 0u);
    EXPECT_EQ(e.sessionChangesSeen, s.counter);

    EXPECT_FALSE(e.save());
    EXPECT_EQ(s.published, 1);
    editor.reset();
}

} // namespace
} // namespace qorsdl::editor::testing
