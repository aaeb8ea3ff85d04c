// The mod panel over a real editor: its menu and commands, opening, making
// and copying mods, the Mod Files dialogs, Close Mod? and the guard, the
// code tabs' read-only and lock rules and their keys, and the mod steps.

#include "qorsdl/src/editor/mod_panel/tests/mod_panel_fixture.h"

#include "mapedit/mod_model/mod_document.h"
#include "qor/json/json_reader.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <thread>

namespace qorsdl::mods::testing {
namespace {

namespace fs = std::filesystem;

const char* arenaManifest =
    R"j({"api": 1, "id": "arena", "name": "Arena (reference)", "reference": true, "server": "server/main.luau"})j";

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> tabNames(const ModPanel& p) {
    std::vector<std::string> out;
    for (const auto& t : p.tabs)
        out.push_back(t->name);
    return out;
}

TEST_F(ModPanelTest, WithoutAModsFolderThereIsNoModMenuAndNothingToMakeOrOpen) {
    const auto menuBar = [this] {
        if (ImGui::BeginMainMenuBar()) {
            if (ImGui::BeginMenu("Tools"))
                ImGui::EndMenu();
            panel->menu();
            ImGui::EndMainMenuBar();
        }
    };
    frame(menuBar);
    EXPECT_TRUE(shows("Mod")) << shownText;
    EXPECT_TRUE(editor->registry.enabled("mod.new"));
    start({});
    frame(menuBar);
    EXPECT_TRUE(shows("Tools"));
    EXPECT_FALSE(shows("Mod")) << shownText;
    EXPECT_FALSE(editor->registry.enabled("mod.new"));
    EXPECT_FALSE(editor->registry.enabled("mod.open"));
    // Without a mod the reference can be switched, but shows no tick.
    const qor::mapedit::Command* reference = editor->registry.find("window.modReference");
    EXPECT_TRUE(editor->registry.enabled("window.modReference"));
    editor->registry.run("window.modReference");
    EXPECT_FALSE(panel->referenceShown);
    editor->registry.run("window.modReference");
    EXPECT_TRUE(panel->referenceShown);
    EXPECT_FALSE(reference->checkedTest());
    EXPECT_FALSE(editor->registry.enabled("window.modCode"));
    // Without a mod there is nothing to save, play, export or preview.
    for (const char* id : {"mod.save", "mod.play", "mod.export", "mod.preview"})
        EXPECT_FALSE(editor->registry.enabled(id)) << id;
}

TEST_F(ModPanelTest, TheSessionsItemsShowOnlyWhenTheSessionCarriesAMod) {
    const auto menuBar = [this] {
        if (ImGui::BeginMainMenuBar()) {
            panel->menu();
            ImGui::EndMainMenuBar();
        }
    };
    const auto openMenu = [&] {
        frames(2);
        frame(menuBar);
        const ImVec2 at = where("Mod");
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(at.x, at.y);
        frame(menuBar);
        io.AddMouseButtonEvent(0, true);
        frame(menuBar);
        io.AddMouseButtonEvent(0, false);
        frame(menuBar);
        frame(menuBar);
    };
    session.carries = false;
    openMenu();
    EXPECT_TRUE(shows("New Mod...")) << shownText;
    EXPECT_FALSE(shows("Publish Mod"));
    EXPECT_FALSE(shows("Open the Session's Mod"));
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, true);
    frame(menuBar);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, false);
    session.carries = true;
    openMenu();
    EXPECT_TRUE(shows("Publish Mod")) << shownText;
    EXPECT_TRUE(shows("Open the Session's Mod"));
    EXPECT_TRUE(editor->registry.enabled("mod.sessionOpen"));
    // Publishing is the host's, on the session's own mod.
    step("mod-new:p,P");
    EXPECT_FALSE(editor->registry.enabled("mod.publish"));
    panel->sessionMod = true;
    EXPECT_FALSE(editor->registry.enabled("mod.publish"));
    session.memberRole = 3;
    EXPECT_TRUE(editor->registry.enabled("mod.publish"));
    EXPECT_FALSE(editor->registry.enabled("mod.sessionOpen"));
    editor->registry.run("mod.publish");
    EXPECT_EQ(session.sent, (std::vector<std::string>{"publish"}));
}

