// The in-game screens as the application makes and drives them: built with
// the game's windows (a missing file leaving only its own window out), the
// quit menu's callbacks without a game, Escape through the fixture's
// bindings, the message of the day's showing and the rank screen's keys and
// winner reports.
#include "qorsdl/src/app/game_screens.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/app/spell_book.h"
#include "qorsdl/src/app/start_modes.h"
#include "qorsdl/src/app/test_drivers.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/mode_screens/delve_screen.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "modes/delve/client/delve_client.h"
#include "testdata/gui/fixture_windows.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

// The fixture folder with its window files (or without the quit menu's).
class GameScreensTest : public test::LiveAppRig {
public:
    explicit GameScreensTest(bool withQuitMenu = true)
        : LiveAppRig([withQuitMenu](const std::filesystem::path& folder) {
              qor::testdata::writeFixtureWindows(folder / "window");
              if (!withQuitMenu)
                  std::filesystem::remove(folder / "window" / "QuitMenu.wnd");
          }) {}

    void key(SDL_EventType type, SDL_Keycode code, SDL_Scancode scancode) {
        SDL_Event e{};
        e.type = type;
        e.key.key = code;
        e.key.scancode = scancode;
        e.key.down = type == SDL_EVENT_KEY_DOWN;
        appEvent(&app, &e);
    }
    void escape() {
        key(SDL_EVENT_KEY_DOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        key(SDL_EVENT_KEY_UP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    }
    void inGame(std::uint32_t flags) {
        startTapped();
        app.game.session->client.state = qor::client::ClientState::InGame;
        app.game.session->client.world.gameFlags = flags;
    }
};

class WithoutQuitMenuTest : public GameScreensTest {
public:
    WithoutQuitMenuTest() : GameScreensTest(false) {}
};

TEST(GameScreens, TheQuitMenusCallbacksWithoutAGameAreNeutral) {
    App app;
    const QuitMenu::Callbacks cb = quitMenuCallbacks(app);
    EXPECT_FALSE(cb.isSolo());
    EXPECT_FALSE(cb.blocked());
    EXPECT_FALSE(cb.saveBlocked());
    EXPECT_FALSE(cb.serverMenuAllowed());
    EXPECT_FALSE(cb.modeOptions());
    EXPECT_FALSE(cb.mapVoteAllowed());
    for (const auto* action : {&cb.observe, &cb.quit, &cb.options, &cb.loadAutoSave, &cb.quickSave, &cb.saveMenu,
                               &cb.serverMenu, &cb.callMapVote})
        (*action)();
    cb.pause(1);
    EXPECT_FALSE(app.game.session);
}

TEST_F(GameScreensTest, MadeWithTheGamesWindows) {
    EXPECT_TRUE(app.game.quitMenu);
    EXPECT_TRUE(app.game.motdWindow);
    EXPECT_TRUE(app.game.rankScreen);
    EXPECT_TRUE(app.process.console);
    EXPECT_TRUE(app.game.mapThumbnails);
    // The mode screens are made with them.
    EXPECT_TRUE(app.game.modeLink);
    EXPECT_EQ(app.game.modeUis.size(), qorsdl::modeUis().size());
}

TEST_F(WithoutQuitMenuTest, AMissingFileLeavesOnlyItsWindowOut) {
    EXPECT_FALSE(app.game.quitMenu);
    EXPECT_TRUE(log.hasPrefix("QuitMenu.wnd: "));
    EXPECT_TRUE(app.game.motdWindow);
    EXPECT_TRUE(app.game.rankScreen);
    EXPECT_TRUE(app.process.console);
}

TEST_F(GameScreensTest, EscapeOpensAndClosesTheMenu) {
    inGame(0x2000);
    ASSERT_TRUE(app.game.quitMenu);
    escape();
    EXPECT_TRUE(app.game.quitMenu->showing());
    EXPECT_FALSE(app.game.session->finished());
    escape();
    EXPECT_FALSE(app.game.quitMenu->showing());
    // Leaving the game hides it.
    escape();
    app.clearGameState();
    EXPECT_FALSE(app.game.quitMenu->showing());
}

// Escape closes what lies over the game, one layer a press, before the menu
// opens: the book; the chooser with the book and the inventory together; an
// award flight, landed at once.
TEST_F(GameScreensTest, EscapeClosesTheBookAndTheChooserBeforeTheMenu) {
    app.process.playerSetup.playerClass = 1;
    inGame(0x2000);
    ASSERT_TRUE(app.game.quitMenu);
    ASSERT_TRUE(app.game.spellBook);
    ASSERT_TRUE(app.game.inventory);
    app.game.session->client.world.spellLevels[27] = 1;
    toggleBook(app.game);
    ASSERT_TRUE(app.game.spellBook->isOpen);
    escape();
    EXPECT_FALSE(app.game.spellBook->isOpen);
    EXPECT_FALSE(app.game.quitMenu->showing()) << "the menu over the open book";

    toggleBook(app.game);
    setSpellBarExpanded(app.game, true);
    app.game.inventory->toggle();
    ASSERT_TRUE(app.game.spellBarState.expanded);
    escape();
    EXPECT_FALSE(app.game.spellBarState.expanded);
    EXPECT_FALSE(app.game.spellBook->isOpen);
    EXPECT_EQ(app.game.inventory->mode, 3); // closing
    EXPECT_FALSE(app.game.quitMenu->showing());

    app.game.awardFlight.on = true;
    app.game.awardFlight.number = 27;
    app.game.awardFlight.slot = 2;
    escape();
    EXPECT_FALSE(app.game.awardFlight.on);
    EXPECT_EQ(app.game.spellBars.sets[0][2].id, 27);
    EXPECT_FALSE(app.game.quitMenu->showing()) << "the flight's press opens nothing";

    escape();
    EXPECT_TRUE(app.game.quitMenu->showing());
    EXPECT_TRUE(app.game.modalOpen());
    escape();
    EXPECT_FALSE(app.game.quitMenu->showing());
    EXPECT_FALSE(app.game.modalOpen());
}

// The server options' key in a game this program does not host, or in a
// solo or quest game, does nothing.
TEST_F(GameScreensTest, TheServerMenuKeyOnlyForANetworkGameHostedHere) {
    for (const std::uint32_t flags : {0x2000u, 0x800u, 0x2000u | 0x1000u}) {
        inGame(flags);
        GameRequests asked;
        EXPECT_TRUE(runAction(app.game, "ToggleServerMenu", asked));
        EXPECT_FALSE(asked.serverMenu) << flags; // no local host here
    }
}

TEST_F(GameScreensTest, TheCommandLinesMenuOpensOnceInTheGame) {
    app.process.options.quitMenu = true;
    startTapped();
    gameScreensFrame(app.game, app.front, 1024, 768);
    EXPECT_FALSE(app.game.quitMenu->showing()); // not yet in the game
    app.game.session->client.state = qor::client::ClientState::InGame;
    gameScreensFrame(app.game, app.front, 1024, 768);
    EXPECT_TRUE(app.game.quitMenu->showing());
    EXPECT_FALSE(app.process.options.quitMenu);
    EXPECT_TRUE(log.has("quit menu: open (network game)"));
}

// Shown once in any game but a quest's (its chat map's and its stages'),
// and never with --no-motd: a chat map's guests read it too.
TEST_F(GameScreensTest, TheMessageOfTheDayShowsOnceButInAQuest) {
    struct Case {
        std::uint32_t flags;
        bool noMotd;
        bool shown;
    };
    for (const Case& c :
         {Case{0x2000, false, true}, Case{0x2000 | 0x1000, false, false}, Case{0x2000 | 0x80, false, true},
          Case{0x2000 | 0x80 | 0x1000, false, false}, Case{0x2000, true, false}}) {
        inGame(c.flags);
        app.process.options.noMotd = c.noMotd;
        app.game.session->motd = "one\r\ntwo\r\n";
        app.game.session->motdNew = true;
        gameScreensFrame(app.game, app.front, 1024, 768);
        EXPECT_FALSE(app.game.session->motdNew);
        EXPECT_EQ(app.game.motdWindow->isOpen(), c.shown) << c.flags;
        if (c.shown) {
            EXPECT_EQ(app.game.motdWindow->window()->find(MotdWindow::kListId)->rows.size(), 2u);
        }
        app.clearGameState();
        EXPECT_FALSE(app.game.motdWindow->isOpen());
    }
}

// A message of the day held back behind the quit menu is dropped when a
// mode's fake screen is played: it never opens over that screen.
TEST_F(GameScreensTest, AModesFakeScreenDropsTheMessageOfTheDayHeldBack) {
    if (!findModeUi("delve"))
        registerModeUi_delve(modeUis());
    inGame(0x2000);
    ASSERT_NE(bindModeClient("delve", std::make_unique<qor::client::DelveClient>(app.game.session->client)), nullptr);
    app.game.session->motd = "one\r\n";
    app.game.session->motdNew = true;
    escape();
    ASSERT_TRUE(app.game.quitMenu->showing());
    gameScreensFrame(app.game, app.front, 1024, 768);
    EXPECT_FALSE(app.game.motdWindow->isOpen());
    EXPECT_TRUE(app.game.session->motdNew);
    app.process.options.modeSwitch = "--fake-delve";
    fakeScreen(app.game, 100);
    EXPECT_TRUE(log.has("fake screen: --fake-delve played")) << ::testing::PrintToString(log.lines);
    EXPECT_FALSE(app.game.session->motdNew);
    escape();
    ASSERT_FALSE(app.game.quitMenu->showing());
    gameScreensFrame(app.game, app.front, 1024, 768);
    EXPECT_FALSE(app.game.motdWindow->isOpen());
}

// The quest host's message of the day, sent as he arrived on the chat map,
// comes in while the quest's pages cover the game (the quit menu here):
// once they are gone the quest's first stage plays, and it never opens
// over it.
TEST_F(GameScreensTest, AMessageOfTheDayHeldBackIntoAQuestNeverOpens) {
    inGame(0x2000 | 0x80);
    app.game.session->motd = "one\r\n";
    app.game.session->motdNew = true;
    escape();
    ASSERT_TRUE(app.game.quitMenu->showing());
    gameScreensFrame(app.game, app.front, 1024, 768);
    EXPECT_FALSE(app.game.motdWindow->isOpen());
    app.game.session->client.world.gameFlags = 0x2000 | 0x1000;
    escape();
    ASSERT_FALSE(app.game.quitMenu->showing());
    gameScreensFrame(app.game, app.front, 1024, 768);
    EXPECT_FALSE(app.game.motdWindow->isOpen());
    EXPECT_FALSE(app.game.session->motdNew);
}

TEST_F(GameScreensTest, TheRankKeyAndTheWinnersReport) {
    // The key asks for the next page, and the program turns it.
    const auto rankKey = [this] {
        GameRequests asked;
        const bool taken = runAction(app.game, "ToggleRank", asked);
        runGameRequests(app.game, app.front, asked);
        return taken;
    };
    inGame(0);
    EXPECT_TRUE(rankKey());
    EXPECT_EQ(app.game.rankScreen->view(), 0); // not a network game
    app.game.session->client.world.gameFlags = 0x2000;
    rankKey();
    rankKey();
    EXPECT_EQ(app.game.rankScreen->view(), 3);
    auto& world = app.game.session->client.world;
    ++world.gameOverCount;
    world.gameOver = true;
    gameScreensFrame(app.game, app.front, 1024, 768);
    EXPECT_EQ(app.game.rankScreen->view(), 2);
    world.gameOver = false; // the next map
    gameScreensFrame(app.game, app.front, 1024, 768);
    EXPECT_EQ(app.game.rankScreen->view(), 3);
    drawRankScreen(app.game, 1024, 768);
}

// A joiner that downloads the host's map sees the download window and its
// bar over the black a map's intro begins with, frame after frame.
TEST_F(GameScreensTest, TheDownloadWindowShowsWhileTheMapComes) {
    ASSERT_TRUE(app.game.mapDownload);
    startTapped();
    ASSERT_TRUE(app.game.cinematics);
    auto& client = app.game.session->client;
    client.state = qor::client::ClientState::Downloading;
    client.download.size = 1000;
    client.download.data.assign(400, 0);
    app.game.cinematics->playMapIntro(true);
    // Frames a tick of the cinematics apart, so their black is drawn.
    for (int frame = 0; frame < 4; ++frame) {
        SDL_Delay(40);
        ASSERT_EQ(appIterate(&app), SDL_APP_CONTINUE);
        ASSERT_EQ(client.state, qor::client::ClientState::Downloading);
    }
    ASSERT_EQ(app.game.cinematics->screenEffectList().size(), 1u);
    // The window's middle, where its bar lies, is drawn over the black.
    Uint8 r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(SDL_ReadSurfacePixel(surface, 512, 384, &r, &g, &b, &a));
    EXPECT_GT(r + g + b, 0) << "the download window is hidden";
}

// A button held to walk and let go while a screen takes the release (here
// the map download window, as when a gate's map change came between) no
// longer walks: the player stops where he let go.
TEST_F(GameScreensTest, AButtonLetGoUnderAScreenIsNoLongerHeld) {
    startTapped();
    auto& client = app.game.session->client;
    client.state = qor::client::ClientState::InGame;
    ASSERT_TRUE(app.process.bindings && app.game.mapDownload);
    const auto button = [&](SDL_EventType type, Uint8 which) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.x = 700;
        e.button.y = 300;
        appEvent(&app, &e);
    };
    const auto key = [&](SDL_EventType type, SDL_Scancode code) {
        SDL_Event e{};
        e.type = type;
        e.key.scancode = code;
        e.key.down = type == SDL_EVENT_KEY_DOWN;
        appEvent(&app, &e);
    };
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT);
    key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W);
    const std::size_t held = app.process.bindings->heldKeys.size();
    ASSERT_GE(held, 1u);
    EXPECT_TRUE(app.process.bindings->held("MoveForward"));
    client.state = qor::client::ClientState::Downloading;
    button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_RIGHT);
    key(SDL_EVENT_KEY_UP, SDL_SCANCODE_W);
    client.state = qor::client::ClientState::InGame;
    EXPECT_FALSE(app.process.bindings->held("MoveForward"));
    EXPECT_TRUE(app.process.bindings->heldKeys.empty());
}

