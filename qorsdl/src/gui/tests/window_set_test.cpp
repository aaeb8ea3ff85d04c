// Window trees: building, handlers, find, detach, close (also from a
// handler), the default font and the texts looked up at build time.
#include "qorsdl/src/gui/tests/gui_fixture.h"
#include "qorsdl/src/gui/tests/string_table_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl::gui {
namespace {

using test::click;
using test::desc;
using test::Message;
using test::Recorder;

TEST(WindowTree, ClicksReachOnlyAUserParent) {
    WindowSet set{Resources{}};
    Recorder recorder;
    WindowDesc root = desc(1, kUser, 0, 0, 640, 480);
    root.children.push_back(desc(2, kPushButton, 10, 10, 50, 20));
    WindowDesc outer = desc(3, kPushButton, 100, 100, 100, 100);
    outer.children.push_back(desc(4, kPushButton, 10, 10, 30, 30));
    root.children.push_back(outer);
    WindowDesc other = desc(5, kOtherType, 300, 0, 100, 100);
    other.children.push_back(desc(6, kPushButton, 0, 0, 30, 30));
    root.children.push_back(other);
    Window* top = set.create(root, recorder.handler());

    EXPECT_TRUE(click(set, 20, 15));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0], (Message{top, kClick, top->find(2)}));

    EXPECT_TRUE(click(set, 115, 115)); // the button inside a button
    EXPECT_TRUE(click(set, 305, 5));   // inside a window of an unknown type
    EXPECT_EQ(recorder.messages.size(), 1u);
    EXPECT_FALSE(top->find(5)->onMessage);
    EXPECT_FALSE(top->find(3)->onMessage);
}

TEST(WindowTree, PressOnOneReleaseOnAnotherIsNoClick) {
    WindowSet set{Resources{}};
    Recorder recorder;
    WindowDesc root = desc(1, kUser, 0, 0, 640, 480);
    root.children.push_back(desc(2, kPushButton, 0, 0, 50, 20));
    root.children.push_back(desc(3, kPushButton, 100, 0, 50, 20));
    Window* top = set.create(root, recorder.handler());
    set.handleEvent(test::mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 10, 10), 640, 480);
    EXPECT_EQ(top->find(2)->state & kPressed, kPressed);
    set.handleEvent(test::mouse(SDL_EVENT_MOUSE_BUTTON_UP, 110, 10), 640, 480);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(top->find(2)->state, 0u);
    // A right press is not taken and leaves the pressed window alone.
    set.handleEvent(test::mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 10, 10), 640, 480);
    EXPECT_FALSE(set.handleEvent(test::mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 10, 10, SDL_BUTTON_RIGHT), 640, 480));
    EXPECT_EQ(set.pressed, top->find(2));
}

