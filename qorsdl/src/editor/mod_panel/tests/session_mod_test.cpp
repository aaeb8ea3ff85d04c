// The session's mod followed by the panel: opened as a copy once complete,
// asked about over unsaved work, merged with others' saves, refusals and
// deletions, and let go when the session ends.

#include "qorsdl/src/editor/mod_panel/tests/mod_panel_fixture.h"

#include <fstream>

namespace qorsdl::mods::testing {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string manifestOf(const std::string& id, const std::string& name = "Shared") {
    return R"j({"api": 1, "id": ")j" + id + R"j(", "name": ")j" + name + R"j(", "server": "server/main.luau"})j";
}

class SessionModTest : public ModPanelTest {
protected:
    void SetUp() override {
        ModPanelTest::SetUp();
        session.carries = true;
        session.arrive("mode.json", manifestOf("shared"), 1);
        session.arrive("server/main.luau", "return 1\n", 1);
        session.complete = true;
    }
    fs::path copy() const { return user / "playtest" / "session_mod" / "mods" / session.id; }
    ModPanel::CodeTab* tab(const std::string& name) {
        for (auto& t : panel->tabs)
            if (t->name == name)
                return t.get();
        return nullptr;
    }
};

TEST_F(SessionModTest, TheCopyOpensOnlyOnceEveryFileHasArrived) {
    session.complete = false;
    frames(3);
    EXPECT_FALSE(panel->modOpen());
    session.complete = true;
    frame();
    ASSERT_TRUE(panel->modOpen());
    EXPECT_TRUE(panel->sessionMod);
    EXPECT_EQ(panel->mod->folder, copy());
    EXPECT_EQ(readText(copy() / "server/main.luau"), "return 1\n");
    EXPECT_EQ(editor->statusText,
              "The session's mod shared: saves go to the session, pending till its host publishes them");
    EXPECT_EQ(panel->baseRevisions.size(), 2u);
}

TEST_F(SessionModTest, ALocalModGoesAtOnceButUnsavedWorkIsAskedAboutOnce) {
    session.complete = false;
    step("mod-new:local,Local");
    session.complete = true;
    frame();
    EXPECT_TRUE(panel->sessionMod) << editor->statusText;

    // Unsaved work: Close Mod? once; Cancel keeps the local mod for good.
    panel->closeMod();
    panel->sessionModDismissed = false;
    panel->dismissedSessionModId.clear();
    session.complete = false;
    step("mod-open:local");
    step("mod-type:x");
    session.complete = true;
    frames(2);
    EXPECT_TRUE(shows("The mod has unsaved changes.")) << shownText;
    EXPECT_TRUE(panel->sessionAskPending);
    click("Cancel");
    frames(3);
    EXPECT_FALSE(panel->sessionMod);
    EXPECT_EQ(panel->description.id, "local");
    EXPECT_TRUE(panel->sessionModDismissed);
    EXPECT_FALSE(shows("The mod has unsaved changes."));
    // Asked for again, it asks again.
    editor->registry.run("mod.sessionOpen");
    frames(2);
    EXPECT_TRUE(shows("The mod has unsaved changes.")) << shownText;
    click("Don't Save");
    frame();
    EXPECT_TRUE(panel->sessionMod);
}

TEST_F(SessionModTest, ClosingItKeepsItClosedForTheSameId) {
    frame();
    ASSERT_TRUE(panel->sessionMod);
    editor->registry.run("mod.close");
    frames(3);
    EXPECT_FALSE(panel->modOpen());
    // Another mod in the session is offered again.
    session.id = "other";
    session.table["mode.json"].content = manifestOf("other");
    frame();
    EXPECT_TRUE(panel->sessionMod);
    EXPECT_EQ(panel->mod->folder, copy());
}

TEST_F(SessionModTest, OthersSavesReachCleanTabsAndConflictWithDirtyOnes) {
    frame();
    ASSERT_NE(tab("server/main.luau"), nullptr);
    session.arrive("server/main.luau", "return 2\n", 2);
    frame();
    EXPECT_EQ(tab("server/main.luau")->editor.text(), "return 2\n");
    EXPECT_FALSE(tab("server/main.luau")->dirty);
    EXPECT_EQ(readText(copy() / "server/main.luau"), "return 2\n");

    step("mod-goto:1");
    step("mod-type:-- mine\\n");
    ASSERT_TRUE(tab("server/main.luau")->dirty);
    session.arrive("server/main.luau", "return 3\n", 3);
    frame();
    EXPECT_EQ(editor->statusText,
              "Changed in the session meanwhile: server/main.luau (member 7): your edits are "
              "kept (saving them replaces theirs)");
    EXPECT_EQ(tab("server/main.luau")->editor.text(), "-- mine\nreturn 2\n");
    EXPECT_TRUE(tab("server/main.luau")->dirty);
    EXPECT_EQ(tab("server/main.luau")->savedText, "return 3\n");
}

TEST_F(SessionModTest, SavesTheSessionRefusedOrTookAreAnswered) {
    frame();
    step("mod-goto:1");
    step("mod-type:-- a\\n");
    EXPECT_TRUE(panel->save());
    EXPECT_EQ(session.sent.back(), "save server/main.luau");
    ASSERT_EQ(panel->sentFiles.size(), 1u);
    // The same text again while unanswered is not sent twice.
    const std::size_t sent = session.sent.size();
    panel->sendToSession("server/main.luau", panel->sentFiles.begin()->second.first);
    EXPECT_EQ(session.sent.size(), sent);
    // Taken back as sent: dropped without a word.
    editor->statusText.clear();
    session.arrive("server/main.luau", "-- a\nreturn 1\n", 2, 1);
    frame();
    EXPECT_TRUE(panel->sentFiles.empty());
    EXPECT_EQ(editor->statusText, "");

    // Refused: the session's version comes back, the text stays unsaved.
    step("mod-type:-- b\\n");
    panel->save();
    session.arrive("server/main.luau", "-- theirs\n", 3);
    frame();
    EXPECT_EQ(editor->statusText,
              "server/main.luau: not saved in the session (see the session log); your text is kept, unsaved");
    EXPECT_TRUE(tab("server/main.luau")->dirty);
    EXPECT_EQ(tab("server/main.luau")->savedText, "-- theirs\n");
    EXPECT_EQ(readText(copy() / "server/main.luau"), "-- theirs\n");
}

TEST_F(SessionModTest, DeletionsAndTheFormFollowTheSession) {
    session.arrive("ui/extra.luau", "return {}\n", 1);
    frame();
    ASSERT_TRUE(fs::exists(copy() / "ui/extra.luau"));
    session.arrive("ui/extra.luau", std::nullopt, 0);
    frame();
    EXPECT_FALSE(fs::exists(copy() / "ui/extra.luau"));
    EXPECT_FALSE(panel->baseRevisions.contains("ui/extra.luau"));
    // A file the session no longer lists at all goes too.
    session.table.erase("server/main.luau");
    ++session.changes;
    frame();
    EXPECT_FALSE(fs::exists(copy() / "server/main.luau"));

    session.arrive("mode.json", manifestOf("shared", "Renamed"), 2);
    frame();
    EXPECT_EQ(panel->description.name, "Renamed");
    panel->description.name = "Mine";
    session.arrive("mode.json", manifestOf("shared", "Theirs"), 3);
    frame();
    EXPECT_EQ(panel->description.name, "Mine");
}

TEST_F(SessionModTest, TheSessionEndingKeepsUnsavedWorkInTheCopy) {
    frame();
    step("mod-type:x");
    panel->description.name = "Changed";
    session.carries = false;
    frame();
    ASSERT_TRUE(panel->modOpen());
    EXPECT_FALSE(panel->sessionMod);
    EXPECT_EQ(editor->statusText,
              "The session ended: server/main.luau, the Mod form are unsaved in the copy mods/shared");
    EXPECT_TRUE(panel->hasUnsavedChanges());

    // With nothing unsaved it simply closes.
    panel->closeMod();
    session.carries = true;
    panel->sessionModDismissed = false;
    panel->dismissedSessionModId.clear();
    frame();
    ASSERT_TRUE(panel->sessionMod);
    session.carries = false;
    frame();
    EXPECT_FALSE(panel->modOpen());
    EXPECT_EQ(editor->statusText, "The session's mod is closed");
}

// The host's own mod sits in the mods folder under the session mod's name
// with the same map prefix: it is the copy's own folder there, never a
// clash, while another mod of the prefix still is one, and the form saves.
TEST_F(SessionModTest, TheHostsOwnModIsTheCopysOwnFolderForItsMapPrefix) {
    const std::string withPrefix =
        R"j({"api": 1, "id": "shared", "name": "Shared", "mapPrefix": "XQ", "server": "server/main.luau"})j";
    writeMod("shared", withPrefix);
    writeMod("other", R"j({"api": 1, "id": "other", "name": "Other", "mapPrefix": "ZZ"})j");
    session.arrive("mode.json", withPrefix, 2);
    frame();
    ASSERT_TRUE(panel->sessionMod);
    ASSERT_EQ(panel->description.mapPrefix, "XQ");
    EXPECT_EQ(panel->mapPrefixProblem(), "");
    panel->description.name = "Renamed";
    EXPECT_TRUE(panel->save()) << editor->problemText;
    EXPECT_EQ(session.sent.back(), "save mode.json");

    panel->mapPrefix.clear();
    panel->description.mapPrefix = "ZZ";
    EXPECT_EQ(panel->mapPrefixProblem(), "mods/other names its maps ZZ_ too");
    EXPECT_FALSE(panel->save());

    // Outside a session the copy is a mod of its own, and the host's mod
    // of the same prefix beside it is another.
    panel->description.mapPrefix = "XQ";
    panel->description.name = "Unsaved";
    session.carries = false;
    frame();
    ASSERT_TRUE(panel->modOpen());
    ASSERT_FALSE(panel->sessionMod);
    panel->mapPrefix.clear();
    EXPECT_EQ(panel->mapPrefixProblem(), "mods/shared names its maps XQ_ too");
}

TEST_F(SessionModTest, IdsUpToThirtyTwoBytesOpenAndBadOnesDoNot) {
    session.id = std::string(32, 'a');
    session.table["mode.json"].content = manifestOf(session.id);
    frame();
    EXPECT_TRUE(panel->sessionMod) << editor->statusText;
    panel->closeMod();
    panel->sessionModDismissed = false;
    session.id = "Bad Id";
    step("mod-new:keep,Keep");
    frame();
    EXPECT_EQ(editor->statusText, "The session's mod has a bad id: not opened");
    EXPECT_EQ(panel->description.id, "keep");
    // No mode.json among the files.
    session.id = "nomanifest";
    session.table.erase("mode.json");
    frame();
    EXPECT_EQ(editor->statusText, "The session's mod nomanifest has no mode.json to open");
}

} // namespace
} // namespace qorsdl::mods::testing
