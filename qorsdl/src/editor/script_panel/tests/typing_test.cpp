// Typing against the document: when a commit happens, which typing makes
// no edit, undo and the sync, the load, and a session's script lock.

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

#include "mapedit/script/script_sidecar.h"
#include "qor/core/files.h"

namespace qorsdl::script_panel::testing {
namespace {

TEST_F(ScriptPanelTest, TypingIsCommittedAfterItsPause) {
    struct Case {
        bool focused;
        std::uint64_t quiet;
        bool committed;
    };
    const Case cases[] = {
        {false, 800, false}, {false, 801, true}, {true, 801, false},
        {true, 1500, false}, {true, 1501, true}, {false, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.focused << " " << c.quiet);
        open();
        panel->source.focused = c.focused;
        type("void MapInitialize() { }");
        wait(c.quiet);
        EXPECT_EQ(documentSource().has_value(), c.committed);
        EXPECT_EQ(steps(), c.committed ? 1u : 0u);
        EXPECT_EQ(panel->typingPending, !c.committed);
        if (c.committed) {
            EXPECT_EQ(*documentSource(), "void MapInitialize() { }");
            EXPECT_TRUE(loggedLine("Edit script"));
            EXPECT_EQ(editor->history.steps.back().edit.label, "Edit script");
        }
    }
}

TEST_F(ScriptPanelTest, TypingBackToTheCommittedTextMakesNoEdit) {
    type("int a;");
    panel->commitEdit();
    ASSERT_EQ(steps(), 1u);
    type("int ab;");
    type("int a;");
    panel->commitEdit();
    EXPECT_EQ(steps(), 1u);
    EXPECT_FALSE(panel->typingPending);

    // Clearing a source that never was is no change either.
    open();
    type("x");
    type("");
    panel->commitEdit();
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(documentSource().has_value());
}

TEST_F(ScriptPanelTest, UndoComesBackToTheCodeEditorWithTheCaretClamped) {
    type("line one\nline two");
    panel->commitEdit();
    type("line one\nline two\nline three");
    panel->source.setCursor({2, 10}, false);
    panel->commitEdit();
    ASSERT_EQ(steps(), 2u);
    editor->undo();
    EXPECT_EQ(*documentSource(), "line one\nline two");
    EXPECT_EQ(panel->source.text(), "line one\nline two\nline three");
    wait(16);
    EXPECT_EQ(panel->source.text(), "line one\nline two");
    EXPECT_EQ(panel->source.cursorPos(), (editor::TextPos{1, 8}));
    EXPECT_EQ(panel->nextCheck, 0u) << "the sync made a check due, and it ran";
    EXPECT_TRUE(panel->checked);
    // Undo of the first edit takes the source away again.
    editor->undo();
    wait(16);
    EXPECT_EQ(panel->source.text(), "");
    EXPECT_FALSE(documentSource().has_value());
}

TEST_F(ScriptPanelTest, LoadTakesTheSidecarSourceWithoutAnUndoStep) {
    qor::mapedit::writeScriptToSidecar(editor->sidecar, std::string_view("void MapInitialize() { }"), nullptr);
    type("stale");
    panel->runCheck();
    panel->loadDocumentScript();
    EXPECT_EQ(*documentSource(), "void MapInitialize() { }");
    EXPECT_EQ(panel->source.text(), "void MapInitialize() { }");
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(panel->typingPending);
    EXPECT_EQ(panel->statusLine().text, "not compiled yet");
    EXPECT_EQ(panel->nextCheck, ticks) << "the first check is due at once";
    wait(0);
    EXPECT_EQ(panel->statusLine().text, "compiles");

    // A document with a source of its own keeps it.
    editor->document.scriptSource = "int a;";
    panel->loadDocumentScript();
    EXPECT_EQ(*documentSource(), "int a;");
}

TEST_F(ScriptPanelTest, InASessionTheLoadLeavesTheHostsDocumentAlone) {
    qor::mapedit::writeScriptToSidecar(editor->sidecar, std::string_view("void MapInitialize() { }"), nullptr);
    joinSession();
    EXPECT_FALSE(documentSource().has_value());
    EXPECT_EQ(panel->source.text(), "");
}

TEST_F(ScriptPanelTest, AnotherEditorsLockMakesTheSourceReadOnly) {
    joinSession();
    EXPECT_FALSE(panel->scriptHolder());
    heldBy(3);
    EXPECT_EQ(panel->scriptHolder(), "Ivo");
    wait(16);
    EXPECT_TRUE(panel->source.readOnly);
    editor->lockTable.releaseAll(3);
    wait(16);
    EXPECT_FALSE(panel->source.readOnly);
    // Offline nobody holds anything.
    editor->session = nullptr;
    heldBy(3);
    EXPECT_FALSE(panel->scriptHolder());
}

TEST_F(ScriptPanelTest, AKeystrokeUnderAnotherEditorsLockIsUndone) {
    editor->document.scriptSource = "int a;";
    joinSession();
    heldBy(3);
    type("int a; int b;");
    EXPECT_FALSE(panel->typingPending);
    EXPECT_EQ(panel->source.text(), "int a;");
    EXPECT_EQ(editor->statusText, "the script is being edited by Ivo");
    wait(2000);
    EXPECT_TRUE(session.sent.empty());
}

TEST_F(ScriptPanelTest, TheLockGoesFourSecondsAfterTheLastKeystroke) {
    joinSession();
    const auto key = qor::mapedit::wholeScriptKey();
    type("int a;");
    EXPECT_TRUE(editor->heldElements.contains(key));
    const std::uint64_t typed = ticks;
    wait(1501);
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent[0].label, "Edit script");
    ticks = typed + 4000;
    panel->update();
    EXPECT_TRUE(editor->heldElements.contains(key));
    ticks = typed + 4001;
    panel->update();
    EXPECT_FALSE(editor->heldElements.contains(key));
    EXPECT_FALSE(editor->lockTable.holder(key));
    // The other editor can now take it.
    EXPECT_TRUE(editor->lockTable.take(3, {key}, ticks).empty());
}

TEST_F(ScriptPanelTest, TakenOverTypingIsDropped) {
    struct Case {
        std::optional<std::uint32_t> newHolder;
        const char* status;
    };
    const Case cases[] = {
        {0, "Hana has the script: your last unsent typing was dropped"},
        {std::nullopt, "Another editor has the script: your last unsent typing was dropped"},
    };
    for (const Case& c : cases) {
        open();
        editor->document.scriptSource = "int a;";
        joinSession();
        type("int a; int b;");
        ASSERT_TRUE(panel->typingPending);
        // The host took the script: the lock table says so, the typing
        // never went out.
        editor->lockTable.releaseAll(7);
        if (c.newHolder)
            heldBy(*c.newHolder);
        else
            editor->heldElements.clear();
        wait(16);
        EXPECT_FALSE(panel->typingPending);
        EXPECT_EQ(panel->source.text(), "int a;");
        EXPECT_EQ(editor->statusText, c.status);
        EXPECT_TRUE(session.sent.empty());
        session.sent.clear();
    }
}

TEST_F(ScriptPanelTest, OnlyTheHostTakesTheScriptOver) {
    joinSession();
    editor->ownEditorId = 0;
    session.roleValue = 3;
    heldBy(7);
    EXPECT_EQ(panel->scriptHolder(), "Ivo");
    editor->takeOver(qor::mapedit::wholeScriptKey());
    EXPECT_EQ(editor->statusText, "Took over the script from Ivo");
    ASSERT_EQ(session.takenOver.size(), 1u);
    EXPECT_FALSE(panel->scriptHolder());
    type("int a;");
    EXPECT_TRUE(panel->typingPending);
}

TEST_F(ScriptPanelTest, CtrlWheelZoomsBySteps) {
    panel->zoomByWheel(1);
    EXPECT_FLOAT_EQ(editor->settings.scriptFontScale, 1.1f);
    panel->zoomByWheel(1);
    EXPECT_FLOAT_EQ(editor->settings.scriptFontScale, 1.21f);
    panel->zoomByWheel(-1);
    panel->zoomByWheel(-1);
    EXPECT_EQ(editor->settings.scriptFontScale, 1.0f);
    panel->zoomByWheel(0);
    EXPECT_EQ(editor->settings.scriptFontScale, 1.0f);
}

TEST_F(ScriptPanelTest, GoToLineTakesLineOneForNothingOrZero) {
    panel->source.setText("a\nb\nc\nd", false);
    const std::pair<const char*, std::int32_t> cases[] = {{"0", 0}, {"", 0}, {"3", 2}, {"99", 3}, {"1", 0}};
    for (const auto& [text, line] : cases) {
        panel->focusFrames = 0;
        panel->goToLine(text);
        EXPECT_EQ(panel->source.cursorPos().line, line) << text;
        EXPECT_EQ(panel->source.cursorPos().column, 0);
        EXPECT_EQ(panel->focusFrames, 2);
        EXPECT_TRUE(panel->panelShown);
    }
}

TEST_F(ScriptPanelTest, InsertTextTypesAtTheCaretUnlessTheScriptIsLocked) {
    panel->source.setText("int ;", false);
    panel->source.setCursor({0, 4}, false);
    panel->panelShown = false;
    EXPECT_TRUE(panel->insertText("a"));
    EXPECT_EQ(panel->source.text(), "int a;");
    EXPECT_TRUE(panel->typingPending);
    EXPECT_TRUE(panel->panelShown);
    EXPECT_TRUE(panel->source.focusRequested);

    // A map whose script uses object variables while they are off.
    open();
    editor->document.scriptObject.bytes = compiledBytes("int object.hp; void MapInitialize() { }", true);
    ASSERT_TRUE(panel->readOnlyReason());
    editor->document.scriptSource = "int object.hp;";
    EXPECT_FALSE(panel->insertText("x"));
    EXPECT_EQ(editor->statusText, *panel->readOnlyReason());
    EXPECT_FALSE(panel->typingPending);
}

} // namespace
} // namespace qorsdl::script_panel::testing
