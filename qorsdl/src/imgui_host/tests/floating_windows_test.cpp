// Floating panels under SDL's offscreen driver: a free panel outside the
// main window gets a window and renderer of its own and is drawn there, with
// its textures copied; input in that window reaches the panel; the windows
// close when put away, when the switch goes off and when they fit inside the
// main window again; windows off every display are brought back; shots.
#include "qorsdl/src/imgui_host/floating_windows.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace qorsdl::editor {
namespace {

TEST(FloatingGeometry, PlacesOverTheMainWindowStepByStepWithinItsWorkArea) {
    const FloatRect work{ImVec2(0, 20), ImVec2(1280, 760)};
    struct Case {
        ImVec2 full;
        int k;
        float step;
        ImVec2 pos, size;
    };
    const Case cases[] = {
        {ImVec2(300, 200), 0, 40, ImVec2(40, 60), ImVec2(300, 200)},
        {ImVec2(300, 200), 2, 40, ImVec2(120, 140), ImVec2(300, 200)},
        {ImVec2(3000, 2000), 0, 40, ImVec2(40, 60), ImVec2(1200, 680)},
        {ImVec2(3000, 2000), 0, 60, ImVec2(60, 80), ImVec2(1160, 640)},
    };
    for (const Case& c : cases) {
        const FloatRect r = placeOverMainWindow(work, c.full, c.k, c.step);
        EXPECT_EQ(r.pos.x, c.pos.x);
        EXPECT_EQ(r.pos.y, c.pos.y);
        EXPECT_EQ(r.size.x, c.size.x);
        EXPECT_EQ(r.size.y, c.size.y);
    }
    // A work area smaller than two steps still leaves 200 x 150.
    const FloatRect tiny = placeOverMainWindow({ImVec2(0, 0), ImVec2(100, 100)}, ImVec2(900, 900), 0, 40);
    EXPECT_EQ(tiny.size.x, 200);
    EXPECT_EQ(tiny.size.y, 150);
}

TEST(FloatingGeometry, DisplaysHoldTheirTopLeftEdgesNotTheOthers) {
    const std::vector<FloatRect> displays{{ImVec2(0, 0), ImVec2(1920, 1080)}, {ImVec2(1920, 0), ImVec2(1280, 1024)}};
    EXPECT_FALSE(offEveryDisplay(ImVec2(0, 0), displays));
    EXPECT_FALSE(offEveryDisplay(ImVec2(1920, 500), displays)) << "on the second";
    EXPECT_TRUE(offEveryDisplay(ImVec2(3200, 10), displays)) << "the right edge is outside";
    EXPECT_TRUE(offEveryDisplay(ImVec2(100, 1080), displays));
    EXPECT_TRUE(offEveryDisplay(ImVec2(2500, 1050), displays)) << "below the smaller display";
    EXPECT_FALSE(offEveryDisplay(ImVec2(-5000, -5000), {})) << "no display known: nothing is off";
    EXPECT_TRUE(rectFits({ImVec2(0, 0), ImVec2(1280, 800)}, {ImVec2(0, 0), ImVec2(1280, 800)}));
    EXPECT_FALSE(rectFits({ImVec2(1, 0), ImVec2(1280, 800)}, {ImVec2(0, 0), ImVec2(1280, 800)}));
}

class Floating : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        // The driver's one display is 1024 x 768, the window centred on it.
        window = SDL_CreateWindow("host", 640, 480, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        ASSERT_TRUE(floatingPanelsSupported());
        host.init(window, renderer, "", themeDark, true, 1.0f, true);
        SDL_GetLogOutputFunction(&oldLog_, &oldLogData_);
        SDL_SetLogOutputFunction(
            [](void* self, int, SDL_LogPriority, const char* message) {
                static_cast<Floating*>(self)->logged.emplace_back(message);
            },
            this);
    }
    void TearDown() override {
        SDL_SetLogOutputFunction(oldLog_, oldLogData_);
        host.shutdown();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }

