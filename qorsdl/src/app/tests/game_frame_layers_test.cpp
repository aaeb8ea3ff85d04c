// What the game frame puts over the world, as the program's frame draws it on
// the fixture folder: a shop greeting's speech started and stopped with the
// shop, the windows in their order, the message of the day kept back behind
// the options window, a dragged spell's icon at the pointer and the pointer
// at the world's zoom.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_screens.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/audio.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/ingame/cursors.h"
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/screens/motd_window.h"
#include "qorsdl/src/screens/quit_menu.h"
#include "qorsdl/src/windows/options_window.h"

#include "testdata/gui/fixture_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace qorsdl {
namespace {

class FrameLayersTest : public test::LiveAppRig {
public:
    explicit FrameLayersTest(int width = 1024, int height = 768)
        : LiveAppRig([](const std::filesystem::path& folder) { qor::testdata::writeFixtureWindows(folder / "window"); },
                     width, height) {}

    void inGame() {
        startTapped();
        app.game.session->client.state = qor::client::ClientState::InGame;
        app.game.session->client.world.gameFlags = 0x2000;
    }
    // One frame of the program; the picture it left.
    std::vector<std::uint32_t> frame() {
        EXPECT_EQ(appIterate(&app), SDL_APP_CONTINUE);
        std::vector<std::uint32_t> pixels;
        pixels.reserve(static_cast<std::size_t>(surface->w * surface->h));
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x)
                pixels.push_back(pixel(x, y));
        return pixels;
    }
    std::uint32_t pixel(int x, int y) const {
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a);
        return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
    }
};

// A shopkeeper's greeting is spoken as the shop opens, in the variant its
// text shows, and stops when the shop closes; the replay button speaks it
// again while the shop is open.
TEST_F(FrameLayersTest, AShopGreetingsSpeechPlaysAndStops) {
    inGame();
    // Speech needs the audio: where no device starts (a busy machine's
    // audio subsystem may refuse one), there is nothing to hear.
    if (!app.process.audio)
        GTEST_SKIP() << "the audio did not start here";
    ASSERT_TRUE(app.process.strings);
    auto& world = app.game.session->client.world;
    world.trade.mode = 1;
    world.trade.shopText = "Keeper.c:Greeting";
    frame();
    EXPECT_EQ(app.game.dialogSpeechKey, "shop:Keeper.c:Greeting");
    ASSERT_LT(app.game.dialogVariant, 2u);
    const std::string speech = app.game.dialogVariant == 0 ? "KeeperGreet1" : "KeeperGreet2";
    const std::string said = app.game.dialogVariant == 0 ? "Welcome to my shop." : "Fine wares today.";
    EXPECT_EQ(tradeText(app.game, "Keeper.c:Greeting"), said);
    auto& dialog = app.process.audio->dialogPlayer();
    EXPECT_EQ(dialog.wantedName(), speech);
    // The next frames find the file in the game's dialog folder and play it
    // (the file is read off the frame, so a busy machine may take a few).
    for (int i = 0; i < 200 && dialog.currentName() != speech; ++i) {
        frame();
        SDL_Delay(5);
    }
    EXPECT_EQ(dialog.currentName(), speech);
    EXPECT_NE(dialog.state(), qor::audio::DialogPlayer::State::idle);
    // The same shop in later frames starts nothing again.
    const std::size_t variant = app.game.dialogVariant;
    frame();
    EXPECT_EQ(app.game.dialogVariant, variant);

    // The replay button speaks the variant shown.
    dialog.stop();
    tradeActions(app.game).replaySpeech();
    EXPECT_EQ(dialog.wantedName(), speech);

    world.trade.mode = 0;
    frame();
    EXPECT_TRUE(app.game.dialogSpeechKey.empty());
    EXPECT_TRUE(dialog.wantedName().empty());
    EXPECT_TRUE(dialog.state() == qor::audio::DialogPlayer::State::fadingOut ||
                dialog.state() == qor::audio::DialogPlayer::State::idle);
    // With the key gone the replay has nothing to speak.
    tradeActions(app.game).replaySpeech();
    EXPECT_TRUE(dialog.wantedName().empty());
}

