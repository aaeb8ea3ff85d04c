// A pointer the X server places by itself (a warp, as a script, a remote
// desktop or a virtual machine's tools do) while SDL's mouse is relative:
// SDL's relative mode reads only raw device motion, so only the server's own
// motion events tell where the pointer went.
#include "qorsdl/src/app/x11_pointer_moves.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

// Xlib after the test framework: its macros (None, Bool, Status, True,
// False) would rename the framework's own names.
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace qorsdl {
namespace {

struct XDisplay {
    ::Display* x = XOpenDisplay(nullptr);
    ~XDisplay() {
        if (x)
            XCloseDisplay(x);
    }
};

TEST(X11PointerMoves, AWarpInRelativeModeIsSeen) {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("pointer", 400, 300, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SetWindowPosition(window, 100, 100);
    watchX11PointerMoves();
    XDisplay display;
    ASSERT_NE(display.x, nullptr);
    const auto pump = [] {
        for (int i = 0; i < 20; ++i) {
            SDL_PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    const auto warp = [&](int x, int y) {
        XWarpPointer(display.x, 0, DefaultRootWindow(display.x), 0, 0, 0, 0, x, y);
        XSync(display.x, 0);
        pump();
    };
    // Into the window first, where its events go; then relative.
    warp(200, 200);
    pump();
    SDL_SetWindowRelativeMouseMode(window, true);
    (void)takeX11PointerMove();

    warp(300, 250);
    const auto moved = takeX11PointerMove();
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ((*moved)[0], 300.0f);
    EXPECT_EQ((*moved)[1], 250.0f);
    EXPECT_FALSE(takeX11PointerMove().has_value()) << "a move is told once";
    const auto last = lastX11PointerPlace();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ((*last)[0], 300.0f);

    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace
} // namespace qorsdl
