#include "qorsdl/src/app/host_start.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/local_bots_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/quit_signal_wake.h"
#include "qorsdl/src/app/solo_character.h"
#include "qorsdl/src/app/start_failure.h"

#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "qor/player/working_save.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <stdexcept>

namespace qorsdl {
namespace {

// A new solo character of the command line's profile, written as the
// working save's character file; the game goes on with the starting outfit
// when it can't be written (the line says so).
void newCommandLineCharacter(LiveGame& game, const std::string& map) {
    Menus::SoloStart start;
    start.fileInfo.name = qor::strings::toUtf16(game.process.playerSetup.name);
    start.fileInfo.characterClass = static_cast<std::uint8_t>(game.process.playerSetup.playerClass);
    start.fileInfo.colours = game.process.playerSetup.colours;
    if (startSoloCharacter(game, start, map))
        game.characterFile = game.process.options.playerFile;
}

} // namespace

HostSettings commandLineHost(const HostingOptions& given, bool loopback, bool privateTest,
                             const HostSettings& fromFiles) {
    HostSettings s;
    s.map = given.map;
    s.port = given.port;
    s.serverName = given.serverName;
    s.gameFlags = given.modeFlags;
    s.solo = given.solo;
    s.quest = given.quest;
    s.mode = given.mod;
    s.modeOptions = given.modeOptions;
    s.timeLimit = given.timeLimit;
    s.lessonLimit = given.lessons;
    s.teamPlay = given.teams;
    s.sysopPassword = given.sysopPassword;
    s.keepMap = given.mapOverMode;
    s.beginRun = given.beginRun;
    s.loopbackOnly = given.loopbackOnly || loopback;
    s.updateRate = fromFiles.updateRate;
    if (s.solo && s.mode == "coop") {
        // The party joins on the given port; the host itself refuses other
        // players until its own is in.
    } else if (s.solo) {
        // Nobody else may join a solo game before its player does.
        s.loopbackOnly = true;
        s.port = 0;
    } else {
        // The player limit of the settings file ("MaxPlayers"), as hosting
        // from the menus has it; without it the host would hold 16.
        s.maxPlayers = fromFiles.maxPlayers;
        s.sendMotd = fromFiles.sendMotd;
        s.mapCycle = fromFiles.mapCycle;
        s.itemRespawn = fromFiles.itemRespawn;
        s.camperAlarm = fromFiles.camperAlarm;
        s.mapVote = fromFiles.mapVote;
    }
    // A private test plays its one map for the editor that started it.
    if (privateTest) {
        s.serverName = "Private test";
        s.sendMotd = false;
        s.mapCycle = false;
        s.mapVote = 0;
    }
    return s;
}

std::string joinOwnGame(App& app, bool network) {
    const std::string address = ownHostAddress(app.game.localHost->boundPort());
    reportPortInUse(app.game);
    resetPortMapping(app.game, network);
    if (app.process.dedicated)
        return address;
    app.game.localHost->setFrontEnd(&app.frontEnd);
    app.game.localHost->setClientHooks([] { return ClientView{}; }, {});
    startLiveSession(app, address);
    if (!app.game.session) {
        // Nothing joined: the host must not go on running for nobody.
        if (app.game.portMapper)
            qor::net::PortMapper::retire(std::move(app.game.portMapper));
        LocalHost::finish(app.game.localHost);
        app.game.localHost.reset();
    }
    return address;
}

SDL_AppResult startHosting(App& app, const LaunchOptions& o) {
    HostSettings fromFiles;
    readServerSettings(app.process, fromFiles);
    const bool privateTest = app.process.options.privateTest;
    HostSettings settings = commandLineHost(*o.hostSettings, app.process.options.loopback, privateTest, fromFiles);
    const bool coop = settings.solo && settings.mode == "coop";
    // A run begun at the start waits for the bots the start asks for (and
    // this machine's player), who could not come in once it began.
    if (settings.beginRun && o.hostBots > 0 && (!settings.solo || coop))
        settings.beginRunPlayers = o.hostBots + (app.process.dedicated ? 0 : 1);
    const auto playerClass = static_cast<std::uint8_t>(app.process.playerSetup.playerClass);
    if (coop)
        settings.modeOptions["class"] = classOptionText(playerClass);
    // A campaign mode (--host-coop) plays from its own characters folder.
    const ModeUiEntry* campaign = nullptr;
    if (settings.solo && !app.process.options.modeToConfigure.empty())
        if (const ModeUiEntry* entry = findModeUi(app.process.options.modeToConfigure); entry && entry->campaign)
            campaign = entry;
    if (settings.solo) {
        if (settings.map.empty())
            settings.map = qor::player::firstMap(static_cast<int>(app.process.playerSetup.playerClass));
        // The saves live beside the game's data unless start-up said otherwise.
        if (app.process.saveRoot.empty())
            app.process.saveRoot = app.process.gameDir;
        if (campaign)
            prepareCampaignHost(app.game, campaign->name, playerClass, settings);
        settings.saveFolder = app.process.saveRoot;
        // The character the game is played with: the one --plr names, else
        // a new one of the player's class in the working save, so that the
        // game's saves hold a character that the menus can continue.
        if (app.process.options.playerFile.empty() && !app.process.saveRoot.empty())
            newCommandLineCharacter(app.game, settings.map);
        settings.characterFile = app.process.options.playerFile;
    }
    // A quest's host begins it with the character he names.
    if (settings.quest)
        settings.characterFile = app.process.options.playerFile;
    // The player is put on the test's map by its name.
    if (privateTest)
        app.editing.playTestMap = std::filesystem::path(settings.map).stem().string();
    try {
        app.game.localHost = makeLocalHost(app.process, settings);
    } catch (const std::exception& e) {
        logLine(fmt::format("hosting failed: {}", e.what()));
        if (campaign) {
            logLine(fmt::format("{}: {}", campaign->campaign->label, e.what()));
            restorePlayersFolder(app.game);
        }
        app.game.localHost.reset();
        // The start ends here, and the player is told why.
        throw std::runtime_error(hostFailureText(settings, e.what()));
    }
    logLine(fmt::format("hosting {} at {}", settings.map, ownHostAddress(app.game.localHost->boundPort())));
    // A quest begins on its chat map once the player is in.
    app.game.questRulesAsked = settings.quest;
    if (campaign) {
        const auto& c = *campaign->campaign;
        logLine(fmt::format("{}: hosting {} at {}", c.label, c.describe ? c.describe(playerClass) : campaign->name,
                            settings.map));
    }
    // The program's own bots join a network game in three groups, one per class.
    if (const int n = o.hostBots; n > 0 && !settings.solo)
        setLocalBots(app.game, {(n + 2) / 3, (n + 1) / 3, n / 3}, app.game.easiestBot, app.game.hardestBot);
    // A co-op party's bots are of the campaign's class, as many as the party has room for.
    if (const int n = o.hostBots; n > 0 && coop) {
        std::array<int, 3> counts{};
        const int room = app.game.localHost->withGame(
            [](qor::server::GameHost& hosted) { return static_cast<int>(hosted.options.maxPlayers) - 1; });
        counts[std::min<std::uint32_t>(app.process.playerSetup.playerClass, 2)] = std::min(n, room);
        app.game.botsOncePlayerIn = counts;
    }
    const std::string address = joinOwnGame(app, !settings.solo && !app.process.options.privateTest);
    if (app.process.dedicated) {
        logLine("dedicated: no window and no player here");
        return SDL_APP_CONTINUE;
    }
    if (!app.game.session)
        throw std::runtime_error(fmt::format("The game hosted here at {} couldn't be joined.", address));
    return SDL_APP_CONTINUE;
}

SDL_AppResult startDedicated(App& app, const LaunchOptions& o) {
    if (o.hostEditMap.empty() &&
        (!o.hostSettings || o.hostSettings->solo || o.hostSettings->quest || app.process.options.questGame)) {
        logLine("--dedicated: a solo game needs its player");
        return SDL_APP_FAILURE;
    }
    app.process.dedicated = true;
    // Events only: SIGINT and SIGTERM arrive as SDL_EVENT_QUIT.
    if (!SDL_Init(SDL_INIT_EVENTS)) {
        logLine(fmt::format("SDL_Init failed: {}", SDL_GetError()));
        return SDL_APP_FAILURE;
    }
    installQuitSignalWake();
    loadHostTables(app.process);
    if (!o.hostEditMap.empty()) {
        startHostedEditSession(app, o, o.hostSettings ? o.hostSettings->port : 18590);
        logLine("dedicated: no window and no player here");
        return SDL_APP_CONTINUE;
    }
    return startHosting(app, o);
}

SDL_AppResult dedicatedFrame(LiveGame& game) {
    LocalHost::poll();
    pollHosting(game);
    pollLocalBots(game);
    // An idle host with no bots has nothing for this thread: it sleeps,
    // without a bound, until the host hands it work, stops idling or a quit
    // signal comes (SDL reads the signal only when this thread pumps its
    // events), so that the host's thread alone wakes, for its steps and its
    // datagrams. A listed game keeps its tenth of a second for the
    // listing's heartbeats.
    const bool idle = !game.localBots && game.localHost && game.localHost->idle() && LocalHost::lingeringCount() == 0;
    if (!idle)
        SDL_Delay(10);
    else if (game.listing)
        SDL_Delay(100);
    else
        waitForWorkOrQuit(*game.localHost);
    if (!game.localHost && LocalHost::lingeringCount() == 0)
        return SDL_APP_SUCCESS;
    return SDL_APP_CONTINUE;
}

} // namespace qorsdl
