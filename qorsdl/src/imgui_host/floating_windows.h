#pragma once

// Floating panels: a free panel of the dock that leaves the main window gets
// a window of its own, with a renderer of its own, while floating panels are
// on. Dear ImGui here knows one screen only, the main window's, and lays out
// every window in its coordinates; a floating panel keeps its place in them
// (its window's place on the desktop less the main window's), so dragging it
// out and back is an ordinary move. The frame's draw lists of the panel, its
// child windows and popups go to its own window instead of the main one;
// input in its window is fed to Dear ImGui as the main window's, moved to
// those coordinates. A panel that fits inside the main window again goes
// back into it. Main thread only.

#include "qorsdl/src/imgui_host/dock_layout.h"
#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

struct ImGuiWindow;

namespace qorsdl::editor {

// A rectangle in Dear ImGui's coordinates.
struct FloatRect {
    ImVec2 pos{0, 0};
    ImVec2 size{0, 0};
};

// x <= px < x + w and y <= py < y + h.
bool rectContains(const FloatRect& rect, ImVec2 point);
// Whether inner lies wholly within outer.
bool rectFits(const FloatRect& inner, const FloatRect& outer);
// Whether the point lies in none of the displays; false when none is known.
bool offEveryDisplay(ImVec2 point, const std::vector<FloatRect>& displays);
// The k-th window (from 0) put back over the main window: step (k + 1)
// from the work area's corner, as large as it was but within the work area
// less two steps (never below 200 x 150).
FloatRect placeOverMainWindow(const FloatRect& work, ImVec2 fullSize, int k, float step);

class FloatingWindows final : public PanelPlacement {
public:
    FloatingWindows(SDL_Window* main, DockLayout& dock, TextureMirror& imguiTextures, bool screenshotRun);
    ~FloatingWindows() override;
    FloatingWindows(const FloatingWindows&) = delete;
    FloatingWindows& operator=(const FloatingWindows&) = delete;

    bool enabled() const { return enabled_; }
    // Off puts every floating panel back over the main window, at step
    // (displayScale x uiScale x 40) apart, and closes their windows.
    void setEnabled(bool on, float step);
    // Closes every floating window for now; the number closed.
    int closeAll();
    // The floating windows that have a window of their own.
    int count() const;
    // The free panel gets a window of its own even where it lies inside the
    // main window, until it is dragged, docked, its window is closed or
    // floating panels go off.
    void takeOut(ImGuiID panel);
    // Blocks the focus of windows shown before this Dear ImGui frame.
    void setNoFocusUntil(int frame) { noFocusUntilFrame_ = frame; }

    // An event as the platform backend is to see it: one of a floating
    // window's becomes the main window's, at Dear ImGui's coordinates;
    // nothing when the floating windows take it themselves. extra, when
    // set, goes to the backend first.
    std::optional<SDL_Event> route(const SDL_Event& event, std::optional<SDL_Event>& extra);
    // Before the backends' new frame: the focus the windows lost.
    std::optional<SDL_Event> focusEvent();
    // Before the backends' new frame, while Dear ImGui holds a mouse button
    // down and the pointer is outside every window of the program: where it
    // is and which buttons it let go there, as the main window's events.
    // Nothing reports a pointer out there, and a drag would never end.
    std::vector<SDL_Event> pointerOutside();
    // After Dear ImGui's new frame: the mouse's window chooses what it
    // hovers, and windows off every display are put back over the main one.
    void frameStarted(float step);
    // After Dear ImGui's render: opens, moves and closes the windows for the
    // panels outside the main window, and takes their draw lists out of the
    // main draw data.
    void takeDrawLists(ImDrawData* main);
    // Draws and presents each floating window; with a shot base, writes each
    // as base-n.png (n counting from shotCounter + 1).
    void drawWindows(const std::string& shotBase, int& shotCounter);

    // The panels' own places while they begin.
    bool enterPanel(ImGuiID window) override;
    void leavePanel() override;

    // For inspection.
    struct Window {
        ImGuiID id = 0;
        std::string title;
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        SDL_WindowID windowId = 0;
        FloatRect rect;
        std::vector<ImDrawList*> lists;
        bool textInput = false;
    };
    const std::vector<Window>& windows() const { return windows_; }

private:
    struct Saved {
        ImVec2 pos, size, workPos, workSize;
        ImVec4 clip;
    };

    Window* byWindowId(SDL_WindowID id);
    Window* byPanel(ImGuiID id);
    void open(ImGuiWindow* panel);
    void close(Window& window);
    void follow(Window& window, ImGuiWindow* panel);
    ImVec2 mainScreenPos() const;
    ImVec2 mouseAt(const Window& window, float localX, float localY) const;
    const Window* ownerOf(const ImGuiWindow* window) const;
    void hoverInMouseWindow();
    void followTextInput();
    void rescue(float step);
    void putBack(ImGuiWindow* panel, int k, float step);
    void mainMoved();

    SDL_Window* main_;
    DockLayout& dock_;
    TextureMirror& imguiTextures_;
    bool screenshotRun_;
    bool enabled_ = false;
    bool globalMouse_ = false;
    bool focusLostPending_ = false;
    int noFocusUntilFrame_ = 0;
    // Where the main window was when the floating windows were last placed.
    std::optional<ImVec2> mainPos_;
    SDL_WindowID mouseWindow_ = 0;
    std::vector<Window> windows_;
    std::vector<Saved> saved_;
    std::vector<SDL_FColor> colours_;
    std::vector<ImGuiID> putBackQueue_;
    // Panels taken out of the main window while they lie inside it; a
    // docked one is taken out once the dock lets it go.
    struct TakenOut {
        ImGuiID panel = 0;
        bool wasFree = false;
    };
    std::vector<TakenOut> takenOut_;
    bool takenOut(ImGuiID panel) const;
    bool wasFreeOf(ImGuiID panel) const;
    void letIn(ImGuiID panel);
};

} // namespace qorsdl::editor
