#include "qorsdl/src/app/late_box_focus.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <pthread.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace qorsdl {

void XlibAgainstFork::arm() {
    // Once for the run: every fork waits for the helper's Xlib calls, and the
    // processes on both sides of it go on with the lock free.
    static std::once_flag registered;
    std::call_once(registered,
                   [] { pthread_atfork([] { inUse().lock(); }, [] { inUse().unlock(); }, [] { inUse().unlock(); }); });
}

XlibAgainstFork::XlibAgainstFork() {
    arm();
    inUse().lock();
}

XlibAgainstFork::~XlibAgainstFork() {
    inUse().unlock();
}

std::mutex& XlibAgainstFork::inUse() {
    // Never destroyed: a helper may still be about when the program ends.
    static std::mutex* const m = new std::mutex;
    return *m;
}

namespace {

// Xlib's functions, from the copy SDL's X11 driver has already loaded; the
// program does not link Xlib itself, and without it nothing is done.
struct Xlib {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XGetWindowAttributes) windowAttributes = nullptr;
    decltype(&XGetTransientForHint) transientFor = nullptr;
    decltype(&XFetchName) fetchName = nullptr;
    decltype(&XSetInputFocus) setInputFocus = nullptr;
    decltype(&XFlush) flush = nullptr;
    decltype(&XFree) free = nullptr;

    bool load() {
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            return false;
        auto get = [lib](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, name));
            return f != nullptr;
        };
        const bool all = get(openDisplay, "XOpenDisplay") && get(closeDisplay, "XCloseDisplay") &&
                         get(queryTree, "XQueryTree") && get(windowAttributes, "XGetWindowAttributes") &&
                         get(transientFor, "XGetTransientForHint") && get(fetchName, "XFetchName") &&
                         get(setInputFocus, "XSetInputFocus") && get(flush, "XFlush") && get(free, "XFree");
        // The library stays loaded for as long as SDL holds it; this handle
        // adds one reference and drops it again.
        dlclose(lib);
        return all;
    }
};

// The viewable top window that is the box: transient for the program's
// window, or named as the box is.
::Window findBox(const Xlib& x, Display* display, ::Window parent, const std::string& title) {
    ::Window root = 0, up = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!x.queryTree(display, DefaultRootWindow(display), &root, &up, &children, &count))
        return 0;
    for (unsigned int i = count; i-- > 0 && !found;) {
        const ::Window w = children[i];
        if (w == parent)
            continue;
        XWindowAttributes a{};
        if (!x.windowAttributes(display, w, &a) || a.map_state != IsViewable)
            continue;
        ::Window owner = 0;
        if (x.transientFor(display, w, &owner) && owner == parent) {
            found = w;
            break;
        }
        char* name = nullptr;
        if (x.fetchName(display, w, &name) && name) {
            if (title == name)
                found = w;
            x.free(name);
        }
    }
    if (children)
        x.free(children);
    return found;
}

} // namespace

void focusLateBox(SDL_Window* window, const std::string& title) {
    if (!window)
        return;
    const SDL_PropertiesID props = SDL_GetWindowProperties(window);
    if (!SDL_GetPointerProperty(props, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr))
        return; // not on X
    const auto parent = static_cast<::Window>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    Xlib x;
    if (!x.load())
        return;
    // Before the helper starts: the box's fork follows at once.
    XlibAgainstFork::arm();
    // A connection of its own: SDL's is not to be used from another thread,
    // and the main thread is inside the box until it is answered.
    std::thread([x, parent, title] {
        Display* display = nullptr;
        {
            const XlibAgainstFork guard;
            display = x.openDisplay(nullptr);
        }
        if (!display)
            return;
        for (int tries = 0; tries < 50; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const XlibAgainstFork guard;
            if (const ::Window box = findBox(x, display, parent, title)) {
                x.setInputFocus(display, box, RevertToParent, CurrentTime);
                x.flush(display);
                break;
            }
        }
        const XlibAgainstFork guard;
        x.closeDisplay(display);
    }).detach();
}

} // namespace qorsdl
