// The options bar at the bottom of the menus (Options, Back or Quit) under
// real pointer events, as the window set routes them on every screen that
// shows it, and Return answering an open dialog.

#include "qorsdl/src/menus/tests/menus_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using test::MenusFixture;

// A press and a release at a point of the 640 x 480 output.
void clickAt(MenusFixture& f, float x, float y) {
    for (const SDL_EventType type : {SDL_EVENT_MOUSE_MOTION, SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_EVENT_MOUSE_BUTTON_UP}) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_EVENT_MOUSE_MOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
            e.button.x = x;
            e.button.y = y;
        }
        f.menus->handleEvent(e, 640, 480, f.clock);
    }
}

// The middle of a control of the options bar, in output pixels.
std::pair<float, float> barButton(const MenusFixture& f, std::uint32_t id) {
    const gui::Window* w = f.menus->optionsBar->find(id);
    int x = 0, y = 0;
    w->screenPosition(x, y);
    return {static_cast<float>(x + w->width / 2), static_cast<float>(y + w->height / 2)};
}

TEST(MenusBottomBar, ItsButtonsTakeThePointerOnTheScreensThatShowIt) {
    struct Case {
        std::vector<std::uint32_t> clicks; // from the main menu, to the screen
        std::vector<int> before;
        std::vector<int> afterBack; // empty: the quit question
    };
    const Case cases[] = {
        {{}, {100}, {}},
        {{112}, {100, 400}, {100}},
        {{111}, {100, 600}, {100}},
    };
    for (const Case& c : cases) {
        MenusFixture f;
        int opened = 0;
        f.menus->callbacks.openOptions = [&] { ++opened; };
        f.menus->openMainMenu(f.clock);
        f.settle();
        for (const std::uint32_t id : c.clicks) {
            f.click(id);
            f.settle();
        }
        ASSERT_EQ(f.stack(), c.before);
        ASSERT_FALSE(f.menus->optionsBar->has(gui::status::kHidden));

        // Options opens the options window through the callback, a frame later.
        const auto [ox, oy] = barButton(f, 151);
        clickAt(f, ox, oy);
        EXPECT_EQ(opened, 0);
        f.settle();
        EXPECT_EQ(opened, 1) << c.before.back();

        // Back goes down a screen; on the main menu Quit asks first.
        const auto [bx, by] = barButton(f, 152);
        clickAt(f, bx, by);
        f.settle();
        if (c.afterBack.empty()) {
            EXPECT_NE(f.menus->dialogWindow, nullptr);
            EXPECT_EQ(f.stack(), c.before);
        } else {
            EXPECT_EQ(f.stack(), c.afterBack) << c.before.back();
        }
    }
}

TEST(MenusBottomBar, TheScreensOwnControlsStillTakeThePointer) {
    MenusFixture f;
    f.menus->openMainMenu(f.clock);
    f.settle();
    // The Multiplayer button of the main menu, by its place on the screen.
    const gui::Window* button = f.menus->screen->find(112);
    ASSERT_NE(button, nullptr);
    int x = 0, y = 0;
    button->screenPosition(x, y);
    clickAt(f, static_cast<float>(x + 5), static_cast<float>(y + 5));
    f.settle();
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400}));
}

TEST(MenusBottomBar, ReturnAnswersTheOpenDialog) {
    struct Case {
        unsigned mask;
        SDL_Keycode key;
        int accepts;
    };
    // A notice (4001) and a question (4007) are accepted; a box without
    // buttons keeps waiting for the code that closes it.
    for (const Case& c : {Case{33, SDLK_RETURN, 1}, Case{24, SDLK_KP_ENTER, 1}, Case{0, SDLK_RETURN, 0}}) {
        MenusFixture f;
        f.menus->openMainMenu(f.clock);
        f.settle();
        int accepts = 0, declines = 0;
        f.menus->dialog(
            "T", "M", c.mask, [&] { ++accepts; }, [&] { ++declines; }, "", "");
        f.key(c.key);
        f.key(c.key); // a second Return before the answer ran is no second answer
        f.settle();
        EXPECT_EQ(accepts, c.accepts) << c.mask;
        EXPECT_EQ(declines, 0) << c.mask;
        EXPECT_EQ(f.menus->dialogWindow == nullptr, c.accepts == 1) << c.mask;
        EXPECT_EQ(f.stack(), (std::vector<int>{100})) << "Return reached no screen behind the dialog";
    }
    // The quit question on the main menu: Return quits.
    MenusFixture f;
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.key(SDLK_ESCAPE);
    ASSERT_NE(f.menus->dialogWindow, nullptr);
    f.key(SDLK_RETURN);
    f.settle();
    EXPECT_EQ(f.quits, 1);
}

} // namespace
} // namespace qorsdl
