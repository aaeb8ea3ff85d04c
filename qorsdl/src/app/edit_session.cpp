#include "qorsdl/src/app/edit_session.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/editor_launch.h"
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/launchers.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/play_test.h"
#include "qorsdl/src/app/private_test.h"
#include "qorsdl/src/app/quit_signal_wake.h"
#include "qorsdl/src/app/start_sequence.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "mapedit/document/map_names.h"
#include "mapedit/document/stock_maps.h"
#include "qorsdl/src/editor/hosting/session_map.h"
#include "qorsdl/src/host/local_host.h"

#include "modes/mods/manifest.h"
#include "qor/core/files.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

namespace qorsdl {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChatBacklog = 500;

// Where the member stands, for the host: in the editor, or in the game
// (at a point when one is given).
void tellWhere(App& app, bool inEditor, std::optional<std::array<float, 2>> point) {
    if (!app.sessionClient)
        return;
    if (inEditor)
        app.sessionClient->park(true, false, 0, 0);
    else
        app.sessionClient->park(false, point.has_value(), point ? (*point)[0] : 0, point ? (*point)[1] : 0);
}

// The session client of a game that went away, and what hung on it.
void dropSessionClient(App& app) {
    if (app.mapEditor && app.mapEditor->inSession())
        app.mapEditor->attachSession(nullptr, {});
    if (app.sessionPlayInPanel) {
        setInputToGame(app, false);
        app.sessionPlayInPanel = false;
    }
    app.playViewPointer.reset();
    app.sessionClient.reset();
    app.sessionHosted = false;
    app.sessionPlayFullWindow = false;
    app.sessionChatBacklog.clear();
}

bool connected(const App& app) {
    return app.sessionClient && app.sessionClient->helloReceived();
}

} // namespace

void openSessionEditor(App& app) {
    openEditor(app, {});
    // The session's map is the one edited: no start screen offers another.
    if (app.mapEditor) {
        app.mapEditor->startScreenRequested = false;
        // A screenshot run is shot with the session's map in it, not the
        // blank document the editor holds until it is in step.
        if (!app.screenshotPath.empty())
            app.mapEditor->automationSteps.insert(app.mapEditor->automationSteps.begin(), "session-wait-synced");
    }
}

void makeSessionClient(App& app) {
    if (!app.session)
        return;
    // Published maps go where the game's downloads go, never among the
    // player's own maps: the host chooses the name of the map it publishes.
    const fs::path downloads = app.mapCacheDir;
    // The old one goes before the new one is handed the game's messages.
    app.sessionClient.reset();
    // What it sends goes to the game it was made for, and nowhere once that
    // game is gone: an editor letting go of a stale client may still send.
    app.sessionClient = std::make_unique<qor::mapedit::SessionClient>(
        app.things,
        [&app, setUp = app.liveSetUps](std::vector<std::uint8_t> bytes, bool reliable) {
            if (!app.session || app.liveSetUps != setUp)
                return;
            if (reliable)
                app.session->client.sendReliable(std::move(bytes));
            else
                app.session->client.send(std::move(bytes));
        },
        downloads, qor::StockKeys{}, app.gameDir / "maps");
    qor::mapedit::SessionClient* session = app.sessionClient.get();
    app.session->client.modeHandlers[qor::mapedit::sessionMessageCode] =
        [session](std::span<const std::uint8_t> bytes) { session->readMessages(bytes.data(), bytes.size()); };
    app.sessionClientSetUp = app.liveSetUps;
    app.sessionNoticeShown = false;
}

bool sessionChatCommand(App& app, const std::string& line) {
    if (!connected(app))
        return false;
    qor::mapedit::SessionClient& session = *app.sessionClient;
    if (line == "/edit" || line.starts_with("/edit ")) {
        session.askToEdit(line.size() > 5 ? line.substr(6) : std::string());
        if (app.console)
            app.console->print("Asked the host for edit rights.", 15);
        return true;
    }
    if (line.starts_with("/revoke ")) {
        const std::string name = line.substr(8);
        for (const auto& member : session.roster())
            if (member.name == name)
                session.revokeEdit(member.memberId);
        return true;
    }
    return false;
}

void sessionChatEvent(App& app, const qor::client::ClientEvent& event) {
    if (!connected(app))
        return;
    if (event.kind == qor::client::ClientEvent::Chat && app.mutedPlayers.contains(event.id))
        return;
    std::optional<ChatLine> line = SessionChat::lineFromEvent(event);
    if (!line)
        return;
    if (app.mapEditor && app.mapEditor->inSession()) {
        app.mapEditor->chat.add(*app.mapEditor, std::move(*line));
        return;
    }
    app.sessionChatBacklog.push_back(std::move(*line));
    while (app.sessionChatBacklog.size() > kChatBacklog)
        app.sessionChatBacklog.pop_front();
}

