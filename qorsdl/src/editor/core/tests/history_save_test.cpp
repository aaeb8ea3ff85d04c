#include "editor_fixture.h"

#include "mapedit/document/map_names.h"
#include "qor/core/files.h"

#include <fstream>
#include <iterator>

namespace qorsdl::editor::testing {
namespace {

TEST_F(EditorTest, UndoAndRedoRestoreTheirSelections) {
    MapEditor& e = open();
    e.setStatus("opened");
    e.undo();
    EXPECT_EQ(e.statusText, "opened"); // nothing to undo: no message

    e.apply(addObject(e.document));
    Selection first;
    first.objects = {1};
    e.select(first);
    e.apply(moveObject(1, 300, 300));
    e.undo();
    EXPECT_EQ(e.statusText, "Undid Move 1 item");
    EXPECT_EQ(e.document.objects.at(1).header.x, 100);
    e.select({});
    e.redo();
    EXPECT_EQ(e.statusText, "Redid Move 1 item");
    EXPECT_EQ(e.document.objects.at(1).header.x, 300);
    EXPECT_EQ(e.selection, first);
    e.undo();
    e.undo();
    EXPECT_TRUE(e.document.objects.empty());
    EXPECT_TRUE(e.selection.empty()); // pruned: the object is gone
}

TEST_F(EditorTest, GoToStepStopsAtTheEndAndAtAFailingStep) {
    MapEditor& e = open();
    for (int i = 0; i < 3; ++i)
        e.apply(addObject(e.document));
    e.goToStep(0);
    EXPECT_EQ(e.history.position, 0u);
    e.goToStep(99);
    EXPECT_EQ(e.history.position, 3u);

    // A step whose inverse can't apply any more keeps the position.
    e.history.steps[1].inverse = {"Add Crate", {qor::mapedit::RemoveObjectsOp{{77}}}};
    e.goToStep(0);
    EXPECT_EQ(e.history.position, 2u);
    EXPECT_EQ(e.statusText.rfind("Undo failed: ", 0), 0u) << e.statusText;
}

TEST_F(EditorTest, PendingScriptTextIsCommittedBeforeUndoAndRedo) {
    EditorContext c = context();
    FakeTool* script = nullptr;
    c.scriptPanel = [&](MapEditor&) {
        auto t = std::make_unique<FakeTool>();
        script = t.get();
        return t;
    };
    MapEditor& e = open(std::move(c));
    const qor::mapedit::Edit scriptEdit{"Edit script", {qor::mapedit::ScriptSourceOp{"-- hello"}}};
    e.apply(addObject(e.document));
    script->onCommit = [&](MapEditor& m) { m.apply(scriptEdit); };
    e.undo();
    EXPECT_EQ(e.statusText, "Undid Edit script");
    EXPECT_EQ(e.history.position, 1u);

    // Redo with pending text: the new step drops the redo branch.
    script->onCommit = [&](MapEditor& m) { m.apply(scriptEdit); };
    e.redo();
    EXPECT_EQ(e.history.position, 2u);
    EXPECT_EQ(e.history.steps.size(), 2u);
    EXPECT_EQ(e.statusText, "Edit script");
}

TEST_F(EditorTest, SaveGoesThroughSaveAsUntilTheMapHasAName) {
    MapEditor& e = open();
    EXPECT_FALSE(e.save());
    EXPECT_TRUE(e.saveAsOpen);
    EXPECT_STREQ(e.saveAsName.data(), "");

    e.apply(addObject(e.document, "PlayerStart"));
    int after = 0;
    e.afterSave = [&] { ++after; };
    EXPECT_FALSE(e.saveAs("bad/name"));
    EXPECT_EQ(e.problemText.rfind("Can't save as \"bad/name\": ", 0), 0u) << e.problemText;
    EXPECT_TRUE(e.hasUnsavedChanges());

    ASSERT_TRUE(e.saveAs("mine")) << e.problemText;
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(e.afterSave);
    EXPECT_FALSE(e.hasUnsavedChanges());
    EXPECT_EQ(e.mapName, "mine");
    EXPECT_EQ(e.mapPath, maps.path() / "mine" / "mine.map");
    EXPECT_EQ(e.statusText, "Saved " + e.mapPath.string());
    EXPECT_EQ(e.sidecar.revision, 1u);
    EXPECT_EQ(e.settings.recent.front(), e.mapPath.string());
    EXPECT_TRUE(std::filesystem::exists(maps.path() / "mine" / "mine.qxe"));

    e.apply(moveObject(1, 200, 200));
    EXPECT_TRUE(e.save()); // named: written straight away
    EXPECT_EQ(after, 1);
    EXPECT_EQ(e.sidecar.revision, 2u);
}

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A map of the name that this editor did not open (here: the one before a
// new map) is replaced only after a question; the editor's own map is saved
// without one.
TEST_F(EditorTest, SavingOverAMapThisEditorDidNotOpenAsksFirst) {
    MapEditor& e = open();
    e.apply(addObject(e.document, "PlayerStart"));
    ASSERT_TRUE(e.saveAs("mine")) << e.problemText;
    const std::filesystem::path file = maps.path() / "mine" / "mine.map";
    EXPECT_FALSE(e.replacesAnotherMap("mine"));
    e.apply(moveObject(1, 300, 300));
    EXPECT_TRUE(e.saveAsAfterAsking("mine")); // its own file: no question
    EXPECT_FALSE(e.question);
    const std::string before = bytesOf(file);

    e.newMap({});
    e.apply(addObject(e.document, "Crate"));
    EXPECT_TRUE(e.replacesAnotherMap("mine"));
    EXPECT_TRUE(e.replacesAnotherMap("MINE")); // the folder's name in another case
    EXPECT_FALSE(e.replacesAnotherMap("other"));
    int after = 0;
    struct Answer {
        const char* label;
        bool saveAsOpens;
        const char* status;
    };
    for (const Answer& a : {Answer{"Another Name...", true, nullptr}, Answer{"Cancel", false, "Not saved"}}) {
        SCOPED_TRACE(a.label);
        e.afterSave = [&] { ++after; };
        e.saveAsOpen = false;
        EXPECT_FALSE(e.saveAsAfterAsking("mine"));
        ASSERT_TRUE(e.question);
        EXPECT_NE(e.question->text.find(maps.path().string()), std::string::npos) << e.question->text;
        EXPECT_TRUE(e.answerQuestion(a.label));
        EXPECT_EQ(bytesOf(file), before);
        EXPECT_EQ(e.saveAsOpen, a.saveAsOpens);
        if (a.saveAsOpens) {
            EXPECT_STREQ(e.saveAsName.data(), "mine");
        }
        if (a.status) {
            EXPECT_EQ(e.statusText, a.status);
        }
        EXPECT_TRUE(e.hasUnsavedChanges());
    }
    EXPECT_FALSE(e.afterSave); // Cancel dropped what waited
    EXPECT_EQ(after, 0);

    e.afterSave = [&] { ++after; };
    EXPECT_FALSE(e.saveAsAfterAsking("mine"));
    EXPECT_TRUE(e.answerQuestion("Replace"));
    EXPECT_NE(bytesOf(file), before);
    EXPECT_EQ(e.mapPath, file);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(e.hasUnsavedChanges());
}

TEST_F(EditorTest, AFailedSaveKeepsTheWorkUnsaved) {
    MapEditor& e = open();
    e.apply(addObject(e.document, "NoSuchThing"));
    int after = 0;
    e.afterSave = [&] { ++after; };
    EXPECT_FALSE(e.saveAs("mine"));
    // The box speaks as the editor: the log's "map editor: " label stays out.
    EXPECT_EQ(e.problemText.rfind("Not saved:\nthe map can't be saved:", 0), 0u) << e.problemText;
    EXPECT_EQ(e.statusText, "Save failed");
    EXPECT_TRUE(e.hasUnsavedChanges());
    EXPECT_TRUE(e.afterSave);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(std::filesystem::exists(maps.path() / "mine"));
}

TEST_F(EditorTest, SuggestedNamesComeFromTheSourceMap) {
    MapEditor& e = open();
    EXPECT_EQ(e.suggestedSaveName(), "");
    // A stock map's name, or one the game can't list, is changed; the map's
    // own usable name is offered as it is, not cut to "ed_harbo".
    for (const auto& [read, offered] :
         {std::pair<std::string, std::string>{"Estate", qor::mapedit::suggestMapName("Estate")},
          {"harbor", "harbor"},
          {"myworld", "myworld"},
          {"Harbor Town", qor::mapedit::suggestMapName("Harbor Town")},
          {"wiz01", qor::mapedit::suggestMapName("wiz01")}}) {
        SCOPED_TRACE(read);
        e.document.name = read;
        EXPECT_EQ(e.suggestedSaveName(), offered);
    }
    e.document.name = "Estate";
    e.mapName = "fine";
    EXPECT_EQ(e.suggestedSaveName(), "fine");
}

// A session's copy left when the session ended has no file of its own:
// Save As offers the map's own name.
TEST_F(EditorTest, SaveAsOffersTheMapsOwnNameAfterTheSessionEnded) {
    MapEditor& e = open();
    e.document.name = "harbor";
    e.mapName.clear();
    e.registry.run("file.saveAs");
    EXPECT_TRUE(e.saveAsOpen);
    EXPECT_STREQ(e.saveAsName.data(), "harbor");
}

TEST_F(EditorTest, TakeOverOutsideASessionIsAnOrdinaryHold) {
    MapEditor& e = open();
    const qor::mapedit::ElementKey script = qor::mapedit::wholeScriptKey();
    e.takeOver(script);
    EXPECT_TRUE(e.heldElements.contains(script));

    FakeSession host;
    host.roleValue = 3;
    host.table.take(0, {script}, 1);
    EditorContext c = context();
    c.session = &host;
    MapEditor& h = open(std::move(c));
    h.lockTable.take(5, {script}, 1);
    h.takeOver(script);
    EXPECT_EQ(h.statusText, "Took over the script from member5");
    EXPECT_EQ(h.lockTable.holder(script), 0u);
    editor.reset();
}

} // namespace
} // namespace qorsdl::editor::testing
