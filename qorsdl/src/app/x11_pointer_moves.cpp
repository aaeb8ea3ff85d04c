#include "qorsdl/src/app/x11_pointer_moves.h"

#include <SDL3/SDL.h>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define QOR_X11_POINTER 1
#endif

namespace qorsdl {
namespace {

// Written and read on the main thread, where SDL pumps its events.
struct Moved {
    bool seen = false;
    bool fresh = false;
    std::array<float, 2> at{0, 0};
};
Moved moved;

#ifdef QOR_X11_POINTER
bool SDLCALL onX11Event(void*, XEvent* event) {
    if (event && event->type == MotionNotify) {
        moved.seen = moved.fresh = true;
        moved.at = {static_cast<float>(event->xmotion.x_root), static_cast<float>(event->xmotion.y_root)};
    }
    return true;
}
#endif

} // namespace

void watchX11PointerMoves() {
#ifdef QOR_X11_POINTER
    static const bool watching = [] {
        SDL_SetX11EventHook(onX11Event, nullptr);
        return true;
    }();
    (void)watching;
#endif
}

std::optional<std::array<float, 2>> takeX11PointerMove() {
    if (!moved.fresh)
        return std::nullopt;
    moved.fresh = false;
    return moved.at;
}

std::optional<std::array<float, 2>> lastX11PointerPlace() {
    if (!moved.seen)
        return std::nullopt;
    return moved.at;
}

} // namespace qorsdl
