// The options screen on the fixture's window files: what is built from the
// stock files, the values it shows, what its controls change, closing, the
// tooltips, and window files that cannot be read.
#include "qorsdl/src/windows/options_window.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/gui/options_windows.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <limits>

#include <fstream>

namespace qorsdl {
namespace {

using Extras = OptionsWindow::Extras;

class OptionsWindowTest : public ::testing::Test {
protected:
    OptionsWindowTest() : target(640, 480) {
        font = Font::load(target.renderer, folder.path());
        qor::testdata::writeOptionsWindows(folder.path());
        gui::Resources resources;
        resources.font = font.get();
        resources.playSound = [this](std::uint32_t id) { sounds.push_back(id); };
        OptionsWindow::Callbacks callbacks;
        callbacks.configChanged = [this](const qor::config::Config& c) { changed.push_back(c); };
        callbacks.configClosed = [this](const qor::config::Config& c) { closedWith.push_back(c); };
        callbacks.openBindings = [this] { ++bindingsOpened; };
        callbacks.extrasChanged = [this](const Extras& e) { extrasSeen.push_back(e); };
        callbacks.soundChanged = [this](const OptionsWindow::SoundSwitches& s) { soundSeen.push_back(s); };
        window = std::make_unique<OptionsWindow>(resources, folder.path(), std::move(callbacks));
        window->log = [this](const std::string& line) { logged.push_back(line); };
    }
    void open(const qor::config::Config& settings = {}, const Extras& extras = {}, bool inGame = false) {
        window->open(settings, inGame, extras, {true, true, true});
        ASSERT_TRUE(window->isOpen) << (logged.empty() ? "" : logged.back());
    }
    gui::Window& at(std::uint32_t id) {
        gui::Window* w = window->options ? window->options->find(id) : nullptr;
        if (!w && window->advanced)
            w = window->advanced->find(id);
        EXPECT_NE(w, nullptr) << id;
        static gui::Window* none = nullptr;
        return w ? *w : *none;
    }
    bool has(std::uint32_t id) {
        return (window->options && window->options->find(id)) || (window->advanced && window->advanced->find(id));
    }
    bool hidden(std::uint32_t id) { return at(id).has(gui::status::kHidden); }
    bool checked(std::uint32_t id) { return (at(id).state & gui::kPressed) != 0; }
    bool click(std::uint32_t id) {
        auto& w = at(id);
        if (w.type == gui::kCheckBox)
            w.state ^= gui::kPressed; // as the toolkit does before it tells
        return window->onMessage(gui::kClick, w);
    }
    void slide(std::uint32_t id, int value) {
        at(id).value = value;
        window->onMessage(gui::kSliderMoved, at(id));
    }

