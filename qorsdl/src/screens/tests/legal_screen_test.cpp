// The legal screen's waiting time, its end by a key, a click or the clock,
// and its version line.
#include "qorsdl/src/screens/legal_screen.h"

#include "testdata/gui/trade_windows.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

struct Fixture {
    qor::testdata::TempFolder folder;
    int done = 0;
    std::unique_ptr<LegalScreen> screen;
    Fixture() {
        qor::testdata::writeWindowFileTo(folder.path(), "legal.wnd", qor::testdata::legalWindow());
        screen = std::make_unique<LegalScreen>(
            gui::Resources{}, folder.path(), [this] { ++done; }, "0.1.0");
    }
};

SDL_Event keyDown(bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = SDLK_SPACE;
    e.key.down = true;
    e.key.repeat = repeat;
    return e;
}

TEST(LegalScreen, TheVersionLineAndTheEmptiedText) {
    Fixture f;
    ASSERT_TRUE(f.screen->root());
    EXPECT_EQ(f.screen->root()->find(LegalScreen::kVersionId)->text, "V:0.1.0");
    EXPECT_EQ(f.screen->root()->find(LegalScreen::kEmptiedId)->text, "");
    EXPECT_TRUE(f.screen->root()->find(LegalScreen::kPromptId)->has(gui::status::kHidden));
}

TEST(LegalScreen, KeysAreRefusedForThirtyStepsThenEndItOnce) {
    struct Case {
        int steps; // taken before the key
        bool ends;
    };
    for (const Case& c : {Case{0, false}, Case{29, false}, Case{30, true}, Case{200, true}}) {
        Fixture f;
        f.screen->update(1000); // the first update only records the time
        EXPECT_EQ(f.screen->countdown(), 300);
        f.screen->update(1000 + 33 * static_cast<std::uint64_t>(c.steps));
        EXPECT_EQ(f.screen->countdown(), 300 - c.steps);
        f.screen->handleEvent(keyDown(), 640, 480);
        EXPECT_EQ(f.screen->finished(), c.ends) << c.steps;
        EXPECT_EQ(f.done, c.ends ? 1 : 0) << c.steps;
        // A click on the continue button and another key in the same frame: still once.
        SDL_Event down{}, up{};
        down.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        up.type = SDL_EVENT_MOUSE_BUTTON_UP;
        down.button.button = up.button.button = SDL_BUTTON_LEFT;
        down.button.x = up.button.x = 320;
        down.button.y = up.button.y = 212;
        down.button.down = true;
        f.screen->handleEvent(down, 640, 480);
        f.screen->handleEvent(up, 640, 480);
        f.screen->handleEvent(keyDown(), 640, 480);
        EXPECT_LE(f.done, 1);
    }
    // An auto-repeat never ends it.
    Fixture f;
    f.screen->update(1);
    f.screen->update(1 + 33 * 100);
    f.screen->handleEvent(keyDown(true), 640, 480);
    EXPECT_FALSE(f.screen->finished());
}

TEST(LegalScreen, TheContinueButtonEndsItOnceTheWaitIsOver) {
    Fixture f;
    f.screen->update(1);
    f.screen->update(1 + 33 * 31);
    EXPECT_FALSE(f.screen->root()->find(LegalScreen::kPromptId)->has(gui::status::kHidden));
    SDL_Event down{}, up{};
    down.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    up.type = SDL_EVENT_MOUSE_BUTTON_UP;
    down.button.button = up.button.button = SDL_BUTTON_LEFT;
    down.button.x = up.button.x = 320;
    down.button.y = up.button.y = 212;
    down.button.down = true;
    f.screen->handleEvent(down, 640, 480);
    f.screen->handleEvent(up, 640, 480);
    EXPECT_TRUE(f.screen->finished());
    EXPECT_EQ(f.done, 1);
}

TEST(LegalScreen, EndsByItselfAfter301Steps) {
    Fixture f;
    f.screen->update(5000);
    f.screen->update(5000 + 33 * 300); // 300 steps: countdown 0
    EXPECT_EQ(f.screen->countdown(), 0);
    EXPECT_FALSE(f.screen->finished());
    f.screen->update(5000 + 33 * 301);
    EXPECT_TRUE(f.screen->finished());
    EXPECT_EQ(f.done, 1);
    f.screen->update(5000 + 33 * 400);
    EXPECT_EQ(f.done, 1);
    // One long pause takes every due step at once.
    Fixture g;
    g.screen->update(1);
    g.screen->update(1 + 60000);
    EXPECT_TRUE(g.screen->finished());
    EXPECT_EQ(g.done, 1);
}

TEST(LegalScreen, AMissingFileThrows) {
    qor::testdata::TempFolder empty;
    EXPECT_THROW(LegalScreen(gui::Resources{}, empty.path(), {}, "0.1.0"), std::exception);
}

} // namespace
} // namespace qorsdl
