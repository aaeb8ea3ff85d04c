#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include "qorsdl/src/gui/window_file.h"

#include <gtest/gtest.h>

namespace qorsdl::test {
namespace {

using SO = ServerOptions;

TEST(ServerOptionsFixtureTest, WindowFilesReadBack) {
    ServerOptionsFixture f;
    const gui::WindowDesc servopts = gui::loadWindowFile(f.folder.path() / "servopts.wnd");
    for (std::uint32_t id : {10101u, 10114u, 10119u, 10120u, 10134u, 10135u, 10141u, 10145u, 10150u, 10159u, 10160u,
                             10182u, 10183u, 10197u, 10199u})
        EXPECT_NE(servopts.find(id), nullptr) << id;
    const gui::WindowDesc dlg = gui::loadWindowFile(f.folder.path() / "dlg.wnd");
    for (std::uint32_t id : {4001u, 4002u, 4004u, 4005u, 4006u, 4007u, 4008u})
        EXPECT_NE(dlg.find(id), nullptr) << id;
}

TEST(ServerOptionsTest, ToggleOpensThenClosesWithItsSound) {
    ServerOptionsFixture f;
    f.make().toggle();
    ASSERT_TRUE(f.options->isOpen());
    EXPECT_TRUE(f.sounds.empty());
    EXPECT_EQ(f.host.count("windowOpened"), 1);
    EXPECT_EQ(f.host.opened.at(0).gameName, "Game");

    f.options->toggle();
    EXPECT_FALSE(f.options->isOpen());
    EXPECT_EQ(f.sounds, std::vector<std::uint32_t>{SO::kSoundClose});
    EXPECT_EQ(f.host.count("windowClosed"), 1);
    EXPECT_TRUE(f.options->windows.windows.empty());
    // Closed, the record is the empty one.
    const SO::SettingsWindow closed = f.options->windowState();
    EXPECT_EQ(closed.gameName, "");
    EXPECT_EQ(closed.modeWord, SO::kArena);
    EXPECT_EQ(closed.weapons, 0xFFFFFFFFu);
    EXPECT_FALSE(closed.lessonLimit || closed.timeLimit || closed.mapText);
}

TEST(ServerOptionsTest, NothingOpensWithoutHostSettingsAndAMissingFileIsPassedOn) {
    ServerOptionsFixture f;
    f.make().callbacks.hostSettings = nullptr;
    f.options->open();
    EXPECT_FALSE(f.options->isOpen());

    ServerOptionsFixture g;
    std::filesystem::remove(g.folder / "servopts.wnd");
    EXPECT_ANY_THROW(g.open());
    EXPECT_FALSE(g.options->isOpen());
}

TEST(ServerOptionsTest, OpeningFillsTheWindowFromTheHost) {
    ServerOptionsFixture f;
    f.open();
    EXPECT_EQ(f.at(10101).entryText, u"Game");
    EXPECT_EQ(f.at(10110).text, "Teams: 2");
    EXPECT_TRUE(f.at(10160).state & gui::kPressed);
    // Not a chat game at opening: the chat box is offered, the type button not.
    EXPECT_TRUE(f.shown(10122));
    EXPECT_FALSE(f.shown(10119));
    EXPECT_EQ(f.at(10119).text, "CTF");
    EXPECT_EQ(f.rows(10114), (std::vector<std::string>{"Arena1\t2-8", "Field\t4-16"}));
    EXPECT_EQ(f.at(10114).selectedRow, 0);
    EXPECT_EQ(f.at(10134).entryText, u"10");
    EXPECT_EQ(f.at(10135).entryText, u"15");
    EXPECT_EQ(f.at(10118).text, "Game type: CTF");
    EXPECT_EQ(f.at(10121).text, "Settings: Arena1");
    EXPECT_EQ(f.at(10182).enabledImage, "UISlider");
    EXPECT_TRUE(f.shown(10145));
    EXPECT_FALSE(f.shown(10149));

    const SO::SettingsWindow state = f.options->windowState();
    EXPECT_EQ(state.modeWord, SO::kCtf);
    EXPECT_EQ(state.lessonLimit, std::optional<std::uint16_t>(10));
    EXPECT_EQ(state.timeLimit, std::optional<std::int32_t>(15));
    EXPECT_EQ(state.mapText, std::optional<std::string>("Arena1\t2-8"));
    EXPECT_EQ(state.flagByte, 0);
}

TEST(ServerOptionsTest, TheHostsNameFillsTheEntryCutToItsLengthNeverInsideACharacter) {
    // The name entry takes 31 UTF-16 units; U+1F600 takes two of them.
    const std::string a29(29, 'A'), a30(30, 'A'), a31(31, 'A');
    const struct {
        std::string name;
        std::u16string shown;
    } cases[] = {
        {a31, std::u16string(31, u'A')},
        {a31 + "B", std::u16string(31, u'A')},
        {a29 + "\xF0\x9F\x98\x80", std::u16string(29, u'A') + u"\U0001F600"},
        {a30 + "\xF0\x9F\x98\x80", std::u16string(30, u'A')},
    };
    for (const auto& c : cases) {
        ServerOptionsFixture f;
        f.host.settings.gameName = c.name;
        f.open();
        EXPECT_EQ(f.at(10101).entryText, c.shown) << c.name;
    }
}

TEST(ServerOptionsTest, ASpecialModeKeepsEveryEditFromTheHost) {
    ServerOptionsFixture f;
    f.host.modeName = "Siege";
    f.open();
    EXPECT_FALSE(f.shown(10145));
    EXPECT_TRUE(f.shown(10149));
    EXPECT_EQ(f.rows(10114), std::vector<std::string>{"Arena1"});
    EXPECT_EQ(f.host.count("mapList"), 0);
    for (std::uint32_t id : {10122u, 10141u, 10152u, 12100u, 10183u, 10197u, 10199u}) {
        EXPECT_TRUE(f.at(id).greyed) << id;
        EXPECT_FALSE(f.at(id).enabled()) << id;
    }
    EXPECT_TRUE(f.at(10114).greyed); // inside 10183
    EXPECT_EQ(f.at(12100).tooltip, "Not in a Siege game");
    EXPECT_EQ(f.at(10118).text, "Game type: Siege");
    EXPECT_EQ(f.at(10117).text, "Co-op: set the name and access, then click OK");

    f.type(10134, u"7");
    f.click(10145); // hidden, and refused all the same
    f.frame();
    f.type(10101, u"Renamed");
    EXPECT_EQ(f.host.last("setGameName"), "Renamed");
    f.click(10149);
    f.frame();
    EXPECT_FALSE(f.options->isOpen());
    for (const char* member : {"windowOpened", "windowChanged", "windowClosed", "editSettings", "startGame"})
        EXPECT_EQ(f.host.count(member), 0) << member;
}

TEST(ServerOptionsTest, UpdateRunsQueuedWorkThenTellsTheHostTheWindow) {
    ServerOptionsFixture f;
    f.open();
    f.host.forget();
    f.click(10146); // close: queued, the handler returns first
    EXPECT_TRUE(f.options->isOpen());
    f.frame();
    EXPECT_FALSE(f.options->isOpen());
    EXPECT_EQ(f.host.sequence(), std::vector<std::string>{"windowClosed"});

    f.options->open();
    f.host.forget();
    f.frame();
    f.frame();
    EXPECT_EQ(f.host.count("windowChanged"), 2);
}

TEST(ServerOptionsTest, RunDeferredLeavesWorkQueuedWhileRunningForTheNextTime) {
    ServerOptionsFixture f;
    f.make();
    std::vector<int> order;
    f.options->deferred.push_back([&] {
        order.push_back(1);
        f.options->deferred.push_back([&] { order.push_back(3); });
    });
    f.options->deferred.push_back([&] { order.push_back(2); });
    f.options->runDeferred();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    f.options->runDeferred();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ServerOptionsTest, StartSendsTheWholeSettingsCutToTheirFields) {
    ServerOptionsFixture f;
    f.host.rules.weapons = 0x1234;
    f.open();
    f.at(10101).entryText = u"ABCDEFGHIJKLMNOPQRST"; // 20 characters
    f.at(10134).entryText = u"70000";
    f.at(10135).entryText = u"-4";
    f.click(10145);
    f.frame();
    EXPECT_FALSE(f.options->isOpen());
    ASSERT_EQ(f.host.started.size(), 1u);
    const SO::ServerSettings& s = f.host.started[0];
    EXPECT_EQ(s.gameName, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(s.lessonLimit, 65535);
    EXPECT_EQ(s.timeLimit, 0);
    EXPECT_EQ(s.mapName, "Arena1");
    EXPECT_EQ(s.modeFlags, SO::kCtf);
    EXPECT_TRUE(s.teamPlay);
    ASSERT_TRUE(s.rules);
    EXPECT_EQ(s.rules->weapons, 0x1234u);
    // The window's record went first, as typed.
    ASSERT_EQ(f.host.committed.size(), 1u);
    EXPECT_EQ(f.host.committed[0].gameName, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(f.host.sequence().back(), "startGame");
}

TEST(ServerOptionsTest, ASecondStartQueuedInTheSameFrameDoesNothing) {
    ServerOptionsFixture f;
    f.open();
    f.click(10145);
    f.click(10145);
    f.frame();
    EXPECT_EQ(f.host.count("windowCommitted"), 1);
    EXPECT_EQ(f.host.count("startGame"), 1);
    // Reopened, the start button works again.
    f.options->open();
    f.click(10145);
    f.frame();
    EXPECT_EQ(f.host.count("startGame"), 2);
}

TEST(ServerOptionsTest, StartingWithoutAMapOnlyCloses) {
    ServerOptionsFixture f;
    f.host.maps.clear();
    f.open();
    EXPECT_TRUE(f.rows(10114).empty());
    EXPECT_EQ(f.at(10114).selectedRow, -1);
    f.click(10145);
    f.frame();
    EXPECT_FALSE(f.options->isOpen());
    EXPECT_EQ(f.host.count("startGame"), 0);
}

TEST(ServerOptionsTest, TheChatBoxStartsAChatGameOnTheChatMap) {
    ServerOptionsFixture f;
    f.open();
    f.click(10122);
    EXPECT_TRUE(f.options->chatGame);
    f.click(10145);
    f.frame();
    ASSERT_EQ(f.host.started.size(), 1u);
    EXPECT_EQ(f.host.started[0].modeFlags, SO::kChat);
    EXPECT_EQ(f.host.started[0].mapName, "ChatMap");
    EXPECT_TRUE(f.host.started[0].teamPlay); // from the chosen type, CTF
}

// From a chat game into a team game: the host's teams are checked first.
TEST(ServerOptionsTest, StartingATeamGameFromChatChecksTheTeams) {
    struct Case {
        std::int32_t teams;
        const char* notice; // null: starts at once
        bool question;
    };
    for (const Case c : {Case{1, "Need teams", true}, Case{0, "Need teams", true}, Case{3, "Too many teams", false},
                         Case{2, nullptr, false}}) {
        SCOPED_TRACE(c.teams);
        ServerOptionsFixture f;
        f.host.settings.modeFlags = SO::kChat;
        f.host.settings.mapName = "Lobby";
        f.open();
        f.click(10119);
        f.frame();
        f.clickRow(10120, 0); // CTF
        f.frame();
        ASSERT_EQ(f.options->settings.modeFlags, SO::kCtf);
        f.host.settings.teamCount = c.teams;
        f.click(10145);
        f.frame();
        if (!c.notice) {
            EXPECT_EQ(f.host.count("startGame"), 1);
            continue;
        }
        ASSERT_NE(f.options->notice, nullptr);
        EXPECT_TRUE(f.options->isOpen());
        EXPECT_EQ(f.at(4004).text, c.notice);
        EXPECT_EQ(f.shown(4007), c.question);
        EXPECT_EQ(f.shown(4001), !c.question);
        f.click(c.question ? 4007 : 4001);
        f.frame();
        EXPECT_EQ(f.options->notice, nullptr);
        // Confirming the question starts the game anyway; the plain notice only closes.
        EXPECT_EQ(f.host.count("startGame"), c.question ? 1 : 0);
        EXPECT_EQ(f.options->isOpen(), !c.question);
    }
}

TEST(ServerOptionsTest, EscapeClosesTheNoticeFirstThenTheOptions) {
    ServerOptionsFixture f;
    f.open();
    f.options->openNotice("T", "M", SO::kNoticePlain, [&] { f.host.log("confirmed"); });
    EXPECT_TRUE(f.key(SDLK_ESCAPE));
    EXPECT_EQ(f.options->notice, nullptr);
    EXPECT_TRUE(f.options->isOpen());
    EXPECT_FALSE(f.key(SDLK_ESCAPE, true)); // a repeat only reaches the windows, which take no keys here
    EXPECT_TRUE(f.options->isOpen());
    EXPECT_TRUE(f.key(SDLK_ESCAPE));
    EXPECT_FALSE(f.options->isOpen());
    EXPECT_EQ(f.sounds.back(), SO::kSoundClose);
    EXPECT_EQ(f.host.count("confirmed"), 0);
    EXPECT_FALSE(f.key(SDLK_ESCAPE)); // closed: not consumed
}

TEST(ServerOptionsTest, TheMapSliderScrollsTheListFromItsTop) {
    ServerOptionsFixture f;
    f.host.maps.clear();
    for (int i = 0; i < 10; ++i)
        f.host.maps.push_back({"Map" + std::to_string(i), SO::kCtf, 2, 4});
    f.open();
    struct Case {
        int value, top;
    };
    for (const Case c : {Case{100, 0}, Case{0, 3}, Case{50, 1}, Case{67, 0}, Case{-40, 3}, Case{400, 0}}) {
        f.slide(10182, c.value);
        EXPECT_EQ(f.at(10114).topRow, c.top) << c.value;
    }
}

TEST(ServerOptionsTest, TextsFallBackToTheSectionThenToTheKey) {
    ServerOptionsFixture f({{"guiserv.c:Notice", u"From section"}, {"Plain", u"Unchanged key"}});
    f.make();
    EXPECT_EQ(f.options->text("Notice"), "From section");
    EXPECT_EQ(f.options->text("Plain"), "Unchanged key");
    EXPECT_EQ(f.options->text("other.c:Notice"), "other.c:Notice");
    EXPECT_EQ(f.options->text("Missing"), "Missing");
}

TEST(ServerOptionsTest, FormatTextReplacesEachPlaceholderOnce) {
    struct Case {
        const char* text;
        std::vector<std::string> strings;
        const char* out;
    };
    for (const Case& c : {Case{"%s has %d", {"A", "2"}, "A has 2"}, Case{"100%% %s", {"x", "y"}, "100x y"},
                          Case{"%s %s %s", {"a"}, "a %s %s"}, Case{"end %", {"a"}, "end %"}, Case{"%s", {"%d"}, "%d"},
                          Case{"", {"a"}, ""}})
        EXPECT_EQ(SO::formatText(c.text, c.strings), c.out) << c.text;
}

TEST(ServerOptionsTest, EntryNumbersReadTheLeadingInteger) {
    struct Case {
        std::u16string text;
        long long n;
    };
    for (const Case& c : {Case{u"42", 42}, Case{u"  -5x", -5}, Case{u"+7", 7}, Case{u"abc", 0}, Case{u"", 0},
                          Case{u"99999999999999999999999", 1'000'000'000'000LL}, Case{u"1 2", 1}})
        EXPECT_EQ(SO::entryNumber(c.text), c.n);
}

} // namespace
} // namespace qorsdl::test

namespace qorsdl::test {
namespace {

TEST(ServerOptionsEventsTest, TypingGoesToTheEntryAndAPressElsewhereAppliesIt) {
    ServerOptionsFixture f;
    f.open();
    f.host.forget();
    gui::Window& name = f.at(10101);
    name.entryText.clear();
    f.options->windows.focus = &name;
    SDL_Event text{};
    text.type = SDL_EVENT_TEXT_INPUT;
    text.text.text = "Hello";
    EXPECT_TRUE(f.options->handleEvent(nullptr, text, 800, 600));
    EXPECT_EQ(name.entryText, u"Hello");
    EXPECT_TRUE(f.host.edits.empty());

    // 800 x 600: the layout at its own size, its right edge at the output's.
    SDL_Event press{};
    press.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 160 + 425; // the limits' group, outside every control in it
    press.button.y = 300;
    EXPECT_TRUE(f.options->handleEvent(nullptr, press, 800, 600));
    EXPECT_EQ(f.options->windows.focus, nullptr);
    ASSERT_EQ(f.host.edits.size(), 1u);
    EXPECT_EQ(f.host.edits[0].gameName, std::optional<std::string>("Hello"));
}

TEST(ServerOptionsEventsTest, EscapeLeavesTheOptionsOpenUnderTheAdvancedPage) {
    ServerOptionsFixture f;
    f.open();
    f.options->advancedPage = &f.at(10150); // stands for the advanced page
    EXPECT_TRUE(f.key(SDLK_ESCAPE));
    EXPECT_TRUE(f.options->isOpen());
    EXPECT_TRUE(f.sounds.empty());
    f.options->advancedPage = nullptr;
    EXPECT_TRUE(f.key(SDLK_ESCAPE));
    EXPECT_FALSE(f.options->isOpen());
}

TEST(ServerOptionsEventsTest, OtherEventsAreNotTaken) {
    ServerOptionsFixture f;
    f.open();
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_UP;
    e.key.key = SDLK_A;
    EXPECT_FALSE(f.options->handleEvent(nullptr, e, 800, 600));
    e.type = SDL_EVENT_WINDOW_RESIZED;
    EXPECT_FALSE(f.options->handleEvent(nullptr, e, 800, 600));
}

// The window hides what lies under it below its tabs: nothing of the world
// or the HUD drawn before it shows through, over the page, between its
// controls or at its foot.
TEST(ServerOptionsDrawTest, TheWindowCoversWhatLiesUnderIt) {
    ServerOptionsFixture f;
    f.open();
    SDL_Surface* surface = SDL_CreateSurface(800, 600, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
    SDL_RenderClear(renderer);
    f.options->draw(renderer, 800, 600);
    SDL_FlushRenderer(renderer);
    // At 800 x 600 the window's layout is drawn one to one at the right edge.
    int sx = 0, sy = 0;
    f.options->mainWindow->screenPosition(sx, sy);
    const int left = 800 - 640 + sx, width = f.options->mainWindow->width;
    const int bottom = sy + f.options->mainWindow->height;
    int seen = 0, red = 0;
    for (int y = sy + 25; y < bottom; y += 3)
        for (int x = left; x < left + width; x += 3) {
            std::uint8_t r = 0, g = 0, b = 0, a = 0;
            ASSERT_TRUE(SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a));
            ++seen;
            if (r > 100 && g < 60 && b < 60)
                ++red;
        }
    EXPECT_GT(seen, 1000);
    EXPECT_EQ(red, 0);
    // Left of the window, the red is as it was.
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(SDL_ReadSurfacePixel(surface, left - 5, 300, &r, &g, &b, &a));
    EXPECT_EQ(r, 255);
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

} // namespace
} // namespace qorsdl::test
