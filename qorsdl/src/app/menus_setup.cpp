#include "qorsdl/src/app/menus_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/solo_character.h"
#include "qorsdl/src/app/start_sequence.h"

#include "server/host/rules_files.h"

#include <fmt/format.h>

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

// The character in play: the menus' profile and file.
void takeCharacter(App& app, const qor::client::PlayerProfile& p, const std::filesystem::path& file,
                   const std::optional<qor::player::FileInfo>& info) {
    app.playerSetup.name = p.name;
    app.playerSetup.playerClass = p.playerClass;
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            app.playerSetup.colours[i][j] = p.appearance[i * 3 + j];
    app.playerSetup.quest = p.quest != 0;
    // The password typed in the menus' password prompt goes with the join.
    app.joinPassword = p.password;
    if (!file.empty())
        app.options.playerFile = file;
    if (info)
        app.characterInfo = info;
}

// Hosts a game on the program's own host and joins it; back to the menus
// when it cannot start.
void hostGame(App& app, HostingOptions hosting) {
    LaunchOptions launch;
    launch.hostSettings = std::move(hosting);
    app.menusShown = false;
    if (startHosting(app, launch) != SDL_APP_CONTINUE) {
        app.returnToMainMenu = false;
        logLine("menus: the game couldn't be started");
        showMenus(app);
    }
}

} // namespace

Menus::Callbacks menuCallbacks(App& app) {
    Menus::Callbacks cb;
    cb.join = [&app](const std::string& address, const qor::client::PlayerProfile& p) {
        const Menus& menus = *app.menus;
        takeCharacter(app, p, menus.characterFile, std::nullopt);
        // A game joined or hosted from the game list goes back to it.
        app.returnToMainMenu = false;
        if (address == "@host") {
            HostingOptions hosting;
            hosting.map = "War01a";
            if (app.options.menuHostPort != 0)
                hosting.port = app.options.menuHostPort;
            hostGame(app, hosting);
            return;
        }
        if (!address.empty() && address.front() == '@') {
            logLine(fmt::format("menus: {} not in this build", address));
            return;
        }
        app.menusShown = false;
        startLiveSession(app, address);
        if (!app.session)
            showMenus(app);
    };
    cb.quit = [&app] { app.quitRequested = true; };
    cb.openOptions = [&app] { app.openOptions(); };
    cb.loggedIn = [](const std::string& account) { logLine(fmt::format("account: {} (ZIRV login)", account)); };
    cb.startSolo = [&app](const Menus::SoloStart& start) {
        takeCharacter(app, start.profile, start.characterPath, start.fileInfo);
        app.returnToMainMenu = true;
        HostingOptions hosting;
        hosting.solo = true;
        hosting.map = mapStem(start.mapPath.string());
        logLine(fmt::format("solo: starting {}", hosting.map));
        hostGame(app, hosting);
    };
    cb.startSoloMode = [&app](const std::string& mode, const Menus::SoloStart&) {
        // No game mode is in this build: the menus take the player to the
        // game list rather than leave the screen empty.
        logLine(fmt::format("no game mode {}", mode));
        if (app.menus)
            app.menus->openGameList(SDL_GetTicks());
    };
    cb.musicState = [&app] { return soloMusicRecord(app); };
    return cb;
}

std::unique_ptr<Menus> makeMenus(App& app) {
    try {
        auto menus = std::make_unique<Menus>(guiResources(app), app.gameDir, app.browser.get(), Menus::defaultProfile(),
                                             app.modifiers, menuCallbacks(app));
        menus->savesRoot = app.saveRoot;
        menus->thingDb = &app.things;
        menus->weaponRuleKey = ruleKeyOf(qor::server::weaponRuleByBit);
        menus->armourRuleKey = ruleKeyOf(qor::server::armorRuleByBit);
        // The menus' own lobby connection goes where the program's does; nowhere with --no-zirv.
        if (app.lobbyAllowed)
            menus->lobbySettings = app.lobbySettings;
        menus->log = logLine;
        return menus;
    } catch (const std::exception& e) {
        logLine(fmt::format("menus: {}", e.what()));
        return nullptr;
    }
}

bool showMenus(App& app) {
    if (!app.menus) {
        app.menus = makeMenus(app);
        if (!app.menus)
            return false;
        app.menus->setScript(std::move(app.menuScript));
        app.menuScript.clear();
    }
    app.menusShown = true;
    app.menus->openMainMenu(SDL_GetTicks());
    return true;
}

SDL_AppResult returnToMenus(App& app, const LeaveFacts& facts, const LeaveTexts& texts) {
    using R = qor::client::LeaveReason;
    const qor::client::PlayerProfile player = clientProfile(app);
    app.session.reset();
    app.clearGameState();
    if (app.effects)
        app.effects->clear();
    app.saveAsked = false;
    app.gameAddress.clear();
    Menus& menus = *app.menus;
    app.menusShown = true;
    if (std::exchange(app.returnToMainMenu, false))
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
    else if (passwordProblem)
        menus.askJoinPassword(facts.game, player, facts.refusal == 6);
    logLine(fmt::format("menus: back from {}", facts.game));
    return SDL_APP_CONTINUE;
}

SDL_AppResult menusFrame(App& app) {
    Menus& menus = *app.menus;
    menus.update(SDL_GetTicks());
    if (!app.menusShown || app.quitRequested)
        return app.quitRequested ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    SDL_SetRenderDrawColor(app.renderer, 0, 0, 0, 255);
    SDL_RenderClear(app.renderer);
    menus.draw(app.renderer, w, h);
    // The pointer where the menus last saw it (or clicked for a script).
    const gui::Painter painter = menus.windows.painter(app.renderer, w, h);
    painter.fill(menus.mouse[0], menus.mouse[1], 3, 3, 0xFFFFFF);
    menus.drawScreenEffects(app.renderer, w, h);
    return SDL_APP_CONTINUE;
}

} // namespace qorsdl
