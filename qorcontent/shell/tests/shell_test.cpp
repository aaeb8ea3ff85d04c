// The shell window on a real host (offscreen video, software renderer):
// its first layout, its windows' titles and focus, its settings at exit.
#include "qorcontent/shell/shell.h"

#include "qorcontent/session/tests/headless_gui.h"

#include "qorsdl/src/imgui_host/theme.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <imgui.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace videotools::gui;

class ShellOnHost : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("shell", 1600, 950, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        host.init(window, renderer, "", qorsdl::editor::themeDark, false, 1.0f, true);
    }
    void TearDown() override {
        shell.reset();
        host.shutdown();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    void make(std::filesystem::path settingsPath = {}, Settings settings = {}) {
        shell = std::make_unique<Shell>(window, renderer, host, std::move(settingsPath), std::move(settings), true);
    }
    void frame() {
        host.newFrame();
        shell->frame(1.0 / 60);
        SDL_RenderClear(renderer);
        host.render();
    }
    std::vector<std::string> tabsOf(const std::string& window) { return host.dock().windowsInNodeOf(window); }
    std::string selectedTabOf(const std::string& window) {
        const auto node = host.dock().node(host.dock().nodeOf(window));
        return node ? node->selected : std::string();
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    qorsdl::editor::ImGuiHost host;
    std::unique_ptr<Shell> shell;
};

TEST_F(ShellOnHost, TheFirstFrameBuildsTheDefaultLayoutWithRecordAndChangesInFront) {
    make();
    frame();
    frame();
    EXPECT_EQ(tabsOf("Record"), (std::vector<std::string>{"Record", "Images", "Sprites"}));
    EXPECT_EQ(tabsOf("Log"), (std::vector<std::string>{"###Changes", "###Problems", "Log"}));
    EXPECT_EQ(tabsOf("Content"), std::vector<std::string>{"Content"});
    EXPECT_EQ(tabsOf("Preview"), std::vector<std::string>{"Preview"});
    EXPECT_EQ(tabsOf("References"), std::vector<std::string>{"References"});
    EXPECT_EQ(selectedTabOf("Images"), "Record");
    EXPECT_EQ(selectedTabOf("Log"), "###Changes");
    for (const char* title : kDockWindows)
        EXPECT_EQ(*shell->views->openFlag(title), 1) << title;
    EXPECT_TRUE(shell->focusQueue.empty());
}

TEST_F(ShellOnHost, ShowWindowReopensAClosedWindowAndBringsItForward) {
    make();
    frame();
    *shell->views->openFlag("Problems") = 0;
    frame();
    shell->showWindow("Problems");
    shell->showWindow("Sprites");
    shell->showWindow("nothing"); // no flag: nothing opens
    frame();
    frame();
    EXPECT_EQ(*shell->views->openFlag("Problems"), 1);
    EXPECT_EQ(selectedTabOf("Log"), "###Problems");
    EXPECT_EQ(selectedTabOf("Record"), "Sprites");
}

TEST_F(ShellOnHost, ResetLayoutPutsAMovedWindowBack) {
    make();
    frame();
    host.dock().dockWindow("Log", host.dock().nodeOf("Content"));
    frame();
    EXPECT_EQ(tabsOf("Content"), (std::vector<std::string>{"Content", "Log"}));
    shell->resetLayout = true;
    frame();
    EXPECT_FALSE(shell->resetLayout);
    EXPECT_EQ(tabsOf("Content"), std::vector<std::string>{"Content"});
    EXPECT_EQ(tabsOf("Log"), (std::vector<std::string>{"###Changes", "###Problems", "Log"}));
}

TEST_F(ShellOnHost, SearchAndShowRecordReachTheirWindows) {
    make();
    frame();
    shell->search("wolf");
    EXPECT_EQ(shell->views->browser.searchText(), "wolf");
    EXPECT_FALSE(shell->showRecord("monster:Nothing")); // no game folder: no records
    EXPECT_EQ(shell->focusQueue, std::vector<std::string>{"Content"});
    frame();
    EXPECT_EQ(selectedTabOf("Content"), "Content");
}

TEST_F(ShellOnHost, TheGameFolderFieldIsCutTo1023Characters) {
    Settings s;
    s.gameDir = std::string(2000, 'g');
    s.outDir = "/exports";
    make({}, s);
    EXPECT_EQ(std::string(shell->gameFolderText.data()).size(), 1023u);
    EXPECT_STREQ(shell->catalog.outDir.data(), "/exports");
}

TEST_F(ShellOnHost, ItsSettingsAreWrittenAtExitOnlyWithAPath) {
    qor::testdata::TempFolder folder("qor-shell");
    const auto path = folder / "settings.txt";
    Settings s;
    s.theme = "light";
    make(path, s);
    frame();
    std::snprintf(shell->catalog.outDir.data(), shell->catalog.outDir.size(), "%s", "/typed");
    shell.reset();
    Settings back;
    loadSettings(path, back);
    EXPECT_EQ(back.theme, "light");
    EXPECT_EQ(back.outDir, "/typed");
    std::filesystem::remove(path);
    make({}, s);
    shell.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ProgressText, NameCountsAndItemTwoBlanksApart) {
    EXPECT_EQ(progressText("Exporting everything", 10, 200, "item"), "Exporting everything  10 / 200  item");
    EXPECT_EQ(progressText("Saving x.bag", 0, 1, ""), "Saving x.bag  0 / 1  ");
}

TEST_F(ShellOnHost, WholeFilesRefuseTheGameFolderAndLeaveFilesTheyDontWrite) {
    make();
    const auto root = std::filesystem::temp_directory_path() / "qor-shell-whole-files";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "game");
    std::filesystem::create_directories(root / "out");
    shell->session.gameDir = root / "game";
    shell->exportWholeFiles(root / "game");
    EXPECT_EQ(shell->session.problemText.rfind("Not there: ", 0), 0u) << shell->session.problemText;
    // An empty pack writes no thing.bin: nothing to ask about, and it stays.
    std::ofstream(root / "out/thing.bin") << "old";
    shell->exportWholeFiles(root / "out");
    EXPECT_FALSE(shell->session.question.has_value());
    EXPECT_EQ(shell->session.statusText, "Exported 0 whole files to " + (root / "out").string());
    std::ifstream in(root / "out/thing.bin");
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "old");
    std::filesystem::remove_all(root);
}

