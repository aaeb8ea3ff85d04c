// The stalled link's windows: the question's queued actions, what it lets
// through, the notice's place and text, the icon's layout and a missing file.
#include "qorsdl/src/screens/discon_window.h"

#include "testdata/gui/trade_windows.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

struct Fixture {
    qor::testdata::TempFolder folder;
    std::vector<std::string> ran;
    std::vector<std::string> log;
    std::unique_ptr<DisconWindow> window;

    explicit Fixture(bool withFile = true) {
        if (withFile)
            qor::testdata::writeWindowFileTo(folder.path(), "discon.wnd", qor::testdata::disconnectWindow());
        window = std::make_unique<DisconWindow>(
            gui::Resources{}, folder.path(), [this] { ran.push_back("leave"); }, [this] { ran.push_back("wait"); },
            [this](const std::string& line) { log.push_back(line); });
    }
};

SDL_Event mouse(SDL_EventType type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    return e;
}

SDL_Event key(SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    e.key.key = SDLK_SPACE;
    e.key.down = type == SDL_EVENT_KEY_DOWN;
    return e;
}

TEST(DisconWindow, TheButtonsActionsRunAtTheNextUpdate) {
    struct Case {
        float x; // a point on the button, 640 x 480 output
        const char* action;
    };
    // The 300 x 140 question is centred at (170, 170); leave at (30, 100), wait at (170, 100).
    for (const Case& c : {Case{170 + 30 + 50, "leave"}, Case{170 + 170 + 50, "wait"}}) {
        Fixture f;
        EXPECT_FALSE(f.window->handleEvent(mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, c.x, 282), 640, 480)); // hidden
        f.window->update(false, true, 0);
        ASSERT_TRUE(f.window->dialogShown());
        EXPECT_TRUE(f.window->handleEvent(mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, c.x, 282), 640, 480));
        EXPECT_FALSE(f.window->handleEvent(mouse(SDL_EVENT_MOUSE_BUTTON_UP, c.x, 282), 640, 480));
        EXPECT_TRUE(f.ran.empty()) << "not during the event";
        f.window->update(false, true, 33);
        EXPECT_EQ(f.ran, std::vector<std::string>{c.action});
        f.window->update(false, true, 66);
        EXPECT_EQ(f.ran.size(), 1U) << "once";
        f.window->update(false, false, 99);
        EXPECT_FALSE(f.window->dialogShown());
    }
}

TEST(DisconWindow, WhatTheQuestionLetsThrough) {
    Fixture f;
    f.window->update(true, true, 0);
    const std::pair<SDL_Event, bool> cases[] = {
        {key(SDL_EVENT_KEY_DOWN), true},
        {key(SDL_EVENT_KEY_UP), false},
        {mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 5, 5), true},
        {mouse(SDL_EVENT_MOUSE_BUTTON_UP, 5, 5), false},
        {SDL_Event{.type = SDL_EVENT_QUIT}, false},
    };
    for (const auto& [event, taken] : cases)
        EXPECT_EQ(f.window->handleEvent(event, 640, 480), taken) << event.type;
    EXPECT_TRUE(f.ran.empty());
}

TEST(DisconWindow, TheNoticeSitsUnderTheMiddleWithItsText) {
    Fixture f;
    ASSERT_TRUE(f.window->notice());
    gui::Window& n = *f.window->notice();
    EXPECT_EQ(n.x, 170);
    EXPECT_EQ(n.y, 190);
    EXPECT_EQ(n.height, 100);
    gui::Window* text = n.find(DisconWindow::kNoticeTextId);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::vector<int>({text->x, text->y, text->width, text->height}), std::vector<int>({8, 8, 284, 84}));
    EXPECT_TRUE(n.find(DisconWindow::kLeaveId)->has(gui::status::kHidden));
    EXPECT_TRUE(n.find(DisconWindow::kWaitId)->has(gui::status::kHidden));
    EXPECT_FALSE(f.window->noticeShown());
    f.window->setNotice(std::string("Leaving: 19 seconds left"));
    EXPECT_TRUE(f.window->noticeShown());
    EXPECT_EQ(text->text, "Leaving: 19 seconds left");
    f.window->setNotice(std::nullopt);
    EXPECT_FALSE(f.window->noticeShown());
    EXPECT_EQ(text->text, "Leaving: 19 seconds left"); // kept while hidden
}

TEST(DisconWindow, TheIconIsPinnedToTheRightEdge) {
    struct Case {
        int w, h;
        float scale, x, y;
    };
    for (const Case& c :
         {Case{1920, 1080, 1.8f, 768, 108}, Case{640, 480, 1, 0, 0}, Case{1024, 768, 1.28f, 204.8f, 76.8f}}) {
        const gui::LayoutFit fit = rightEdgeLayout(c.w, c.h);
        EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.w;
        EXPECT_FLOAT_EQ(fit.offsetX, c.x) << c.w;
        EXPECT_FLOAT_EQ(fit.offsetY, c.y) << c.w;
        // The icon's right edge (590 + 50) meets the output's.
        EXPECT_FLOAT_EQ(fit.offsetX + 640 * fit.scale, static_cast<float>(c.w));
    }
    Fixture f;
    ASSERT_TRUE(f.window->icon());
    EXPECT_FALSE(f.window->iconShown());
    f.window->update(true, false, 0);
    EXPECT_TRUE(f.window->iconShown());
    EXPECT_FALSE(f.window->icon()->has(gui::status::kHidden));
    EXPECT_FALSE(f.window->dialogShown());
    f.window->update(false, false, 33);
    EXPECT_TRUE(f.window->icon()->has(gui::status::kHidden));
}

TEST(DisconWindow, WithoutItsFileOnlyTheIconIsLeft) {
    Fixture f(false);
    EXPECT_FALSE(f.window->dialog());
    EXPECT_FALSE(f.window->notice());
    ASSERT_EQ(f.log.size(), 1U);
    EXPECT_EQ(f.log[0].rfind("discon.wnd: ", 0), 0U) << f.log[0];
    f.window->update(true, true, 0);
    f.window->setNotice(std::string("x"));
    EXPECT_TRUE(f.window->iconShown());
    EXPECT_FALSE(f.window->handleEvent(key(SDL_EVENT_KEY_DOWN), 640, 480));
}

} // namespace
} // namespace qorsdl