    qor::testdata::TempFolder folder;
    test::SoftwareTarget target;
    std::unique_ptr<Font> font;
    std::unique_ptr<OptionsWindow> window;
    std::vector<std::uint32_t> sounds;
    std::vector<qor::config::Config> changed, closedWith;
    std::vector<Extras> extrasSeen;
    std::vector<OptionsWindow::SoundSwitches> soundSeen;
    std::vector<std::string> logged;
    int bindingsOpened = 0;
};

// From the fourteen stock boxes five stay, in their file order on their
// pages; the added rows follow; the drop-downs, the mouse row and the tabs
// stand where their template puts them.
TEST_F(OptionsWindowTest, BuildsBothWindowsFromTheStockFiles) {
    open();
    const int tx = 10; // the fixture's template 2040
    for (std::uint32_t id : {2010u, 2014u, 2017u, 2020u, 2021u, 2022u, 2031u, 2032u, 2033u})
        EXPECT_FALSE(window->advanced->find(id)) << id;
    const std::vector<std::pair<std::uint32_t, int>> rows{
        {2015, 25},  {2041, 45},  {2901, 65},  {2902, 85},  {2903, 105}, {2905, 125}, {2907, 145},
        {2906, 165}, {2908, 185}, {2920, 205}, {2910, 225}, {2930, 245}, {2012, 25},  {2016, 45},
        {2040, 65},  {2900, 85},  {2904, 105}, {2909, 125}, {2950, 145}};
    for (const auto& [id, y] : rows) {
        EXPECT_EQ(at(id).y, y) << id;
        EXPECT_EQ(at(id).x, tx) << id;
    }
    EXPECT_EQ(at(2906).text, "Mouse Acceleration");
    EXPECT_EQ(at(2040).text, "advidopt.wnd:RenderGUI"); // a stock box keeps its key
    // The Smoothing row and its list.
    EXPECT_EQ(at(2910).width, 64);
    EXPECT_EQ(at(2910).text, "Smooth Motion");
    EXPECT_EQ(at(2950).text, "Weather Effects");
    EXPECT_EQ(at(2910).type, gui::kStaticText);
    const auto& smoothing = at(2911);
    EXPECT_EQ((std::array<int, 4>{smoothing.x, smoothing.y, smoothing.width, smoothing.height}),
              (std::array<int, 4>{tx + 66, 224, 114, 17}));
    EXPECT_TRUE(smoothing.dropDown);
    EXPECT_EQ(smoothing.enabledColor, 0x286E96u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(at(2912 + j).y, 241 + 17 * j);
        EXPECT_TRUE(hidden(2912 + j));
    }
    EXPECT_EQ(at(2951).width, 178 - 108);
    const auto& mouse = at(2921);
    EXPECT_EQ((std::array<int, 4>{mouse.x, mouse.y, mouse.width, mouse.height}),
              (std::array<int, 4>{tx + 92, 206, 88, 13}));
    EXPECT_EQ(std::get<gui::SliderData>(mouse.data), (gui::SliderData{25, 300}));
    EXPECT_EQ(at(2920).width, 90);
    // The tabs: the server options' look, always shown.
    EXPECT_EQ((std::array<int, 3>{at(2940).x, at(2941).x, at(2940).y}), (std::array<int, 3>{0, 85, 0}));
    EXPECT_EQ(at(2940).enabledColor, 0x2060A0u);
    EXPECT_TRUE(at(2940).children.empty());
    EXPECT_EQ(at(2941).text, "More");
    for (int page : {1, 0}) {
        window->showPage(page);
        EXPECT_FALSE(hidden(2940));
        EXPECT_FALSE(hidden(2941));
        EXPECT_EQ(hidden(2012), page == 0);
        EXPECT_EQ(hidden(2015), page == 1);
        EXPECT_EQ(checked(2940), page == 0);
        // The selected tab is drawn over the other: it comes first.
        const auto& kids = window->advanced->children;
        const auto pos = [&](std::uint32_t id) {
            return std::find_if(kids.begin(), kids.end(), [id](const auto& c) { return c->id == id; }) - kids.begin();
        };
        EXPECT_LT(pos(page == 0 ? 2940 : 2941), pos(page == 0 ? 2941 : 2940));
    }
    EXPECT_TRUE(hidden(2099));
    EXPECT_TRUE(window->advanced->has(gui::status::kAbove));
    // The stock window: the mode controls replaced by a drop-down whose
    // items come first among the root's children.
    for (std::uint32_t id : {321u, 322u, 323u, 324u})
        EXPECT_FALSE(has(id)) << id;
    // The fixture's first mode control sits at 190, under the title row.
    constexpr int modeTop = 190;
    EXPECT_EQ(at(326).height, 17);
    EXPECT_EQ(at(326).y, modeTop);
    EXPECT_EQ(window->options->children.front()->id, 3260u);
    EXPECT_EQ(window->options->children.back()->id, 326u);
    EXPECT_EQ(at(3264).y, modeTop + 17 * 5);
    EXPECT_EQ(at(3264).text, "1376 X 576 (21:9)");
    EXPECT_EQ((std::array<int, 2>{window->options->x, window->options->y}), (std::array<int, 2>{0, 0}));
}

// What the controls show of the settings and the Extras.
TEST_F(OptionsWindowTest, ShowsTheValues) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> settings;
        std::string modeText;
        std::array<int, 3> volumes;
        bool glowChecked;
        int sizeChecked; // the checked video-size control, 0 for none
    };
    const std::vector<Case> cases{
        {{}, "1024 X 576 (16:9)", {16384, 16384, 16384}, true, 314},
        {{{"VideoMode", "800 600 32"},
          {"FXVolume", "20000"},
          {"DialogVolume", "-5"},
          {"MusicVolume", ""},
          {"RenderGlow", "abc"},
          {"VideoSize", "75"}},
         "800 X 600",
         {16384, 0, 16384},
         false,
         312},
        {{{"VideoMode", "1280 720 16"}, {"FXVolume", "12x"}, {"RenderGlow", "1"}, {"VideoSize", "70"}},
         "",
         {12, 16384, 16384},
         true,
         0},
        {{{"VideoMode", "0 600"}, {"RenderGlow", ""}}, "1024 X 576 (16:9)", {16384, 16384, 16384}, true, 314},
    };
    for (const auto& c : cases) {
        qor::config::Config settings;
        for (const auto& [k, v] : c.settings)
            settings.set(k, v);
        open(settings);
        EXPECT_EQ(at(326).text, c.modeText);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(at(351 + i).value, c.volumes[i]) << i;
            EXPECT_EQ(std::get<gui::SliderData>(at(351 + i).data), (gui::SliderData{0, 16384}));
            EXPECT_EQ(at(351 + i).enabledImage, "OptionsVolumeSlider");
        }
        EXPECT_EQ(checked(2015), c.glowChecked);
        EXPECT_TRUE(checked(2016)); // missing: checked
        for (std::uint32_t id = 311; id <= 314; ++id)
            EXPECT_EQ(checked(id), static_cast<int>(id) == c.sizeChecked) << id;
        EXPECT_TRUE(checked(332));
        EXPECT_FALSE(at(331).enabled());
        EXPECT_TRUE(at(332).enabled()); // in the menus
        window->close();
    }
    // Choice texts clamp; the GPU's and the pack's boxes grey without them.
    Extras extras;
    extras.smoothing = 7;
    extras.display = -1;
    extras.hdSpellFx = true;
    open({}, extras, true);
    EXPECT_EQ(at(2911).text, "Lock to 30 FPS");
    EXPECT_EQ(at(2931).text, "Windowed");
    EXPECT_TRUE(checked(2904));
    EXPECT_FALSE(checked(2905));
    EXPECT_FALSE(at(332).enabled()); // in a game
    const std::uint32_t textColour = at(2900).textColor;
    for (std::uint32_t id : {2901u, 2902u, 2903u, 2904u, 2951u, 2905u}) {
        EXPECT_FALSE(at(id).enabled()) << id;
        EXPECT_EQ(at(id).textColor, 0x6E6E6Eu) << id;
    }
    EXPECT_TRUE(at(2900).enabled());
    window->setEnabled(2905, true);
    EXPECT_EQ(at(2905).textColor, textColour);
    EXPECT_EQ(at(2920).text, "Mouse x1.00");
}

