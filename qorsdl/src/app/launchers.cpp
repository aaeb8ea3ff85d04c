#include "qorsdl/src/app/launchers.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/editor_launch.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/menus_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/solo_character.h"
#include "qorsdl/src/app/start_failure.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "qor/player/working_save.h"

#include <fmt/format.h>

namespace qorsdl {
namespace {

// Back to the menus after a start that didn't happen, with why on the game
// list's status line.
void startFailed(App& app, const std::string& why, bool toMainMenu) {
    if (!app.front.menus) {
        showMenus(app);
        return;
    }
    app.front.menusShown = true;
    if (toMainMenu)
        app.front.menus->openMainMenu(SDL_GetTicks());
    else
        app.front.menus->openGameList(SDL_GetTicks());
    if (app.front.menus->browser)
        app.front.menus->browser->notice = why;
}

// Makes the host (replacing the previous one) and joins it; the error's
// text when it can't start, empty when it started.
void logJoining(const App& app, const std::string& address) {
    const std::string& account = app.process.playerSetup.account;
    logLine(fmt::format("joining {}, account: {}", address, account.empty() ? std::string("(none)") : account));
}

// `label`: the menus' hosting, which logs the host's address and the join.
std::string hostAndJoin(App& app, const HostSettings& settings, bool network, const char* label) {
    std::unique_ptr<LocalHost> host;
    try {
        host = makeLocalHost(app.process, settings);
    } catch (const std::exception& e) {
        return e.what();
    }
    app.game.localHost = std::move(host);
    if (label) {
        const std::string address = ownHostAddress(app.game.localHost->boundPort());
        logLine(fmt::format("{} {}", label, address));
        logJoining(app, address);
    }
    app.front.menusShown = false;
    joinOwnGame(app, network && !app.process.options.privateTest);
    if (!app.game.session)
        return "the game hosted here couldn't be joined";
    return {};
}

} // namespace

// The menus' online login as the lobby decision reads it: a login made
// (its account and the password's form the lobby was sent), Skip Login, or
// the local network's path. Without menus the App's own record stays.
void takeOnlineLogin(FrontMenus& front) {
    if (!front.menus)
        return;
    const Menus& menus = *front.menus;
    OnlineLogin login;
    if (menus.savedLogin && !menus.savedLogin->account.empty()) {
        login.name = menus.savedLogin->account;
        login.password = menus.savedLogin->scrambledPassword;
    }
    login.skippedLogin = menus.loginSkipped;
    login.localNetworkPath = !login.name && !menus.loginSkipped && !menus.viaLobby;
    front.onlineLogin = std::move(login);
}

// The lobby decision for a game about to be hosted: the host is told when
// it will be listed under the player's login.
ListingDecision decideHostListing(FrontMenus& front, HostSettings& settings, bool network) {
    takeOnlineLogin(front);
    ListingDecision decision = listingDecision(front, network);
    settings.lobbyListed = decision.verdict == 0;
    return decision;
}

// Once the host runs: the old listing goes (which takes its game off the
// lobby), a listed game gets its own, and the log says where the game can
// be found.
void listHostedGame(LiveGame& game, FrontMenus& front, const ListingDecision& decision, const std::string& label) {
    game.listing.reset();
    if (decision.verdict == 0)
        startListing(game, decision.login, front.onlineLogin ? front.onlineLogin->password : std::string());
    if (game.localHost)
        if (const std::string line =
                listingText(decision, label, game.localHost->boundPort(), game.localHost->loopbackOnly());
            !line.empty())
            logLine(line);
}

void takeCharacter(LiveGame& game, const qor::client::PlayerProfile& p, const std::filesystem::path& file,
                   const std::optional<qor::player::FileInfo>& info) {
    game.process.playerSetup.name = p.name;
    game.process.playerSetup.playerClass = p.playerClass;
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            game.process.playerSetup.colours[i][j] = p.appearance[i * 3 + j];
    game.process.playerSetup.quest = p.quest != 0;
    // The password typed in the menus' password prompt goes with the join.
    game.joinPassword = p.password;
    game.characterFile = file;
    if (!file.empty())
        game.process.options.playerFile = file;
    if (info)
        game.characterInfo = info;
}

HostSettings soloHostSettings(const Process& process, const Menus::SoloStart& start) {
    HostSettings s;
    s.solo = true;
    s.updateRate = process.settings.serverUpdateRate;
    // A continued save plays its own copy of its map.
    s.map = start.saveName.empty() || start.mapPath.empty() ? mapStem(start.mapPath.string()) : start.mapPath.string();
    s.saveFolder = process.saveRoot;
    s.continueSave = start.saveName;
    s.characterFile = start.characterPath.empty() ? process.options.playerFile : start.characterPath;
    // Nobody else may join a solo game before its player does.
    s.loopbackOnly = true;
    s.port = 0;
    return s;
}

std::optional<MenuHost> menuHost(Process& process, const std::string& address) {
    MenuHost host;
    HostSettings& s = host.settings;
    const bool questAlone = address == "@hostquest";
    if (address == "@host" || address == "@hostnetquest") {
        host.network = true;
        readServerSettings(process, s);
        s.quest = address == "@hostnetquest";
    } else if (questAlone) {
        // A quest of one's own: of the stock server settings only the item
        // respawn and the camper alarm.
        HostSettings fromFiles;
        readServerSettings(process, fromFiles);
        s.quest = true;
        s.updateRate = process.settings.serverUpdateRate;
        s.itemRespawn = fromFiles.itemRespawn;
        s.camperAlarm = fromFiles.camperAlarm;
    } else {
        return std::nullopt;
    }
    // The chat map first: the game's map is chosen in the server options.
    s.map = kChatMap;
    if (process.options.menuHostPort != 0)
        s.port = process.options.menuHostPort;
    s.loopbackOnly = process.options.loopback;
    return host;
}

void launchSolo(App& app, const Menus::SoloStart& start) {
    takeCharacter(app.game, start.profile, start.characterPath, start.fileInfo);
    const HostSettings settings = soloHostSettings(app.process, start);
    logLine(fmt::format("solo: starting {}", settings.map));
    if (const std::string error = hostAndJoin(app, settings, false, nullptr); !error.empty()) {
        logLine(fmt::format("solo: {}", error));
        app.front.returnToMainMenu = false;
        startFailed(app, hostFailureText(settings, error), true);
        return;
    }
    app.front.returnToMainMenu = true;
    logLine(fmt::format("solo: hosting {}{}", settings.map,
                        start.saveName.empty() ? std::string() : ", continuing " + start.saveName));
}

void launchModeSolo(App& app, const std::string& mode, const Menus::SoloStart& start) {
    const ModeUiEntry* entry = findModeUi(mode);
    if (!entry || !entry->campaign) {
        // The menus take the player to the game list rather than leave the
        // screen empty.
        logLine(fmt::format("no game mode {}", mode));
        if (app.front.menus)
            app.front.menus->openGameList(SDL_GetTicks());
        return;
    }
    const ModeUiEntry::Campaign& campaign = *entry->campaign;
    takeCharacter(app.game, start.profile, start.characterPath, start.fileInfo);
    const std::uint8_t playerClass = start.profile.playerClass;
    HostSettings s;
    s.solo = true;
    s.updateRate = app.process.settings.serverUpdateRate;
    s.map = mapStem(start.mapPath.string());
    if (s.map.empty())
        s.map = std::string(qor::player::firstMap(playerClass));
    if (app.process.saveRoot.empty())
        app.process.saveRoot = app.process.gameDir;
    // The campaign's own characters folder, and the mode and class.
    prepareCampaignHost(app.game, mode, playerClass, s);
    if (app.front.menus)
        for (const auto& [key, value] : app.front.menus->modeStartOptions)
            if (key != "class")
                s.modeOptions[key] = value;
    s.continueSave = start.saveName;
    s.characterFile = start.characterPath.empty() ? app.process.options.playerFile : start.characterPath;
    s.loopbackOnly = app.process.options.loopback;
    if (app.process.options.menuHostPort != 0)
        s.port = app.process.options.menuHostPort;
    const bool network = !app.process.options.loopback;
    const ListingDecision listing = decideHostListing(app.front, s, network);
    if (const std::string error = hostAndJoin(app, s, network, nullptr); !error.empty()) {
        logLine(fmt::format("{}: {}", campaign.label, error));
        restorePlayersFolder(app.game);
        if (app.front.menus)
            app.front.menus->openGameList(SDL_GetTicks());
        return;
    }
    app.front.returnToMainMenu = true;
    logLine(fmt::format("{}: hosting {} at {}{}", campaign.label,
                        campaign.describe ? campaign.describe(playerClass) : mode, s.map,
                        start.saveName.empty() ? std::string() : ", continuing " + start.saveName));
    listHostedGame(app.game, app.front, listing, campaign.label);
}

void launchModeGame(App& app, const std::string& mode, bool solo) {
    // A game of the mode with the options the mode list started it with: on
    // the network, or alone (nobody else joins, the lobby never knows it).
    std::optional<MenuHost> host = menuHost(app.process, "@host");
    HostSettings& s = host->settings;
    s.mode = mode;
    s.modeOptions = app.front.menus ? app.front.menus->modeStartOptions : std::map<std::string, std::string>{};
    if (solo) {
        host->network = false;
        s.loopbackOnly = true;
        app.process.playerSetup.account.clear();
        app.front.returnToMainMenu = true;
    }
    const ListingDecision listing = decideHostListing(app.front, s, host->network);
    if (const std::string error = hostAndJoin(app, s, host->network, "hosting at"); !error.empty()) {
        logLine(fmt::format("hosting failed: {}", error));
        app.front.returnToMainMenu = false;
        startFailed(app, hostFailureText(s, error), false);
        return;
    }
    logLine(fmt::format("hosting {} ({}) at {}", s.map, mode, app.game.gameAddress));
    listHostedGame(app.game, app.front, listing, "hosting");
}

void launchFromMenus(App& app, const std::string& address, const qor::client::PlayerProfile& profile) {
    // Joined or hosted, the game is played under the menus' login as it is now.
    takeOnlineLogin(app.front);
    takeCharacter(app.game, profile, app.front.menus ? app.front.menus->characterFile : std::filesystem::path(),
                  std::nullopt);
    // Skip Login plays under no account, whatever login was saved; without
    // one the start's own goes with the join.
    if (app.front.menus && app.front.menus->loginSkipped)
        app.process.playerSetup.account.clear();
    else if (app.process.playerSetup.account.empty())
        app.process.playerSetup.account = app.process.startAccount;
    // A game joined or hosted from the game list goes back to it.
    app.front.returnToMainMenu = false;
    if (address == "@hostnetedit") {
        // The session is set up in the editor; cancelling its dialog closes
        // the editor, back to the game list.
        try {
            openEditor(app, {});
        } catch (const std::exception& e) {
            logLine(fmt::format("map editor: can't open: {}", e.what()));
            return;
        }
        app.editing.sessionFromGameList = true;
        app.front.menusShown = false;
        showEditSessionSetup(app, true);
        return;
    }
    if (const auto mode = Menus::parseModeAddress(address)) {
        launchModeGame(app, mode->first, mode->second);
        return;
    }
    std::string join = address;
    if (std::optional<MenuHost> host = menuHost(app.process, address)) {
        // The quit of a quest hosted here needs no save asked for first,
        // but the game is a quest all the same.
        app.process.options.questGame = host->settings.quest;
        app.game.questRulesAsked = host->settings.quest;
        if (address == "@hostquest") {
            // Nobody else plays it, and the lobby never knows it.
            app.process.playerSetup.account.clear();
            app.front.returnToMainMenu = true;
        }
        const ListingDecision listing = decideHostListing(app.front, host->settings, host->network);
        if (const std::string error = hostAndJoin(app, host->settings, host->network, "hosting at"); !error.empty()) {
            logLine(fmt::format("hosting failed: {}", error));
            app.front.returnToMainMenu = false;
            startFailed(app, hostFailureText(host->settings, error), false);
            return;
        }
        logLine(fmt::format("hosting {} at {}", host->settings.map, app.game.gameAddress));
        listHostedGame(app.game, app.front, listing, "hosting");
        return;
    }
    if (!join.empty() && join.front() == '@') {
        logLine(fmt::format("menus: {} not in this build", join));
        return;
    }
    logJoining(app, join);
    // What a joined game is comes from its host, not from a game hosted here before.
    app.process.options.questGame = false;
    app.front.menusShown = false;
    startLiveSession(app, join);
    if (!app.game.session)
        showMenus(app);
}

} // namespace qorsdl
