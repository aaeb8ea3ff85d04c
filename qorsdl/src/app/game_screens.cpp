#include "qorsdl/src/app/game_screens.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/server_options_setup.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/windows/options_window.h"

#include "qor/things/spells.h"

#include <fmt/format.h>

namespace qorsdl {

namespace {

constexpr std::uint32_t kQuestFlag = 0x1000, kNetworkGame = 0x2000, kChatGame = 0x80;
constexpr std::uint32_t kPlayTestPaused = 0x40000;
constexpr std::uint32_t kPauseQuitMenu = 5;

bool inLobbyGame(const FrontMenus& front) {
    return front.onlineLogin && front.onlineLogin->name && !front.onlineLogin->skippedLogin &&
           !front.onlineLogin->localNetworkPath;
}

std::uint32_t gameFlags(const LiveGame& game) {
    return game.session ? game.session->client.world.gameFlags : 0;
}

} // namespace

bool quitMenuBlocked(const LiveGame& game) {
    if (game.session && game.isSoloGame()) {
        const std::int32_t status = game.localPlayerStatus();
        if (status == 1 || status == 2 || status == 51)
            return true;
    }
    if (game.spellBarState.drag.on || game.awardFlight.on)
        return true;
    return game.localHost && (game.localHost->flagWord() & kPlayTestPaused) != 0;
}

bool canHostOptions(const LiveGame& game) {
    return game.localHost && !game.localHost->hasMode() && !game.localHost->hasEditSession() && game.session &&
           !(gameFlags(game) & kQuestFlag);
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
    cb.blocked = [&app] { return quitMenuBlocked(app.game); };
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
    cb.serverMenuAllowed = [&app] { return canHostOptions(app.game); };
    cb.serverMenu = [&app] {
        if (app.game.localHost)
            toggleServerOptions(app.game);
    };
    // A campaign with saves of its own offers the server options in its
    // solo menu too.
    cb.modeOptions = [&app] { return app.game.session && hostedCampaignName(app.game).has_value(); };
    cb.mapVoteAllowed = [&app] { return app.game.session && app.game.session->client.mapVote.offered; };
    cb.callMapVote = [&app] {
        if (app.game.session)
            app.game.session->client.requestMapVote();
    };
    return cb;
}

void gameScreensFrame(LiveGame& game, FrontMenus& front, int width, int height) {
    (void)width;
    (void)height;
    const std::uint64_t now = SDL_GetTicks();
    const bool inGame = game.session && game.session->client.state == qor::client::ClientState::InGame;
    if (game.quitMenu) {
        // A cinematic takes the screen over from the menu.
        if (game.quitMenu->showing() && game.cinematics && game.cinematics->active())
            game.quitMenu->hide();
        // --quit-menu: opened once the game plays and the menu may open.
        if (game.process.options.quitMenu && inGame && !quitMenuBlocked(game) &&
            !(game.cinematics && game.cinematics->active())) {
            game.process.options.quitMenu = false;
            if (!game.quitMenu->showing())
                game.quitMenu->toggle();
            logLine(fmt::format("quit menu: open ({} game)",
                                game.quitMenu->showing() && game.isSoloGame() ? "solo" : "network"));
        }
        game.quitMenu->update(now);
    }
    if (game.motdWindow) {
        // It waits while the quit menu, the options window or a cinematic holds the screen.
        const bool modal = (game.quitMenu && game.quitMenu->showing()) ||
                           (game.process.optionsWindow && game.process.optionsWindow->isOpen) ||
                           (game.cinematics && game.cinematics->active());
        if (inGame && !modal && !game.motdWindow->isOpen() && game.session->motdNew) {
            game.session->motdNew = false;
            const std::uint32_t flags = gameFlags(game);
            // A quest's stages keep it back: the host greets no one there,
            // and one sent on the chat map that comes in as the quest
            // begins would open over its first stage.
            if ((flags & kQuestFlag) == 0 && !game.process.options.noMotd) {
                try {
                    game.motdWindow->show(game.session->motd);
                } catch (const std::exception& e) {
                    logLine(fmt::format("motd.wnd: {}", e.what()));
                }
            }
        }
        game.motdWindow->update(now);
    }
    if (game.rankScreen && game.session) {
        const auto& world = game.session->client.world;
        const bool quest = (world.gameFlags & kQuestFlag) != 0;
        if (world.gameOverCount != game.winnerReportsSeen) {
            game.winnerReportsSeen = world.gameOverCount;
            game.rankScreen->popUp(quest);
        }
        game.rankScreen->settle(world.gameOver, quest, inLobbyGame(front));
    }
}

void toggleRank(LiveGame& game, FrontMenus& front) {
    if (!game.rankScreen || !game.session)
        return;
    const std::uint32_t flags = gameFlags(game);
    if (!(flags & kNetworkGame))
        return;
    game.rankScreen->cycle((flags & kQuestFlag) != 0, inLobbyGame(front));
    game.process.playSound(921, 100);
}

void drawRankScreen(LiveGame& game, int width, int height) {
    if (game.rankScreen && game.session && game.process.renderer)
        game.rankScreen->draw(game.process.renderer, game.session->client.world, game.session->client.localPlayerId,
                              width, height);
}

void drawMotd(LiveGame& game, int width, int height) {
    if (game.motdWindow && game.session && game.process.renderer)
        game.motdWindow->draw(game.process.renderer, width, height);
}

void drawQuitMenu(LiveGame& game, int width, int height) {
    if (game.quitMenu && game.session && game.process.renderer)
        game.quitMenu->draw(game.process.renderer, width, height);
}

bool gameScreensEvent(LiveGame& game, const SDL_Event& event) {
    if (!game.session)
        return false;
    const auto [w, h] = game.process.renderer ? game.process.outputSize() : std::array<int, 2>{0, 0};
    // A key or button let go while a screen is up is let go in the game too.
    const bool release = event.type == SDL_EVENT_KEY_UP || event.type == SDL_EVENT_MOUSE_BUTTON_UP;
    if (game.quitMenu && game.quitMenu->showing()) {
        if (event.type == SDL_EVENT_QUIT)
            return false;
        if (release && game.process.bindings)
            game.process.bindings->heldKeys.clear();
        return game.quitMenu->handleEvent(event, w, h);
    }
    if (game.motdWindow && game.motdWindow->isOpen()) {
        if (release && game.process.bindings)
            game.process.bindings->heldKeys.clear();
        return game.motdWindow->handleEvent(event, w, h);
    }
    return false;
}

void closeGameScreens(LiveGame& game) {
    if (game.quitMenu)
        game.quitMenu->hide();
    if (game.motdWindow)
        game.motdWindow->close();
}

ServerTextSources serverTextSources(const LiveGame& game) {
    ServerTextSources s;
    s.text = [&game](const std::string& key) { return game.process.text(key).value_or(key); };
    s.playerName = [&game](std::uint32_t id) -> std::optional<std::string> {
        if (!game.session || id > 0xFFFF)
            return std::nullopt;
        const auto& players = game.session->client.world.players;
        const auto it = players.find(static_cast<std::uint16_t>(id));
        return it == players.end() ? std::nullopt : std::optional<std::string>(it->second.name);
    };
    s.teamName = [&game](std::uint32_t id) -> std::optional<std::string> {
        if (!game.session)
            return std::nullopt;
        const auto& teams = game.session->client.world.teams;
        const auto it = teams.find(id);
        return it == teams.end() ? std::nullopt : std::optional<std::string>(it->second.name);
    };
    s.spellName = [&game](std::uint32_t id) -> std::string {
        const auto* spell = game.process.things.spell(id);
        return spell ? game.process.text(spell->title).value_or(spell->title) : std::string();
    };
    s.creatureName = [&game](std::uint32_t index) -> std::string {
        if (index < 1 || index > qor::things::guideEntryCount)
            return {};
        const std::string key = "creature:" + std::string(qor::things::guideNames[index - 1]);
        return game.process.text(key).value_or(key);
    };
    s.abilityName = [&game](std::uint32_t index) -> std::string {
        if (index < 1 || index > game.process.things.abilities.size())
            return {};
        const std::string& key = game.process.things.abilities[index - 1].title;
        return game.process.text(key).value_or(key);
    };
    s.localPlayer = game.session ? game.session->client.localPlayerId : 0;
    s.showSigns = true;
    return s;
}

} // namespace qorsdl