TEST_F(OptionsWindowTest, ControlsChangeTheSettings) {
    Extras extras;
    extras.gpuRenderer = true;
    open({}, extras);
    // The video-mode list: opened by its button, a choice writes the mode.
    EXPECT_TRUE(click(326));
    EXPECT_FALSE(hidden(3260));
    EXPECT_TRUE(click(3260));
    EXPECT_TRUE(hidden(3260));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed.back().get("VideoMode"), "640 480 16");
    EXPECT_EQ(at(326).text, "640 X 480");
    EXPECT_EQ(sounds.back(), 921u); // ShellClick in the stock window

    // The effects slider: to 0 switches effects off once; back on plays the
    // new volume; further moves only play it.
    sounds.clear();
    slide(351, 0);
    EXPECT_FALSE(checked(361));
    ASSERT_EQ(soundSeen.size(), 1u);
    EXPECT_EQ(soundSeen.back(), (OptionsWindow::SoundSwitches{false, true, true}));
    EXPECT_TRUE(sounds.empty());
    slide(351, 100);
    EXPECT_TRUE(checked(361));
    EXPECT_EQ(soundSeen.size(), 2u);
    slide(351, 200);
    EXPECT_EQ(soundSeen.size(), 2u);
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{768, 768}));
    EXPECT_EQ(changed.back().get("FXVolume"), "200");
    slide(353, 0); // music off: no lever sound
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_EQ(soundSeen.back(), (OptionsWindow::SoundSwitches{true, true, false}));

    // The mouse slider snaps to fives within 25 to 300.
    for (const auto& [moved, stored] : std::vector<std::pair<int, int>>{{24, 25}, {101, 100}, {298, 300}}) {
        slide(2921, moved);
        EXPECT_EQ(at(2921).value, stored);
        EXPECT_EQ(window->extras.mouseSpeed, stored);
    }
    EXPECT_EQ(at(2920).text, "Mouse x3.00");
    const std::size_t seen = extrasSeen.size();
    slide(2921, 301); // snaps to what is stored: no change reported
    EXPECT_EQ(extrasSeen.size(), seen);

    // Boxes, switches and sizes.
    click(2907);
    EXPECT_FALSE(extrasSeen.back().killFeed);
    EXPECT_EQ(sounds.back(), 766u); // ButtonPress in the advanced window
    click(2015);
    EXPECT_EQ(changed.back().get("RenderGlow"), "0");
    click(362);
    EXPECT_EQ(soundSeen.back()[1], false);
    click(313);
    EXPECT_EQ(changed.back().get("VideoSize"), "85");

    // Choice lists: one open at a time; an open list disables the buttons
    // it covers (the Display button below Smoothing), not its own.
    click(2911);
    EXPECT_FALSE(hidden(2912));
    EXPECT_FALSE(at(2931).enabled());
    EXPECT_TRUE(at(2911).enabled());
    click(2911);
    EXPECT_TRUE(hidden(2912));
    EXPECT_TRUE(at(2931).enabled());
    click(2911);
    click(2931); // moves the open list
    EXPECT_TRUE(hidden(2912));
    EXPECT_FALSE(hidden(2932));
    click(2934);
    EXPECT_TRUE(hidden(2932));
    EXPECT_EQ(extrasSeen.back().display, 2);
    EXPECT_EQ(at(2931).text, "Fullscreen");
    click(2911);
    click(2901); // another control closes the lists
    EXPECT_TRUE(hidden(2912));
    EXPECT_TRUE(at(2931).enabled());

    // The tabs switch pages.
    click(2941);
    EXPECT_FALSE(hidden(2909));
    EXPECT_TRUE(hidden(2907));
}

