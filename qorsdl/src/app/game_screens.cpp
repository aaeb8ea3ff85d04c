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
    return app.onlineLogin && app.onlineLogin->name && !app.onlineLogin->skippedLogin &&
           !app.onlineLogin->localNetworkPath;
}

std::uint32_t gameFlags(const App& app) {
    return app.session ? app.session->client.world.gameFlags : 0;
}

} // namespace

bool quitMenuBlocked(const App& app) {
    if (app.session && app.isSoloGame()) {
        const std::int32_t status = app.localPlayerStatus();
        if (status == 1 || status == 2 || status == 51)
            return true;
    }
    if (app.spellBarState.drag.on || app.awardFlight.on)
        return true;
    return app.localHost && (app.localHost->flagWord() & kPlayTestPaused) != 0;
}

bool canHostOptions(const App& app) {
    return app.localHost && !app.localHost->hasMode() && app.session && !(gameFlags(app) & kQuestFlag);
}

QuitMenu::Callbacks quitMenuCallbacks(App& app) {
    QuitMenu::Callbacks cb;
    cb.observe = [&app] {
        if (app.session)
            app.session->client.sendServerCommand();
    };
    cb.quit = [&app] { app.quitGame(); };
    cb.options = [&app] { app.openOptions(); };
    cb.isSolo = [&app] { return app.session && app.isSoloGame(); };
    cb.blocked = [&app] { return quitMenuBlocked(app); };
    cb.pause = [&app](int pause) {
        if (app.localHost)
            app.localHost->setPaused(pause, kPauseQuitMenu);
    };
    cb.saveBlocked = [&app] { return app.session && app.localPlayerFlag(); };
    cb.loadAutoSave = [&app] {
        if (app.cinematics)
            app.cinematics->autoLoadFromMenu();
    };
    cb.quickSave = [&app] {
        if (app.localHost)
            app.localHost->saveGame("AUTOSAVE");
    };
    cb.saveMenu = [&app] {
        if (app.cinematics)
            app.cinematics->openLoadMenu();
    };
    cb.serverMenuAllowed = [&app] { return canHostOptions(app); };
    cb.serverMenu = [&app] {
        if (app.localHost)
            toggleServerOptions(app);
    };
    // A campaign with saves of its own offers the server options in its
    // solo menu too.
    cb.modeOptions = [&app] { return app.session && hostedCampaignName(app).has_value(); };
    cb.mapVoteAllowed = [&app] { return app.session && app.session->client.mapVote.offered; };
    cb.callMapVote = [&app] {
        if (app.session)
            app.session->client.requestMapVote();
    };
    return cb;
}

void gameScreensFrame(App& app, int width, int height) {
    (void)width;
    (void)height;
    const std::uint64_t now = SDL_GetTicks();
    const bool inGame = app.session && app.session->client.state == qor::client::ClientState::InGame;
    if (app.quitMenu) {
        // A cinematic takes the screen over from the menu.
        if (app.quitMenu->showing() && app.cinematics && app.cinematics->active())
            app.quitMenu->hide();
        // --quit-menu: opened once the game plays and the menu may open.
        if (app.options.quitMenu && inGame && !quitMenuBlocked(app) && !(app.cinematics && app.cinematics->active())) {
            app.options.quitMenu = false;
            if (!app.quitMenu->showing())
                app.quitMenu->toggle();
            logLine(fmt::format("quit menu: open ({} game)",
                                app.quitMenu->showing() && app.isSoloGame() ? "solo" : "network"));
        }
        app.quitMenu->update(now);
    }
    if (app.motdWindow) {
        const bool modal = (app.quitMenu && app.quitMenu->showing()) || (app.cinematics && app.cinematics->active());
        if (inGame && !modal && !app.motdWindow->isOpen() && app.session->motdNew) {
            app.session->motdNew = false;
            const std::uint32_t flags = gameFlags(app);
            if (!(flags & (kChatGame | kQuestFlag)) && !app.options.noMotd) {
                try {
                    app.motdWindow->show(app.session->motd);
                } catch (const std::exception& e) {
                    logLine(fmt::format("motd.wnd: {}", e.what()));
                }
            }
        }
        app.motdWindow->update(now);
    }
    if (app.rankScreen && app.session) {
        const auto& world = app.session->client.world;
        const bool quest = (world.gameFlags & kQuestFlag) != 0;
        if (world.gameOverCount != app.winnerReportsSeen) {
            app.winnerReportsSeen = world.gameOverCount;
            app.rankScreen->popUp(quest);
        }
        app.rankScreen->settle(world.gameOver, quest, inLobbyGame(app));
    }
}