// A widescreen cinematic takes the interface away: the windows the player
// had open close (none of them would show, and each would still take the
// clicks and keys), and come back with the interface when the bars go.
TEST_F(GameScreensTest, ACinematicClosesTheOpenWindowsAndGivesThemBack) {
    app.process.playerSetup.playerClass = 1;
    inGame(0x2000);
    ASSERT_TRUE(app.game.cinematics && app.game.quitMenu && app.game.spellBook && app.game.inventory);
    app.game.session->client.world.spellLevels[27] = 1;
    toggleBook(app.game);
    app.game.inventory->toggle();
    app.game.quitMenu->toggle();
    ASSERT_TRUE(app.game.spellBook->isOpen && app.game.quitMenu->showing());
    const auto update = [this] { app.game.cinematics->update(SDL_GetTicks(), true, 768, 1); };

    app.game.cinematics->link().wideScreen(true);
    update();
    EXPECT_FALSE(app.game.hudShown);
    EXPECT_FALSE(app.game.spellBook->isOpen);
    EXPECT_FALSE(app.game.quitMenu->showing());
    EXPECT_TRUE(app.game.inventory->mode == 0 || app.game.inventory->mode == 3) << app.game.inventory->mode;

    app.game.cinematics->link().wideScreen(false);
    update();
    EXPECT_TRUE(app.game.hudShown);
    EXPECT_TRUE(app.game.spellBook->isOpen);
    EXPECT_TRUE(app.game.quitMenu->showing());
    EXPECT_TRUE(app.game.inventory->mode == 1 || app.game.inventory->mode == 2) << app.game.inventory->mode;

    // Nothing opens that was closed before the cinematic.
    app.game.quitMenu->hide();
    app.game.cinematics->link().wideScreen(true);
    update();
    app.game.cinematics->link().wideScreen(false);
    update();
    EXPECT_FALSE(app.game.quitMenu->showing());
}