TEST_F(ModPanelTest, NewModMakesTheTemplateAndOpensThreeWindowsWithTheServerTabFirst) {
    editor->registry.run("mod.new");
    frame();
    EXPECT_TRUE(shows("A new mod in")) << shownText;
    EXPECT_FALSE(shows("An id is 1-24"));
    click("Create");
    ASSERT_TRUE(panel->modOpen()) << editor->problemText;
    for (const char* f : {"mode.json", "server/main.luau", "ui/main.luau", "ui/preview.luau"})
        EXPECT_TRUE(fs::exists(mods / "my_mode" / f)) << f;
    // It says where it wrote the mod: the mods folder the program was given.
    EXPECT_EQ(editor->statusText,
              "Made mods/my_mode in " + mods.path().string() + " (the mods folder the program was started with)");
    EXPECT_EQ(tabNames(*panel), (std::vector<std::string>{"server/main.luau", "ui/main.luau"}));
    frames(5);
    for (const char* w : {"Mod", "Mod Files", "Mod Code"})
        EXPECT_NE(ImGui::FindWindowByName(w), nullptr) << w;
    // The windows came forward one by one; Mod Code last, on its first tab.
    ASSERT_NE(GImGui->NavWindow, nullptr);
    EXPECT_STREQ(GImGui->NavWindow->Name, "Mod Code");
    EXPECT_EQ(panel->currentTab, 0);

    // The same id again: the dialog refuses it, and any bad id.
    editor->registry.run("mod.new");
    frame();
    EXPECT_TRUE(shows("mods/my_mode is there already.")) << shownText;
    for (const char* id : {"", "Bad", "abcdefghijklmnopqrstuvwxy"}) {
        std::snprintf(panel->newModId.data(), panel->newModId.size(), "%s", id);
        frame();
        EXPECT_TRUE(shows("An id is 1-24 of a-z, 0-9 and _.")) << id;
    }
}

// The id, and with it the folder, is made from the name as it is typed,
// until the user types into the Id; reopening the dialog follows again.
TEST_F(ModPanelTest, TheNewModsIdFollowsItsNameUntilTheIdIsTyped) {
    ImGuiIO& io = ImGui::GetIO();
    const auto retype = [&](const char* field, const char* text) {
        const ImVec2 label = where(field);
        click(ImVec2(label.x - 60, label.y)); // inside the box, left of its label
        io.AddKeyEvent(ImGuiMod_Ctrl, true);
        io.AddKeyEvent(ImGuiKey_A, true);
        frame();
        io.AddKeyEvent(ImGuiKey_A, false);
        io.AddKeyEvent(ImGuiMod_Ctrl, false);
        frame();
        io.AddInputCharactersUTF8(text);
        frame();
        frame();
    };
    editor->registry.run("mod.new");
    frames(2);
    retype("Name", "Castle Siege 2");
    EXPECT_STREQ(panel->newModName.data(), "Castle Siege 2");
    EXPECT_STREQ(panel->newModId.data(), "castle_siege_2");
    retype("Name", "!!");
    EXPECT_STREQ(panel->newModId.data(), "");
    EXPECT_TRUE(shows("An id is 1-24 of a-z, 0-9 and _.")) << shownText;

    retype("Id", "siege");
    retype("Name", "Another Name");
    EXPECT_STREQ(panel->newModId.data(), "siege");
    click("Create");
    EXPECT_TRUE(fs::exists(mods / "siege" / "mode.json")) << editor->problemText;

    editor->registry.run("mod.new");
    frames(2);
    retype("Name", "Third One");
    EXPECT_STREQ(panel->newModId.data(), "third_one");
}

TEST_F(ModPanelTest, AFolderThatDoesNotOpenLeavesTheOpenModAsItWas) {
    writeMod("good", R"({"api": 1, "id": "good", "name": "Good"})", {{"server/main.luau", "return {}\n"}});
    fs::create_directories(mods / "broken");
    ASSERT_TRUE(panel->openMod(mods / "good"));
    EXPECT_FALSE(panel->openMod(mods / "broken"));
    EXPECT_EQ(editor->problemText, "The mod can't be opened:\nno mode.json in broken");
    ASSERT_TRUE(panel->modOpen());
    EXPECT_EQ(panel->mod->folder, mods / "good");
    EXPECT_EQ(tabNames(*panel), (std::vector<std::string>{"server/main.luau"}));
}

TEST_F(ModPanelTest, TheFilesListFoldersFirstAndAnAddedFileShowsWithinASecond) {
    writeMod("m", R"({"api": 1, "id": "m", "name": "M", "server": "", "ui": ""})", {{"b.luau", ""}, {"a/z.luau", ""}});
    fs::create_directories(mods / "m" / "c");
    ASSERT_TRUE(panel->openMod(mods / "m"));
    std::vector<std::string> names;
    for (const auto& f : panel->files)
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a/z.luau", "c", "b.luau", "mode.json"}));
    frame();
    const std::uint64_t asked = panel->analysisRequests;
    mods.write("m/c/new.luau", "");
    frame();
    EXPECT_EQ(panel->files.size(), 5u);
    ticks += 1000;
    frame();
    EXPECT_EQ(panel->files.size(), 6u);
    EXPECT_GT(panel->analysisRequests, asked);
    // With the window closed nothing is read.
    panel->filesShown = false;
    mods.write("m/d.luau", "");
    ticks += 5000;
    frame();
    EXPECT_EQ(panel->files.size(), 6u);
}