    struct Panel {
        Panel(std::string n, ImVec2 at, ImVec2 extent = ImVec2(150, 150), bool each = false,
              std::function<void()> draw = {})
            : name(std::move(n)), pos(at), size(extent), always(each), content(std::move(draw)) {}
        std::string name;
        ImVec2 pos{0, 0}; // placed there on the first frame only, unless always
        ImVec2 size{150, 150};
        bool always = false;
        std::function<void()> content;
        bool placed = false;
    };

    void frame(std::vector<Panel>& panels) {
        host.newFrame();
        for (Panel& p : panels) {
            if (!p.placed || p.always) {
                ImGui::SetNextWindowPos(p.pos);
                ImGui::SetNextWindowSize(p.size);
                p.placed = true;
            }
            if (host.dock().beginPanel(p.name.c_str()) && p.content)
                p.content();
            host.dock().endPanel();
        }
        SDL_SetRenderDrawColor(renderer, 16, 15, 14, 255);
        SDL_RenderClear(renderer);
        host.render();
    }

    const FloatingWindows::Window* floatingWindow(const std::string& name) const {
        for (const auto& w : host.floatingWindows()->windows())
            if (w.id == ImHashStr(name.c_str()))
                return &w;
        return nullptr;
    }

    static SDL_Color pixel(SDL_Renderer* r, int x, int y) {
        SDL_Surface* shot = SDL_RenderReadPixels(r, nullptr);
        SDL_Color c{0, 0, 0, 0};
        if (shot)
            SDL_ReadSurfacePixel(shot, x, y, &c.r, &c.g, &c.b, &c.a);
        SDL_DestroySurface(shot);
        return c;
    }
    static bool near(SDL_Color c, int r, int g, int b) {
        return std::abs(c.r - r) <= 3 && std::abs(c.g - g) <= 3 && std::abs(c.b - b) <= 3;
    }
    bool loggedWith(const std::string& part) const {
        for (const std::string& line : logged)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ImGuiHost host;
    std::vector<std::string> logged;

private:
    SDL_LogOutputFunction oldLog_ = nullptr;
    void* oldLogData_ = nullptr;
};

TEST_F(Floating, APanelOutsideTheMainWindowIsDrawnInAWindowOfItsOwn) {
    std::vector<Panel> panels{{"Layers", ImVec2(500, 100), ImVec2(250, 200)},
                              {"Inside", ImVec2(100, 100), ImVec2(300, 200)}};
    frame(panels);
    ASSERT_EQ(host.floatingWindowCount(), 1) << "the panel across the main window's edge floats, the other not";
    frame(panels);
    const auto* own = floatingWindow("Layers");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->rect.pos.x, 500);
    EXPECT_EQ(own->rect.size.x, 250);
    int w = 0, h = 0;
    SDL_GetWindowSize(own->window, &w, &h);
    EXPECT_EQ(w, 250);
    EXPECT_EQ(h, 200);
    EXPECT_TRUE(loggedWith("map editor: floating window opened for Layers ("));

    const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    const int r = static_cast<int>(bg.x * 255 + 0.5f), g = static_cast<int>(bg.y * 255 + 0.5f),
              b = static_cast<int>(bg.z * 255 + 0.5f);
    EXPECT_TRUE(near(pixel(own->renderer, 100, 100), r, g, b)) << "the panel in its own window";
    EXPECT_TRUE(near(pixel(renderer, 600, 200), 16, 15, 14)) << "and not in the main window";
    EXPECT_TRUE(near(pixel(renderer, 250, 200), r, g, b)) << "the panel inside stays in the main window";

    // Moved wholly inside, it goes back into the main window.
    panels[0].pos = ImVec2(200, 200);
    panels[0].always = true;
    frame(panels);
    EXPECT_EQ(host.floatingWindowCount(), 0);
    frame(panels);
    EXPECT_TRUE(near(pixel(renderer, 300, 300), r, g, b));
}