TEST_F(OptionsWindowTest, ThreeDViewEditsItsOwnMouseSpeed) {
    Extras extras;
    extras.view3dActive = true;
    extras.mouseSpeed3D = 100;
    extras.mouseSpeed = 250;
    open({}, extras);
    EXPECT_EQ(at(2920).text, "3D Mouse x1.00");
    EXPECT_EQ(at(2921).value, 100);
    slide(2921, 152);
    EXPECT_EQ(window->extras.mouseSpeed3D, 150);
    EXPECT_EQ(window->extras.mouseSpeed, 250);
    EXPECT_EQ(at(2920).text, "3D Mouse x1.50");
}

TEST_F(OptionsWindowTest, ClosingAndEscape) {
    window->close(); // closed: nothing
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(closedWith.empty());
    SDL_Event esc{};
    esc.type = SDL_EVENT_KEY_DOWN;
    esc.key.key = SDLK_ESCAPE;
    EXPECT_FALSE(window->handleEvent(esc, 640, 480));

    open();
    at(2907).state ^= gui::kPressed;
    window->open({}, true, {}, {false, false, false}); // open while open: nothing
    EXPECT_FALSE(window->inGame);
    EXPECT_TRUE(window->sound[0]);
    esc.key.repeat = true;
    EXPECT_TRUE(window->handleEvent(esc, 640, 480)); // a repeat goes to the windows
    EXPECT_TRUE(window->isOpen);
    esc.key.repeat = false;
    EXPECT_TRUE(window->handleEvent(esc, 640, 480));
    EXPECT_FALSE(window->isOpen);
    EXPECT_EQ(sounds.back(), 923u); // ShellSlideOut in the menus
    EXPECT_EQ(closedWith.size(), 1u);
    EXPECT_EQ(window->options, nullptr);

    // 371 closes at the next update, in a game with ShellClick; 341 then
    // opens the key bindings.
    open({}, {}, true);
    EXPECT_TRUE(click(371));
    EXPECT_TRUE(window->isOpen);
    window->update(1000);
    EXPECT_FALSE(window->isOpen);
    EXPECT_EQ(sounds.back(), 921u);
    EXPECT_EQ(closedWith.size(), 2u);
    open();
    click(341);
    window->update(2000);
    EXPECT_FALSE(window->isOpen);
    EXPECT_EQ(bindingsOpened, 1);
}

