#include "qorsdl/src/app/menus_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/editor_launch.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/launchers.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/solo_character.h"
#include "qorsdl/src/app/start_sequence.h"
#include "qorsdl/src/cinematics/cinematics.h"

#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "server/host/rules_files.h"

#include "qor/audio/sound_names.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qorsdl {
namespace {

// The description key of the weapon or armour kind of a rules bit.
Menus::RuleKey ruleKeyOf(std::optional<qor::server::RuleTableRow> (*byBit)(std::uint32_t)) {
    return [byBit](std::uint32_t bit) -> std::optional<std::string> {
        if (const auto rule = byBit(bit))
            return std::string(rule->descriptionKey);
        return std::nullopt;
    };
}

// The credits over the menus: a cinematics object of their own, with no
// callbacks (no game to pause, leave or save), that runs the credits'
// briefing and is done when that has faded out.
class MenuCredits final : public Menus::Overlay {
public:
    explicit MenuCredits(App& app)
        : cinematics_(guiResources(app.process), app.process.gameDir, app.process.audio.get(), {}) {
        cinematics_.showBriefing(255, 1, 0);
    }
    void update(std::uint64_t nowMs) override { cinematics_.update(nowMs, false, height_, 0); }
    void draw(SDL_Renderer* renderer, int width, int height) override {
        height_ = height;
        cinematics_.draw(renderer, width, height);
    }
    void drawScreenEffects(SDL_Renderer* renderer, int width, int height) override {
        cinematics_.drawScreenEffects(renderer, width, height);
    }
    void handleEvent(const SDL_Event& event, int width, int height) override {
        cinematics_.handleEvent(event, width, height);
    }
    bool finished() const override { return !cinematics_.active(); }

private:
    Cinematics cinematics_;
    int height_ = 480;
};

} // namespace

Menus::Callbacks menuCallbacks(App& app) {
    Menus::Callbacks cb;
    cb.join = [&app](const std::string& address, const qor::client::PlayerProfile& p) {
        launchFromMenus(app, address, p);
    };
    cb.quit = [&app] { app.process.quitRequested = true; };
    // The Game Modes list's Map Editor row: the editor over the window, the
    // menus waiting behind it.
    cb.openMapEditor = [&app] {
        // The editor opened here closes back to the main menu.
        app.editing.sessionFromGameList = false;
        try {
            openEditor(app, {});
            app.front.menusShown = false;
        } catch (const std::exception& e) {
            logLine(fmt::format("map editor: can't open: {}", e.what()));
        }
    };
    cb.openOptions = [&app] { app.openOptions(); };
    cb.loggedIn = [](const std::string& account) { logLine(fmt::format("account: {} (ZIRV login)", account)); };
    cb.startSolo = [&app](const Menus::SoloStart& start) { launchSolo(app, start); };
    cb.startSoloMode = [&app](const std::string& mode, const Menus::SoloStart& start) {
        launchModeSolo(app, mode, start);
    };
    cb.musicState = [&app] { return soloMusicRecord(app.process); };
    cb.showCredits = [&app]() -> std::unique_ptr<Menus::Overlay> {
        if (!app.process.renderer)
            return nullptr;
        logLine("menus: the credits");
        return std::make_unique<MenuCredits>(app);
    };
    // The main menu's intro button: any key or click skips this one.
    cb.playIntro = [&app] { return app.process.moviePlayer && app.process.moviePlayer->has("Intro.vqa"); };
    cb.playIntroThen = [&app](std::function<void()> then) {
        app.process.moviePlayer->play("Intro.vqa", MoviePlayer::AnyKey, std::move(then));
    };
    return cb;
}