TEST_F(Floating, PopupsOfAFloatingPanelOpenInItsWindow) {
    ImGuiWindow* popup = nullptr;
    std::vector<Panel> panels{{"Layers", ImVec2(650, 100), ImVec2(150, 150), false, [&] {
                                   if (ImGui::GetFrameCount() == 3)
                                       ImGui::OpenPopup("menu");
                                   if (ImGui::BeginPopup("menu")) {
                                       ImGui::TextUnformatted("a popup item that is rather wide");
                                       popup = ImGui::GetCurrentWindow();
                                       ImGui::EndPopup();
                                   }
                               }}};
    for (int i = 0; i < 6; ++i)
        frame(panels);
    ASSERT_NE(popup, nullptr);
    const auto* own = floatingWindow("Layers");
    ASSERT_NE(own, nullptr);
    EXPECT_GE(popup->Pos.x, 650) << "kept within the panel's window, not pushed into the main one";
    EXPECT_NE(std::find(own->lists.begin(), own->lists.end(), popup->DrawList), own->lists.end());
}

TEST_F(Floating, ChildWindowsAndTheirPopupsAreDrawnInThePanelsWindow) {
    ImGuiWindow* child = nullptr;
    ImGuiWindow* popup = nullptr;
    std::vector<Panel> panels{{"Browser", ImVec2(650, 100), ImVec2(170, 170), false, [&] {
                                   ImGui::BeginChild("tree", ImVec2(0, 0), ImGuiChildFlags_Borders);
                                   child = ImGui::GetCurrentWindow();
                                   ImGui::TextUnformatted("Monsters");
                                   if (ImGui::GetFrameCount() == 3)
                                       ImGui::OpenPopup("menu");
                                   if (ImGui::BeginPopup("menu")) {
                                       popup = ImGui::GetCurrentWindow();
                                       ImGui::TextUnformatted("Open");
                                       ImGui::EndPopup();
                                   }
                                   ImGui::EndChild();
                               }}};
    for (int i = 0; i < 5; ++i)
        frame(panels);
    const auto* own = floatingWindow("Browser");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(popup, nullptr);
    for (const ImGuiWindow* w : {child, popup})
        EXPECT_NE(std::find(own->lists.begin(), own->lists.end(), w->DrawList), own->lists.end()) << w->Name;
}

TEST_F(Floating, ClicksInTheFloatingWindowReachThePanel) {
    int pressed = 0;
    std::vector<Panel> panels{{"Layers", ImVec2(660, 100), ImVec2(150, 150), false, [&] {
                                   ImGui::SetCursorPos(ImVec2(20, 60));
                                   if (ImGui::Button("Press", ImVec2(120, 40)))
                                       ++pressed;
                               }}};
    frame(panels);
    frame(panels);
    const auto* own = floatingWindow("Layers");
    ASSERT_NE(own, nullptr);
    const SDL_WindowID id = own->windowId;
    auto send = [&](SDL_EventType type) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_EVENT_MOUSE_MOTION) {
            e.motion.windowID = id;
            e.motion.x = 60;
            e.motion.y = 80;
        } else {
            e.button.windowID = id;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
            e.button.x = 60;
            e.button.y = 80;
        }
        host.handleEvent(e);
        frame(panels);
    };
    send(SDL_EVENT_MOUSE_MOTION);
    EXPECT_FLOAT_EQ(ImGui::GetIO().MousePos.x, 720) << "the window's own coordinates, moved to the panel's place";
    EXPECT_FLOAT_EQ(ImGui::GetIO().MousePos.y, 180);
    send(SDL_EVENT_MOUSE_BUTTON_DOWN);
    send(SDL_EVENT_MOUSE_BUTTON_UP);
    EXPECT_EQ(pressed, 1);
}