TEST_F(OptionsWindowTest, Tooltips) {
    EXPECT_EQ(window->tooltip(), "");
    open();
    window->hover = &at(351);
    EXPECT_EQ(window->tooltip(), ""); // the stock window's controls have none
    window->hover = &at(2931);
    EXPECT_EQ(window->tooltip(), OptionsWindow::tooltipText(2930));
    EXPECT_EQ(window->tooltip().substr(0, 24), "How the game is shown: i");
    for (std::uint32_t id : {2899u, 2916u, 2929u, 2935u, 2942u, 2949u, 2955u})
        EXPECT_EQ(OptionsWindow::tooltipText(id), "") << id;
    for (std::uint32_t id = 2900; id <= 2915; ++id)
        EXPECT_NE(OptionsWindow::tooltipText(id), "") << id;
    EXPECT_EQ(OptionsWindow::tooltipText(2954), "Off: no weather is drawn.");
    window->close();
    EXPECT_EQ(window->tooltip(), "");
}

// Tips shows and stores its Extras member (the settings file keeps it
// across runs); Blood, which can't be switched, is grey; the video mode says
// when the window shows the game's picture scaled.
TEST_F(OptionsWindowTest, TipsBloodAndTheWindowsSize) {
    Extras extras;
    extras.tips = false;
    extras.windowWidth = 1280;
    extras.windowHeight = 800;
    open({}, extras);
    EXPECT_FALSE(checked(332));
    EXPECT_TRUE(click(332));
    ASSERT_FALSE(extrasSeen.empty());
    EXPECT_TRUE(extrasSeen.back().tips);
    EXPECT_TRUE(click(332));
    EXPECT_FALSE(extrasSeen.back().tips);
    EXPECT_TRUE(changed.empty()) << "no stock setting changes";
    EXPECT_FALSE(at(331).enabled());
    EXPECT_EQ(at(331).textColor, 0x6E6E6Eu);
    EXPECT_EQ(at(326).text, "1024 X 576 in 1280 X 800");
    EXPECT_TRUE(click(326));
    EXPECT_TRUE(click(3262));
    EXPECT_EQ(at(326).text, "1024 X 768 in 1280 X 800");
    window->close();

    extras.tips = true;
    extras.windowWidth = 1024;
    extras.windowHeight = 576;
    open({}, extras);
    EXPECT_TRUE(checked(332));
    EXPECT_EQ(at(326).text, "1024 X 576 (16:9)") << "the window is the mode's size";
    window->close();
    // The acceleration box's tooltip tells what the setting does here.
    const std::string accel(OptionsWindow::tooltipText(2906));
    EXPECT_NE(accel.find("On: the mouse speeds up the pointer"), std::string::npos) << accel;
    EXPECT_EQ(accel.find("Windows"), std::string::npos) << accel;
}

// A window file that is missing or does not parse: one log line, closed,
// nothing built, events left alone; missing templates leave out only what
// is built from them.
TEST_F(OptionsWindowTest, BadWindowFiles) {
    struct Case {
        const char* file;
        const char* text; // null: the file is removed
    };
    for (const Case c : {Case{"Options.wnd", nullptr}, Case{"advidopt.wnd", "no window here"},
                         Case{"servopts.wnd", "ENABLEDCOLOR = 1 2 3\n"}}) {
        qor::testdata::writeOptionsWindows(folder.path());
        if (c.text)
            std::ofstream(folder.path() / c.file) << c.text;
        else
            std::filesystem::remove(folder.path() / c.file);
        logged.clear();
        window->open({}, false, {}, {true, true, true});
        EXPECT_FALSE(window->isOpen) << c.file;
        ASSERT_EQ(logged.size(), 1u) << c.file;
        EXPECT_EQ(logged[0].substr(0, 9), "options: ") << c.file;
        EXPECT_TRUE(window->windows.empty()) << c.file;
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        EXPECT_FALSE(window->handleEvent(e, 640, 480));
    }
    // No templates: the files' trees as they are.
    qor::testdata::writeOptionsWindows(folder.path());
    auto options = qor::testdata::optionsWindow();
    std::erase_if(options.children, [](const gui::WindowDesc& d) { return d.id == 321; });
    qor::testdata::writeWindowFileTo(folder.path(), "Options.wnd", options);
    auto advanced = qor::testdata::advancedOptionsWindow();
    std::erase_if(advanced.children, [](const gui::WindowDesc& d) { return d.id == 2040; });
    qor::testdata::writeWindowFileTo(folder.path(), "advidopt.wnd", advanced);
    open();
    EXPECT_FALSE(has(326));
    EXPECT_TRUE(has(322));
    EXPECT_FALSE(has(2900));
    EXPECT_TRUE(has(2010));
    click(2015);
    EXPECT_EQ(changed.back().get("RenderGlow"), "0");
}

