// The game list's information popup (its scrolling and closing), the way
// back to the game list after a game (through the lobby or not), the
// lobby's screens that this build lacks, and the game modes' save folders.

#include "qorsdl/src/menus/tests/menus_fixture.h"

#include "qor/strings/text_conversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace qorsdl {
namespace {

namespace fs = std::filesystem;
using State = Menus::State;
using test::MenusFixture;

// The game list with its popup open over `lines` lines (the popup's list
// shows 180 / 11 = 16 of them).
struct GameListFixture : MenusFixture {
    explicit GameListFixture(int lines) {
        menus->openGameList(clock);
        settle();
        popup = menus->screen->find(10033);
        list = menus->screen->find(10034);
        bar = menus->screen->find(10032);
        for (int i = 0; i < lines; ++i)
            list->rows.push_back({"line", 0, false, 0});
        popup->show(true);
        menus->windows.modal = popup;
        menus->infoAddress = "10.0.0.1:18590";
    }
    void press(int x, int y) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.button = 1;
        e.button.x = static_cast<float>(x);
        e.button.y = static_cast<float>(y);
        menus->handleEvent(e, 640, 480, clock);
    }
    gui::Window* popup = nullptr;
    gui::Window* list = nullptr;
    gui::Window* bar = nullptr;
};

TEST(GameInfo, ScrollingClampsTheFirstLineAndMovesTheBar) {
    struct Case {
        int lines;
        int top;
        int shownTop;
        int barValue; // the bar runs 0 to 100, its maximum at the first line
    };
    const Case cases[] = {
        {40, -5, 0, 100}, {40, 0, 0, 100}, {40, 12, 12, 50}, {40, 24, 24, 0},
        {40, 99, 24, 0},  {10, 3, 0, 100}, {16, 1, 0, 100}, // all lines fit: the bar stands at its maximum
        {17, 1, 1, 0},    {0, 0, 0, 100},
    };
    for (const Case& c : cases) {
        GameListFixture f(c.lines);
        f.menus->scrollGameInfo(c.top);
        EXPECT_EQ(f.list->topRow, c.shownTop) << c.lines << " lines, top " << c.top;
        EXPECT_EQ(f.bar->value, c.barValue) << c.lines << " lines, top " << c.top;
    }
}

TEST(GameInfo, TheBarAndTheArrowsScrollTheLines) {
    GameListFixture f(40); // greatest first line 24
    struct Step {
        int barValue;
        int top;
    };
    for (const Step& s : {Step{100, 0}, Step{50, 12}, Step{0, 24}, Step{-30, 24}, Step{130, 0}}) {
        f.bar->value = s.barValue;
        f.bar->notify(gui::kSliderMoved);
        EXPECT_EQ(f.list->topRow, s.top) << s.barValue;
    }
    f.sounds.clear();
    f.click(10036);
    f.click(10036);
    EXPECT_EQ(f.list->topRow, 2);
    f.click(10035);
    EXPECT_EQ(f.list->topRow, 1);
    f.click(10035);
    f.click(10035);
    EXPECT_EQ(f.list->topRow, 0);
    EXPECT_TRUE(f.sounds.empty()); // the arrows click silently
    f.click(10006);
    EXPECT_EQ(f.sounds, (std::vector<std::uint32_t>{766}));
}

// A short list and a bar without its range: the lines stay, nothing breaks.
TEST(GameInfo, ALowListAndABarWithoutRange) {
    GameListFixture f(5);
    f.list->height = 15; // lower than two lines: one line shown, greatest 4
    f.bar->data = std::monostate{};
    f.bar->value = 7;
    f.menus->scrollGameInfo(9);
    EXPECT_EQ(f.list->topRow, 4);
    EXPECT_EQ(f.bar->value, 7);
    f.bar->notify(gui::kSliderMoved);
    EXPECT_EQ(f.list->topRow, 4);
}

TEST(GameInfo, APressOutsideClosesThePopupAndEscapeClosesItBeforeGoingBack) {
    {
        GameListFixture f(3);
        f.press(300, 150); // inside the popup at (220, 100), 300 by 200
        EXPECT_TRUE(f.menus->infoAddress);
        f.press(100, 50); // on Join, outside the popup: closes, joins nothing
        EXPECT_FALSE(f.menus->infoAddress);
        EXPECT_TRUE(f.popup->has(gui::status::kHidden));
        EXPECT_EQ(f.menus->windows.modal, nullptr);
        EXPECT_TRUE(f.joins.empty());
        EXPECT_EQ(f.stack(), (std::vector<int>{100, 400, 10000}));
    }
    {
        GameListFixture f(3);
        f.key(SDLK_ESCAPE);
        f.settle();
        EXPECT_FALSE(f.menus->infoAddress);
        EXPECT_EQ(f.stack(), (std::vector<int>{100, 400}));
    }
    {
        // Leaving the game list closes the popup too.
        GameListFixture f(3);
        f.click(10010);
        EXPECT_FALSE(f.menus->infoAddress);
        EXPECT_TRUE(f.popup->has(gui::status::kHidden));
    }
}

