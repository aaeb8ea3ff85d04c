#pragma once

// Dear ImGui on the program's main window and renderer, for the map editor
// and the content tool: the context with the interface font, the SDL3
// platform and SDL renderer backends, the editor's themes and scales, event
// routing and the frame. One host is live at a time; main thread only.
//
// This Dear ImGui has neither docking nor platform viewports: the host's
// own dock layout docks the panels, and a free panel dragged out of the main
// window floats in a window of its own (floating_windows.h) while floating
// panels are on.

#include "qorsdl/src/imgui_host/chord_keeper.h"
#include "qorsdl/src/imgui_host/dock_layout.h"
#include "qorsdl/src/imgui_host/draw_data_render.h"
#include "qorsdl/src/imgui_host/floating_windows.h"
#include "qorsdl/src/imgui_host/sdl_uploader.h"
#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace qorsdl::editor {

class ImGuiHost {
public:
    ImGuiHost();
    ~ImGuiHost();
    ImGuiHost(const ImGuiHost&) = delete;
    ImGuiHost& operator=(const ImGuiHost&) = delete;

    // Throws when a backend does not start, having freed what it made.
    // An empty layoutPath keeps no layout file. The host reads the layout
    // file itself (layout_file.h) and writes it back when Dear ImGui asks
    // for a save and at shutdown, through a replacement file; a layout file
    // that is there but was not read is left as it is.
    void init(SDL_Window* window, SDL_Renderer* renderer, std::string layoutPath, int theme, bool floatingPanels,
              float uiScale, bool screenshotRun);
    void shutdown();
    // Reads a layout file into the context: false, with a log line, for a
    // file that is there and was not read; a missing one is no layout.
    bool loadLayoutFile(const std::filesystem::path& path);
    bool initialised() const { return context_ != nullptr; }

    void handleEvent(const SDL_Event& event);
    void newFrame();
    // Draws the frame on the main renderer; presenting it is the caller's.
    void render();
    // render() in its two halves: the frame ended, true when it draws other
    // than the last ended frame did; then drawn.
    bool endFrame();
    void drawFrame();
    // The ended frame drawn over the background: on the software renderer
    // only where it differs from the last frame drawn so (draw_data_render.h).
    void drawFrameOver(SDL_Color background, const KeptFrame::TextureVersion& version);
    // The next drawFrameOver draws the whole frame.
    void forgetKeptFrame() { kept_.forget(); }
    const KeptFrame& keptFrame() const { return kept_; }

    // The theme id and UI scale (clamped to 0.5..3), at the display scale.
    void applyTheme(int theme, float uiScale);

    // Off puts every floating panel back over the main window.
    void setFloatingPanels(bool on);
    bool floatingPanels() const { return floatingPanels_; }
    // Closes the floating windows while the game has the main window; they
    // come back as the editor draws again.
    void putAwayFloatingPanels();
    int floatingWindowCount() const;
    // The named free panel gets a window of its own where it lies now, also
    // inside the main window; false while floating panels are off.
    bool takeOutOfMainWindow(const std::string& windowName);
    // Null when this video driver cannot place windows of their own.
    const FloatingWindows* floatingWindows() const { return floating_.get(); }

    float displayScale() const { return displayScale_; }
    float uiScale() const { return uiScale_; }
    int theme() const { return theme_; }
    bool screenshotRun() const { return screenshotRun_; }
    TextureMirror& imguiTextures() { return imguiTextures_; }
    // The context's dock layout; its tree is kept with the layout file.
    DockLayout& dock() { return dock_; }

    // The fixed-width font panels push for code and listings.
    ImFont* fixedFont = nullptr;
    // When not empty, floating windows drawn by the next render are written
    // to PNG files named from it.
    std::string shotBase;

private:
    // An event to Dear ImGui, through the floating panels' routing.
    void feed(const SDL_Event& event);
    void syncImGuiTextures();
    // Between two floating windows put back over the main window.
    float placementStep() const { return displayScale_ * uiScale_ * 40.0f; }
    void saveLayout();
    void release();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    ImGuiContext* context_ = nullptr;
    std::string layoutPath_;
    bool layoutKept_ = false; // the layout file is ours to write back
    std::string layoutSaveError_;
    float displayScale_ = 1.0f;
    float uiScale_ = 1.0f;
    int theme_ = 0;
    bool screenshotRun_ = false;
    bool floatingPanels_ = false;
    bool platformStarted_ = false;
    bool rendererStarted_ = false;
    std::unique_ptr<SdlUploader> uploader_;
    TextureMirror imguiTextures_;
    DockLayout dock_;
    std::unordered_map<const ImTextureData*, ImTextureStatus> lastStatus_;
    int shotCounter_ = 0;
    std::uint64_t lastDigest_ = 0;
    KeptFrame kept_;
    std::unique_ptr<FloatingWindows> floating_;
    bool panelsAway_ = false;
    ChordKeeper chords_;
};

// Whether the platform backend can make windows of their own for panels.
bool floatingPanelsSupported();

// Moves the draw data to window coordinates: its display position is taken
// off every vertex and clip rectangle.
void translateDrawData(ImDrawData* drawData);

} // namespace qorsdl::editor
