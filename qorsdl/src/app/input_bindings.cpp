#include "qorsdl/src/app/input_bindings.h"

#include "qorsdl/src/app/app.h"

namespace qorsdl {

void releaseHeldInput(Process& process, const SDL_Event& event) {
    if (!process.bindings)
        return;
    if (event.type == SDL_EVENT_KEY_UP) {
        if (const auto key = keyOfScancode(event.key.scancode))
            process.bindings->release(*key);
    } else if (event.type == SDL_EVENT_MOUSE_BUTTON_UP) {
        if (const auto key = keyOfMouseButton(event.button.button))
            process.bindings->release(*key);
    }
}

std::vector<std::string> bindingsEvent(Process& process, const SDL_Event& event) {
    if (!process.bindings)
        return {};
    Bindings& b = *process.bindings;
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN:
            if (!event.key.repeat)
                if (const auto key = keyOfScancode(event.key.scancode))
                    return b.press(*key);
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (const auto key = keyOfMouseButton(event.button.button))
                return b.press(*key);
            break;
        case SDL_EVENT_MOUSE_WHEEL:
            if (event.wheel.y != 0) {
                // A wheel step fires once and is never held.
                const std::uint32_t key = event.wheel.y > 0 ? kWheelUp : kWheelDown;
                auto fired = b.press(key);
                b.release(key);
                return fired;
            }
            break;
        case SDL_EVENT_KEY_UP:
        case SDL_EVENT_MOUSE_BUTTON_UP:
            releaseHeldInput(process, event);
            break;
        case SDL_EVENT_WINDOW_FOCUS_LOST:
            b.heldKeys.clear();
            break;
        default:
            break;
    }
    return {};
}

} // namespace qorsdl
