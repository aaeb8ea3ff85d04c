#pragma once

// The one-line chat field built from "GuiChat.wnd": opened by the chat key
// bindings, typed into, sent with Return.

#include "qorsdl/src/gui/window_set.h"

#include <SDL3/SDL.h>

#include <filesystem>
#include <functional>
#include <string>

namespace qorsdl {

class ChatEntry {
public:
    static constexpr std::uint32_t kFieldId = 9201;
    static constexpr const char* kFileName = "GuiChat.wnd";

    using SendFunction = std::function<void(const std::string& line, bool teamOnly)>;

    // Loads the folder's window file (its errors pass through) and hides it.
    ChatEntry(gui::Resources resources, const std::filesystem::path& folder, SendFunction onSend);

    // Nothing without the field; otherwise empties it, shows it and starts
    // text input on the window.
    void open(SDL_Window* window, bool team);
    void close(SDL_Window* window);
    void draw(SDL_Renderer* renderer, int width, int height);
    // Whether the event was used; only while typing.
    bool handleEvent(SDL_Window* window, const SDL_Event& event, int width, int height);

    gui::WindowSet windows;
    SendFunction onSend;
    gui::Window* root = nullptr;
    gui::Window* field = nullptr;
    bool typing = false;
    bool team = false;
};

} // namespace qorsdl