std::unique_ptr<Menus> makeMenus(App& app) {
    try {
        // The profile the command line gave: its name, class, look, account
        // and quest flag.
        qor::client::PlayerProfile profile = clientProfile(app.game);
        profile.viewWidth = Menus::defaultProfile().viewWidth;
        profile.viewHeight = Menus::defaultProfile().viewHeight;
        auto menus = std::make_unique<Menus>(guiResources(app.process), app.process.gameDir, app.front.browser.get(),
                                             std::move(profile), app.process.modifiers, menuCallbacks(app));
        menus->savesRoot = app.process.saveRoot;
        menus->thingDb = &app.process.things;
        menus->weaponRuleKey = ruleKeyOf(qor::server::weaponRuleByBit);
        menus->armourRuleKey = ruleKeyOf(qor::server::armorRuleByBit);
        // The menus' own lobby connection goes where the program's does; nowhere with --no-zirv.
        if (app.process.lobbyAllowed)
            menus->lobbySettings = app.process.lobbySettings;
        // A mode that keeps its own characters (the co-op campaign) has its
        // saves in its own folder under the root.
        menus->modeFolder = [](const std::string& mode) -> std::optional<std::filesystem::path> {
            const ModeUiEntry* entry = findModeUi(mode);
            if (!entry || !entry->campaign)
                return std::nullopt;
            return entry->campaign->folder;
        };
        menus->lobbyOff = !app.process.lobbyAllowed;
        menus->log = logLine;
        return menus;
    } catch (const std::exception& e) {
        logLine(fmt::format("menus: {}", e.what()));
        return nullptr;
    }
}

bool showMenus(App& app, MenusScreen screen) {
    if (!app.front.menus) {
        app.front.menus = makeMenus(app);
        if (!app.front.menus)
            return false;
        app.front.menus->setScript(std::move(app.front.menuScript));
        app.front.menuScript.clear();
    }
    app.front.menusShown = true;
    if (screen == MenusScreen::gameList)
        app.front.menus->openGameList(SDL_GetTicks());
    else
        app.front.menus->openMainMenu(SDL_GetTicks());
    return true;
}

SDL_AppResult returnToMenus(App& app, const LeaveFacts& facts, const LeaveTexts& texts) {
    using R = qor::client::LeaveReason;
    const qor::client::PlayerProfile player = clientProfile(app.game);
    if (app.game.session)
        saveSpellBars(app.game);
    // The book goes with the game; the next game's windows make a new one.
    app.game.awardFlight = {};
    app.game.spellGestures.reset();
    app.game.missileTracker.clear();
    app.game.spellBook.reset();
    unbindModeUis(app.game);
    restorePlayersFolder(app.game);
    app.game.session.reset();
    app.clearGameState();
    if (app.process.effects)
        app.process.effects->clear();
    app.game.gameAddress.clear();
    Menus& menus = *app.front.menus;
    app.front.menusShown = true;
    app.setMouseMode(0);
    if (app.process.window)
        SDL_StartTextInput(app.process.window);
    app.process.pointerLogRequest = true;
    if (std::exchange(app.front.returnToMainMenu, false))
        menus.openMainMenu(SDL_GetTicks());
    else
        menus.openGameList(SDL_GetTicks());
    if (menus.browser)
        menus.browser->notice = texts.status;
    const bool endReason = facts.reason == R::ServerClosed || facts.reason == R::Kicked || facts.reason == R::TimedOut;
    const bool passwordProblem =
        facts.failed && !endReason && !facts.hosted && (facts.refusal == 6 || facts.passwordAsked);
    if (facts.reason == R::TimedOut)
        menus.notify("Rovudude.c:Notification", "Rovudude.c:Timeout");
    else if (facts.reason == R::Kicked)
        menus.notify("Rovudude.c:Notification", "Rovudude.c:Kicked");
    else if (facts.reason == R::ServerClosed && facts.hostWords)
        menus.tell(*facts.hostWords);
    else if (texts.tooOld)
        menus.tellTooOld();
    else if (passwordProblem)
        menus.askJoinPassword(facts.game, player, facts.refusal == 6);
    logLine(fmt::format("menus: back from {}", facts.game));
    return SDL_APP_CONTINUE;
}

