#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/layout_file.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace qorsdl::editor {
namespace {

// The program's window and renderer under SDL's offscreen driver, on the
// software renderer.
class OffscreenWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("host", 1280, 800, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // One frame: cleared to the editor's clear colour, a panel with large
    // text, drawn through the host.
    void drawPanelFrame(ImGuiHost& host) {
        host.newFrame();
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::SetNextWindowSize(ImVec2(600, 400));
        ImGui::Begin("Test panel", nullptr, ImGuiWindowFlags_NoCollapse);
        ImGui::PushFont(nullptr, 64.0f);
        ImGui::TextUnformatted("HHHH IIII");
        ImGui::PopFont();
        ImGui::End();
        SDL_SetRenderDrawColor(renderer, 16, 15, 14, 255);
        SDL_RenderClear(renderer);
        host.render();
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(const ImVec4& c) {
    auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
    return {byte(c.x), byte(c.y), byte(c.z)};
}

bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

Rgb pixelAt(SDL_Surface* shot, int x, int y) {
    Uint8 r, g, b, a;
    SDL_ReadSurfacePixel(shot, x, y, &r, &g, &b, &a);
    return {r, g, b};
}

TEST_F(OffscreenWindow, StartsAndStopsTwiceInOneProcess) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ImGuiHost host;
        host.init(window, renderer, "", themeMedium, true, 1.25f, false);
        ASSERT_TRUE(host.initialised());
        EXPECT_NE(host.fixedFont, nullptr);
        EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr) << "no layout file without a path";
        EXPECT_TRUE(ImGui::GetIO().ConfigWindowsMoveFromTitleBarOnly);
        EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 2);
        EXPECT_EQ(host.theme(), themeMedium);
        EXPECT_EQ(host.uiScale(), 1.25f);
        EXPECT_EQ(host.displayScale(), 1.0f);
        EXPECT_EQ(keptTextures().uploader() != nullptr, true);
        drawPanelFrame(host);
        drawPanelFrame(host);
        EXPECT_GE(host.imguiTextures().size(), 1u) << "the font atlas is followed";
        host.shutdown();
        EXPECT_FALSE(host.initialised());
        EXPECT_EQ(keptTextures().uploader(), nullptr);
        host.shutdown();
    }
}

TEST_F(OffscreenWindow, KeepsItsLayoutFileAndFollowsDearImGuisTextures) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor-host-layout-" + std::to_string(SDL_GetTicksNS()));
    std::filesystem::create_directories(folder);
    const std::string layout = (folder / "layout.ini").string();
    {
        ImGuiHost host;
        host.init(window, renderer, layout, themeDark, false, 1.0f, false);
        EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr) << "the host reads and writes the file itself";
        drawPanelFrame(host);
        drawPanelFrame(host);
        ASSERT_GE(ImGui::GetPlatformIO().Textures.Size, 1);
        const ImTextureData* atlas = ImGui::GetPlatformIO().Textures[0];
        const TextureMirror::Entry* entry = host.imguiTextures().entry(atlas);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->fromImGui);
        EXPECT_EQ(entry->width, atlas->Width);
        EXPECT_EQ(entry->height, atlas->Height);
    }
    EXPECT_TRUE(std::filesystem::exists(layout)) << "Dear ImGui keeps the panels' places there";
    std::filesystem::remove_all(folder);
}

TEST_F(OffscreenWindow, TheDockIsKeptInTheLayoutFileFromOneRunToTheNext) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor-host-dock-" + std::to_string(SDL_GetTicksNS()));
    std::filesystem::create_directories(folder);
    const std::string layout = (folder / "layout.ini").string();
    const DockId space = 0x51AB;
    {
        ImGuiHost host;
        host.init(window, renderer, layout, themeDark, false, 1.0f, false);
        DockLayout& dock = host.dock();
        dock.addNode(space);
        DockId left = 0, right = 0;
        dock.splitNode(space, ImGuiDir_Left, 0.3f, &left, &right);
        dock.dockWindow("Test panel", right);
        dock.finish(space);
        drawPanelFrame(host);
    } // the host goes, writing the file through the dock
    {
        ImGuiHost host;
        host.init(window, renderer, layout, themeDark, false, 1.0f, false);
        drawPanelFrame(host); // the first frame reads the file
        const auto root = host.dock().node(space);
        ASSERT_TRUE(root.has_value());
        EXPECT_EQ(root->axis, 'X');
        EXPECT_FLOAT_EQ(root->ratio, 0.3f);
        EXPECT_TRUE(host.dock().isDocked("Test panel"));
    }
    std::filesystem::remove_all(folder);
}