// Templates placed at the edge of the 32-bit range: the copies placed
// from them stop at the edge.
TEST_F(OptionsWindowTest, TemplatesAtTheEdgeOfTheRange) {
    auto options = qor::testdata::optionsWindow();
    options.find(321)->y = INT32_MAX - 20;
    qor::testdata::writeWindowFileTo(folder.path(), "Options.wnd", options);
    auto advanced = qor::testdata::advancedOptionsWindow();
    advanced.find(2040)->x = INT32_MAX - 50;
    qor::testdata::writeWindowFileTo(folder.path(), "advidopt.wnd", advanced);
    open();
    EXPECT_EQ(at(3260).y, INT32_MAX - 3);
    EXPECT_EQ(at(3264).y, INT32_MAX);
    EXPECT_EQ(at(2921).x, INT32_MAX);
    EXPECT_EQ(at(2911).x, INT32_MAX);
    window->draw(target.renderer, 640, 480);
}

// Drawn on the software renderer: the stock window at the corner in its
// background colour, the advanced window where its file puts it, the Smoothing
// list's items over it once opened.
TEST_F(OptionsWindowTest, Screenshot) {
    open();
    window->draw(target.renderer, 640, 480);
    const auto px = [&](int x, int y) {
        const auto p = target.pixel(x, y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(px(370, 390), (std::array<int, 3>{0x30, 0x24, 0x18})); // Options.wnd's root, from (0, 0)
    EXPECT_EQ(px(615, 275), (std::array<int, 3>{0x18, 0x18, 0x30})); // advidopt.wnd's root
    EXPECT_EQ(px(420 + 195, 40 + 300), (std::array<int, 3>{0, 0, 0}));
    // The first volume slider's groove under its knob: its dark inside and
    // its edge, along the slider's whole length.
    for (const int x : {30, 100, 190}) {
        EXPECT_EQ(px(x, 50 + 7), (std::array<int, 3>{0x04, 0x06, 0x08})) << x;
        EXPECT_EQ(px(x, 50 + 3), (std::array<int, 3>{0xA0, 0x78, 0x3C})) << x;
    }
    // Where the third Smoothing item opens: the window's own colour first.
    EXPECT_EQ(px(420 + 150, 40 + 276), (std::array<int, 3>{0x18, 0x18, 0x30}));
    click(2911);
    target.clear();
    window->draw(target.renderer, 640, 480);
    EXPECT_NE(px(420 + 150, 40 + 276), (std::array<int, 3>{0x18, 0x18, 0x30})); // the item over it
}

TEST(OptionsWindowPages, TheAdvancedPageHoldsTheListedControls) {
    for (const int id : {2012, 2016, 2040, 2900, 2904, 2909, 2950, 2951})
        EXPECT_EQ(OptionsWindow::pageOf(static_cast<std::uint32_t>(id)), 1) << id;
    for (const int id : {2011, 2013, 2041, 2899, 2905, 2952, 0})
        EXPECT_EQ(OptionsWindow::pageOf(static_cast<std::uint32_t>(id)), 0) << id;
    // The column rule itself, negative ids included.
    for (const int id : {2012, 2016, 2040, 2900, 2904, 2909, 2950, 2951})
        EXPECT_EQ(optionsColumn(id), 1) << id;
    for (const int id : {2011, 2013, 2041, 2899, 2905, 2952, -1, -2012, std::numeric_limits<int>::min()})
        EXPECT_EQ(optionsColumn(id), 0) << id;
    EXPECT_EQ(OptionsWindow::pageOf(0xFFFFFFFFu), 0);
}

} // namespace
} // namespace qorsdl
