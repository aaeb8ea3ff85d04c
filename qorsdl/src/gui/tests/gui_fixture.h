#pragma once

// Small builders for the toolkit's tests: descriptions in code, synthetic
// SDL events in output pixels, a recorder of messages.

#include "qorsdl/src/gui/window_set.h"

#include <SDL3/SDL.h>

#include <string>
#include <vector>

namespace qorsdl::gui::test {

inline WindowDesc desc(std::uint32_t id, std::uint8_t type, int x, int y, int w, int h,
                       std::uint32_t status = status::kEnabled) {
    static constexpr const char* kNames[] = {"USER",       "PUSHBUTTON",    "RADIOBUTTON", "CHECKBOX",   "VERTSLIDER",
                                             "HORZSLIDER", "SCROLLLISTBOX", "ENTRYFIELD",  "STATICTEXT", "PROGRESSBAR"};
    WindowDesc d;
    d.id = id;
    d.type = type;
    d.typeName = type < 10 ? kNames[type] : "OTHER";
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.status = status;
    return d;
}

inline SDL_Event mouse(SDL_EventType type, float x, float y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_EVENT_MOUSE_MOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    }
    return e;
}

inline SDL_Event key(SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = code;
    e.key.repeat = repeat;
    e.key.down = true;
    return e;
}

// The text must outlive the event.
inline SDL_Event typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_EVENT_TEXT_INPUT;
    e.text.text = text;
    return e;
}

struct Message {
    Window* receiver;
    int code;
    Window* sender;
    bool operator==(const Message&) const = default;
};

// Records every message; click() presses and releases at a layout point on
// a 640 x 480 output.
struct Recorder {
    std::vector<Message> messages;
    MessageHandler handler() {
        return [this](Window& receiver, int code, Window& sender) { messages.push_back({&receiver, code, &sender}); };
    }
};

inline bool click(WindowSet& set, float x, float y) {
    set.handleEvent(mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, x, y), 640, 480);
    return set.handleEvent(mouse(SDL_EVENT_MOUSE_BUTTON_UP, x, y), 640, 480);
}

} // namespace qorsdl::gui::test