TEST_F(ModPanelTest, AReferenceModOpensAsACopyUnderAFreeId) {
    writeMod("arena", arenaManifest, {{"server/main.luau", "return {}\n"}});
    EXPECT_TRUE(step("mod-open:arena"));
    ASSERT_TRUE(panel->modOpen()) << editor->problemText;
    EXPECT_EQ(panel->mod->folder, mods / "arena_copy");
    EXPECT_EQ(editor->statusText, "arena is a reference mod: opened as a copy, mods/arena_copy");
    EXPECT_EQ(panel->description.name, "Arena (copy)");
    step("mod-open:arena");
    EXPECT_EQ(panel->mod->folder, mods / "arena_copy2");
    // The copy is a mod of its own: opening it again edits it in place.
    step("mod-open:arena_copy");
    EXPECT_EQ(panel->mod->folder, mods / "arena_copy");
    step("mod-open:nothing");
    EXPECT_EQ(editor->statusText, "No mod nothing in " + mods.path().string());
}

TEST_F(ModPanelTest, TheOpenModDialogListsTheModsAndADoubleClickOpensOne) {
    editor->registry.run("mod.open");
    frame();
    EXPECT_TRUE(shows("No mods yet: New Mod makes one.")) << shownText;
    click("Cancel");
    writeMod("arena", arenaManifest, {{"server/main.luau", "return {}\n"}});
    writeMod("zed", "[1]");
    editor->registry.run("mod.open");
    frame();
    EXPECT_TRUE(shows("Arena (reference)  (arena)  reference: opens as a copy")) << shownText;
    EXPECT_TRUE(shows("(doesn't load)"));
    frame();
    const ImVec2 row = where("Arena(reference)");
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(row.x, row.y);
    frame();
    for (int i = 0; i < 2; ++i) {
        io.AddMouseButtonEvent(0, true);
        frame();
        io.AddMouseButtonEvent(0, false);
        frame();
    }
    ASSERT_TRUE(panel->modOpen()) << editor->problemText;
    EXPECT_EQ(panel->mod->folder, mods / "arena_copy");
}

TEST_F(ModPanelTest, NewFileProposalsFollowTheSelection) {
    step("mod-new:p,P");
    struct Case {
        const char* selected;
        const char* kind;
        const char* proposal;
    };
    for (const Case& c :
         {Case{"", "new", "server/new.luau"}, Case{"ui/main.luau", "new", "ui/new.luau"},
          Case{"ui", "new", "server/new.luau"}, Case{"ui", "folder", "folder"},
          Case{"ui/main.luau", "folder", "ui/folder"}, Case{"ui/main.luau", "rename", "ui/main.luau"}}) {
        panel->selectedFile = c.selected;
        panel->askFileName(c.kind);
        EXPECT_STREQ(panel->fileNameBuffer.data(), c.proposal) << c.selected << " " << c.kind;
    }
    // A new Luau file starts as a comment and an empty table; others empty.
    for (const char* name : {"ui/hud.luau", "assets/a.json"}) {
        panel->selectedFile.clear();
        panel->askFileName("new");
        std::snprintf(panel->fileNameBuffer.data(), panel->fileNameBuffer.size(), "%s", name);
        panel->confirmFileName();
    }
    EXPECT_EQ(readText(mods / "p" / "ui" / "hud.luau"), "-- ui/hud.luau\nreturn {}\n");
    EXPECT_EQ(readText(mods / "p" / "assets" / "a.json"), "");
    EXPECT_EQ(tabNames(*panel).back(), "assets/a.json");
}

TEST_F(ModPanelTest, ABadNameKeepsOkOffAndMovesNothing) {
    step("mod-new:p,P");
    panel->selectedFile = "ui/main.luau";
    panel->askFileName("rename");
    frame();
    std::snprintf(panel->fileNameBuffer.data(), panel->fileNameBuffer.size(), "ui\\main.luau");
    frame();
    EXPECT_TRUE(shows("Parts '/' separated, none empty, \"..\" or with < > : \" \\ | ? *")) << shownText;
    click("OK");
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1);
    // Confirmed by another road, the name still moves nothing.
    panel->confirmFileName();
    EXPECT_TRUE(fs::exists(mods / "p" / "ui" / "main.luau"));
    EXPECT_EQ(editor->problemText, "\"ui\\main.luau\" isn't a path inside the mod");
    // A move onto a name that is there is refused with the name.
    editor->problemText.clear();
    panel->fileDialogKind = "rename";
    std::snprintf(panel->fileNameBuffer.data(), panel->fileNameBuffer.size(), "ui/preview.luau");
    panel->confirmFileName();
    EXPECT_EQ(editor->problemText, "ui/preview.luau is there already");
    EXPECT_TRUE(fs::exists(mods / "p" / "ui" / "main.luau"));
}

