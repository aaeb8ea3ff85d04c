#include "qorsdl/src/app/game_screens.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/server_options_setup.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/server_options/server_options.h"

#include "qor/things/spells.h"

#include <fmt/format.h>

namespace qorsdl {

namespace {

constexpr std::uint32_t kQuestFlag = 0x1000, kNetworkGame = 0x2000, kChatGame = 0x80;
constexpr std::uint32_t kPlayTestPaused = 0x40000;
constexpr std::uint32_t kPauseQuitMenu = 5;

bool inLobbyGame(const App& app) {
    return app.front.onlineLogin && app.front.onlineLogin->name && !app.front.onlineLogin->skippedLogin &&
           !app.front.onlineLogin->localNetworkPath;
}

std::uint32_t gameFlags(const App& app) {
    return app.game.session ? app.game.session->client.world.gameFlags : 0;
}

} // namespace

bool quitMenuBlocked(const App& app) {
    if (app.game.session && app.game.isSoloGame()) {
        const std::int32_t status = app.game.localPlayerStatus();
        if (status == 1 || status == 2 || status == 51)
            return true;
    }
    if (app.game.spellBarState.drag.on || app.game.awardFlight.on)
        return true;
    return app.game.localHost && (app.game.localHost->flagWord() & kPlayTestPaused) != 0;
}

bool canHostOptions(const App& app) {
    return app.game.localHost && !app.game.localHost->hasMode() && app.game.session && !(gameFlags(app) & kQuestFlag);
}

QuitMenu::Callbacks quitMenuCallbacks(App& app) {
    QuitMenu::Callbacks cb;
    cb.observe = [&app] {
        if (app.game.session)
            app.game.session->client.sendServerCommand();
    };
    cb.quit = [&app] { app.game.quitGame(); };
    cb.options = [&app] { app.openOptions(); };
    cb.isSolo = [&app] { return app.game.session && app.game.isSoloGame(); };
    cb.blocked = [&app] { return quitMenuBlocked(app); };
    cb.pause = [&app](int pause) {
        if (app.game.localHost)
            app.game.localHost->setPaused(pause, kPauseQuitMenu);
    };
    cb.saveBlocked = [&app] { return app.game.session && app.game.localPlayerFlag(); };
    cb.loadAutoSave = [&app] {
        if (app.game.cinematics)
            app.game.cinematics->autoLoadFromMenu();
    };
    cb.quickSave = [&app] {
        if (app.game.localHost)
            app.game.localHost->saveGame("AUTOSAVE");
    };
    cb.saveMenu = [&app] {
        if (app.game.cinematics)
            app.game.cinematics->openLoadMenu();
    };
    cb.serverMenuAllowed = [&app] { return canHostOptions(app); };
    cb.serverMenu = [&app] {
        if (app.game.localHost)
            toggleServerOptions(app);
    };
    // A campaign with saves of its own offers the server options in its
    // solo menu too.
    cb.modeOptions = [&app] { return app.game.session && hostedCampaignName(app).has_value(); };
    cb.mapVoteAllowed = [&app] { return app.game.session && app.game.session->client.mapVote.offered; };
    cb.callMapVote = [&app] {
        if (app.game.session)
            app.game.session->client.requestMapVote();
    };
    return cb;
}

void gameScreensFrame(App& app, int width, int height) {
    (void)width;
    (void)height;
    const std::uint64_t now = SDL_GetTicks();
    const bool inGame = app.game.session && app.game.session->client.state == qor::client::ClientState::InGame;
    if (app.game.quitMenu) {
        // A cinematic takes the screen over from the menu.
        if (app.game.quitMenu->showing() && app.game.cinematics && app.game.cinematics->active())
            app.game.quitMenu->hide();
        // --quit-menu: opened once the game plays and the menu may open.
        if (app.process.options.quitMenu && inGame && !quitMenuBlocked(app) &&
            !(app.game.cinematics && app.game.cinematics->active())) {
            app.process.options.quitMenu = false;
            if (!app.game.quitMenu->showing())
                app.game.quitMenu->toggle();
            logLine(fmt::format("quit menu: open ({} game)",
                                app.game.quitMenu->showing() && app.game.isSoloGame() ? "solo" : "network"));
        }
        app.game.quitMenu->update(now);
    }
    if (app.game.motdWindow) {
        const bool modal = (app.game.quitMenu && app.game.quitMenu->showing()) ||
                           (app.game.cinematics && app.game.cinematics->active());
        if (inGame && !modal && !app.game.motdWindow->isOpen() && app.game.session->motdNew) {
            app.game.session->motdNew = false;
            const std::uint32_t flags = gameFlags(app);
            if (!(flags & (kChatGame | kQuestFlag)) && !app.process.options.noMotd) {
                try {
                    app.game.motdWindow->show(app.game.session->motd);
                } catch (const std::exception& e) {
                    logLine(fmt::format("motd.wnd: {}", e.what()));
                }
            }
        }
        app.game.motdWindow->update(now);
    }
    if (app.game.rankScreen && app.game.session) {
        const auto& world = app.game.session->client.world;
        const bool quest = (world.gameFlags & kQuestFlag) != 0;
        if (world.gameOverCount != app.game.winnerReportsSeen) {
            app.game.winnerReportsSeen = world.gameOverCount;
            app.game.rankScreen->popUp(quest);
        }
        app.game.rankScreen->settle(world.gameOver, quest, inLobbyGame(app));
    }
}

void toggleRank(App& app) {
    if (!app.game.rankScreen || !app.game.session)
        return;
    const std::uint32_t flags = gameFlags(app);
    if (!(flags & kNetworkGame))
        return;
    app.game.rankScreen->cycle((flags & kQuestFlag) != 0, inLobbyGame(app));
    app.process.playSound(921, 100);
}

void drawRankScreen(App& app, int width, int height) {
    if (app.game.rankScreen && app.game.session && app.process.renderer)
        app.game.rankScreen->draw(app.process.renderer, app.game.session->client.world,
                                  app.game.session->client.localPlayerId, width, height);
}

void drawGameScreens(App& app, int width, int height) {
    if (!app.process.renderer)
        return;
    if (app.game.motdWindow && app.game.session)
        app.game.motdWindow->draw(app.process.renderer, width, height);
    if (app.game.quitMenu && app.game.session)
        app.game.quitMenu->draw(app.process.renderer, width, height);
}

bool gameScreensEvent(App& app, const SDL_Event& event) {
    if (!app.game.session)
        return false;
    int w = 0, h = 0;
    if (app.process.renderer)
        SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
    // A key or button let go while a screen is up is let go in the game too.
    const bool release = event.type == SDL_EVENT_KEY_UP || event.type == SDL_EVENT_MOUSE_BUTTON_UP;
    if (app.game.quitMenu && app.game.quitMenu->showing()) {
        if (event.type == SDL_EVENT_QUIT)
            return false;
        if (release && app.process.bindings)
            app.process.bindings->heldKeys.clear();
        return app.game.quitMenu->handleEvent(event, w, h);
    }
    if (app.game.motdWindow && app.game.motdWindow->isOpen()) {
        if (release && app.process.bindings)
            app.process.bindings->heldKeys.clear();
        return app.game.motdWindow->handleEvent(event, w, h);
    }
    return false;
}

void closeGameScreens(App& app) {
    if (app.game.quitMenu)
        app.game.quitMenu->hide();
    if (app.game.motdWindow)
        app.game.motdWindow->close();
}

ServerTextSources serverTextSources(const App& app) {
    ServerTextSources s;
    s.text = [&app](const std::string& key) { return app.process.text(key).value_or(key); };
    s.playerName = [&app](std::uint32_t id) -> std::optional<std::string> {
        if (!app.game.session || id > 0xFFFF)
            return std::nullopt;
        const auto& players = app.game.session->client.world.players;
        const auto it = players.find(static_cast<std::uint16_t>(id));
        return it == players.end() ? std::nullopt : std::optional<std::string>(it->second.name);
    };
    s.teamName = [&app](std::uint32_t id) -> std::optional<std::string> {
        if (!app.game.session)
            return std::nullopt;
        const auto& teams = app.game.session->client.world.teams;
        const auto it = teams.find(id);
        return it == teams.end() ? std::nullopt : std::optional<std::string>(it->second.name);
    };
    s.spellName = [&app](std::uint32_t id) -> std::string {
        const auto* spell = app.process.things.spell(id);
        return spell ? app.process.text(spell->title).value_or(spell->title) : std::string();
    };
    s.creatureName = [&app](std::uint32_t index) -> std::string {
        if (index < 1 || index > qor::things::guideEntryCount)
            return {};
        const std::string key = "creature:" + std::string(qor::things::guideNames[index - 1]);
        return app.process.text(key).value_or(key);
    };
    s.abilityName = [&app](std::uint32_t index) -> std::string {
        if (index < 1 || index > app.process.things.abilities.size())
            return {};
        const std::string& key = app.process.things.abilities[index - 1].title;
        return app.process.text(key).value_or(key);
    };
    s.localPlayer = app.game.session ? app.game.session->client.localPlayerId : 0;
    s.showSigns = true;
    return s;
}

} // namespace qorsdl