TEST_F(ShellOnHost, AJobShowsItsProgressWithAZeroTotalAsOne) {
    make();
    std::atomic<bool> release{false};
    ASSERT_TRUE(shell->session.startJob("Waiting", {}, 0,
                                        [&](videotools::ExportProgress&) {
                                            while (!release)
                                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                            return std::string("done");
                                        },
                                        {}));
    shell->session.job()->progress.total = 0;
    frame();
    frame();
    release = true;
    for (int i = 0; i < 5000 && shell->session.hasJob(); ++i) {
        shell->session.pollJob();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(shell->session.statusText, "done");
}

TEST(ThemeFromName, AnyCaseAndDarkForUnknown) {
    EXPECT_EQ(themeFromName("light"), qorsdl::editor::themeLight);
    EXPECT_EQ(themeFromName("MEDIUM"), qorsdl::editor::themeMedium);
    EXPECT_EQ(themeFromName("sepia"), qorsdl::editor::themeDark);
    EXPECT_EQ(themeFromName(""), qorsdl::editor::themeDark);
}

TEST_F(ShellOnHost, OpeningTheGameBuildsTheSpritesCatalogOrTellsWhyNot) {
    qor::testdata::TempFolder dir("shell-sprites");
    qor::testdata::writeFixtureGame(dir.path());
    make();
    std::snprintf(shell->gameFolderText.data(), shell->gameFolderText.size(), "%s", dir.path().string().c_str());
    shell->openGame();
    EXPECT_TRUE(shell->catalog.error.empty()) << shell->catalog.error;
    EXPECT_TRUE(shell->catalog.select("Effects & misc/FireBoom", "animation", ""));
    shell->showWindow("Sprites");
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(selectedTabOf("Sprites"), "Sprites");
    EXPECT_EQ(shell->catalog.chosenEntry()->name, "FireBoom");

    std::filesystem::remove(dir / "thing.bin");
    shell->openGame();
    EXPECT_FALSE(shell->catalog.error.empty());
    EXPECT_TRUE(shell->catalog.catalog.categories.empty());
    frame();
}

TEST_F(ShellOnHost, ExportEverythingWaitsForAVideoBagAndForTheRunningJob) {
    make();
    const auto barFrame = [&] {
        host.newFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1500, 300));
        ImGui::Begin("bar", nullptr, ImGuiWindowFlags_NoDecoration);
        shell->exportBar();
        ImGui::End();
        SDL_RenderClear(renderer);
        host.render();
    };
    barFrame();
    // Where the button stands: after the label, the 300-pixel field, Browse,
    // Open and a 24-pixel gap.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float s = host.displayScale() * host.uiScale();
    const auto buttonWidth = [&](const char* text) { return ImGui::CalcTextSize(text).x + 2 * style.FramePadding.x; };
    const float x = style.WindowPadding.x + ImGui::CalcTextSize("Export to").x + style.ItemSpacing.x + 300 * s +
                    style.ItemSpacing.x + buttonWidth("Browse") + style.ItemSpacing.x + buttonWidth("Open") + 24 * s +
                    buttonWidth("Export everything...") / 2;
    const float y = style.WindowPadding.y + ImGui::GetFrameHeight() / 2;
    const auto click = [&] {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(x, y);
        barFrame();
        io.AddMouseButtonEvent(0, true);
        barFrame();
        io.AddMouseButtonEvent(0, false);
        barFrame();
        barFrame();
    };
    click();
    EXPECT_FALSE(HeadlessGui::popupOpen("Export everything")) << "no video.bag is open";

    qor::testdata::TempFolder dir("shell-export-bar");
    qor::testdata::writeFixtureGame(dir.path());
    std::snprintf(shell->gameFolderText.data(), shell->gameFolderText.size(), "%s", dir.path().string().c_str());
    shell->openGame();
    ASSERT_TRUE(shell->session.bagOpen());
    std::atomic<bool> release{false};
    ASSERT_TRUE(shell->session.startJob("Holding", {}, 1,
                                        [&](videotools::ExportProgress&) {
                                            while (!release)
                                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                            return std::string("held");
                                        },
                                        {}));
    click();
    EXPECT_FALSE(HeadlessGui::popupOpen("Export everything")) << "a job runs";
    release = true;
    while (!shell->session.job()->finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    shell->session.pollJob();
    click();
    EXPECT_TRUE(HeadlessGui::popupOpen("Export everything"));
}

TEST_F(ShellOnHost, ATestLaunchThatEndsWhileRecordIsClosedIsWaitedFor) {
    qor::testdata::TempFolder dir("shell-reap");
    const std::filesystem::path program = dir / "game";
    {
        std::ofstream out(program);
        out << "#!/bin/sh\nexit 0\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    make();
    frame();
    shell->views->open[1] = 0; // Record closed
    shell->views->record.startTest(program, "");
    ASSERT_EQ(shell->views->record.runningTests(), 1u);
    for (int i = 0; i < 200 && shell->views->record.runningTests() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    EXPECT_EQ(shell->views->record.runningTests(), 0u);
}

} // namespace