TEST_F(ModPanelTest, RenamingAFolderRenamesItsTabsAndTellsTheSession) {
    step("mod-new:p,P");
    panel->openFile("ui/preview.luau");
    panel->sessionMod = true;
    for (const char* f : {"ui/main.luau", "ui/preview.luau"})
        session.table[f] = {1, 1, 0};
    panel->selectedFile = "ui";
    panel->askFileName("rename");
    std::snprintf(panel->fileNameBuffer.data(), panel->fileNameBuffer.size(), "client");
    panel->confirmFileName();
    ASSERT_EQ(editor->problemText, "");
    EXPECT_EQ(tabNames(*panel),
              (std::vector<std::string>{"server/main.luau", "client/main.luau", "client/preview.luau"}));
    EXPECT_EQ(panel->description.ui, "client/main.luau");
    EXPECT_FALSE(panel->hasUnsavedChanges());
    EXPECT_EQ(panel->selectedFile, "client");
    EXPECT_EQ(session.sent,
              (std::vector<std::string>{"save client/main.luau", "delete ui/main.luau", "save client/preview.luau",
                                        "delete ui/preview.luau", "save mode.json"}));
}

TEST_F(ModPanelTest, DeletingAFolderAsksThenClosesItsTabs) {
    step("mod-new:p,P");
    frame();
    panel->selectedFile = "ui";
    click("Delete");
    frames(2);
    EXPECT_TRUE(shows("Delete ui and everything in it? This can't be undone.")) << shownText;
    click("Cancel");
    EXPECT_TRUE(fs::exists(mods / "p" / "ui"));
    EXPECT_TRUE(panel->deleteTarget.empty());
    panel->deleteTarget = "ui";
    frame();
    click("Delete");
    EXPECT_FALSE(fs::exists(mods / "p" / "ui"));
    EXPECT_EQ(tabNames(*panel), (std::vector<std::string>{"server/main.luau"}));
    EXPECT_TRUE(panel->selectedFile.empty());
    // mode.json can be neither renamed nor deleted; a double-click shows
    // the Mod window instead of a tab.
    panel->selectedFile = "mode.json";
    click("Rename");
    EXPECT_FALSE(panel->fileDialogRequested);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    panel->openFile("mode.json");
    EXPECT_TRUE(panel->formShown);
    EXPECT_EQ(tabNames(*panel).size(), 1u);
    panel->openFile("nothing.luau");
    EXPECT_EQ(editor->statusText, "nothing.luau can't be read (over 1 MB, or not a file)");
}

TEST_F(ModPanelTest, CloseModAsksAboutUnsavedWorkWithThreeAnswers) {
    step("mod-new:p,P");
    int continued = 0, cancelled = 0;
    const auto guard = [&] { panel->guardUnsaved([&] { ++continued; }, [&] { ++cancelled; }); };
    guard();
    EXPECT_EQ(continued, 1); // clean: at once
    step("mod-type:x");
    ASSERT_TRUE(panel->hasUnsavedChanges());
    guard();
    frame();
    EXPECT_TRUE(shows("The mod has unsaved changes.")) << shownText;
    click("Cancel");
    EXPECT_EQ(std::make_pair(continued, cancelled), std::make_pair(1, 1));
    EXPECT_TRUE(panel->modOpen());
    // Save saves, then the action runs.
    guard();
    frame();
    click("Save");
    EXPECT_EQ(std::make_pair(continued, cancelled), std::make_pair(2, 1));
    EXPECT_EQ(editor->statusText, "Mod p saved");
    EXPECT_FALSE(panel->hasUnsavedChanges());
    EXPECT_TRUE(panel->modOpen());
    // Don't Save on the session's mod closes it and remembers the dismissal.
    step("mod-type:y");
    panel->sessionMod = true;
    guard();
    frame();
    click("Don't Save");
    EXPECT_EQ(std::make_pair(continued, cancelled), std::make_pair(3, 1));
    EXPECT_FALSE(panel->modOpen());
    EXPECT_TRUE(panel->sessionModDismissed);
    EXPECT_FALSE(panel->guardAction);
    EXPECT_FALSE(panel->guardCancel);
}