void attachSessionEditor(App& app) {
    if (!app.mapEditor || !app.sessionClient)
        return;
    MapEditor& e = *app.mapEditor;
    MapEditor::SessionLink link;
    link.playHere = [&app] { playSession(app, true); };
    link.toGame = [&app] { playSession(app, false); };
    link.playFrom = [&app](float x, float y) { playSession(app, true, std::array<float, 2>{x, y}); };
    link.runCommand = [&app](const std::string& line, bool team) { sendChat(app, line, team); };
    link.liveWorld = [&app]() -> const qor::client::World* {
        return app.session ? &app.session->client.world : nullptr;
    };
    link.hosting = app.sessionHosted;
    e.attachSession(app.sessionClient.get(), std::move(link));
    e.chat.send = [&app](const std::string& line, bool team) { sendChat(app, line, team); };
    while (!app.sessionChatBacklog.empty()) {
        e.chat.add(e, std::move(app.sessionChatBacklog.front()));
        app.sessionChatBacklog.pop_front();
    }
}

void editSession(App& app) {
    if (!connected(app))
        return;
    if (!app.mapEditor)
        openSessionEditor(app);
    if (!app.mapEditor)
        return;
    if (!app.mapEditor->inSession())
        attachSessionEditor(app);
    if (app.sessionPlayInPanel) {
        setInputToGame(app, false);
        app.sessionPlayInPanel = false;
        app.currentTarget = nullptr;
    }
    app.playViewPointer.reset();
    app.sessionPlayFullWindow = false;
    if (app.cinematics)
        app.cinematics->stopAllFades();
    tellWhere(app, true, std::nullopt);
    if (app.bindings)
        app.bindings->heldKeys.clear();
    SDL_ShowCursor();
    if (app.window)
        SDL_StartTextInput(app.window);
}

void playSessionInPanel(App& app) {
    if (!app.session || !app.mapEditor)
        return;
    // The game draws into its own target for the Map panel from the next
    // frame on; the keyboard and mouse are the game's until given back.
    app.sessionPlayInPanel = true;
    app.sessionPlayFullWindow = false;
    app.currentTarget = nullptr;
    setInputToGame(app, true);
}

void playSession(App& app, bool tell, std::optional<std::array<float, 2>> point) {
    if (!connected(app) || !app.session || !app.mapEditor)
        return;
    if (tell)
        tellWhere(app, false, point ? point : std::optional<std::array<float, 2>>(app.mapEditor->viewCentre));
    if (!app.mapEditor->settings.playFullWindow) {
        playSessionInPanel(app);
        return;
    }
    // The session's game over the whole window, the editor waiting behind it.
    app.sessionPlayInPanel = false;
    app.sessionPlayFullWindow = true;
    if (app.bindings)
        app.bindings->heldKeys.clear();
    if (app.window)
        SDL_StopTextInput(app.window);
    SDL_HideCursor();
}

void checkEditSession(App& app) {
    if (app.sessionClient && (!app.session || app.sessionClientSetUp != app.liveSetUps))
        dropSessionClient(app);
    // A test's timed way out of the session's game: the Quit menu's Leave.
    if (app.options.sessionLeaveAfterMs != 0 && app.session && app.sessionClient &&
        SDL_GetTicks() >= app.options.sessionLeaveAfterMs) {
        app.options.sessionLeaveAfterMs = 0;
        SDL_Log("edit session: leaving the session's game");
        app.quitGame();
    }
    checkPrivateTestEnd(app);
    {
        std::vector<std::string> names;
        bool changed = false;
        {
            std::lock_guard lock(app.alwaysEditors->mutex);
            if (app.alwaysEditors->changed) {
                names = app.alwaysEditors->names;
                app.alwaysEditors->changed = false;
                changed = true;
            }
        }
        if (changed && app.mapEditor)
            app.mapEditor->setAlwaysEditors(names);
    }
    if (!connected(app))
        return;
    qor::mapedit::SessionClient& session = *app.sessionClient;
    if (!session.joinSent())
        session.join();
    if (!app.sessionNoticeShown) {
        app.sessionNoticeShown = true;
        if (app.console)
            app.console->print(
                "This game is a map editor session: F2 opens the editor (/edit asks the host for edit rights).", 15);
        logLine(fmt::format("edit session: {}, map {}", app.sessionHosted ? "ours" : "joined",
                            session.hello() ? session.hello()->mapName : std::string()));
    }
    session.sendPresence(static_cast<std::uint32_t>(SDL_GetTicks()));
    if (app.options.sessionEditor && !app.sessionHosted) {
        if (app.mapEditor && app.mapEditor->inSession())
            return;
        app.options.sessionEditor = false;
        editSession(app);
    }
    if (app.sessionHosted && app.mapEditor && !app.mapEditor->inSession()) {
        attachSessionEditor(app);
        tellWhere(app, true, std::nullopt);
    }
}