TEST_F(Floating, DraggedWithThePointerOverTheMainWindowItIsDrawnThere) {
    std::vector<Panel> panels{{"Layers", ImVec2(500, 100), ImVec2(250, 200)}};
    frame(panels);
    frame(panels);
    ASSERT_EQ(host.floatingWindowCount(), 1);
    const SDL_WindowID id = floatingWindow("Layers")->windowId;
    auto mouse = [&](SDL_EventType type, SDL_WindowID in, float x, float y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_EVENT_MOUSE_MOTION) {
            e.motion.windowID = in;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = in;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
            e.button.x = x;
            e.button.y = y;
        }
        host.handleEvent(e);
        frame(panels);
    };
    // The title bar, at the floating window's left, over the main window.
    mouse(SDL_EVENT_MOUSE_MOTION, id, 30, 8);
    mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, id, 30, 8);
    mouse(SDL_EVENT_MOUSE_MOTION, id, 20, 10);
    mouse(SDL_EVENT_MOUSE_MOTION, id, 10, 12);
    ASSERT_NE(GImGui->MovingWindow, nullptr);
    EXPECT_EQ(host.floatingWindowCount(), 0) << "in the main window for the drag, over the dock's drop places";
    // Out past the main window's edge again, it floats again.
    const SDL_WindowID main = SDL_GetWindowID(window);
    mouse(SDL_EVENT_MOUSE_MOTION, main, 700, 20);
    mouse(SDL_EVENT_MOUSE_MOTION, main, 720, 20);
    EXPECT_EQ(host.floatingWindowCount(), 1);
    mouse(SDL_EVENT_MOUSE_BUTTON_UP, main, 720, 20);
    EXPECT_EQ(host.floatingWindowCount(), 1);
}

TEST_F(Floating, ThePointersWindowChoosesWhatIsHoveredWhereTwoOverlap) {
    std::vector<Panel> panels{{"Layers", ImVec2(500, 100), ImVec2(250, 200)}};
    auto frameWithOther = [&] {
        host.newFrame();
        // A window of the main window in front, where the floating one
        // covers it on the screen.
        ImGui::SetNextWindowPos(ImVec2(520, 120));
        ImGui::SetNextWindowSize(ImVec2(100, 100));
        ImGui::SetNextWindowFocus();
        ImGui::Begin("Other");
        ImGui::End();
        for (Panel& p : panels) {
            if (!p.placed) {
                ImGui::SetNextWindowPos(p.pos);
                ImGui::SetNextWindowSize(p.size);
                p.placed = true;
            }
            host.dock().beginPanel(p.name.c_str());
            host.dock().endPanel();
        }
        host.render();
    };
    frameWithOther();
    frameWithOther();
    ASSERT_EQ(host.floatingWindowCount(), 1);
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.windowID = floatingWindow("Layers")->windowId;
    e.motion.x = 40;
    e.motion.y = 40;
    host.handleEvent(e);
    frameWithOther();
    frameWithOther();
    ASSERT_NE(GImGui->HoveredWindow, nullptr);
    EXPECT_STREQ(GImGui->HoveredWindow->Name, "Layers");
    // In the main window at the same place, the main window's own wins.
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.x = 540;
    e.motion.y = 140;
    host.handleEvent(e);
    frameWithOther();
    frameWithOther();
    ASSERT_NE(GImGui->HoveredWindow, nullptr);
    EXPECT_STREQ(GImGui->HoveredWindow->Name, "Other");
}

TEST_F(Floating, PutAwayWhileTheGameHasTheWindowAndBackAfter) {
    std::vector<Panel> panels{{"Layers", ImVec2(660, 100)}};
    frame(panels);
    ASSERT_EQ(host.floatingWindowCount(), 1);
    host.putAwayFloatingPanels();
    EXPECT_EQ(host.floatingWindowCount(), 0);
    EXPECT_TRUE(loggedWith("map editor: floating panels put away while the game has the window"));
    logged.clear();
    host.putAwayFloatingPanels();
    EXPECT_FALSE(loggedWith("put away")) << "nothing more to put away";
    frame(panels);
    EXPECT_TRUE(loggedWith("map editor: floating panels back"));
    EXPECT_EQ(host.floatingWindowCount(), 1);
}