TEST_F(ModPanelTest, TheEditorAsksThePanelBeforeQuitting) {
    step("mod-new:p,P");
    step("mod-type:x");
    EXPECT_FALSE(editor->requestQuit());
    EXPECT_TRUE(panel->closeModRequested);
    panel->answerCloseMod(1);
    EXPECT_TRUE(editor->quitConfirmed);
    // mod.close on a clean mod closes at once.
    step("mod-new:q,Q");
    editor->registry.run("mod.close");
    EXPECT_FALSE(panel->modOpen());
}

TEST_F(ModPanelTest, TabsHeldByAnotherMemberOrViewedAreReadOnly) {
    step("mod-new:p,P");
    panel->sessionMod = true;
    session.table["server/main.luau"] = {1, 1, 7};
    frame();
    EXPECT_TRUE(shows("member 7 is editing this file: read-only till they let it go.")) << shownText;
    step("mod-type:x");
    EXPECT_FALSE(panel->tabs[0]->dirty);
    session.table["server/main.luau"].holder = 0;
    frame();
    EXPECT_FALSE(panel->tabs[0]->editor.readOnly);
    step("mod-type:x");
    frame();
    EXPECT_TRUE(panel->tabs[0]->dirty);
    EXPECT_EQ(session.locks, (std::vector<std::string>{"lock server/main.luau"}));
    // A clean tab closed lets the file go.
    session.table["ui/main.luau"] = {1, 1, 0};
    panel->currentTab = 1;
    EXPECT_TRUE(panel->keyChord(ImGuiMod_Ctrl | ImGuiKey_W));
    EXPECT_EQ(session.locks, (std::vector<std::string>{"lock server/main.luau", "free ui/main.luau"}));
    // A viewer sees the note, cannot type and asks for no lock.
    session.memberRole = 1;
    session.locks.clear();
    frame();
    EXPECT_TRUE(shows("You view the session's mod: ask the host to edit (Session panel).")) << shownText;
    const std::string before = panel->tabs[0]->editor.text();
    step("mod-type:y");
    frame();
    EXPECT_EQ(panel->tabs[0]->editor.text(), before);
    EXPECT_TRUE(session.locks.empty());
}

TEST_F(ModPanelTest, APendingSuffixKeepsTheTabAndItsCaret) {
    step("mod-new:p,P");
    panel->sessionMod = true;
    session.table["ui/main.luau"] = {1, 1, 0};
    panel->selectTab = 1;
    frame();
    step("mod-goto:2,3");
    frame();
    ASSERT_EQ(panel->currentTab, 1);
    const editor::TextPos caret = panel->tabs[1]->editor.cursorPos();
    session.table["ui/main.luau"].current = 2;
    frames(2);
    EXPECT_TRUE(shows("ui/main.luau (pending)")) << shownText;
    EXPECT_EQ(panel->currentTab, 1);
    EXPECT_EQ(panel->tabs[1]->editor.cursorPos(), caret);
    session.table["ui/main.luau"].published = 2;
    frames(2);
    EXPECT_FALSE(shows("(pending)"));
    EXPECT_EQ(panel->currentTab, 1);
}

TEST_F(ModPanelTest, CodeKeysSaveCloseAndPassOnlyTheEditorsGlobalCommands) {
    step("mod-new:p,P");
    frame();
    int palette = 0, tool = 0, file = 0;
    const auto bind = [&](const char* id, const char* menu, const char* chord, int& count) {
        qor::mapedit::Command c;
        c.id = id;
        c.menu = menu;
        c.defaultChord = *qor::mapedit::parseChord(chord);
        c.action = [&count] { ++count; };
        editor->registry.add(c);
    };
    bind("test.file", "File", "Ctrl+Shift+J", file);
    bind("test.tool", "Tools", "Ctrl+Shift+U", tool);
    bind("test.f12", "File", "F12", palette);
    EXPECT_TRUE(panel->keyChord(ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_J));
    EXPECT_EQ(file, 1);
    EXPECT_FALSE(panel->keyChord(ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_U));
    EXPECT_EQ(tool, 0);
    // Ctrl+Shift+S is no save: it runs the File command bound to it.
    const qor::mapedit::Command* saveAs = editor->registry.byShortcut(*qor::mapedit::parseChord("Ctrl+Shift+S"));
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(saveAs->menu, "File");
    editor->statusText.clear();
    EXPECT_TRUE(panel->keyChord(ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S));
    EXPECT_NE(editor->statusText, "Mod p saved");
    EXPECT_FALSE(panel->keyChord(ImGuiKey_F12));
    EXPECT_EQ(palette, 0);
    EXPECT_TRUE(panel->keyChord(ImGuiMod_Ctrl | ImGuiKey_S));
    EXPECT_EQ(editor->statusText, "Mod p saved");
    // Ctrl+W: a dirty tab stays and says why, as its close box does.
    panel->currentTab = 0;
    step("mod-type:x");
    EXPECT_TRUE(panel->keyChord(ImGuiMod_Ctrl | ImGuiKey_W));
    EXPECT_EQ(panel->tabs.size(), 2u);
    EXPECT_EQ(editor->statusText, "server/main.luau has unsaved changes: save it (Ctrl+S) first");
    panel->currentTab = 1;
    EXPECT_TRUE(panel->keyChord(ImGuiMod_Ctrl | ImGuiKey_W));
    EXPECT_EQ(tabNames(*panel), (std::vector<std::string>{"server/main.luau"}));
    EXPECT_EQ(panel->currentTab, -1);
}