void endOwnSession(App& app) {
    if (app.sessionHosted && app.localHost)
        app.localHost->beginQuit();
    endLiveGame(app);
    app.sessionClient.reset();
}

void backToSessionGame(App& app, std::optional<std::array<float, 2>> point) {
    // Nothing of the Map panel's game stays: the game has the window.
    app.sessionPlayInPanel = false;
    app.inputToGame = false;
    app.currentTarget = nullptr;
    app.sessionPlayFullWindow = false;
    if (connected(app))
        tellWhere(app, false, point);
    if (app.window)
        SDL_StopTextInput(app.window);
    app.setMouseMode(1);
}

SDL_AppResult hostedSessionGameEnded(App& app) {
    logLine(fmt::format("edit session: our game left: the session ends, to the {}",
                        app.sessionFromGameList ? "game list" : "main menu"));
    if (app.mapEditor && app.mapEditor->inSession())
        app.mapEditor->attachSession(nullptr, {});
    endOwnSession(app);
    app.mapEditor.reset();
    if (app.movieShotTaken || app.options.openEditor || !app.menus)
        return SDL_APP_SUCCESS;
    openMainMenu(app);
    return SDL_APP_CONTINUE;
}

namespace {

// What every hosted session's director is given besides its map and
// switches: the log, and the always-allowed editors both ways. The host's
// own member is the one on the program's own link, never a name.
qor::server::EditSessionDirector::Config sessionConfig(App& app, const fs::path& mapsFolder,
                                                       const std::string& mapName) {
    qor::server::EditSessionDirector::Config c;
    c.mapsFolder = mapsFolder;
    c.mapName = mapName;
    c.log = [](const std::string& line) { logLine(line); };
    // The director names the players it lets edit whenever they join on its
    // own thread; the frame's check hands them to the editor.
    c.alwaysEditorsChanged = [shared = app.alwaysEditors](const std::vector<std::string>& names) {
        std::lock_guard lock(shared->mutex);
        shared->names = names;
        shared->changed = true;
    };
    if (app.mapEditor)
        c.alwaysEditors = app.mapEditor->settings.alwaysEditor;
    return c;
}

// Where a hosted session's map is kept and published: the editor's maps
// folder when one is given, else the game's.
fs::path sessionMapsFolder(const App& app) {
    return app.options.editorMapsDir.empty() ? app.gameDir / "maps" : app.options.editorMapsDir;
}

// The front end takes a session just hosted as its own.
void hostedSession(App& app, const std::string& map, std::uint16_t port, bool listed) {
    app.sessionPlayFullWindow = false;
    app.sessionHosted = true;
    // A quit signal must be told from a quit the user asks for.
    installQuitSignalWake();
    logLine(
        fmt::format("edit session: hosting {} at {} ({})", map, ownHostAddress(port), listed ? "listed" : "unlisted"));
}

} // namespace

std::string sessionServerName(const std::string& playerName) {
    // Fifteen characters, never a character cut in two.
    std::size_t end = 0;
    for (int n = 0; n < 15 && end < playerName.size(); ++n) {
        ++end;
        while (end < playerName.size() && (static_cast<unsigned char>(playerName[end]) & 0xC0) == 0x80)
            ++end;
    }
    return playerName.substr(0, end);
}

int sessionPlayerLimit(int wanted) {
    return std::clamp(wanted, 2, 32);
}

std::string hostEditSession(App& app, const qor::mapedit::SessionSetup& setup, std::uint16_t port, bool listed) {
    if (app.localHost || app.session)
        return "a game is already running here";
    const fs::path gameMaps = app.gameDir / "maps";
    const fs::path mapsFolder = sessionMapsFolder(app);
    if (std::string why = editor::prepareSessionMap(setup, mapsFolder, gameMaps, app.things); !why.empty())
        return why;
    HostSettings s;
    readServerSettings(app, s);
    s.port = port;
    s.loopbackOnly = !listed && app.options.loopback;
    s.map = setup.sessionMapName;
    s.mapsFolder = mapsFolder;
    s.serverName = sessionServerName(app.playerSetup.name);
    s.maxPlayers = sessionPlayerLimit(setup.playerLimit);
    s.joinPassword = setup.password;
    s.mapCycle = false;
    s.mapVote = 0;
    const ListingDecision listing = decideHostListing(app, s, listed);
    auto c = sessionConfig(app, mapsFolder, setup.sessionMapName);
    c.takingEditors = setup.whoMayEdit != 0;
    c.playersCantDie = setup.playersCantDie;
    c.liveView = setup.showLivePlayers;
    c.liveCreatures = setup.showLiveCreatures;
    c.autoPublish = setup.autoPublishObjects;
    c.playTestMode = static_cast<std::uint32_t>(setup.playTestMode);
    c.modFolder = setup.modFolder;
    s.editSession = std::move(c);
    setHostLog(logLine);
    try {
        app.localHost = makeLocalHost(app, s);
    } catch (const std::exception& e) {
        app.localHost.reset();
        return e.what();
    }
    const std::uint16_t bound = app.localHost->boundPort();
    // Our own client reads the session's map where the editor keeps it.
    app.playtestReturn.mapFolder = app.mapCacheDir;
    app.mapCacheDir = mapsFolder;
    // Taken as ours before our client joins, as the command line's session
    // is: the frame's check attaches the editor once the session greets it.
    hostedSession(app, setup.sessionMapName, bound, listed);
    listHostedGame(app, listing, "edit session");
    app.menusShown = false;
    joinOwnGame(app, listed && !app.options.privateTest);
    if (app.dedicated)
        return {};
    if (!app.session) {
        app.sessionHosted = false;
        app.mapCacheDir = app.playtestReturn.mapFolder;
        return "the session hosted here couldn't be joined";
    }
    return {};
}

