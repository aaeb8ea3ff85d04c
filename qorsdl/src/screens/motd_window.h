#pragma once

// The host's message of the day ("motd.wnd"): the message's lines in a list
// of 20 shown at a time, a slider and two arrow buttons that scroll it, and
// any other button closing it. The text is the host's, shown as plain lines.

#include "qorsdl/src/gui/window_set.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace qorsdl {

class MotdWindow {
public:
    static constexpr std::uint32_t kListId = 4203, kSliderId = 4204, kUpId = 4205, kDownId = 4206;
    static constexpr std::int64_t kShownLines = 20;
    // A longer message keeps its first lines only.
    static constexpr std::size_t kMaxLines = 10000;

    MotdWindow(const gui::Resources& resources, std::filesystem::path windowFolder);
    MotdWindow(const MotdWindow&) = delete;
    MotdWindow& operator=(const MotdWindow&) = delete;

    // Replaces an open window; a missing or malformed "motd.wnd" throws
    // the window file's error and leaves none open.
    void show(std::string_view text);
    void update(std::uint64_t nowMs);
    void draw(SDL_Renderer* renderer, int outputWidth, int outputHeight);
    bool handleEvent(const SDL_Event& event, int outputWidth, int outputHeight);
    void close();
    void scrollTo(std::int64_t line);
    bool isOpen() const { return open_ != nullptr; }

    gui::Window* window() const { return open_; }
    gui::WindowSet& windows() { return set_; }

private:
    void onMessage(int message, gui::Window& sender);
    std::int64_t lastTop() const;

    gui::WindowSet set_;
    std::filesystem::path folder_;
    gui::Window* open_ = nullptr;
    std::vector<std::function<void()>> pending_;
};

// The message's lines as the window lists them: split at line feeds,
// carriage returns and NUL bytes dropped, an empty line a single space, no
// line after a final line feed; at most `limit` lines.
std::vector<std::string> motdLines(std::string_view text, std::size_t limit);

} // namespace qorsdl
