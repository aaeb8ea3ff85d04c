#include "editor_fixture.h"

#include "mapedit/base/recovery_copies.h"

#include "qor/core/files.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace qorsdl::editor::testing {
namespace {

using qor::mapedit::findRecoveryCopy;

TEST_F(EditorTest, FreshEditorStartsUntitledWithTheFloorInItsStatus) {
    MapEditor& e = open(context(), false);
    e.frame();
    // The standard new map: its floor square and its player start.
    EXPECT_EQ(e.document.objects.size(), 1u);
    EXPECT_EQ(e.document.objects.begin()->second.typeName, "PlayerStart");
    std::size_t tiles = 0;
    for (int y = -1; y < 255; ++y)
        for (int x = (y & 1) ? 1 : 0; x < 256; x += 2)
            tiles += e.document.tileAt(x, y) != nullptr;
    EXPECT_EQ(tiles, 2048u);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Untitled - QoR Core Map Editor");
    EXPECT_EQ(e.statusText, "Started a new map (64 x 64 cells of floor)");
    EXPECT_EQ(e.newMapOptions.baseFloor, 2); // the first floor named with "Grass"
    EXPECT_FALSE(e.hasUnsavedChanges());

    e.apply(addObject(e.document));
    e.frame();
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Untitled * - QoR Core Map Editor");

    MapEditor::NewMapOptions bare;
    bare.flooredSize = 0;
    e.newMap(bare);
    EXPECT_EQ(e.statusText, "Started a new map (no floor)");
    EXPECT_FALSE(e.hasUnsavedChanges());

    // Its Title is the map's, not the file's: the title bar names no file yet.
    MapEditor::NewMapOptions titled;
    titled.title = "Stone Hold";
    e.newMap(titled);
    e.frame();
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Untitled - QoR Core Map Editor");
}

TEST_F(EditorTest, ClosingTheEditorPutsTheProgramsTitleBack) {
    open().frame();
    editor.reset();
    EXPECT_STREQ(SDL_GetWindowTitle(window), "QoR Core");
    // A new editor sets its title again even when it is the same text.
    open().frame();
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Untitled - QoR Core Map Editor");
}

TEST_F(EditorTest, GuardAsksOnlyAboutUnsavedWork) {
    MapEditor& e = open();
    int ran = 0;
    e.guarded(MapEditor::Pending::Close, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(e.unsavedDialogRequested);

    e.apply(addObject(e.document));
    e.guarded(MapEditor::Pending::OpenMap, [&] { ran += 10; });
    e.guarded(MapEditor::Pending::Close, [&] { ran += 100; }); // replaces the waiting one
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(e.unsavedDialogRequested);
    EXPECT_EQ(e.pendingKind, MapEditor::Pending::Close);
    e.pendingAction();
    EXPECT_EQ(ran, 101);
}

TEST_F(EditorTest, QuitAsksAboutModFilesFirstThenTheMap) {
    EditorContext c = context();
    FakeTool* mod = nullptr;
    c.modPanel = [&](MapEditor&) {
        auto t = std::make_unique<FakeTool>();
        mod = t.get();
        return t;
    };
    MapEditor& e = open(std::move(c));
    mod->unsaved = true;
    e.apply(addObject(e.document));
    EXPECT_FALSE(e.requestQuit());
    ASSERT_TRUE(mod->held);
    EXPECT_FALSE(e.unsavedDialogRequested);
    mod->unsaved = false;
    mod->held();
    EXPECT_TRUE(e.unsavedDialogRequested);
    EXPECT_FALSE(e.quitConfirmed);
    e.pendingAction(); // "Don't Save"
    EXPECT_TRUE(e.quitConfirmed);
    EXPECT_TRUE(e.requestQuit());
}

TEST_F(EditorTest, CloseAndQuitInASession) {
    FakeSession member;
    EditorContext c = context();
    c.session = &member;
    MapEditor& e = open(std::move(c));
    int ran = 0;
    e.guarded(MapEditor::Pending::Close, [&] { ++ran; });
    EXPECT_TRUE(e.closeRequested);
    EXPECT_TRUE(e.requestQuit());
    e.guarded(MapEditor::Pending::NewMap, [&] { ++ran; });
    EXPECT_EQ(e.statusText, "In a session the map is the session's (leave the game to open another)");
    EXPECT_EQ(ran, 0);

    e.closeRequested = false;
    e.hostsSession = true;
    e.guarded(MapEditor::Pending::Close, [&] { ++ran; });
    EXPECT_TRUE(e.endSessionRequested);
    EXPECT_FALSE(e.endSessionForQuit);
    EXPECT_FALSE(e.closeRequested);
    EXPECT_FALSE(e.requestQuit());
    EXPECT_TRUE(e.endSessionForQuit);
    EXPECT_EQ(ran, 0);
    editor.reset(); // before the session it points to
}

TEST_F(EditorTest, TheUserFolderIsMadeUnderTheUsersDataFolder) {
    SDL_Environment* env = SDL_GetEnvironment();
    const char* old = SDL_GetEnvironmentVariable(env, "XDG_DATA_HOME");
    const std::string kept = old ? old : "";
    const bool had = old != nullptr;
    SDL_SetEnvironmentVariable(env, "XDG_DATA_HOME", user.path().c_str(), true);
    const std::filesystem::path folder = editorFolder();
    if (had)
        SDL_SetEnvironmentVariable(env, "XDG_DATA_HOME", kept.c_str(), true);
    else
        SDL_UnsetEnvironmentVariable(env, "XDG_DATA_HOME");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::equivalent(folder, user.path() / "zirivo" / "qorsdl" / "editor"));
}

TEST_F(EditorTest, QueueStepsSplitsAtSemicolonsAndDropsEmptyPieces) {
    MapEditor& e = open();
    e.queueSteps(";wait:3;;save-as:x;");
    EXPECT_EQ(e.automationSteps, (std::vector<std::string>{"wait:3", "save-as:x"}));
}

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Which runs touch the user's files: a screenshot run neither reads nor
// writes them, an automation run with the default folder reads but writes
// none, an ordinary run does both.
TEST_F(EditorTest, UserFilesInTheThreeKindsOfRun) {
    struct Case {
        const char* name;
        bool screenshot;
        bool keep;
        bool reads;
        bool writes;
    };
    for (const Case& k : {Case{"screenshot", true, false, false, false}, Case{"automation", false, true, true, false},
                          Case{"ordinary", false, false, true, true}}) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove_all(user.path() / "autosave");
        user.write("settings.txt", "autosaveMinutes=1\n");
        const std::string layout = "[Window][Probe]\nPos=10,20\nSize=100,100\nCollapsed=0\n\n";
        user.write("layout.ini", layout);
        EditorContext c = context();
        c.screenshotRun = k.screenshot;
        c.keepUserFiles = k.keep;
        MapEditor& e = open(std::move(c));
        EXPECT_EQ(e.settings.autosaveMinutes, k.reads ? 1 : 3);
        e.apply(addObject(e.document));
        ticks += 10 * 60000;
        e.frame();
        EXPECT_EQ(ImGui::FindWindowSettingsByID(ImHashStr("Probe")) != nullptr, k.reads);
        EXPECT_EQ(findRecoveryCopy(user.path() / "autosave", {}, {}).has_value(), k.writes);
        EXPECT_EQ(e.requestQuit(), k.screenshot);
        editor.reset();
        EXPECT_EQ(fileText(user.path() / "settings.txt") == "autosaveMinutes=1\n", !k.writes);
        if (!k.writes) {
            EXPECT_EQ(fileText(user.path() / "layout.ini"), layout);
        }
    }
}

// A layout file that is a FIFO would hold Dear ImGui's own loader for ever;
// the editor opens without it, in an ordinary and in an automation run,
// and leaves it as it is.
TEST_F(EditorTest, ALayoutFileThatNeverEndsIsPassedBy) {
    const std::filesystem::path layout = user.path() / "layout.ini";
    ASSERT_EQ(::mkfifo(layout.c_str(), 0600), 0);
    for (const bool automation : {false, true}) {
        SCOPED_TRACE(automation);
        EditorContext c = context();
        c.keepUserFiles = automation;
        MapEditor& e = open(std::move(c));
        ASSERT_TRUE(e.imgui && e.imgui->initialised());
        e.frame();
        editor.reset();
        EXPECT_TRUE(std::filesystem::is_fifo(layout));
    }
}

} // namespace
} // namespace qorsdl::editor::testing