namespace {

// The sparks that trail the pointer over the menus and burst at each press,
// stepped at 30 Hz over the menus' 640 x 480 base units.
void drawMenusGlows(FrontMenus& front, int w, int h) {
    if (!front.menusGlows) {
        front.menusGlows = std::make_unique<GlowOverlay>();
        front.menusGlows->seed = GlowOverlay::kSeed;
    }
    GlowOverlay& glows = *front.menusGlows;
    const float scale = std::min(static_cast<float>(h) / 480.0f, static_cast<float>(w) / 640.0f);
    if (!(scale > 0))
        return;
    const float offsetX = std::floor((static_cast<float>(w) - 640 * scale) / 2);
    const float offsetY = std::floor((static_cast<float>(h) - 480 * scale) / 2);
    const std::uint64_t now = SDL_GetTicks();
    if (front.menusGlowsAt == 0 || now - front.menusGlowsAt > 1000) {
        front.menusGlowsAt = now;
    } else {
        while (now - front.menusGlowsAt > 32) {
            const auto pointer = front.process.mousePosition();
            const bool pressed = std::exchange(front.menusClicked, false) ||
                                 (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
            glows.followPointer(static_cast<int>(std::floor((pointer[0] - offsetX) / scale)),
                                static_cast<int>(std::floor((pointer[1] - offsetY) / scale)), pressed, [&front] {
                                    if (const auto id = qor::audio::soundId("ShellMouseBoom"))
                                        front.process.playSound(*id, 100);
                                });
            front.menusGlowsAt += 33;
        }
    }
    glows.draw(front.process.renderer, static_cast<std::uint32_t>(now * 15 / 500), front.process.renderGlow, scale,
               offsetX, offsetY, 640, 480);
}

} // namespace

SDL_AppResult menusFrame(FrontMenus& front, const MenusLayers& layers) {
    // The legal screen of the start stands in for the menus' screens until
    // it has finished; its end opens the menus.
    if (front.legalScreen) {
        front.legalScreen->update(SDL_GetTicks());
        if (front.legalScreen->finished())
            front.legalScreen.reset();
    }
    const bool legal = front.legalScreen != nullptr;
    Menus* menus = front.menus.get();
    if (menus)
        menus->update(SDL_GetTicks());
    if (front.process.quitRequested)
        return SDL_APP_SUCCESS;
    if (!legal && !(menus && front.menusShown))
        return SDL_APP_CONTINUE;
    // Through the game's target, so that the gamma pass brightens the menus
    // as it does the game.
    front.process.beginGameTarget();
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(front.process.renderer, &w, &h);
    SDL_SetRenderDrawColor(front.process.renderer, 0, 0, 0, 255);
    SDL_RenderClear(front.process.renderer);
    if (legal)
        front.legalScreen->draw(front.process.renderer, w, h);
    else
        menus->draw(front.process.renderer, w, h);
    if (layers.windows)
        layers.windows();
    if (std::exchange(front.process.pointerLogRequest, false)) {
        const auto at = front.process.mousePosition();
        float mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        logLine(
            fmt::format("menus: pointer drawn at {:.0f}, {:.0f} (from {}), the mouse at {:.0f}, {:.0f}; relative "
                        "{}, pointer {}",
                        at[0], at[1], front.process.testPoint ? "test point" : "the mouse", mx, my,
                        front.process.window && SDL_GetWindowRelativeMouseMode(front.process.window) ? "on" : "off",
                        SDL_CursorVisible() ? "shown" : "hidden"));
    }
    // The plain pointer of the pointer set, at the menus' scale; the
    // system's pointer gives way to it.
    front.process.ownPointer = front.process.cursors && front.process.cursors->find(0);
    drawMenusGlows(front, w, h);
    if (layers.texts)
        layers.texts();
    drawPointer(front.process, 0, std::min(static_cast<float>(h) / 480.0f, static_cast<float>(w) / 640.0f));
    if (!legal)
        menus->drawScreenEffects(front.process.renderer, w, h);
    front.process.presentGame();
    return SDL_APP_CONTINUE;
}

} // namespace qorsdl