qor::mapedit::SessionSetup commandLineSessionSetup(const std::string& map, const std::string& modId,
                                             const fs::path& mapsFolder, const fs::path& modsFolder) {
    qor::mapedit::SessionSetup setup;
    setup.startMap = map;
    setup.sessionMapName = map;
    if (qor::mapedit::isStockMap(map) || qor::mapedit::checkMapName(map).has_value()) {
        // A session publishes its map under its own name, never a stock one.
        setup.sessionMapName = qor::mapedit::suggestMapName(map);
        // Made once: a later start goes on from the copy and its edits.
        if (editor::findMapFile(setup.sessionMapName, mapsFolder))
            setup.startMap = setup.sessionMapName;
        logLine(fmt::format("edit session: the map {} is edited as {}", map, setup.sessionMapName));
    }
    if (!modId.empty()) {
        // The id names a folder only once it is known to be one.
        if (qor::modes::script::isKey(modId))
            setup.modFolder = modsFolder / modId;
        else
            logLine(fmt::format("--host-edit-mod: \"{}\" isn't a mod's id (a-z, 0-9 and _): the session carries no mod",
                                modId));
    }
    return setup;
}

void startHostedEditSession(App& app, const LaunchOptions& o, std::uint16_t port) {
    const qor::mapedit::SessionSetup setup =
        commandLineSessionSetup(o.hostEditMap, o.hostEditMod, sessionMapsFolder(app), hostModsFolder());
    // The session's editor is open before the session: our own client
    // attaches it once the session greets it.
    if (!app.dedicated && !app.localHost && !app.session)
        openSessionEditor(app);
    if (std::string why = hostEditSession(app, setup, port, false); !why.empty())
        throw std::runtime_error("edit session: " + why);
    logLine(fmt::format("qorsdl {}: edit session {}", programVersion, setup.sessionMapName));
}

std::string sessionSetupNote(const ListingDecision& listing, std::uint16_t port) {
    if (listing.verdict == 0)
        return fmt::format(
            "Listed online (ZIRV) as {}'s game, and on your LAN. Players outside your network need UDP "
            "port {} forwarded to this computer (UPnP tries to map it).",
            listing.login, port);
    if (listing.verdict == 1)
        return "Only players on your LAN will see this session: it isn't listed online because " + listing.reason +
               ". To list it online, go back to the main menu, choose Online > Tollmere Online and log in, then host "
               "again.";
    return "Not listed: a local session (join it by address).";
}

void showEditSessionSetup(App& app, bool fromMenus) {
    if (!app.mapEditor)
        return;
    const bool localOnly = app.options.loopback;
    const std::uint16_t port = app.options.menuHostPort != 0 ? app.options.menuHostPort : 18590;
    takeOnlineLogin(app);
    const ListingDecision listing = listingDecision(app, !localOnly);
    MapEditor& e = *app.mapEditor;
    e.gameListNote = sessionSetupNote(listing, port);
    e.gameListWarning = listing.verdict != 0;
    auto onHost = [&app, port, listed = !localOnly](qor::mapedit::SessionSetup setup) {
        const std::string why = hostEditSession(app, setup, port, listed);
        if (why.empty())
            return;
        logLine(fmt::format("edit session: not hosted: {}", why));
        if (app.console)
            app.console->print("The edit session wasn't hosted: " + why, 15);
    };
    std::function<void()> onCancel;
    if (fromMenus)
        onCancel = [&app] {
            // Only an editor that was opened for the session goes.
            if (app.mapEditor && !app.mapEditor->inSession() && !app.localHost)
                app.mapEditor->closeRequested = true;
        };
    e.openHostSessionDialog(std::move(onHost), std::move(onCancel));
}

} // namespace qorsdl
