#pragma once

// The legal window shown once at start-up between the intro and the menus:
// the stock "legal.wnd" with the program's version line and a trademark
// sign. It refuses input for its first 30 steps of 33 ms and ends by itself
// after 301 steps.

#include "qorsdl/src/gui/window_set.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace qorsdl {

class LegalScreen {
public:
    static constexpr std::uint32_t kContinueId = 9901;
    static constexpr std::uint32_t kPromptId = 9910;
    static constexpr std::uint32_t kPaintId = 9970;
    static constexpr std::uint32_t kTextId = 9980;
    static constexpr std::uint32_t kEmptiedId = 9998;
    static constexpr std::uint32_t kVersionId = 9999;

    // Throws what loading "legal.wnd" throws.
    LegalScreen(gui::Resources resources, const std::filesystem::path& windowFolder, std::function<void()> done,
                const std::string& version);

    void update(std::uint64_t nowMs);
    void handleEvent(const SDL_Event& event, int outputWidth, int outputHeight);
    void draw(SDL_Renderer* renderer, int outputWidth, int outputHeight);

    bool finished() const { return finished_; }
    std::int32_t countdown() const { return countdown_; }
    gui::Window* root() const { return root_; }

private:
    void finish();
    bool accepting() const { return countdown_ <= 270; }

    gui::WindowSet set_;
    gui::Window* root_ = nullptr;
    std::function<void()> done_;
    std::int32_t countdown_ = 300;
    std::uint64_t lastStep_ = 0;
    bool laidOut_ = false;
    bool finished_ = false;
};

} // namespace qorsdl