// The log lines of one test.
class LoggedWindow : public OffscreenWindow {
protected:
    void SetUp() override {
        OffscreenWindow::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("qor-host-layouts-" + std::to_string(::getpid()) + "-" + std::to_string(SDL_GetTicksNS()));
        std::filesystem::create_directories(folder);
        SDL_GetLogOutputFunction(&oldLog_, &oldLogData_);
        SDL_SetLogOutputFunction(
            [](void* self, int, SDL_LogPriority, const char* message) {
                static_cast<LoggedWindow*>(self)->logged.emplace_back(message);
            },
            this);
    }
    void TearDown() override {
        SDL_SetLogOutputFunction(oldLog_, oldLogData_);
        std::filesystem::remove_all(folder);
        OffscreenWindow::TearDown();
    }
    bool loggedWith(const std::string& part) const {
        for (const std::string& line : logged)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    static std::string windows(std::size_t from, std::size_t to) {
        std::string text;
        for (std::size_t i = from; i < to; ++i)
            text += "[Window][W" + std::to_string(i) + "]\nPos=10,20\nSize=100,100\nCollapsed=0\n\n";
        return text;
    }
    static void put(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static bool hasSettings(const std::string& name) { return ImGui::FindWindowSettingsByID(ImHashStr(name.c_str())); }

    std::vector<std::string> logged;
    std::filesystem::path folder;

private:
    SDL_LogOutputFunction oldLog_ = nullptr;
    void* oldLogData_ = nullptr;
};

TEST_F(LoggedWindow, ALayoutThatNeverEndsOrIsHugeStartsWithDefaultsAndIsLeftAsItIs) {
    const std::filesystem::path fifo = folder / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 300,000 windows, 10 MB: Dear ImGui would take minutes over them.
    const std::filesystem::path huge = folder / "huge.ini";
    put(huge, windows(0, 300000));
    const auto hugeSize = std::filesystem::file_size(huge);
    for (const std::filesystem::path& layout : {fifo, huge}) {
        SCOPED_TRACE(layout.string());
        logged.clear();
        {
            ImGuiHost host;
            host.init(window, renderer, layout.string(), themeDark, false, 1.0f, false);
            ASSERT_TRUE(host.initialised());
            EXPECT_FALSE(hasSettings("W0"));
            drawPanelFrame(host);
            drawPanelFrame(host);
        }
        EXPECT_TRUE(loggedWith("map editor: the layout " + layout.string() + " was not read: ")) << logged.size();
        EXPECT_TRUE(loggedWith("the panels start in their default places and the file is left as it is"));
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(std::filesystem::file_size(huge), hugeSize);
}

TEST_F(LoggedWindow, ALayoutOfTooManyWindowsIsCutAndWrittenBackCut) {
    const std::filesystem::path layout = folder / "layout.ini";
    put(layout, windows(0, maxLayoutSections + 500));
    {
        ImGuiHost host;
        host.init(window, renderer, layout.string(), themeDark, false, 1.0f, false);
        EXPECT_TRUE(hasSettings("W0"));
        EXPECT_TRUE(hasSettings("W" + std::to_string(maxLayoutSections - 1)));
        EXPECT_FALSE(hasSettings("W" + std::to_string(maxLayoutSections)));
        drawPanelFrame(host);
    }
    EXPECT_TRUE(loggedWith("the layout holds more than 1000 windows and tables: the rest was left out"));
    const std::string written = [&] {
        std::ifstream in(layout, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(written.find("[Window][W999]"), std::string::npos);
    EXPECT_EQ(written.find("[Window][W1000]"), std::string::npos);
    EXPECT_NE(written.find("[Window][Test panel]"), std::string::npos);
}

TEST_F(LoggedWindow, TheLayoutIsSavedWhenDearImGuiAsksAndNotWithoutAFrame) {
    const std::filesystem::path layout = folder / "layout.ini";
    {
        // A host that never ran a frame writes nothing, as Dear ImGui's own end.
        ImGuiHost host;
        host.init(window, renderer, layout.string(), themeDark, false, 1.0f, false);
    }
    EXPECT_FALSE(std::filesystem::exists(layout));
    ImGuiHost host;
    host.init(window, renderer, layout.string(), themeDark, false, 1.0f, false);
    ImGui::GetIO().IniSavingRate = 0.0001f;
    drawPanelFrame(host); // the panel is placed: a change to save
    for (int i = 0; i < 20 && !std::filesystem::exists(layout); ++i) {
        SDL_Delay(2);
        drawPanelFrame(host);
    }
    EXPECT_TRUE(std::filesystem::exists(layout)) << "saved while the host runs";
    EXPECT_TRUE(logged.empty()) << logged.front();
}

TEST_F(OffscreenWindow, ADisplayScaleChangeAppliesTheThemeAgain) {
    ImGuiHost host;
    host.init(window, renderer, "", themeDark, false, 2.0f, true);
    ImGui::GetStyle().WindowRounding = 99;
    SDL_Event event{};
    event.type = SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED;
    event.window.windowID = SDL_GetWindowID(window) + 1;
    host.handleEvent(event);
    EXPECT_EQ(ImGui::GetStyle().WindowRounding, 99) << "another window's change is not ours";
    event.window.windowID = SDL_GetWindowID(window);
    host.handleEvent(event);
    EXPECT_EQ(ImGui::GetStyle().WindowRounding, 4) << "dark's 2 at UI scale 2";
    EXPECT_EQ(host.theme(), themeDark);
    EXPECT_EQ(host.uiScale(), 2.0f);
}

TEST_F(OffscreenWindow, AShotRequestWaitsForAFloatingWindow) {
    EXPECT_TRUE(floatingPanelsSupported()) << "the offscreen driver places its windows";
    ImGuiHost host;
    host.init(window, renderer, "", themeDark, false, 1.0f, true);
    host.setFloatingPanels(true);
    EXPECT_TRUE(host.floatingPanels());
    host.putAwayFloatingPanels();
    EXPECT_EQ(host.floatingWindowCount(), 0);
    host.shotBase = "shots/base";
    drawPanelFrame(host);
    drawPanelFrame(host);
    EXPECT_EQ(host.shotBase, "shots/base") << "the request waits for a floating window";
}

TEST_F(OffscreenWindow, APanelShowsItsThemesColours) {
    ImGuiHost host;
    for (int theme : {themeDark, themeMedium, themeLight}) {
        SCOPED_TRACE(themeName(theme));
        host.init(window, renderer, "", theme, false, 1.0f, true);
        drawPanelFrame(host);
        drawPanelFrame(host);
        SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
        ASSERT_NE(shot, nullptr) << SDL_GetError();
        ASSERT_EQ(shot->w, 1280);
        ASSERT_EQ(shot->h, 800);

        const Rgb windowBg = rgbOf(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]);
        const Rgb text = rgbOf(ImGui::GetStyle().Colors[ImGuiCol_Text]);
        EXPECT_TRUE(near(pixelAt(shot, 600, 420), windowBg));
        EXPECT_TRUE(near(pixelAt(shot, 50, 50), (Rgb{16, 15, 14}))) << "the clear colour outside the panel";
        int textPixels = 0;
        for (int y = 130; y < 260; ++y)
            for (int x = 105; x < 695; ++x)
                textPixels += near(pixelAt(shot, x, y), text);
        EXPECT_GT(textPixels, 200) << "the large text in the theme's colour";
        SDL_DestroySurface(shot);
        host.shutdown();
    }
}

TEST_F(OffscreenWindow, DockedPanelsAreDrawnOverTheHostWindowInTheirNodes) {
    ImGuiHost host;
    host.init(window, renderer, "", themeDark, false, 1.0f, true);
    DockLayout& dock = host.dock();
    const ImU32 marks[] = {IM_COL32(250, 20, 20, 255), IM_COL32(20, 250, 20, 255)};
    for (int frame = 0; frame < 4; ++frame) {
        host.newFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 800));
        ImGui::Begin("##editor", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
        const DockId space = ImGui::GetID("EditorDock");
        if (!dock.hasNode(space)) {
            dock.addNode(space);
            DockId left = 0, right = 0;
            dock.splitNode(space, ImGuiDir_Left, 0.25f, &left, &right);
            dock.dockWindow("Left", left);
            dock.dockWindow("Right", right);
            dock.finish(space);
        }
        dock.dockSpace(space, ImVec2(0, 0));
        ImGui::End();
        int i = 0;
        for (const char* name : {"Left", "Right"}) {
            if (dock.beginPanel(name)) {
                // The panel's whole inside in its own colour.
                ImGuiWindow* w = ImGui::GetCurrentWindow();
                w->DrawList->AddRectFilled(w->InnerRect.Min, w->InnerRect.Max, marks[i]);
            }
            dock.endPanel();
            ++i;
        }
        SDL_SetRenderDrawColor(renderer, 16, 15, 14, 255);
        SDL_RenderClear(renderer);
        host.render();
    }
    SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
    ASSERT_NE(shot, nullptr) << SDL_GetError();
    EXPECT_TRUE(near(pixelAt(shot, 150, 400), (Rgb{250, 20, 20}))) << "the left quarter";
    EXPECT_TRUE(near(pixelAt(shot, 800, 400), (Rgb{20, 250, 20}))) << "the rest";
    SDL_DestroySurface(shot);
}

TEST(TranslateDrawData, TakesTheDisplayPositionOff) {
    ImGui::CreateContext();
    {
        // The list lets go of the context's shared data as it goes: before the context.
        ImDrawList list(ImGui::GetDrawListSharedData());
        list.VtxBuffer.push_back(ImDrawVert{ImVec2(110, 220), ImVec2(0, 0), 0});
        ImDrawCmd command;
        command.ClipRect = ImVec4(100, 200, 300, 400);
        list.CmdBuffer.push_back(command);
        ImDrawData data;
        data.CmdLists.push_back(&list);
        data.DisplayPos = ImVec2(100, 200);
        translateDrawData(&data);
        EXPECT_EQ(list.VtxBuffer[0].pos.x, 10);
        EXPECT_EQ(list.VtxBuffer[0].pos.y, 20);
        EXPECT_EQ(list.CmdBuffer[0].ClipRect.x, 0);
        EXPECT_EQ(list.CmdBuffer[0].ClipRect.w, 200);
        EXPECT_EQ(data.DisplayPos.x, 0);
        translateDrawData(&data);
        EXPECT_EQ(list.VtxBuffer[0].pos.x, 10) << "at (0, 0) nothing moves";
        data.CmdLists.clear();
        list.CmdBuffer.clear();
    }
    ImGui::DestroyContext();
}

} // namespace
} // namespace qorsdl::editor
