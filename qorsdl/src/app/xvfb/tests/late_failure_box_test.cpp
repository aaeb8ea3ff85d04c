// The box of a start that fails after the window opened (an empty game
// folder), on an X display without a window manager: Return answers it and
// SIGTERM ends the program at once, as they do for the box shown before the
// window.
#include "qorsdl/src/app/tests/app_test_support.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

// Xlib after the test framework: its macros (None, Bool, Status, True,
// False) would rename the framework's own names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace qorsdl {
namespace {

using test::awaitLine;
using test::killProgram;
using test::readText;
using test::startProgram;
using test::waitProgram;

struct LateBox {
    qor::testdata::TempFolder empty{"qor-empty"}, home{"qor-home"};
    int child = -1;

    // Starts qorcore on the empty folder and waits until its box is up.
    void start() {
        const auto log = home / "log.txt";
        child =
            startProgram(QORCORE_PROGRAM, {"--game-dir", empty.path().string(), "--no-audio", "--log", log.string()},
                         {{"SDL_VIDEO_DRIVER", "x11"},
                          {"SDL_AUDIO_DRIVER", "dummy"},
                          {"HOME", home.path().string()},
                          {"XDG_DATA_HOME", (home / "data").string()},
                          {"QOR_DATA", ""}});
        ASSERT_GT(child, 0);
        ASSERT_FALSE(awaitLine(log, "loading failed: ", 20000).empty()) << readText(log);
        // The box maps a moment after the line.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        ASSERT_FALSE(waitProgram(child, 0)) << "the program ended without waiting for its box";
    }
    ~LateBox() {
        if (child > 0)
            killProgram(child);
    }
};

TEST(LateFailureBox, SigtermEndsItAtOnce) {
    LateBox box;
    box.start();
    ASSERT_EQ(::kill(box.child, SIGTERM), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitProgram(box.child, 2000).has_value()) << "still up 2 s after SIGTERM";
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    box.child = -1;
}

// The pointer is left where it is, away from the box: the keys reach the box
// because it has the keyboard, not because the pointer is over it.
TEST(LateFailureBox, ReturnAnswersItWithoutAWindowManager) {
    LateBox box;
    box.start();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, DefaultScreen(display), 2, 2, 0);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const KeyCode enter = XKeysymToKeycode(display, XK_Return);
    XTestFakeKeyEvent(display, enter, True, 0);
    XTestFakeKeyEvent(display, enter, False, 0);
    XFlush(display);
    const std::optional<int> status = waitProgram(box.child, 5000);
    XCloseDisplay(display);
    ASSERT_TRUE(status.has_value()) << "Return left the box up";
    EXPECT_EQ(*status, 1);
    box.child = -1;
}

} // namespace
} // namespace qorsdl
