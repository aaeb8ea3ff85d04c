#pragma once

// A message box shown over the program's window on an X display without a
// window manager gets no keys by itself: nobody hands it the keyboard, and
// the program's window keeps the focus it was given when it opened. While
// such a box waits, a helper gives it the keyboard as soon as it maps, so
// that Return and Escape answer it as they answer the box shown before the
// window. Elsewhere (another video driver, or a window manager that does
// its job) it does nothing that changes what a player sees.

#include <SDL3/SDL.h>

#include <mutex>
#include <string>

namespace qorsdl {

// SDL shows the box from a child process that it forks off at once. A fork
// taken while the helper is inside Xlib leaves the child with Xlib's locks
// held by a thread it doesn't have: the child's own connection then waits
// for them for ever, no box comes, and the program waits for the child. The
// helper's Xlib calls are therefore made while holding this, and a fork
// waits until none is under way.
class XlibAgainstFork {
public:
    // Makes every later fork of the process wait for the holders (the
    // first guard does it too).
    static void arm();
    XlibAgainstFork();
    ~XlibAgainstFork();
    XlibAgainstFork(const XlibAgainstFork&) = delete;
    XlibAgainstFork& operator=(const XlibAgainstFork&) = delete;

private:
    static std::mutex& inUse();
};

// Starts the helper for a box titled `title` over `window` (none: nothing).
// It finds the box among the display's top windows (transient for the
// window, or of that title), sets the keyboard focus on it once, and ends;
// it gives up after a few seconds.
void focusLateBox(SDL_Window* window, const std::string& title);

} // namespace qorsdl