// A handler that closes, clears or detaches inside the routing: the work is
// queued until the event is handled, so nothing freed is touched (run the
// asan preset to see it checked).
TEST(WindowTree, HandlersMayCloseTheirOwnWindow) {
    struct Case {
        const char* name;
        std::function<void(WindowSet&, Window& root, Window& sender)> act;
        std::size_t windowsAfter;
    };
    const Case cases[] = {
        {"close the root", [](WindowSet& set, Window& root, Window&) { set.close(&root); }, 1},
        {"close twice", [](WindowSet& set, Window& root, Window&) { set.close(&root), set.close(&root); }, 1},
        {"clear", [](WindowSet& set, Window&, Window&) { set.clear(); }, 0},
        {"clear then close", [](WindowSet& set, Window& root, Window&) { set.clear(), set.close(&root); }, 0},
        {"detach the sender then close the root",
         [](WindowSet& set, Window& root, Window& sender) { set.detach(&sender), set.close(&root); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSet set{Resources{}};
        set.create(desc(9, kUser, 400, 400, 10, 10), {});
        WindowDesc root = desc(1, kUser, 0, 0, 200, 200);
        WindowDesc button = desc(2, kPushButton, 10, 10, 50, 20, status::kEnabled);
        button.style = style::kMouseTrack;
        root.children.push_back(button);
        int calls = 0;
        set.create(root, [&](Window& receiver, int code, Window& sender) {
            if (code != kClick)
                return;
            ++calls;
            c.act(set, receiver, sender);
            // Still there until the handler and the routing are done.
            EXPECT_EQ(sender.id, 2u);
        });
        set.handleEvent(test::mouse(SDL_EVENT_MOUSE_MOTION, 20, 15), 640, 480);
        EXPECT_TRUE(click(set, 20, 15));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(set.windows.size(), c.windowsAfter);
        EXPECT_EQ(set.hover, nullptr);
        EXPECT_EQ(set.pressed, nullptr);
        set.handleEvent(test::mouse(SDL_EVENT_MOUSE_MOTION, 25, 15), 640, 480);
    }
}

TEST(WindowTree, CloseDropsSlidesAndFocusWithinTheWindow) {
    WindowSet set{Resources{}};
    WindowDesc root = desc(1, kUser, 0, 0, 200, 200);
    root.children.push_back(desc(2, kEntryField, 0, 0, 100, 20));
    Window* first = set.create(root, {});
    Window* second = set.create(desc(3, kUser, 300, 0, 10, 10), {});
    bool ran = false;
    Slide* slide = set.slideIn(first, 0, -100, 0, 10, 0, -10);
    set.slideOut(slide, [&] { ran = true; });
    set.slideIn(second, 300, -100, 0, 10, 0, -10);
    set.focus = first->find(2);
    set.modal = first;
    set.close(first->find(2)); // not top-level: only the pointers go
    EXPECT_EQ(set.windows.size(), 2u);
    EXPECT_EQ(set.slides.size(), 2u);
    EXPECT_EQ(set.focus, nullptr);
    set.focus = first->find(2);
    set.close(first);
    EXPECT_FALSE(ran);
    ASSERT_EQ(set.windows.size(), 1u);
    EXPECT_EQ(set.windows[0].get(), second);
    ASSERT_EQ(set.slides.size(), 1u);
    EXPECT_EQ(set.slides[0]->window, second);
    EXPECT_EQ(set.focus, nullptr);
    EXPECT_EQ(set.modal, nullptr);
}

TEST(WindowTree, FindAndDetach) {
    WindowSet set{Resources{}};
    WindowDesc root = desc(1, kUser, 10, 10, 600, 400);
    WindowDesc middle = desc(2, kUser, 100, 50, 300, 300);
    middle.children.push_back(desc(3, kPushButton, 20, 30, 10, 10));
    middle.children.push_back(desc(2, kPushButton, 0, 0, 10, 10));
    root.children.push_back(middle);
    Window* top = set.create(root, {});
    set.create(desc(4, kUser, 0, 0, 1, 1), {});
    EXPECT_EQ(top->find(1), top);
    EXPECT_EQ(top->find(2), top->children[0].get());
    Window* inner = top->find(3);
    EXPECT_EQ(set.detach(inner), inner);
    EXPECT_EQ(inner->parent, nullptr);
    EXPECT_EQ(inner->x, 130);
    EXPECT_EQ(inner->y, 90);
    ASSERT_EQ(set.windows.size(), 3u);
    EXPECT_EQ(set.windows[2].get(), inner);
    EXPECT_EQ(top->find(2)->children.size(), 1u);
    EXPECT_EQ(set.detach(top), top); // top-level: unchanged
    EXPECT_EQ(set.windows.size(), 3u);
}

TEST(WindowTree, BuildTakesFontsTextsAndControlNumbers) {
    const auto table = test::stringTable({{"Menu:Title", u"Title text"}, {"Menu:Word", u"Word text"}});
    Resources withTable;
    withTable.strings = &table;
    WindowSet set{withTable};
    WindowSet keys{Resources{}};

    WindowDesc plain = desc(1, kUser, 0, 0, 1, 1);
    plain.text = "Menu:Title";
    plain.tooltip = "Menu:Missing";
    WindowDesc large = plain;
    large.font = "LARGE";
    WindowDesc small = plain;
    small.font = "small";
    WindowDesc staticText = desc(2, kStaticText, 0, 0, 1, 1);
    staticText.text = "Menu:Title";
    staticText.data = StaticTextData{true, false, ""};
    WindowDesc worded = staticText;
    worded.data = StaticTextData{true, false, "Menu:Word"};

    for (const int style : {1, 0}) {
        setNewWindowStyle(style);
        EXPECT_EQ(set.create(plain, {})->largeFont, style != 0);
        EXPECT_TRUE(set.create(large, {})->largeFont);
        EXPECT_FALSE(set.create(small, {})->largeFont);
    }
    Window* built = set.create(plain, {});
    EXPECT_EQ(built->text, "Title text");
    EXPECT_EQ(built->tooltip, "");
    EXPECT_EQ(keys.create(plain, {})->tooltip, "Menu:Missing");
    EXPECT_EQ(set.create(staticText, {})->text, "");
    EXPECT_EQ(set.create(worded, {})->text, "Word text");

    const std::pair<std::int16_t, std::uint64_t> lengths[] = {{0, 256}, {-1, 256}, {40, 40}, {256, 256}, {257, 256}};
    for (const auto& [first, length] : lengths) {
        WindowDesc entry = desc(3, kEntryField, 0, 0, 1, 1);
        entry.data = EntryFieldData{first, -1, false, 0};
        EXPECT_EQ(set.create(entry, {})->maxLength, length) << first;
    }
    WindowDesc slider = desc(4, kHorzSlider, 0, 0, 1, 1);
    slider.data = SliderData{10, 90};
    EXPECT_EQ(set.create(slider, {})->value, 10);
}

} // namespace
} // namespace qorsdl::gui