TEST_F(ModPanelTest, StepsTypeGoToAndCloseInTheTargetTab) {
    EXPECT_FALSE(step("script-open"));
    EXPECT_TRUE(step("mod-type:x"));
    EXPECT_EQ(editor->statusText, "No mod is open for mod-type:x");
    step("mod-new:my_mode");
    EXPECT_EQ(panel->description.name, "my_mode");
    step("mod-open-file:ui/main.luau");
    EXPECT_EQ(panel->focusCodeFrames, 2);
    ASSERT_EQ(panel->selectTab, 1);
    // Undone by hand back to the saved text, the tab is clean again.
    {
        ModPanel::CodeTab& tab = *panel->tabs[1];
        frames(2);
        ASSERT_EQ(panel->currentTab, 1);
        tab.editor.goTo(1, 1);
        tab.editor.typeText("z");
        frame();
        EXPECT_TRUE(tab.dirty);
        tab.editor.backspace(false);
        frame();
        EXPECT_FALSE(tab.dirty) << tab.editor.text().substr(0, 40);
    }
    step("mod-goto:1");
    step("mod-type:local a = 1\\nlocal b = 2\\c\\q");
    {
        const auto& tab = *panel->tabs[1];
        EXPECT_TRUE(tab.dirty);
        EXPECT_EQ(tab.editor.text().substr(0, 26), "local a = 1\nlocal b = 2;\\q");
    }
    step("mod-goto:0");
    EXPECT_EQ(panel->tabs[1]->editor.cursorPos(), (editor::TextPos{0, 0}));
    step("mod-goto:2,5");
    EXPECT_EQ(panel->tabs[1]->editor.cursorPos(), (editor::TextPos{1, 4}));
    step("mod-wobble");
    EXPECT_EQ(editor->statusText, "No mod step mod-wobble");
    step("mod-close");
    EXPECT_FALSE(panel->modOpen());
    EXPECT_TRUE(step("mod-close"));
}

} // namespace
} // namespace qorsdl::mods::testing

namespace qorsdl::mods::testing {

TEST_F(ModPanelTest, TheModReferenceSearchesAndInsertsAtTheCursor) {
    using Entry = qor::mapedit::ReferenceEntry;
    // Search: ASCII case folded, the name first, then the doc; "qor." is in
    // no name, so only documented mentions pass.
    const Entry member{Entry::Member, "G", "getFrame", "(x: number) -> number", "Counts qor.frames"};
    const Entry field{Entry::Member, "G", "version", "number", "The version"};
    const Entry hook{Entry::Hook, "Hooks", "tick", "tick(frame)", ""};
    const Entry global{Entry::Global, "Globals", "require", "(name: string): any", "A module"};
    struct Case {
        const Entry* entry;
        const char* search;
        bool passes;
    };
    const Case cases[] = {{&member, "", true},     {&member, "GETF", true},   {&member, "qor.", true},
                          {&field, "qor.", false}, {&field, "VERSION", true}, {&hook, "tick", true},
                          {&hook, "frame", false}, {&global, "module", true}};
    for (const Case& c : cases)
        EXPECT_EQ(ModPanel::referenceMatches(*c.entry, c.search), c.passes) << c.entry->name << " " << c.search;

    // No open file: nothing is inserted.
    EXPECT_FALSE(panel->insertReference(field));
    editor->registry.run("mod.new");
    frame();
    click("Create");
    ASSERT_TRUE(panel->modOpen());
    frames(3);
    ModPanel::CodeTab* tab = panel->currentTabPtr();
    ASSERT_NE(tab, nullptr);
    const std::string before = tab->editor.text();
    struct Insert {
        const Entry* entry;
        const char* text;
    };
    const Insert inserts[] = {{&member, "qor.getFrame("},
                              {&field, "qor.version"},
                              {&hook, "function mode.tick(frame)"},
                              {&global, "require"}};
    for (const Insert& in : inserts) {
        tab->editor.setText(before);
        tab->dirty = false;
        EXPECT_TRUE(panel->insertReference(*in.entry));
        EXPECT_EQ(tab->editor.text(), std::string(in.text) + before) << in.text;
        EXPECT_TRUE(tab->dirty);
    }

    // The window lists the carried server toolbox under its headings; a
    // search leaves only matching entries, and a click inserts.
    tab->editor.setText(before);
    frames(2);
    EXPECT_TRUE(shows("Server toolbox")) << shownText;
    EXPECT_TRUE(shows("function mode.tick(frame)")) << shownText;
    std::snprintf(panel->referenceSearch.data(), panel->referenceSearch.size(), "%s", "REQUIRE");
    frames(2);
    EXPECT_FALSE(shows("function mode.tick(frame)"));
    EXPECT_TRUE(shows("Globals")) << shownText;
    click("require");
    EXPECT_EQ(tab->editor.text(), "require" + before);
    panel->referenceSide = 1;
    frames(2);
    EXPECT_FALSE(shows("Globals")) << shownText; // the UI API has no require
}

} // namespace qorsdl::mods::testing