// After a game chosen through the lobby the stack keeps the lobby's screens
// below the game list and a connection is made; otherwise it is the online
// menu's. The lobby screens are not in this build: going back past the game
// list shows the online menu, never an empty screen.
TEST(GameListAfterAGame, TheStackFollowsTheWayIn) {
    struct Case {
        const char* what;
        bool viaLobby;
        bool saved;
        bool skipped;
        std::vector<int> stack;
        bool connects;
        std::vector<int> afterBack;
    };
    // No lobby server is set in the tests: a connection fails at once and is
    // dropped; going back from the list through the lobby finds the chat
    // without its link and falls back to the login with its notice.
    const Case cases[] = {
        {"through the lobby", true, true, false, {100, 400, 1700, 1900, 10000}, true, {100, 400, 1700}},
        {"after Skip Login", true, true, true, {100, 400, 10000}, false, {100, 400}},
        {"without a saved login", true, false, false, {100, 400, 10000}, false, {100, 400}},
        {"the local network's list", false, true, false, {100, 400, 10000}, false, {100, 400}},
    };
    for (const Case& c : cases) {
        MenusFixture f;
        f.menus->viaLobby = c.viaLobby;
        f.menus->loginSkipped = c.skipped;
        if (c.saved)
            f.menus->savedLogin = Menus::StoredLogin{"Ann", "scrambled"};
        f.menus->openGameList(f.clock);
        EXPECT_EQ(f.menus->lobby.has_value(), c.connects) << c.what;
        f.settle();
        EXPECT_EQ(f.stack(), c.stack) << c.what;
        EXPECT_FALSE(f.menus->lobby) << c.what;
        EXPECT_EQ(f.logged("ZUB: "), c.connects) << c.what;
        f.menus->closeDialog();
        f.key(SDLK_ESCAPE);
        f.settle();
        EXPECT_EQ(f.stack(), c.afterBack) << c.what;
        ASSERT_NE(f.menus->screen, nullptr) << c.what;
        EXPECT_EQ(f.menus->screen->id, static_cast<std::uint32_t>(c.afterBack.back())) << c.what;
    }
}

TEST(JoinByAddress, WhatATypedAddressMayBe) {
    const std::pair<std::u16string, std::optional<std::string>> cases[] = {
        {u"127.0.0.1:18600", "127.0.0.1:18600"},
        {u"  game.example:2000 ", "game.example:2000"},
        {u"10.0.0.7", "10.0.0.7"},
        {u"10.0.0.7:0", std::nullopt},
        {u"10.0.0.7:65536", std::nullopt},
        {u"10.0.0.7:", std::nullopt},
        {u"10.0.0.7:12x", std::nullopt}, // the port's tail would be dropped unseen
        {u":18590", std::nullopt},
        {u"   ", std::nullopt},
        {u"@host", std::nullopt}, // the menus' own addresses host games: never typed
        {u"@hostnetmode:Tide", std::nullopt},
        {u"two words:18590", std::nullopt},
        {u"a\nb:18590", std::nullopt},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(Menus::typedJoinAddress(typed), expected) << qor::strings::toUtf8(typed);
}

// Join with no game listed asks for the game's address; what is no address
// keeps the box open, saying what it takes, with the typing kept; an address
// goes on to the characters as a listed game's would, and is joined.
TEST(JoinByAddress, JoinWithNothingToPickAsksForTheAddress) {
    MenusFixture f;
    f.menus->openGameList(f.clock);
    f.settle();
    f.click(10001);
    ASSERT_NE(f.menus->dialogWindow, nullptr);
    EXPECT_EQ(f.menus->dialogWindow->find(4005)->text, "Join by address");
    gui::Window* entry = f.menus->dialogWindow->find(4003);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->has(gui::status::kHidden));
    EXPECT_EQ(f.menus->windows.focus, entry);
    for (const auto& [id, shown] : {std::pair{4001u, true}, {4002u, true}, {4006u, false}, {4007u, false}})
        EXPECT_EQ(!f.menus->dialogWindow->find(id)->has(gui::status::kHidden), shown) << id;
    const std::string asked = f.menus->dialogWindow->find(4004)->text;

    entry->entryText = u"127.0.0.1:99999";
    f.click(4001);
    f.settle();
    ASSERT_NE(f.menus->dialogWindow, nullptr);
    EXPECT_NE(f.menus->dialogWindow->find(4004)->text, asked);
    EXPECT_NE(f.menus->dialogWindow->find(4004)->text.find("1 to 65535"), std::string::npos);
    EXPECT_EQ(entry->entryText, u"127.0.0.1:99999");
    EXPECT_EQ(f.stack().back(), 10000);

    entry->entryText = u" 127.0.0.1:18600";
    entry->notify(gui::kReturnPressed);
    f.settle();
    EXPECT_EQ(f.menus->dialogWindow, nullptr);
    EXPECT_EQ(f.menus->joinAddress, "127.0.0.1:18600");
    EXPECT_FALSE(f.menus->questCharacters);
    EXPECT_EQ(f.stack().back(), 600) << "no characters yet: a new one is made";
    f.menus->joinWithProfile(Menus::defaultProfile());
    ASSERT_EQ(f.joins.size(), 1u);
    EXPECT_EQ(f.joins[0].first, "127.0.0.1:18600");

    // Cancelled: nothing is joined, the list stays.
    MenusFixture g;
    g.menus->openGameList(g.clock);
    g.settle();
    g.click(10001);
    g.menus->dialogWindow->find(4003)->entryText = u"10.0.0.1";
    g.click(4002);
    g.settle();
    EXPECT_EQ(g.menus->dialogWindow, nullptr);
    EXPECT_EQ(g.stack().back(), 10000);
    EXPECT_TRUE(g.menus->joinAddress.empty());
}

