// Compile, decompile on open and as an edit, the save's sidecar fields, the
// .qs and .obj exports and the watch.

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

#include "mapedit/script/script_sidecar.h"
#include "qor/core/files.h"

#include <filesystem>

namespace qorsdl::script_panel::testing {
namespace {

constexpr std::string_view kScript = "int count;\n\nvoid MapInitialize()\n{\n    count = 1;\n}\n";

std::string fileText(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = qor::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

qor::mapedit::DocObject playerStart() {
    qor::mapedit::DocObject o;
    o.typeName = "PlayerStart";
    o.header.x = 100;
    o.header.y = 100;
    o.header.extent = 1;
    o.header.details.emplace();
    o.header.details->onPickup.emplace();
    o.header.details->decay = 0;
    return o;
}

class ScriptPanelCompileTest : public ScriptPanelTest {
protected:
    // A compiled-only map, as stock maps come.
    void compiledOnly(std::string_view text) {
        editor->document.scriptObject.bytes = compiledBytes(text);
        panel->loadDocumentScript();
    }
    void addPlayerStart() {
        ASSERT_TRUE(editor->apply(
            {"Add PlayerStart", {qor::mapedit::AddObjectsOp{{{editor->document.nextObjectId, playerStart()}}}}}));
    }
};

TEST_F(ScriptPanelCompileTest, ACompiledOnlyMapIsDecompiledOnOpenWithoutAnUndoStep) {
    compiledOnly(kScript);
    EXPECT_FALSE(documentSource());
    panel->decompileOnOpen();
    ASSERT_TRUE(documentSource());
    EXPECT_EQ(panel->source.text(), *documentSource());
    EXPECT_EQ(panel->committedSource, documentSource());
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(editor->statusText, "Decompiled the map's script (it compiles back to the same bytes)");
    EXPECT_EQ(panel->nextCheck, ticks);
    // Once per load.
    editor->document.scriptSource.reset();
    editor->setStatus("");
    panel->decompileOnOpen();
    EXPECT_FALSE(documentSource());
    EXPECT_EQ(editor->statusText, "");
}

TEST_F(ScriptPanelCompileTest, ACompiledScriptThatDoesNotReadLeavesANote) {
    editor->document.scriptObject.bytes = {1, 2, 3};
    panel->loadDocumentScript();
    panel->decompileOnOpen();
    EXPECT_FALSE(documentSource());
    ASSERT_EQ(panel->decompileNotes.size(), 1u);
    EXPECT_TRUE(panel->decompileNotes[0].starts_with("the map's script can't be read: "));
    EXPECT_EQ(panel->statusLine().text, "not compiled yet");
    const auto rows = problemRows(*panel);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (ScriptPanel::ProblemRow{2, "decompiler", panel->decompileNotes[0], 0, 0}));
}

TEST_F(ScriptPanelCompileTest, InASessionTheDecompileOnOpenIsAnEdit) {
    editor->document.scriptObject.bytes = compiledBytes(kScript);
    joinSession();
    panel->decompileOnOpen();
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent[0].label, "Decompile script");
    ASSERT_TRUE(documentSource());
    wait(16);
    EXPECT_EQ(panel->source.text(), *documentSource());
}

TEST_F(ScriptPanelCompileTest, WithNeitherSourceNorCompiledScriptThereIsNothingToCompile) {
    panel->decompileOnOpen();
    EXPECT_FALSE(documentSource());
    EXPECT_TRUE(panel->decompileNotes.empty());
    EXPECT_EQ(panel->statusLine().text, "not compiled yet");
    editor->registry.run("script.compile");
    EXPECT_EQ(editor->statusText, "No script source to compile");
    EXPECT_EQ(steps(), 0u);
}

TEST_F(ScriptPanelCompileTest, CompileStatuses) {
    struct Case {
        const char* source;
        const char* status;
        bool compiled;
        const char* line;
    };
    const Case cases[] = {
        {"void MapInitialize() { }", "Script compiled", true, "compiles"},
        {"void MapInitialize() { }\nvoid Lonely() { }", "Script compiled (1 warning)", true, "compiles (1 warning)"},
        {"void MapInitialize() { }\nvoid Lonely() { }\nvoid Alone() { }", "Script compiled (2 warnings)", true,
         "compiles (2 warnings)"},
        {"void MapInitialize() { x = 1; }", "The script has 1 error: not compiled (see Problems)", false,
         "1 error, 0 warnings"},
        {"void MapInitialize()\n{\n    x = 1;\n    y = 2;\n    z = 3;\n}",
         "The script has 3 errors: not compiled (see Problems)", false, "3 errors, 0 warnings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        open();
        editor->showProblems = false;
        type(c.source);
        editor->registry.run("script.compile");
        EXPECT_EQ(editor->statusText, c.status);
        EXPECT_EQ(panel->statusLine().text, c.line);
        EXPECT_EQ(editor->showProblems, !c.compiled);
        // The edit of the typing, then the compile's when it compiled.
        ASSERT_EQ(steps(), c.compiled ? 2u : 1u);
        EXPECT_EQ(editor->history.steps[0].edit.label, "Edit script");
        if (c.compiled) {
            EXPECT_EQ(editor->history.steps[1].edit.label, "Compile script");
            EXPECT_FALSE(editor->document.scriptObject.bytes.empty());
        }
    }
}

TEST_F(ScriptPanelCompileTest, AnUnchangedProgramCompilesWithoutAnEdit) {
    type("void MapInitialize() { }");
    editor->registry.run("script.compile");
    ASSERT_EQ(steps(), 2u);
    editor->registry.run("script.compile");
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(editor->statusText, "Script compiled");
}

TEST_F(ScriptPanelCompileTest, ACompileTheSessionRefusesIsNoSuccess) {
    editor->document.scriptSource = "void MapInitialize() { }";
    joinSession();
    heldBy(3);
    EXPECT_FALSE(panel->compile());
    EXPECT_TRUE(editor->statusText.starts_with("Compile script refused: the script is being edited by Ivo"))
        << editor->statusText;
    EXPECT_TRUE(editor->document.scriptObject.bytes.empty());
    editor->lockTable.releaseAll(3);
    EXPECT_TRUE(panel->compile());
}

TEST_F(ScriptPanelCompileTest, DecompileCommandIsOneUndoableEdit) {
    editor->registry.run("script.decompile");
    EXPECT_EQ(editor->statusText, "The map has no compiled script to decompile");
    EXPECT_EQ(steps(), 0u);

    editor->document.scriptObject.bytes = compiledBytes(kScript);
    editor->document.scriptSource = "// mine";
    panel->loadDocumentScript();
    type("// mine, typed on");
    editor->registry.run("script.decompile");
    ASSERT_EQ(steps(), 2u);
    EXPECT_EQ(editor->history.steps[0].edit.label, "Edit script");
    EXPECT_EQ(editor->history.steps[1].edit.label, "Decompile script");
    EXPECT_NE(*documentSource(), "// mine, typed on");
    editor->undo();
    EXPECT_EQ(*documentSource(), "// mine, typed on");
}

TEST_F(ScriptPanelCompileTest, SaveStoresTheSourceAndItsDebugInformation) {
    addPlayerStart();
    type(std::string(kScript));
    ASSERT_TRUE(editor->saveAs("scr1")) << editor->problemText;
    EXPECT_EQ(editor->statusText, "Saved " + editor->mapPath.string());
    EXPECT_EQ(editor->history.steps.back().edit.label, "Compile script");
    EXPECT_EQ(qor::mapedit::sidecarScriptSource(editor->sidecar), std::string(kScript));
    EXPECT_TRUE(qor::mapedit::sidecarScriptDebug(editor->sidecar));
    const std::string sidecar = fileText(maps.path() / "scr1" / "scr1.qxe");
    EXPECT_NE(sidecar.find("\"scriptSource\""), std::string::npos);
    EXPECT_NE(sidecar.find("\"scriptDebug\""), std::string::npos);
}

TEST_F(ScriptPanelCompileTest, ASaveWithErrorsKeepsTheOldProgramAndSaysSo) {
    addPlayerStart();
    type(std::string(kScript));
    ASSERT_TRUE(editor->saveAs("scr1"));
    const std::vector<std::uint8_t> good = editor->document.scriptObject.bytes;
    type("void MapInitialize() { x = 1; }");
    ASSERT_TRUE(editor->saveAs("scr1")) << editor->problemText;
    EXPECT_EQ(editor->statusText,
              "Saved with the map's previous compiled script: the source has errors (see Problems)");
    EXPECT_EQ(editor->document.scriptObject.bytes, good);
    EXPECT_EQ(qor::mapedit::sidecarScriptSource(editor->sidecar), "void MapInitialize() { x = 1; }");
    // A later clean save says nothing of it.
    type(std::string(kScript) + "\n");
    ASSERT_TRUE(editor->saveAs("scr1"));
    EXPECT_EQ(editor->statusText, "Saved " + editor->mapPath.string());
}

TEST_F(ScriptPanelCompileTest, ExportsGoBesideTheMapOrToTheUntitledFile) {
    // No file and no name: untitled in the play-test folder.
    editor->document.name.clear();
    editor->registry.run("script.exportQs");
    const auto folder = user.path() / "tests";
    EXPECT_EQ(editor->statusText, "Exported " + (folder / "untitled.qs").string());
    EXPECT_EQ(fileText(folder / "untitled.qs"), "");
    // Without a source the .obj is the map's compiled bytes as they are,
    // also when there are none.
    editor->registry.run("script.exportObj");
    EXPECT_EQ(editor->statusText, "Exported " + (folder / "untitled.obj").string());
    EXPECT_TRUE(qor::readFile(folder / "untitled.obj").empty());
    const std::vector<std::uint8_t> bytes = compiledBytes(kScript);
    editor->document.scriptObject.bytes = bytes;
    editor->document.scriptSource.reset();
    panel->decompileAttempted = true;
    editor->registry.run("script.exportObj");
    EXPECT_EQ(qor::readFile(folder / "untitled.obj"), bytes);

    // A source with errors writes no .obj.
    type("void MapInitialize() { x = 1; }");
    editor->registry.run("script.exportObj");
    EXPECT_EQ(editor->statusText, "The script has errors: not exported");
    EXPECT_EQ(qor::readFile(folder / "untitled.obj"), bytes);

    // Saved: beside the map, named after it.
    addPlayerStart();
    type(std::string(kScript));
    ASSERT_TRUE(editor->saveAs("scr1"));
    editor->registry.run("script.exportQs");
    EXPECT_EQ(fileText(maps.path() / "scr1" / "scr1.qs"), kScript);
    editor->registry.run("script.exportObj");
    EXPECT_EQ(qor::readFile(maps.path() / "scr1" / "scr1.obj"), editor->document.scriptObject.bytes);
}

TEST_F(ScriptPanelCompileTest, ADocumentNameThatIsNoPlainFileNameWritesUntitled) {
    for (const char* name : {"../x", "/x", "a/b", "..", ""}) {
        editor->document.name = name;
        EXPECT_EQ(panel->sourceFilePath(), user.path() / "tests" / "untitled.qs") << name;
        EXPECT_EQ(panel->objectFilePath(), user.path() / "tests" / "untitled.obj") << name;
    }
    editor->document.name = "Arena2";
    EXPECT_EQ(panel->sourceFilePath(), user.path() / "tests" / "Arena2.qs");
}

TEST_F(ScriptPanelCompileTest, AFailedExportSaysItCantWrite) {
    editor->document.name = "blocked";
    std::filesystem::create_directories(user.path() / "tests" / "blocked.qs");
    editor->registry.run("script.exportQs");
    EXPECT_EQ(editor->statusText, "Can't write " + (user.path() / "tests" / "blocked.qs").string());
}

TEST_F(ScriptPanelCompileTest, TheWatchWritesAfterAppliedCommitsOnly) {
    editor->document.name = "watched";
    const auto path = user.path() / "tests" / "watched.qs";
    // An existing file is not overwritten by turning the watch on.
    std::filesystem::create_directories(path.parent_path());
    qor::writeFile(path, "outside", 7);
    editor->registry.run("script.watch");
    EXPECT_TRUE(panel->watchOn);
    EXPECT_EQ(editor->statusText, "Watching " + path.string());
    EXPECT_EQ(fileText(path), "outside");

    type("int a;");
    panel->commitEdit();
    EXPECT_EQ(fileText(path), "int a;");
    EXPECT_EQ(panel->watchedSize, 6u);

    // Refused: the file stays as the document is.
    joinSession();
    heldBy(3);
    panel->source.setText("int b;", true);
    panel->typingPending = true;
    panel->commitEdit();
    EXPECT_EQ(fileText(path), "int a;");

    // A write that fails says so.
    editor->lockTable.releaseAll(3);
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    type("int c;");
    panel->commitEdit();
    EXPECT_EQ(editor->statusText, "Can't write " + path.string());

    editor->registry.run("script.watch");
    EXPECT_FALSE(panel->watchOn);
}

TEST_F(ScriptPanelCompileTest, TheWatchFollowsTheLoadedMap) {
    editor->document.name = "first";
    panel->setWatch(true);
    EXPECT_TRUE(std::filesystem::exists(user.path() / "tests" / "first.qs"));
    editor->document.name = "second";
    panel->loadDocumentScript();
    EXPECT_TRUE(panel->watchOn);
    EXPECT_EQ(panel->watchedPath, user.path() / "tests" / "second.qs");
}

} // namespace
} // namespace qorsdl::script_panel::testing
