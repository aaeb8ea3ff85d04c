#include "qorsdl/src/app/x11_pointer_moves.h"

#include <SDL3/SDL.h>

#include <cstring>
#include <map>
#include <string_view>

#if defined(QOR_HAVE_XI2) && __has_include(<X11/extensions/XInput2.h>)
#include "qorsdl/src/app/pointer_follow.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#define QOR_X11_POINTER 1
#endif

namespace qorsdl {
#ifdef QOR_X11_POINTER
namespace {

// Used on the main thread only.
struct Watcher {
    Display* display = nullptr;
    int opcode = 0;
    // Source devices by id: whether their motion is a hand's relative push.
    std::map<int, bool> pushes;

    ~Watcher() {
        if (display)
            XCloseDisplay(display);
    }

    bool open() {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "x11") != 0)
            return false;
        display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        int event = 0, error = 0;
        int major = 2, minor = 2;
        if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
            XIQueryVersion(display, &major, &minor) != Success) {
            XCloseDisplay(display);
            display = nullptr;
            return false;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawMotion);
        XISetMask(bits, XI_HierarchyChanged);
        XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        XFlush(display);
        return true;
    }

    // A slave pointer whose x and y axes are relative, not the server's
    // test device (which places the pointer where it is told).
    bool pushesPointer(int device) {
        if (const auto known = pushes.find(device); known != pushes.end())
            return known->second;
        bool relative = false;
        int count = 0;
        if (XIDeviceInfo* info = XIQueryDevice(display, device, &count)) {
            if (count > 0 && info->use == XISlavePointer && !placesPointer(info->name ? info->name : "")) {
                relative = true;
                bool axes = false;
                for (int i = 0; i < info->num_classes; ++i) {
                    if (info->classes[i]->type != XIValuatorClass)
                        continue;
                    const auto* axis = reinterpret_cast<const XIValuatorClassInfo*>(info->classes[i]);
                    if (axis->number == 0 || axis->number == 1) {
                        axes = true;
                        relative = relative && axis->mode == XIModeRelative;
                    }
                }
                relative = relative && axes;
            }
            XIFreeDeviceInfo(info);
        }
        pushes[device] = relative;
        return relative;
    }

    void take(XIRawEvent& raw, std::array<float, 2>& sum) {
        // Each device's motion once: as its own event, not again as its
        // master's.
        if (raw.deviceid != raw.sourceid || !pushesPointer(raw.sourceid))
            return;
        const double* value = raw.raw_values;
        for (int bit = 0; bit < raw.valuators.mask_len * 8; ++bit) {
            if (!XIMaskIsSet(raw.valuators.mask, bit))
                continue;
            if (bit < 2)
                sum[static_cast<std::size_t>(bit)] += static_cast<float>(*value);
            ++value;
        }
    }
};

Watcher& watcher() {
    static Watcher w;
    static const bool opened = w.open();
    (void)opened;
    return w;
}

} // namespace

std::optional<X11PointerReading> readX11Pointer(unsigned long x11Window) {
    Watcher& w = watcher();
    if (!w.display || x11Window == 0)
        return std::nullopt;
    X11PointerReading reading;
    // The reply comes after every raw event the server sent before it.
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(w.display, x11Window, &root, &child, &rootX, &rootY, &x, &y, &buttons))
        return std::nullopt;
    reading.inWindow = {static_cast<float>(x), static_cast<float>(y)};
    while (XPending(w.display) > 0) {
        XEvent event;
        XNextEvent(w.display, &event);
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != w.opcode || !XGetEventData(w.display, &cookie))
            continue;
        if (cookie.evtype == XI_RawMotion)
            w.take(*static_cast<XIRawEvent*>(cookie.data), reading.relative);
        else if (cookie.evtype == XI_HierarchyChanged)
            w.pushes.clear();
        XFreeEventData(w.display, &cookie);
    }
    return reading;
}

#else

std::optional<X11PointerReading> readX11Pointer(unsigned long) {
    return std::nullopt;
}

#endif
} // namespace qorsdl