// After a fade to black the cinematics keep the map hidden until the next
// fade in: the frame draws no world meanwhile, so the picture does not come
// back between the fade's end and the next map.
TEST_F(GameScreensTest, TheWorldStaysHiddenWhileTheCinematicsHideTheMap) {
    startTapped();
    ASSERT_TRUE(app.game.cinematics);
    app.game.session->client.state = qor::client::ClientState::InGame;
    app.process.options.noMotd = true;
    showOneMap(app.game, "Estate", false);
    ASSERT_TRUE(app.process.mapView);
    // Lit pixels in a band of the world above the HUD.
    const auto litPixels = [this] {
        int lit = 0;
        for (int y = 200; y < 500; y += 4)
            for (int x = 300; x < 724; x += 4) {
                Uint8 r = 0, g = 0, b = 0, a = 0;
                SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a);
                lit += r + g + b > 30 ? 1 : 0;
            }
        return lit;
    };
    ASSERT_EQ(appIterate(&app), SDL_APP_CONTINUE);
    const int shown = litPixels();
    EXPECT_GT(shown, 1000) << "the map is not drawn at all";
    app.game.cinematics->setMapDrawn(false);
    ASSERT_EQ(appIterate(&app), SDL_APP_CONTINUE);
    EXPECT_LT(litPixels(), shown / 20) << "the world is drawn while the map is hidden";
    app.game.cinematics->setMapDrawn(true);
    ASSERT_EQ(appIterate(&app), SDL_APP_CONTINUE);
    EXPECT_GT(litPixels(), shown / 2);
}

} // namespace
} // namespace qorsdl
