// The message of the day: its lines, the scroll of 20 shown lines by the
// arrows and the slider, closing by a button and by Escape held down, what
// it lets through, a long message and a missing file.
#include "qorsdl/src/screens/motd_window.h"

#include "testdata/gui/game_windows.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

struct Fixture {
    qor::testdata::TempFolder folder{"qor-motd"};
    std::vector<std::uint32_t> sounds;
    std::unique_ptr<MotdWindow> window;

    Fixture() {
        qor::testdata::writeWindowFileTo(folder.path(), "motd.wnd", qor::testdata::motdWindow());
        gui::Resources resources;
        resources.playSound = [this](std::uint32_t s) { sounds.push_back(s); };
        window = std::make_unique<MotdWindow>(resources, folder.path());
    }
    gui::Window& at(std::uint32_t id) { return *window->window()->find(id); }
    int top() { return at(MotdWindow::kListId).topRow; }
    int knob() { return at(MotdWindow::kSliderId).value; }
};

std::string lines(int n, const char* end = "\n") {
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "line " + std::to_string(i) + end;
    return text;
}

SDL_Event event(SDL_EventType type, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.key = SDLK_ESCAPE;
    e.key.down = type == SDL_EVENT_KEY_DOWN;
    e.key.repeat = repeat;
    return e;
}

TEST(MotdLines, SplitAsTheWindowListsThem) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}}, {"a\nb", {"a", "b"}}, {"a\r\nb\r\n", {"a", "b"}}, {"a\n\nb\n", {"a", " ", "b"}}, {"\n", {" "}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(motdLines(c.text, 100), c.lines) << c.text;
    EXPECT_EQ(motdLines(std::string("x\0y\n", 4), 10), std::vector<std::string>{"xy"});
    EXPECT_EQ(motdLines(lines(50), 10).size(), 10u);
}

TEST(MotdWindow, TwentyLinesDoNotScroll) {
    Fixture f;
    f.window->show(lines(20));
    ASSERT_TRUE(f.window->isOpen());
    EXPECT_EQ(f.at(MotdWindow::kListId).rows.size(), 20u);
    EXPECT_EQ(f.knob(), 100);
    f.at(MotdWindow::kDownId).notify(gui::kClick);
    EXPECT_EQ(f.top(), 0);
    EXPECT_EQ(f.knob(), 100);
    EXPECT_EQ(f.at(MotdWindow::kSliderId).enabledImage, "UISlider");
    EXPECT_TRUE(f.at(MotdWindow::kSliderId).has(gui::status::kImage));
}

// The fixture folder's window leaves the middle of the 640 x 480 layout,
// where the game keeps the player, in sight: a message read while the game
// goes on hides nothing that comes at him.
TEST(MotdWindow, TheFixtureWindowLeavesThePlayerInSight) {
    Fixture f;
    f.window->show(lines(3));
    const gui::Window& w = *f.window->window();
    const bool coversX = w.x < 320 + 24 && w.x + w.width > 320 - 24;
    const bool coversY = w.y < 240 + 16 && w.y + w.height > 240 - 48;
    EXPECT_FALSE(coversX && coversY) << w.x << "," << w.y << " " << w.width << "x" << w.height;
    EXPECT_GE(w.height, 20 * 14); // still twenty lines
}

TEST(MotdWindow, TwentyFiveLinesScrollByArrowsAndSlider) {
    Fixture f;
    f.window->show(lines(25, "\r\n"));
    EXPECT_EQ(f.at(MotdWindow::kListId).rows.size(), 25u);
    for (int i = 0; i < 7; ++i)
        f.at(MotdWindow::kDownId).notify(gui::kClick);
    EXPECT_EQ(f.top(), 5);
    EXPECT_EQ(f.knob(), 0);
    f.at(MotdWindow::kUpId).notify(gui::kClick);
    EXPECT_EQ(f.top(), 4);
    EXPECT_EQ(f.knob(), 100 - 4 * 100 / 5);
    // The knob at the slider's minimum shows lines 6 to 25.
    gui::Window& slider = f.at(MotdWindow::kSliderId);
    slider.value = 0;
    slider.notify(gui::kSliderMoved);
    EXPECT_EQ(f.top(), 5);
    slider.value = 100;
    slider.notify(gui::kSliderMoved);
    EXPECT_EQ(f.top(), 0);
    f.window->scrollTo(-3);
    EXPECT_EQ(f.top(), 0);
    f.window->scrollTo(1'000'000'000'000);
    EXPECT_EQ(f.top(), 5);
}

TEST(MotdWindow, ALongMessageKeepsItsFirstLines) {
    Fixture f;
    f.window->show(lines(12000));
    EXPECT_EQ(f.at(MotdWindow::kListId).rows.size(), MotdWindow::kMaxLines);
    f.window->scrollTo(1'000'000);
    EXPECT_EQ(f.top(), static_cast<int>(MotdWindow::kMaxLines) - 20);
    EXPECT_EQ(f.knob(), 0);
}

TEST(MotdWindow, AButtonClosesAtTheNextUpdate) {
    Fixture f;
    f.window->show("hello");
    f.at(4207).notify(gui::kClick);
    EXPECT_TRUE(f.window->isOpen());
    EXPECT_EQ(f.sounds, std::vector<std::uint32_t>{766});
    f.window->update(0);
    EXPECT_FALSE(f.window->isOpen());
}

TEST(MotdWindow, EscapeHeldClosesOnceAndReleasesPassOn) {
    Fixture f;
    EXPECT_FALSE(f.window->handleEvent(event(SDL_EVENT_KEY_DOWN), 640, 480));
    f.window->show("first");
    f.window->show("second"); // replaces the open one
    EXPECT_EQ(f.at(MotdWindow::kListId).rows[0].text, "second");
    EXPECT_EQ(f.window->windows().windows.size(), 1u);
    EXPECT_FALSE(f.window->handleEvent(event(SDL_EVENT_KEY_UP), 640, 480));
    EXPECT_FALSE(f.window->handleEvent(event(SDL_EVENT_MOUSE_BUTTON_UP), 640, 480));
    EXPECT_TRUE(f.window->handleEvent(event(SDL_EVENT_MOUSE_MOTION), 640, 480));
    EXPECT_TRUE(f.window->handleEvent(event(SDL_EVENT_KEY_DOWN), 640, 480));
    EXPECT_FALSE(f.window->isOpen());
    EXPECT_FALSE(f.window->handleEvent(event(SDL_EVENT_KEY_DOWN, true), 640, 480));
}

TEST(MotdWindow, AMissingFileThrowsAndLeavesNoneOpen) {
    qor::testdata::TempFolder folder("qor-motd");
    MotdWindow window(gui::Resources{}, folder.path());
    EXPECT_ANY_THROW(window.show("text"));
    EXPECT_FALSE(window.isOpen());
}

} // namespace
} // namespace qorsdl