TEST_F(Floating, TheSwitchPutsThePanelsBackStepByStepAndOnLetsThemOutAgain) {
    std::vector<Panel> panels{{"A", ImVec2(660, 100)}, {"B", ImVec2(660, 300)}, {"C", ImVec2(-150, 100)}};
    frame(panels);
    ASSERT_EQ(host.floatingWindowCount(), 3);
    host.setFloatingPanels(false);
    EXPECT_EQ(host.floatingWindowCount(), 0);
    frame(panels);
    EXPECT_EQ(host.floatingWindowCount(), 0);
    const ImVec2 work = ImGui::GetMainViewport()->WorkPos;
    int k = 1;
    for (const char* name : {"A", "B", "C"}) {
        const ImGuiWindow* w = ImGui::FindWindowByName(name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Pos.x, work.x + 40 * k) << name;
        EXPECT_EQ(w->Pos.y, work.y + 40 * k) << name;
        ++k;
    }
    host.setFloatingPanels(true);
    panels[0].pos = ImVec2(680, 100);
    panels[0].always = true;
    frame(panels);
    EXPECT_EQ(host.floatingWindowCount(), 1);
}

TEST_F(Floating, AWindowOffEveryDisplayComesBackOverTheMainWindowOnceNotDragged) {
    std::vector<Panel> panels{{"Layers", ImVec2(-6000, -6000)}};
    frame(panels);
    ASSERT_EQ(host.floatingWindowCount(), 1);
    frame(panels);
    EXPECT_TRUE(loggedWith("map editor: floating window Layers was off every monitor (at -6000,-6000)"));
    const ImGuiWindow* w = ImGui::FindWindowByName("Layers");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Pos.x, ImGui::GetMainViewport()->WorkPos.x + 40);
    EXPECT_EQ(host.floatingWindowCount(), 0) << "over the main window, it is in it";
}

TEST_F(Floating, ShotsOfEveryFloatingWindowAreWrittenOnceWithTheNextRender) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor-float-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<Panel> panels{{"A", ImVec2(660, 100)}, {"B", ImVec2(660, 300)}};
    frame(panels);
    host.shotBase = (folder / "base").string();
    frame(panels);
    EXPECT_TRUE(std::filesystem::exists(folder / "base-1.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "base-2.png"));
    EXPECT_TRUE(host.shotBase.empty());
    EXPECT_TRUE(loggedWith("map editor: saved floating window 2 as "));
    frame(panels);
    EXPECT_FALSE(std::filesystem::exists(folder / "base-3.png"));
    std::filesystem::remove_all(folder);
}

TEST_F(Floating, ProgramTexturesAreCopiedForTheFloatingRendererOrDrawnPlain) {
    std::uint8_t red[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) {
        red[i * 4] = 230;
        red[i * 4 + 1] = 20;
        red[i * 4 + 2] = 10;
        red[i * 4 + 3] = 255;
    }
    SDL_Texture* kept = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 4, 4);
    SDL_Texture* notKept = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 4, 4);
    SDL_UpdateTexture(kept, nullptr, red, 16);
    SDL_UpdateTexture(notKept, nullptr, red, 16);
    keepTexturePixels(kept, red, 4, 4, 16, SDL_PIXELFORMAT_RGBA32);
    std::vector<Panel> panels{{"Pictures", ImVec2(660, 100), ImVec2(170, 150), false, [&] {
                                   ImGui::SetCursorPos(ImVec2(10, 40));
                                   ImGui::Image(ImTextureRef(reinterpret_cast<ImTextureID>(kept)), ImVec2(64, 64));
                                   ImGui::SetCursorPos(ImVec2(90, 40));
                                   ImGui::Image(ImTextureRef(reinterpret_cast<ImTextureID>(notKept)), ImVec2(64, 64));
                               }}};
    frame(panels);
    frame(panels);
    const auto* own = floatingWindow("Pictures");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(near(pixel(own->renderer, 40, 70), 230, 20, 10)) << "the kept texture's copy";
    EXPECT_TRUE(near(pixel(own->renderer, 120, 70), 76, 71, 64)) << "the placeholder colour";
    dropTexturePixels(kept);
    SDL_DestroyTexture(kept);
    SDL_DestroyTexture(notKept);
}

} // namespace
} // namespace qorsdl::editor