// A message that arrives while the options window is open waits until the
// window closes.
TEST_F(FrameLayersTest, TheMessageOfTheDayWaitsForTheOptionsWindow) {
    inGame();
    ASSERT_TRUE(app.game.motdWindow && app.process.optionsWindow);
    app.openOptions();
    ASSERT_TRUE(app.process.optionsWindow->isOpen);
    app.game.session->motd = "one\r\n";
    app.game.session->motdNew = true;
    frame();
    EXPECT_FALSE(app.game.motdWindow->isOpen());
    EXPECT_TRUE(app.game.session->motdNew);
    app.process.optionsWindow->close();
    frame();
    EXPECT_TRUE(app.game.motdWindow->isOpen());
    EXPECT_FALSE(app.game.session->motdNew);
}

// Where two windows overlap the later one in the frame's order shows: the
// quit menu over the message of the day, the options window over both.
TEST_F(FrameLayersTest, TheWindowsLieInTheFramesOrder) {
    inGame();
    ASSERT_TRUE(app.game.motdWindow && app.game.quitMenu && app.process.optionsWindow);
    // The world is not shown; the windows lie on black.
    const auto blank = frame();
    const auto showMotd = [&] {
        app.game.session->motd = "one\r\ntwo\r\nthree\r\n";
        app.game.session->motdNew = true;
        frame();
        ASSERT_TRUE(app.game.motdWindow->isOpen());
    };
    showMotd();
    const auto motd = frame();
    app.game.motdWindow->close();
    app.game.quitMenu->toggle();
    frame();
    const auto quit = frame();
    app.game.quitMenu->hide();
    frame();
    showMotd();
    app.game.quitMenu->toggle();
    frame();
    const auto motdAndQuit = frame();
    app.openOptions();
    frame();
    const auto all = frame();
    app.game.quitMenu->hide();
    app.game.motdWindow->close();
    frame();
    const auto options = frame();

    // Pixels where both pictures drew something, each its own.
    const auto overlap = [&](const std::vector<std::uint32_t>& under, const std::vector<std::uint32_t>& over,
                             const std::vector<std::uint32_t>& both, const char* what) {
        std::size_t shared = 0, wrong = 0;
        for (std::size_t i = 0; i < blank.size(); ++i)
            if (under[i] != blank[i] && over[i] != blank[i] && under[i] != over[i]) {
                ++shared;
                wrong += both[i] != over[i] ? 1 : 0;
            }
        EXPECT_GT(shared, 100u) << what;
        EXPECT_LT(wrong, shared / 50 + 1) << what;
    };
    overlap(motd, quit, motdAndQuit, "the quit menu over the message of the day");
    overlap(motdAndQuit, options, all, "the options window over the quit menu");
}

// A wizard presses slot A and drags into the room: the slot's spell icon
// goes along with the pointer, its middle at the pointer's point.
TEST_F(FrameLayersTest, ADraggedSpellsIconFollowsThePointer) {
    inGame();
    ASSERT_TRUE(app.game.hud);
    auto& client = app.game.session->client;
    client.world.players[client.localPlayerId].playerClass = 1;
    client.world.spellLevels[27] = 1;
    // The game's first frame gives the wizard his class's bars; slot A then
    // takes the fireball.
    frame();
    app.game.spellBars.sets[app.game.spellBars.currentSet][0] = {27, false};
    // The game's picture is letterboxed into the window: the HUD lies in the
    // game's own output, and the window's points are offset by the band.
    const auto [w, h] = app.process.outputSize();
    const std::array<float, 2> band{app.process.letterboxed ? app.process.letterbox.x : 0.0f,
                                    app.process.letterboxed ? app.process.letterbox.y : 0.0f};
    // Slot A's middle, in the window.
    float left = 1e9f, right = -1, top = 1e9f, bottom = -1;
    for (float y = 0; y < static_cast<float>(h); y += 1)
        for (float x = 0; x < static_cast<float>(w); x += 1)
            if (const auto hit =
                    app.game.hud->hitTest(client.world, client.localPlayerId, hudView(app.game), w, h, x, y);
                hit && hit->code == 0 && hit->sub == 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left);
    const std::array<float, 2> slotA{band[0] + (left + right) / 2, band[1] + (top + bottom) / 2};
    const std::array<float, 2> room{600, 300};
    app.process.testPoint = room;
    frame();
    const auto before = frame();

    SDL_Event press{};
    press.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.down = true;
    press.button.x = slotA[0];
    press.button.y = slotA[1];
    appEvent(&app, &press);
    ASSERT_TRUE(app.game.spellBarState.drag.on);
    SDL_Event move{};
    move.type = SDL_EVENT_MOUSE_MOTION;
    move.motion.x = room[0];
    move.motion.y = room[1];
    appEvent(&app, &move);
    app.process.testPoint = room;
    const auto dragging = frame();

    // Up and left of the point, where the arrow does not reach, the icon
    // (the fixture's fireball icon, orange) now shows.
    std::size_t changed = 0, orange = 0;
    for (int y = static_cast<int>(room[1]) - 14; y < static_cast<int>(room[1]) - 1; ++y)
        for (int x = static_cast<int>(room[0]) - 14; x < static_cast<int>(room[0]) - 1; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * surface->w + x);
            changed += dragging[i] != before[i] ? 1 : 0;
            const std::uint32_t c = dragging[i];
            orange += (c & 0xFF) > 200 && ((c >> 8) & 0xFF) > 60 && ((c >> 8) & 0xFF) < 160 && ((c >> 16) & 0xFF) < 80;
        }
    EXPECT_GT(changed, 100u);
    EXPECT_GT(orange, 50u);
}

