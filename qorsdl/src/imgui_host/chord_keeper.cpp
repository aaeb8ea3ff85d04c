#include "qorsdl/src/imgui_host/chord_keeper.h"

#include <utility>

namespace qorsdl {
namespace {

bool isModifier(SDL_Keycode key) {
    switch (key) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
            return true;
        default:
            return false;
    }
}

// Typed text is not held: its bytes are SDL's only until the next event.
bool isKey(const SDL_Event& event) {
    return event.type == SDL_EVENT_KEY_DOWN || event.type == SDL_EVENT_KEY_UP;
}

} // namespace

bool ChordKeeper::holds(const SDL_Event& event) {
    if (!isKey(event))
        return false;
    if (!waiting_.empty()) {
        waiting_.push_back(event);
        return true;
    }
    if (event.type == SDL_EVENT_KEY_DOWN && !isModifier(event.key.key)) {
        keyPressed_ = true;
    } else if (event.type == SDL_EVENT_KEY_UP && isModifier(event.key.key) && keyPressed_) {
        waiting_.push_back(event);
        return true;
    }
    return false;
}

std::vector<SDL_Event> ChordKeeper::frameStarted() {
    keyPressed_ = false;
    return std::exchange(waiting_, {});
}

} // namespace qorsdl
