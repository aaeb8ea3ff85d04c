// The chat entry on an offscreen window and the chat lines drawn with the
// built-in font.
#include "qorsdl/src/gui/chat_entry.h"
#include "qorsdl/src/gui/chat_lines.h"
#include "qorsdl/src/gui/tests/gui_fixture.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>

namespace qorsdl {
namespace {

class ChatTest : public ::testing::Test {
protected:
    ChatTest() : target(640, 480) {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("chat", 640, 480, SDL_WINDOW_HIDDEN);
        font = Font::load(target.renderer, folder.path());
        qor::testdata::writeWindowFileTo(folder.path(), "GuiChat.wnd", qor::testdata::chatEntryWindow());
    }
    ~ChatTest() override {
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    gui::Resources resources() {
        gui::Resources r;
        r.font = font.get();
        return r;
    }

    qor::testdata::TempFolder folder;
    test::SoftwareTarget target;
    SDL_Window* window = nullptr;
    std::unique_ptr<Font> font;
};

TEST_F(ChatTest, ReturnSendsTheLineWithoutLeadingSpaces) {
    ASSERT_NE(window, nullptr) << SDL_GetError();
    std::vector<std::pair<std::string, bool>> sent;
    ChatEntry entry(resources(), folder.path(),
                    [&](const std::string& line, bool team) { sent.emplace_back(line, team); });
    EXPECT_FALSE(entry.handleEvent(window, gui::test::typed("x"), 640, 480)); // closed: nothing used

    struct Case {
        const char* typed;
        SDL_Keycode ending;
        bool team;
        std::vector<std::pair<std::string, bool>> sends;
    };
    const Case cases[] = {
        {"  hi ", SDLK_RETURN, false, {{"hi ", false}}},
        {"   ", SDLK_RETURN, false, {}},
        {"team", SDLK_KP_ENTER, true, {{"team", true}}},
        {"gone", SDLK_ESCAPE, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        sent.clear();
        entry.open(window, c.team);
        EXPECT_TRUE(entry.typing);
        EXPECT_EQ(entry.windows.focus, entry.field);
        EXPECT_TRUE(entry.handleEvent(window, gui::test::typed(c.typed), 640, 480));
        EXPECT_FALSE(entry.handleEvent(window, gui::test::mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 320, 330), 640, 480));
        SDL_Event up{};
        up.type = SDL_EVENT_KEY_UP;
        EXPECT_TRUE(entry.handleEvent(window, up, 640, 480));
        EXPECT_TRUE(entry.handleEvent(window, gui::test::key(c.ending), 640, 480));
        EXPECT_FALSE(entry.typing);
        EXPECT_TRUE(entry.root->has(gui::status::kHidden));
        EXPECT_EQ(sent, c.sends);
    }
}

TEST_F(ChatTest, TheBoxGrowsWithTheTextBetween100And320) {
    ChatEntry entry(resources(), folder.path(), {});
    entry.open(window, false);
    entry.draw(target.renderer, 640, 480);
    EXPECT_EQ(entry.root->width, 100);
    EXPECT_EQ(entry.root->x, 270);
    EXPECT_EQ(entry.root->y, 320);
    entry.field->entryText = std::u16string(200, u'W');
    entry.draw(target.renderer, 640, 480);
    EXPECT_EQ(entry.root->width, 320);
    EXPECT_EQ(entry.field->width, 320);
}

TEST_F(ChatTest, WithoutTheFieldOpeningDoesNothing) {
    gui::WindowDesc bare = qor::testdata::chatEntryWindow();
    bare.children.clear();
    qor::testdata::TempFolder other;
    qor::testdata::writeWindowFileTo(other.path(), "GuiChat.wnd", bare);
    ChatEntry entry(resources(), other.path(), {});
    entry.open(window, false);
    EXPECT_FALSE(entry.typing);
    EXPECT_THROW(ChatEntry(resources(), folder / "nowhere", {}), std::system_error);
}

TEST_F(ChatTest, LinesKeepTheNewestThreeForFiveSeconds) {
    ChatLines lines;
    for (const char* text : {"one", "two", "", "three", "four"})
        lines.add(text, 1000);
    EXPECT_EQ(lines.lines[static_cast<std::size_t>(lines.newest)].text, "four");
    std::vector<std::string> kept;
    for (const auto& line : lines.lines)
        kept.push_back(line.text);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"four", "three", "two"}));

    const SDL_FRect view{0, 0, 640, 480};
    const auto drawnAt = [&](const ChatLines& which, std::int32_t now) {
        target.clear();
        which.draw(target.renderer, font.get(), 640, view, now, 1);
        const auto pixels = target.pixels(0, 0, 640, 480);
        return std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b != 0; });
    };
    ChatLines one;
    one.add("hello", 1000);
    EXPECT_TRUE(drawnAt(one, 1150));
    EXPECT_FALSE(drawnAt(one, 1151));
    // An expired newest line hides the older ones too.
    one.add("old news", 800);
    EXPECT_FALSE(drawnAt(one, 1000));
    one.clear();
    EXPECT_FALSE(drawnAt(one, 0));
    EXPECT_TRUE(drawnAt(lines, 1000));
}

// Lines under the message of the day wait for it to close: one said before
// it keeps the time it had left, one said while it was open gets its five
// seconds from the close.
TEST_F(ChatTest, LinesUnderACoverWaitForItToGo) {
    const SDL_FRect view{0, 0, 640, 480};
    const auto drawnAt = [&](const ChatLines& which, std::int32_t now) {
        target.clear();
        which.draw(target.renderer, font.get(), 640, view, now, 1);
        const auto pixels = target.pixels(0, 0, 640, 480);
        return std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b != 0; });
    };
    ChatLines before;
    before.add("welcome", 1000);
    before.setCovered(true, 1100); // 50 frames left
    EXPECT_TRUE(drawnAt(before, 2000));
    before.setCovered(false, 3000);
    EXPECT_TRUE(drawnAt(before, 3050));
    EXPECT_FALSE(drawnAt(before, 3051));

    ChatLines during;
    during.setCovered(true, 1000);
    during.add("say ?difficulty", 1200);
    EXPECT_TRUE(drawnAt(during, 5000));
    during.setCovered(false, 6000);
    during.setCovered(false, 6100); // no change: nothing moves again
    EXPECT_TRUE(drawnAt(during, 6150));
    EXPECT_FALSE(drawnAt(during, 6151));

    // A line long gone before the cover stays gone.
    ChatLines gone;
    gone.add("old", 100);
    gone.setCovered(true, 1000);
    gone.setCovered(false, 2000);
    EXPECT_FALSE(drawnAt(gone, 2000));
}

} // namespace
} // namespace qorsdl
