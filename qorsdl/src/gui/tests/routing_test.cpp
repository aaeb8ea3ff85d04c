// Event routing, the controls' reactions and the window slides, driven by
// synthetic SDL events on a 640 x 480 output.
#include "qorsdl/src/gui/tests/gui_fixture.h"

#include "qorsdl/src/gui/controls.h"

#include "qor/strings/text_conversion.h"

#include <gtest/gtest.h>

namespace qorsdl::gui {
namespace {

using test::click;
using test::desc;
using test::key;
using test::Message;
using test::mouse;
using test::Recorder;
using test::typed;

TEST(Routing, RadioGroupsAndCheckBoxes) {
    WindowSet set{Resources{}};
    Recorder recorder;
    WindowDesc root = desc(1, kUser, 0, 0, 640, 480);
    for (int i = 0; i < 3; ++i) {
        WindowDesc radio = desc(10 + static_cast<std::uint32_t>(i), kRadioButton, 0, i * 20, 100, 20);
        radio.group = i < 2 ? 1 : 2;
        root.children.push_back(radio);
    }
    root.children.push_back(desc(20, kCheckBox, 200, 0, 100, 20));
    Window* top = set.create(root, recorder.handler());
    Window* a = top->find(10);
    Window* b = top->find(11);
    Window* c = top->find(12);
    Window* box = top->find(20);

    std::vector<std::uint32_t> stateSeen;
    top->onMessage = [&](Window&, int, Window& sender) { stateSeen.push_back(sender.state & kPressed); };
    click(set, 5, 45);                                        // c, group 2
    click(set, 5, 5);                                         // a
    EXPECT_EQ(stateSeen, (std::vector<std::uint32_t>{0, 0})); // a radio's handler sees the old state
    click(set, 5, 25);                                        // b clears a, keeps c
    EXPECT_EQ(a->state & kPressed, 0u);
    EXPECT_EQ(b->state & kPressed, kPressed);
    EXPECT_EQ(c->state & kPressed, kPressed);
    click(set, 5, 25); // already chosen: no message
    EXPECT_EQ(stateSeen.size(), 3u);
    click(set, 205, 5);
    EXPECT_EQ(stateSeen.back(), kPressed); // a check box's handler sees the new state
    EXPECT_EQ(box->state & kPressed, kPressed);
}

TEST(Routing, SlidersFollowTheMouse) {
    WindowSet set{Resources{}};
    Recorder recorder;
    WindowDesc root = desc(1, kUser, 0, 0, 640, 480);
    WindowDesc horizontal = desc(2, kHorzSlider, 100, 100, 110, 20);
    horizontal.data = SliderData{0, 100};
    WindowDesc vertical = desc(3, kVertSlider, 300, 100, 20, 110);
    vertical.data = SliderData{0, 100};
    WindowDesc wide = desc(4, kHorzSlider, 100, 200, 110, 20);
    wide.data = SliderData{-2147483647, 2147483647};
    WindowDesc none = desc(5, kHorzSlider, 100, 300, 110, 20);
    root.children = {horizontal, vertical, wide, none};
    Window* top = set.create(root, recorder.handler());

    const std::pair<float, int> horizontalCases[] = {{105, 0}, {155, 50}, {205, 100}, {400, 100}, {0, 0}};
    for (const auto& [x, expected] : horizontalCases) {
        set.handleEvent(mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 150, 110), 640, 480);
        set.handleEvent(mouse(SDL_EVENT_MOUSE_MOTION, x, 300), 640, 480); // off the slider, button held
        set.handleEvent(mouse(SDL_EVENT_MOUSE_BUTTON_UP, x, 300), 640, 480);
        EXPECT_EQ(top->find(2)->value, expected) << x;
    }
    const std::pair<float, int> verticalCases[] = {{105, 100}, {155, 50}, {205, 0}};
    for (const auto& [y, expected] : verticalCases) {
        click(set, 310, y);
        EXPECT_EQ(top->find(3)->value, expected) << y;
    }
    // Limits near the ends of the 32-bit range: the products need 64 bits.
    const std::pair<float, int> wideCases[] = {{105, -2147483647}, {155, 0}, {205, 2147483647}};
    for (const auto& [x, expected] : wideCases) {
        click(set, x, 210);
        EXPECT_EQ(top->find(4)->value, expected) << x;
    }
    recorder.messages.clear();
    click(set, 205, 210); // the value it already has
    click(set, 150, 310); // no data
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(top->find(5)->value, 0);
}

TEST(Routing, ListRowsArePickedByTheHeightsLastDrawn) {
    WindowSet set{Resources{}};
    Recorder recorder;
    WindowDesc root = desc(1, kUser, 0, 0, 640, 480);
    root.children.push_back(desc(2, kScrollListBox, 0, 100, 200, 60));
    Window* top = set.create(root, recorder.handler());
    Window* list = top->find(2);
    for (int i = 0; i < 6; ++i)
        list->rows.push_back({"row " + std::to_string(i), 0xFFFFFF, false, 0});
    struct Case {
        int topRow;
        std::string title;
        float y;
        int picked;
    };
    const Case cases[] = {
        {0, "", 115, 1},      {2, "", 101, 2}, {0, "Title", 105, -1},
        {0, "Title", 112, 0}, {0, "", 158, 5}, {0, "", 190, -1},
    };
    for (const Case& c : cases) {
        list->topRow = c.topRow;
        list->text = c.title;
        list->selectedRow = -1;
        recorder.messages.clear();
        click(set, 50, c.y);
        EXPECT_EQ(list->selectedRow, c.picked) << c.y;
        EXPECT_EQ(recorder.messages.size(), c.picked >= 0 ? 1u : 0u);
    }
}

TEST(Routing, TextPutIntoAnEntryIsCutToItsLengthNeverInsideACharacter) {
    // "a", a character of two UTF-16 units, "b".
    const std::string text =
        "a\xF0\x9F\x98\x80"
        "b";
    const std::pair<std::uint64_t, std::u16string> cases[] = {
        {0, u""}, {1, u"a"}, {2, u"a"}, {3, u"a\U0001F600"}, {4, u"a\U0001F600b"}, {10, u"a\U0001F600b"}};
    WindowSet set{Resources{}};
    Window* field = set.create(desc(1, kEntryField, 0, 0, 200, 20), nullptr);
    for (const auto& [length, expected] : cases) {
        field->maxLength = length;
        field->entryText = u"old";
        setEntryText(*field, text);
        EXPECT_EQ(field->entryText, expected) << length;
    }
}

TEST(Routing, EntryFieldsTakeKeysAndText) {
    WindowSet set{Resources{}};
    Recorder recorder;
    WindowDesc root = desc(1, kUser, 0, 0, 640, 480);
    WindowDesc field = desc(2, kEntryField, 0, 0, 200, 20);
    field.data = EntryFieldData{2, -1, false, 0};
    root.children.push_back(field);
    root.children.push_back(desc(3, kEntryField, 0, 40, 200, 20));
    Window* top = set.create(root, recorder.handler());
    Window* two = top->find(2);
    Window* wide = top->find(3);

    EXPECT_FALSE(set.handleEvent(key(SDLK_A), 640, 480)); // no focus
    EXPECT_FALSE(set.handleEvent(typed("x"), 640, 480));
    click(set, 5, 5);
    EXPECT_EQ(set.focus, two);
    recorder.messages.clear();
    EXPECT_TRUE(set.handleEvent(typed("abc"), 640, 480));
    EXPECT_EQ(two->entryText, u"ab");
    EXPECT_TRUE(set.handleEvent(key(SDLK_BACKSPACE), 640, 480));
    EXPECT_TRUE(set.handleEvent(typed("\t\n"), 640, 480));
    EXPECT_EQ(two->entryText, u"a");
    // A pair that does not fit is dropped whole, not cut in half.
    EXPECT_TRUE(set.handleEvent(typed("\xF0\x9F\x98\x80"), 640, 480));
    EXPECT_EQ(two->entryText, u"a");

    click(set, 5, 45);
    EXPECT_EQ(set.focus, wide);
    set.handleEvent(typed("x\xF0\x9F\x98\x80"), 640, 480);
    EXPECT_EQ(wide->entryText.size(), 3u);
    EXPECT_TRUE(set.handleEvent(key(SDLK_BACKSPACE, true), 640, 480)); // the pair goes whole
    EXPECT_EQ(wide->entryText, u"x");
    set.handleEvent(key(SDLK_BACKSPACE), 640, 480);
    EXPECT_TRUE(set.handleEvent(key(SDLK_BACKSPACE), 640, 480)); // empty: taken, nothing changes
    EXPECT_EQ(wide->entryText, u"");

    recorder.messages.clear();
    EXPECT_TRUE(set.handleEvent(key(SDLK_RETURN), 640, 480));
    EXPECT_FALSE(set.handleEvent(key(SDLK_RETURN, true), 640, 480));
    EXPECT_FALSE(set.handleEvent(key(SDLK_KP_ENTER, true), 640, 480));
    EXPECT_EQ(recorder.messages, (std::vector<Message>{{top, kReturnPressed, wide}}));
    EXPECT_FALSE(set.handleEvent(key(SDLK_ESCAPE), 640, 480));
    // Pressing elsewhere keeps the focus.
    click(set, 600, 400);
    EXPECT_EQ(set.focus, wide);
}

// Ctrl+A takes the whole of an entry's text: a typed character replaces
// it, Backspace and Delete clear it, a key that moves about leaves it be.
TEST(Routing, CtrlASelectsAnEntrysWholeTextForTheNextKeys) {
    const auto chord = [](SDL_Keycode code, SDL_Keymod mod) {
        SDL_Event e = key(code);
        e.key.mod = mod;
        return e;
    };
    struct Case {
        const char* what;
        std::vector<SDL_Event> then;
        std::u16string left;
    };
    const std::vector<Case> cases = {
        {"a letter typed", {typed("Z")}, u"Z"},
        {"Backspace", {key(SDLK_BACKSPACE)}, u""},
        {"Delete", {key(SDLK_DELETE)}, u""},
        {"Left, then a letter", {key(SDLK_LEFT), typed("q")}, u"Merlinq"},
        {"Backspace twice", {key(SDLK_BACKSPACE), key(SDLK_BACKSPACE)}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowSet set{Resources{}};
        Recorder recorder;
        WindowDesc root = desc(1, kUser, 0, 0, 640, 480);
        root.children.push_back(desc(2, kEntryField, 0, 0, 200, 20));
        Window* field = set.create(root, recorder.handler())->find(2);
        click(set, 5, 5);
        ASSERT_EQ(set.focus, field);
        set.handleEvent(typed("Merlin"), 640, 480);
        EXPECT_TRUE(set.handleEvent(chord(SDLK_A, SDL_KMOD_LCTRL), 640, 480));
        EXPECT_TRUE(field->entryAllSelected);
        for (const SDL_Event& e : c.then)
            set.handleEvent(e, 640, 480);
        EXPECT_EQ(field->entryText, c.left);
        EXPECT_FALSE(field->entryAllSelected);
    }
    // Not with Alt held too, nor on an empty field; a new text unselects.
    WindowSet set{Resources{}};
    Recorder recorder;
    WindowDesc root = desc(1, kUser, 0, 0, 640, 480);
    root.children.push_back(desc(2, kEntryField, 0, 0, 200, 20));
    Window* field = set.create(root, recorder.handler())->find(2);
    click(set, 5, 5);
    set.handleEvent(chord(SDLK_A, SDL_KMOD_LCTRL), 640, 480);
    EXPECT_FALSE(field->entryAllSelected) << "nothing to select";
    set.handleEvent(typed("ab"), 640, 480);
    set.handleEvent(chord(SDLK_A, static_cast<SDL_Keymod>(SDL_KMOD_LCTRL | SDL_KMOD_LALT)), 640, 480);
    EXPECT_FALSE(field->entryAllSelected);
    set.handleEvent(chord(SDLK_A, SDL_KMOD_RCTRL), 640, 480);
    EXPECT_TRUE(field->entryAllSelected);
    setEntryText(*field, "new");
    EXPECT_FALSE(field->entryAllSelected);
}

TEST(Routing, HitTestingLayersModalAndNoInput) {
    WindowSet set{Resources{}};
    Recorder recorder;
    WindowDesc below = desc(1, kUser, 0, 0, 640, 480);
    below.children.push_back(desc(2, kPushButton, 0, 0, 100, 100));
    WindowDesc disabledParent = desc(3, kUser, 200, 0, 100, 100, 0);
    disabledParent.children.push_back(desc(4, kPushButton, 0, 0, 50, 50));
    below.children.push_back(disabledParent);
    Window* back = set.create(below, recorder.handler());
    WindowDesc glass = desc(5, kUser, 0, 0, 150, 150, status::kEnabled | status::kNoInput);
    glass.children.push_back(desc(6, kPushButton, 120, 120, 20, 20));
    glass.children.push_back(desc(7, kPushButton, 125, 125, 20, 20)); // overlaps 6, later: takes the click
    Window* front = set.create(glass, recorder.handler());

    EXPECT_EQ(set.hitTest(50, 50, true), back->find(2));
    EXPECT_EQ(set.hitTest(130, 130, true), front->find(7));
    EXPECT_EQ(set.hitTest(210, 10, true), back); // the disabled parent hides its child
    EXPECT_EQ(set.hitTest(210, 10, false), back->find(4));
    set.handleEvent(mouse(SDL_EVENT_MOUSE_MOTION, 210, 10), 640, 480);
    EXPECT_EQ(set.hover, back->find(4));

    set.modal = front;
    EXPECT_FALSE(click(set, 50, 50));
    EXPECT_TRUE(click(set, 130, 130));
    EXPECT_EQ(recorder.messages, (std::vector<Message>{{front, kClick, front->find(7)}}));
}

TEST(Routing, MouseTrackingLightsAndCancels) {
    WindowSet set{Resources{}};
    Recorder recorder;
    WindowDesc root = desc(1, kUser, 0, 0, 640, 480);
    WindowDesc button = desc(2, kPushButton, 0, 0, 100, 100);
    button.style = style::kMouseTrack;
    root.children.push_back(button);
    Window* top = set.create(root, recorder.handler());
    Window* b = top->find(2);
    set.handleEvent(mouse(SDL_EVENT_MOUSE_MOTION, 50, 50), 640, 480);
    EXPECT_EQ(b->state, kLit);
    set.handleEvent(mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 50, 50), 640, 480);
    set.handleEvent(mouse(SDL_EVENT_MOUSE_MOTION, 200, 200), 640, 480);
    EXPECT_EQ(b->state, 0u);
    set.handleEvent(mouse(SDL_EVENT_MOUSE_MOTION, 50, 50), 640, 480);
    set.handleEvent(mouse(SDL_EVENT_MOUSE_BUTTON_UP, 50, 50), 640, 480);
    EXPECT_EQ(recorder.messages, (std::vector<Message>{{top, kMouseOn, b}, {top, kMouseOff, b}, {top, kMouseOn, b}}));
}

TEST(Routing, ADialogShowsTheButtonsOfItsMaskAndHidesTheRest) {
    WindowSet set{Resources{}};
    Recorder recorder;
    WindowDesc root = desc(1, kUser, 0, 0, 300, 200);
    for (const std::uint32_t id : {kDialogOkId, kDialogCancelId, kDialogNoId, kDialogYesId})
        root.children.push_back(desc(id, kPushButton, 0, 0, 50, 20));
    Window* dialog = set.create(root, recorder.handler());
    struct Case {
        unsigned mask;
        bool ok, cancel, yes, no;
    };
    for (const Case c : {Case{dialog_button::kOk, true, false, false, false},
                         Case{dialog_button::kOk | dialog_button::kCancel, true, true, false, false},
                         Case{dialog_button::kYes | dialog_button::kNo | 0x20, false, false, true, true},
                         Case{0, false, false, false, false}}) {
        dialog->showDialogButtons(c.mask);
        EXPECT_EQ(!dialog->find(kDialogOkId)->has(status::kHidden), c.ok) << c.mask;
        EXPECT_EQ(!dialog->find(kDialogCancelId)->has(status::kHidden), c.cancel) << c.mask;
        EXPECT_EQ(!dialog->find(kDialogYesId)->has(status::kHidden), c.yes) << c.mask;
        EXPECT_EQ(!dialog->find(kDialogNoId)->has(status::kHidden), c.no) << c.mask;
    }
}

TEST(Slides, ClockStepsEvery33Milliseconds) {
    WindowSet set{Resources{}};
    std::vector<std::uint32_t> sounds;
    set.resources.playSound = [&](std::uint32_t id) { sounds.push_back(id); };
    Window* w = set.create(desc(1, kUser, 100, 40, 10, 10), {});
    set.slideIn(w, 100, -200, 0, 1, 0, -1);
    const std::pair<std::uint64_t, int> steps[] = {{1000, -200}, {1032, -200}, {1033, -199}, {1100, -197}};
    for (const auto& [now, y] : steps) {
        set.update(now);
        EXPECT_EQ(w->y, y) << now;
    }
    // A clock that goes backwards steps nothing and restarts from there.
    set.update(50);
    EXPECT_EQ(w->y, -197);
    EXPECT_EQ(set.lastStep, 50u);
    set.update(83);
    EXPECT_EQ(w->y, -196);
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{kSoundSlideIn}));
}

TEST(Slides, ReachHomeAndSlideOut) {
    for (const auto& [step, steps] : {std::pair{12, 20}, std::pair{13, 19}}) {
        WindowSet set{Resources{}};
        Window* w = set.create(desc(1, kUser, 100, 40, 10, 10), {});
        Slide* slide = set.slideIn(w, 100, -200, 0, step, 0, -50);
        set.update(1);
        int taken = 0;
        while (set.sliding()) {
            set.update(1 + 33 * static_cast<std::uint64_t>(++taken));
            ASSERT_LE(taken, 100);
        }
        EXPECT_EQ(taken, steps) << step;
        EXPECT_EQ(w->y, 40);
        EXPECT_EQ(w->x, 100);

        // Out again; the completion function closes the window after the steps.
        int ran = 0;
        set.slideOut(slide, [&] {
            ++ran;
            EXPECT_EQ(w->y, -200);
            set.close(w);
        });
        set.update(1 + 33 * static_cast<std::uint64_t>(taken + 10));
        EXPECT_EQ(ran, 1);
        EXPECT_TRUE(set.windows.empty());
        EXPECT_TRUE(set.slides.empty());
    }
    WindowSet set{Resources{}};
    bool ran = false;
    set.slideOut(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace qorsdl::gui