namespace qorsdl::mods::testing {

TEST_F(ModPanelTest, TheAnalysisFeedsTheStatusTheMarginsAndTheProblemRows) {
    writeMod("m", R"({"api": 1, "id": "m", "name": "M", "server": "server/main.luau", "ui": "ui/main.luau"})",
             {{"server/main.luau", "print(qor.nosuch)\n"},
              {"ui/main.luau", "-- ui\n\nlocal x = qor.fram\nprint(x)\n"},
              {"assets/skip.luau", "print(qor.nope)\n"}});
    ASSERT_TRUE(panel->openMod(mods / "m"));
    // The open tab's edit, not the saved text, is what gets checked.
    panel->openFile("ui/main.luau");
    ModPanel::CodeTab* ui = nullptr;
    for (auto& t : panel->tabs)
        if (t->name == "ui/main.luau")
            ui = t.get();
    ASSERT_NE(ui, nullptr);
    ui->editor.setText("-- ui\n\nlocal x = qor.fram\nprint(x, undefinedName)\n");
    panel->requestAnalysis();
    ASSERT_TRUE(analyse());
    std::vector<std::string> rows;
    for (const auto& p : panel->problemList)
        rows.push_back(p.file + " " + std::to_string(p.line) + ":" + std::to_string(p.column) +
                       (p.error ? " E" : " W"));
    EXPECT_EQ(rows,
              (std::vector<std::string>{"server/main.luau 1:11 E", "ui/main.luau 4:10 W", "ui/main.luau 3:15 E"}));
    EXPECT_TRUE(shows("2 errors, 1 warning (Problems)")) << shownText;
    EXPECT_EQ(ui->editor.diagnostics.size(), 2u);

    // The Problems rows: a click goes to the file's line and column.
    const auto problems = [&] {
        frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 800));
            ImGui::SetNextWindowSize(ImVec2(1200, 300));
            ImGui::Begin("Problems");
            panel->problemsSection();
            ImGui::End();
        });
    };
    problems();
    problems();
    EXPECT_TRUE(shows("Mod m")) << shownText;
    EXPECT_TRUE(shows("qor.fram isn't in the UI API (the Mod Reference lists what is)")) << shownText;
    panel->openProblem("ui/main.luau", 3, 7);
    EXPECT_EQ(ui->editor.cursorPos().line, 2);
    EXPECT_EQ(ui->editor.cursorPos().column, 6);
    // A row whose file went away opens nothing.
    const std::size_t open = panel->tabs.size();
    panel->openProblem("server/gone.luau", 1, 1);
    EXPECT_EQ(editor->statusText, "server/gone.luau isn't in the mod now");
    EXPECT_EQ(panel->tabs.size(), open);
    // A cleared id gives the mode.json row at once, before anything is saved.
    panel->problemList.clear();
    problems();
    EXPECT_FALSE(shows("Mod m")) << shownText;
    const std::string id = panel->description.id;
    panel->description.id.clear();
    problems();
    EXPECT_TRUE(shows("mode.json")) << shownText;
    EXPECT_EQ(panel->problemCounts(*editor), (std::array<std::size_t, 2>{1, 0}));
    // A map prefix the game refuses has a row of its own, counted too.
    panel->description.id = id;
    panel->description.mapPrefix = "x";
    problems();
    const std::string refused = "mapPrefix \"x\": " + panel->mapPrefixProblem();
    EXPECT_TRUE(shows(refused)) << shownText;
    // The game's reader refuses that prefix too: two rows, two errors.
    EXPECT_EQ(panel->problemCounts(*editor), (std::array<std::size_t, 2>{2, 0}));
}

} // namespace qorsdl::mods::testing

