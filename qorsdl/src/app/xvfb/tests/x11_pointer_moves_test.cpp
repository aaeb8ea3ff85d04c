// A pointer the X server places by itself (a warp, as a script, a remote
// desktop or a virtual machine's tools do), and one its test device moves:
// the reading gives the pointer's place in the window and no hand's motion;
// and the program's drawn pointer, read off the screen, is where the
// pointer was put after every such move.
#include "qorsdl/src/app/x11_pointer_moves.h"
#include "qorsdl/src/app/tests/app_test_support.h"

#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

// Xlib after the test framework: its macros (None, Bool, Status, True,
// False) would rename the framework's own names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace qorsdl {
namespace {

using test::awaitLine;
using test::killProgram;
using test::readText;
using test::runProgram;
using test::startProgram;

struct XDisplay {
    ::Display* x = XOpenDisplay(nullptr);
    ~XDisplay() {
        if (x)
            XCloseDisplay(x);
    }
};

void warp(::Display* display, int x, int y) {
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, 0);
}

TEST(X11PointerMoves, AWarpAndTheTestDevicesMovesArePlacesNotAHandsMotion) {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("pointer", 400, 300, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SetWindowPosition(window, 100, 100);
    XDisplay display;
    ASSERT_NE(display.x, nullptr);
    const auto pump = [] {
        for (int i = 0; i < 20; ++i) {
            SDL_PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    pump();
    const auto xWindow = static_cast<unsigned long>(
        SDL_GetNumberProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    ASSERT_NE(xWindow, 0u);
    int wx = 0, wy = 0;
    ::Window child = 0;
    XTranslateCoordinates(display.x, xWindow, DefaultRootWindow(display.x), 0, 0, &wx, &wy, &child);
    ASSERT_TRUE(readX11Pointer(xWindow).has_value());

    warp(display.x, wx + 200, wy + 150);
    auto reading = readX11Pointer(xWindow);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->inWindow, (std::array<float, 2>{200, 150}));
    EXPECT_EQ(reading->relative, (std::array<float, 2>{0, 0}));

    XTestFakeMotionEvent(display.x, DefaultScreen(display.x), wx + 50, wy + 60, 0);
    XTestFakeRelativeMotionEvent(display.x, 7, 3, 0);
    XSync(display.x, 0);
    reading = readX11Pointer(xWindow);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->inWindow, (std::array<float, 2>{57, 63}));
    EXPECT_EQ(reading->relative, (std::array<float, 2>{0, 0})) << "the test device places the pointer";

    SDL_DestroyWindow(window);
    SDL_Quit();
}

// The fixture's plain pointer, an arrow with its point at the pointer's
// place, drawn at `scale`: white inside its black edges, and not beside them.
bool arrowAt(XImage* image, int x, int y, float scale) {
    const auto white = [&](int cx, int cy) {
        const int px = x + static_cast<int>(std::floor(scale * (static_cast<float>(cx) + 0.5f)));
        const int py = y + static_cast<int>(std::floor(scale * (static_cast<float>(cy) + 0.5f)));
        if (px < 0 || py < 0 || px >= image->width || py >= image->height)
            return false;
        const unsigned long c = XGetPixel(image, px, py);
        return ((c >> 16) & 0xFF) > 230 && ((c >> 8) & 0xFF) > 230 && (c & 0xFF) > 230;
    };
    return white(2, 6) && white(3, 9) && white(2, 12) && white(4, 8) && white(1, 4) && !white(8, 2) && !white(-3, 8) &&
           !white(9, 14);
}

XImage* screen(::Display* display) {
    XWindowAttributes root{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &root);
    return XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(root.width),
                     static_cast<unsigned>(root.height), AllPlanes, ZPixmap);
}

// The program's top window: the largest mapped child of the root.
std::optional<std::array<int, 4>> programWindow(::Display* display) {
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count))
        return std::nullopt;
    std::optional<std::array<int, 4>> best;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
            (!best || a.width * a.height > (*best)[2] * (*best)[3]))
            best = std::array<int, 4>{a.x, a.y, a.width, a.height};
    }
    if (children)
        XFree(children);
    return best;
}

TEST(X11PointerMoves, TheMenusDrawnPointerIsWhereEveryAbsoluteMovePutIt) {
    qor::testdata::TempFolder game{"qor-game"}, home{"qor-home"};
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    XDisplay display;
    ASSERT_NE(display.x, nullptr);
    warp(display.x, 5, 5);
    const int child =
        startProgram(QORCORE_PROGRAM, {"--game-dir", game.path().string(), "--no-audio", "--log", log.string()},
                     {{"SDL_VIDEO_DRIVER", "x11"},
                      {"SDL_AUDIO_DRIVER", "dummy"},
                      {"HOME", home.path().string()},
                      {"XDG_DATA_HOME", (home / "data").string()},
                      {"QOR_DATA", ""}});
    ASSERT_GT(child, 0);
    struct Ender {
        int child;
        ~Ender() { killProgram(child); }
    } ender{child};
    // Into the window, where the program draws its own pointer.
    std::optional<std::array<int, 4>> frame;
    for (int i = 0; i < 100 && !(frame = programWindow(display.x)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(frame.has_value());
    const auto [left, top, width, height] = *frame;
    warp(display.x, left + width / 2, top + height / 2);
    ASSERT_FALSE(awaitLine(log, "mouse: the system's pointer", 20000).empty()) << readText(log);
    const float scale = std::min(static_cast<float>(height) / 480.0f, static_cast<float>(width) / 640.0f);

    const struct Move {
        const char* how;
        float x, y; // in the window, as a share of its size
        bool testDevice;
    } moves[] = {
        {"a warp", 0.31f, 0.37f, false},
        {"a warp far across", 0.9f, 0.85f, false},
        {"the test device's move", 0.62f, 0.39f, true},
        {"a warp back", 0.12f, 0.8f, false},
    };
    std::optional<std::array<int, 2>> last;
    for (const Move& m : moves) {
        const int x = left + static_cast<int>(m.x * static_cast<float>(width));
        const int y = top + static_cast<int>(m.y * static_cast<float>(height));
        if (m.testDevice) {
            XTestFakeMotionEvent(display.x, DefaultScreen(display.x), x, y, 0);
            XSync(display.x, 0);
        } else {
            warp(display.x, x, y);
        }
        // A few frames: the arrow is drawn at the new place, and no longer
        // at the last one.
        bool there = false, leftBehind = true;
        for (int i = 0; i < 20 && !(there && !leftBehind); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            XImage* image = screen(display.x);
            ASSERT_NE(image, nullptr);
            there = arrowAt(image, x, y, scale);
            leftBehind = last && arrowAt(image, (*last)[0], (*last)[1], scale);
            XDestroyImage(image);
        }
        EXPECT_TRUE(there) << m.how << ": no pointer drawn at " << x << ", " << y;
        EXPECT_FALSE(leftBehind) << m.how << ": the pointer still drawn where it was";
        last = std::array<int, 2>{x, y};
    }
}

} // namespace
} // namespace qorsdl