class WidePointerTest : public FrameLayersTest {
public:
    WidePointerTest() : FrameLayersTest(1920, 1080) {}
};

// At 1920 x 1080 the world is drawn 1.875 times its size, and so is the
// pointer; while the cinematics run it is the plain pointer whatever lies
// under it.
TEST_F(WidePointerTest, ThePointerIsDrawnAtTheZoomAndPlainInACinematic) {
    inGame();
    ASSERT_TRUE(app.game.cinematics && app.process.cursors && app.process.sprites);
    app.process.testPoint = {-500, -500};
    frame();
    EXPECT_FLOAT_EQ(app.process.zoom, 1.875f);
    app.game.cinematics->openLoadMenu();
    ASSERT_TRUE(app.game.cinematics->active());
    // The identify pointer the inventory would give.
    app.game.inventory->identifyMode = true;
    frame();
    const auto without = frame();
    const std::array<int, 2> at{1700, 150};
    app.process.testPoint = {static_cast<float>(at[0]), static_cast<float>(at[1])};
    const auto with = frame();

    // The pointer's box: the pixels it changed around its point.
    struct Box {
        int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
        int width() const { return right - left + 1; }
        int height() const { return bottom - top + 1; }
    };
    const auto boxOf = [&](const std::vector<std::uint32_t>& picture, const std::vector<std::uint32_t>& bare) {
        Box b;
        for (int y = at[1] - 150; y < at[1] + 150; ++y)
            for (int x = at[0] - 150; x < at[0] + 150; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * surface->w + x);
                if (picture[i] == bare[i])
                    continue;
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
        return b;
    };
    const Box drawn = boxOf(with, without);
    ASSERT_GE(drawn.right, drawn.left) << "no pointer drawn";

    // The plain pointer at its own size, drawn alone on black.
    const auto alone = [&](bool withPointer) {
        SDL_SetRenderTarget(app.process.renderer, nullptr);
        SDL_SetRenderDrawColor(app.process.renderer, 0, 0, 0, 255);
        SDL_RenderClear(app.process.renderer);
        if (withPointer)
            drawPointer(app.process, 0, 1.0f);
        SDL_RenderPresent(app.process.renderer);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x)
                pixels.push_back(pixel(x, y));
        return pixels;
    };
    const Box plain = boxOf(alone(true), alone(false));
    ASSERT_GE(plain.right, plain.left);
    EXPECT_NEAR(drawn.width(), plain.width() * 1.875, 3.0);
    EXPECT_NEAR(drawn.height(), plain.height() * 1.875, 3.0);
    EXPECT_NEAR(drawn.left - at[0], (plain.left - at[0]) * 1.875, 3.0);
    EXPECT_NEAR(drawn.top - at[1], (plain.top - at[1]) * 1.875, 3.0);
}

} // namespace
} // namespace qorsdl