void toggleRank(App& app) {
    if (!app.rankScreen || !app.session)
        return;
    const std::uint32_t flags = gameFlags(app);
    if (!(flags & kNetworkGame))
        return;
    app.rankScreen->cycle((flags & kQuestFlag) != 0, inLobbyGame(app));
    app.playSound(921, 100);
}

void drawRankScreen(App& app, int width, int height) {
    if (app.rankScreen && app.session && app.renderer)
        app.rankScreen->draw(app.renderer, app.session->client.world, app.session->client.localPlayerId, width, height);
}

void drawGameScreens(App& app, int width, int height) {
    if (!app.renderer)
        return;
    if (app.motdWindow && app.session)
        app.motdWindow->draw(app.renderer, width, height);
    if (app.quitMenu && app.session)
        app.quitMenu->draw(app.renderer, width, height);
}

bool gameScreensEvent(App& app, const SDL_Event& event) {
    if (!app.session)
        return false;
    int w = 0, h = 0;
    if (app.renderer)
        SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    // A key or button let go while a screen is up is let go in the game too.
    const bool release = event.type == SDL_EVENT_KEY_UP || event.type == SDL_EVENT_MOUSE_BUTTON_UP;
    if (app.quitMenu && app.quitMenu->showing()) {
        if (event.type == SDL_EVENT_QUIT)
            return false;
        if (release && app.bindings)
            app.bindings->heldKeys.clear();
        return app.quitMenu->handleEvent(event, w, h);
    }
    if (app.motdWindow && app.motdWindow->isOpen()) {
        if (release && app.bindings)
            app.bindings->heldKeys.clear();
        return app.motdWindow->handleEvent(event, w, h);
    }
    return false;
}

void closeGameScreens(App& app) {
    if (app.quitMenu)
        app.quitMenu->hide();
    if (app.motdWindow)
        app.motdWindow->close();
}

ServerTextSources serverTextSources(const App& app) {
    ServerTextSources s;
    s.text = [&app](const std::string& key) { return app.text(key).value_or(key); };
    s.playerName = [&app](std::uint32_t id) -> std::optional<std::string> {
        if (!app.session || id > 0xFFFF)
            return std::nullopt;
        const auto& players = app.session->client.world.players;
        const auto it = players.find(static_cast<std::uint16_t>(id));
        return it == players.end() ? std::nullopt : std::optional<std::string>(it->second.name);
    };
    s.teamName = [&app](std::uint32_t id) -> std::optional<std::string> {
        if (!app.session)
            return std::nullopt;
        const auto& teams = app.session->client.world.teams;
        const auto it = teams.find(id);
        return it == teams.end() ? std::nullopt : std::optional<std::string>(it->second.name);
    };
    s.spellName = [&app](std::uint32_t id) -> std::string {
        const auto* spell = app.things.spell(id);
        return spell ? app.text(spell->title).value_or(spell->title) : std::string();
    };
    s.creatureName = [&app](std::uint32_t index) -> std::string {
        if (index < 1 || index > qor::things::guideEntryCount)
            return {};
        const std::string key = "creature:" + std::string(qor::things::guideNames[index - 1]);
        return app.text(key).value_or(key);
    };
    s.abilityName = [&app](std::uint32_t index) -> std::string {
        if (index < 1 || index > app.things.abilities.size())
            return {};
        const std::string& key = app.things.abilities[index - 1].title;
        return app.text(key).value_or(key);
    };
    s.localPlayer = app.session ? app.session->client.localPlayerId : 0;
    s.showSigns = true;
    return s;
}

} // namespace qorsdl
