// Random bytes through the window-file reader; each description it gives is
// built into a window set, which then routes a few synthetic events taken
// from the input's first bytes, with a handler that closes what it is sent.
// No crash, nesting within the bound, and errors only "window file: ...".

#include "qorsdl/src/gui/window_file.h"
#include "qorsdl/src/gui/window_set.h"

#include "qor/core/format_error.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

int depthOf(const qorsdl::gui::WindowDesc& desc) {
    int deepest = 0;
    for (const auto& child : desc.children)
        deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}

SDL_Event eventFrom(const std::uint8_t* bytes) {
    SDL_Event e{};
    const float x = static_cast<float>(bytes[1]) * 3 - 50;
    const float y = static_cast<float>(bytes[2]) * 2 - 30;
    switch (bytes[0] % 6) {
        case 0:
            e.type = SDL_EVENT_MOUSE_MOTION;
            e.motion.x = x;
            e.motion.y = y;
            break;
        case 1:
        case 2:
            e.type = bytes[0] % 6 == 1 ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
            break;
        case 3:
            e.type = SDL_EVENT_KEY_DOWN;
            e.key.key = bytes[1] & 1 ? SDLK_BACKSPACE : SDLK_RETURN;
            break;
        case 4:
            e.type = SDL_EVENT_TEXT_INPUT;
            e.text.text = "a\xF0\x9F\x98\x80";
            break;
        default:
            e.type = SDL_EVENT_FINGER_DOWN;
            break;
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qorsdl::gui::WindowDesc desc;
    try {
        desc = qorsdl::gui::parseWindowFile(std::span<const std::uint8_t>(data, size));
    } catch (const qor::FormatError& error) {
        if (std::string_view(error.what()).substr(0, 13) != "window file: ")
            __builtin_trap();
        return 0;
    }
    if (depthOf(desc) > qorsdl::gui::kMaxWindowDepth)
        __builtin_trap();

    qorsdl::gui::WindowSet set{qorsdl::gui::Resources{}};
    int messages = 0;
    set.create(desc, [&](qorsdl::gui::Window& receiver, int, qorsdl::gui::Window& sender) {
        // Every few messages the handler closes or lifts what it is sent.
        if (++messages % 3 == 0)
            set.close(&receiver);
        else if (messages % 5 == 0)
            set.detach(&sender);
    });
    set.create(desc, {});
    for (auto& window : set.windows)
        if (qorsdl::gui::Window* field = window->find(desc.id))
            set.focus = field;
    for (std::size_t at = 0; at + 3 <= std::min<std::size_t>(size, 48); at += 3)
        set.handleEvent(eventFrom(data + at), 640, 480);
    set.update(1000);
    set.update(500);
    set.update(1033);
    return 0;
}