TEST(GameListAfterAGame, TheOnlineMenuNetworkButtonForgetsTheLobby) {
    MenusFixture f;
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.click(112);
    f.settle();
    f.menus->viaLobby = true;
    f.menus->finderLobbyOff = false;
    f.menus->savedLogin = Menus::StoredLogin{"Ann", "scrambled"};
    f.click(421);
    f.settle();
    EXPECT_FALSE(f.menus->viaLobby);
    EXPECT_TRUE(f.menus->finderLobbyOff);
    EXPECT_FALSE(f.menus->savedLogin);
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400, 10000}));
}

// Without a lobby server the online button says so and the online menu
// stays; with one it opens the login.
TEST(GameListAfterAGame, TheOnlineButtonNeedsALobbyServer) {
    MenusFixture f;
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.click(112);
    f.settle();
    f.click(411);
    f.settle();
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400}));
    ASSERT_NE(f.menus->screen, nullptr);
    EXPECT_EQ(f.menus->screen->id, 400u);
    EXPECT_TRUE(f.logged("menus: no lobby server is set"));
    ASSERT_NE(f.menus->dialogWindow, nullptr);
    f.menus->closeDialog();
    f.menus->lobbySettings.hostName = "lobby.test";
    f.click(411);
    f.settle();
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400, 1700}));
    EXPECT_EQ(f.menus->screen->id, 1700u);
}

// With the lobby switched off for the run, a server in the settings does not
// make the button say that none is set: it says the lobby is off.
TEST(GameListAfterAGame, TheOnlineButtonWithTheLobbySwitchedOff) {
    MenusFixture f;
    f.menus->lobbySettings.hostName = "lobby.test";
    f.menus->lobbyOff = true;
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.click(112);
    f.settle();
    f.click(411);
    f.settle();
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400}));
    EXPECT_TRUE(f.logged("menus: the online lobby is off (--no-zirv)"));
    EXPECT_FALSE(f.logged("menus: no lobby server is set"));
    ASSERT_NE(f.menus->dialogWindow, nullptr);
}

// A game mode's saves lie in its own folder under the solo saves root when
// the mode screens name one; a name that would leave the root is refused.
TEST(SoloModes, SaveFolderOfAGameMode) {
    struct Case {
        const char* mode;
        std::optional<fs::path> named;
        std::optional<fs::path> under; // relative to the root; none: the root itself
    };
    const Case cases[] = {
        {"", fs::path("Tide"), std::nullopt},
        {"Tide", fs::path("Tide"), fs::path("Tide")},
        {"Delve", fs::path("modes/Delve"), fs::path("modes/Delve")},
        {"Plain", std::nullopt, std::nullopt},
        {"Away", fs::path("../Away"), std::nullopt},
        {"Deep", fs::path("x/../../Away"), std::nullopt},
        {"Abs", fs::path("/tmp/Away"), std::nullopt},
        {"Empty", fs::path(""), std::nullopt},
    };
    for (const Case& c : cases) {
        MenusFixture f;
        f.menus->savesRoot = f.folder.path() / "saves";
        f.menus->modeFolder = [&](const std::string& mode) {
            EXPECT_EQ(mode, c.mode);
            return c.named;
        };
        f.menus->soloModeName = c.mode;
        const fs::path got = f.menus->soloSaveFolder();
        const fs::path want = c.under ? f.menus->savesRoot / *c.under : f.menus->savesRoot;
        EXPECT_EQ(got, want) << c.mode;
        if (c.under) {
            EXPECT_TRUE(fs::is_directory(want / "Save")) << c.mode;
        }
    }
    EXPECT_FALSE(fs::exists(fs::path("/tmp/Away/Save")));
}

} // namespace
} // namespace qorsdl
