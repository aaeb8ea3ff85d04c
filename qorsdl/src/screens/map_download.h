#pragma once

// The window shown while the client downloads the host's map: a progress
// bar and a cancel button ("mapdnld.wnd"); Escape cancels too.

#include "qorsdl/src/gui/window_set.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace qorsdl {

class MapDownload {
public:
    static constexpr std::uint32_t kCancelId = 1601;
    static constexpr std::uint32_t kProgressId = 1603;
    static constexpr std::uint32_t kSoundButtonPress = 766;
    static constexpr std::uint32_t kSoundPermanentFizzle = 231;

    // Throws what loading "mapdnld.wnd" throws.
    MapDownload(gui::Resources resources, const std::filesystem::path& windowFolder, std::function<void()> cancel);

    // Draws with the progress in percent (clamped by the bar).
    void draw(SDL_Renderer* renderer, int outputWidth, int outputHeight, int percent);
    // True for the mouse's motion and buttons and key presses, used or not:
    // the game behind gets none of them while the window shows.
    bool handleEvent(const SDL_Event& event, int outputWidth, int outputHeight);

    gui::Window* root() const { return root_; }
    gui::Window* progress() const { return progress_; }

private:
    gui::WindowSet set_;
    gui::Window* root_ = nullptr;
    gui::Window* progress_ = nullptr;
    std::function<void()> cancel_;
};

// The download's share in percent: bytes received x 100 / size, 0 while the
// size is unknown.
int downloadPercent(std::uint64_t received, std::uint32_t size);

} // namespace qorsdl