namespace qorsdl::mods::testing {

// Each file row of Mod Files ends with its count of errors in the error
// colour; warnings count for nothing there, and a file without errors
// shows no count.
TEST_F(ModPanelTest, AFileRowShowsItsErrorCountInTheErrorColour) {
    writeMod("m", R"({"api": 1, "id": "m", "name": "M", "server": "server/main.luau", "ui": "ui/main.luau"})",
             {{"server/main.luau", "print(qor.nosuch)\nprint(qor.nothing)\n"},
              {"ui/main.luau", "-- ui\nlocal x = 1\n"},
              {"ui/warn.luau", "-- ui\nprint(undefinedName)\n"}});
    ASSERT_TRUE(panel->openMod(mods / "m"));
    panel->requestAnalysis();
    ASSERT_TRUE(analyse());
    ASSERT_EQ(panel->fileErrorCount("server/main.luau"), 2);
    ASSERT_EQ(panel->fileErrorCount("ui/warn.luau"), 0);
    const ImU32 error = ImGui::ColorConvertFloat4ToU32(editor::palette()[editor::paletteError]);
    // A count is drawn after its file's name, on its line (the two may
    // read as one run of glyphs).
    struct Count {
        std::string line;
        ImU32 colour;
    };
    std::vector<Count> found;
    // Within the Mod Files window, which the fixture puts at (0, 220), 400 by 500.
    const auto inFiles = [](ImVec2 p) { return p.x < 400 && p.y >= 220 && p.y < 720; };
    for (const DrawnText& r : glyphRuns)
        for (std::size_t at = r.text.find('('); at != std::string::npos; at = r.text.find('(', at + 1))
            if (inFiles(r.glyphs[at]) && at + 2 < r.text.size() && r.text[at + 2] == ')' &&
                std::isdigit(static_cast<unsigned char>(r.text[at + 1])))
                found.push_back({r.text, r.colours[at]});
    ASSERT_EQ(found.size(), 1u) << shownText;
    EXPECT_NE(found[0].line.find("main.luau"), std::string::npos) << found[0].line;
    EXPECT_NE(found[0].line.find("(2)"), std::string::npos) << found[0].line;
    EXPECT_EQ(found[0].colour, error);
    EXPECT_TRUE(shows("main.luau (2)")) << shownText;
}

TEST_F(ModPanelTest, ModFilesColourBuiltinsAndShowTheirSidesHelp) {
    editor::CodeEditor server, ui, lua, text;
    panel->classify(server, "server/main.luau");
    panel->classify(ui, "ui/main.luau");
    panel->classify(lua, "server/old.lua");
    panel->classify(text, "notes.txt");
    EXPECT_EQ(lua.language, qor::mapedit::CodeLanguage::Luau);
    EXPECT_EQ(text.language, qor::mapedit::CodeLanguage::MapScript);
    EXPECT_TRUE(text.classifyWord); // the map-script tokenizer asks the same hook
    struct Word {
        const char* word;
        std::uint8_t cls;
    };
    for (const Word& w : {Word{"qor", 3}, Word{"math", 3}, Word{"self", 3}, Word{"Math", 0}, Word{"qor2", 0}})
        EXPECT_EQ(server.classifyWord(w.word), w.cls) << w.word;
    EXPECT_EQ(server.hoverText("log"), "qor.log: (text: string) -> ()\n\nWrites a line to the host's log.");
    EXPECT_EQ(server.hoverText("require").substr(0, 30), "require: (name: string): any\n\n");
    EXPECT_EQ(ui.hoverText("require"), "");
    EXPECT_EQ(server.hoverText("onJoin"), "onJoin(player)\n\nA player came in.");
    EXPECT_EQ(server.hoverText("nosuchword"), "");
    // A name that is a member and a hook of one side shows the member.
    for (const auto& e : qor::mapedit::referenceEntries(1)) {
        if (e.kind != qor::mapedit::ReferenceEntry::Hook)
            continue;
        for (const auto& m : qor::mapedit::referenceEntries(1)) {
            if (m.kind == qor::mapedit::ReferenceEntry::Member && m.name == e.name) {
                EXPECT_EQ(ui.hoverText(e.name).substr(0, 4), "qor.") << e.name;
            }
        }
    }
    // Keys the editor leaves go to the panel.
    ASSERT_TRUE(server.onShortcut);
}

} // namespace qorsdl::mods::testing
