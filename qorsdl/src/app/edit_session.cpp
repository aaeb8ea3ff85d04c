#include "qorsdl/src/app/edit_session.h"

#include "mapedit/document/map_names.h"
#include "mapedit/document/stock_maps.h"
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
void tellWhere(Editing& editing, bool inEditor, std::optional<std::array<float, 2>> point) {
    if (!editing.sessionClient)
        return;
    if (inEditor)
        editing.sessionClient->park(true, false, 0, 0);
    else
        editing.sessionClient->park(false, point.has_value(), point ? (*point)[0] : 0, point ? (*point)[1] : 0);
}

// The session client of a game that went away, and what hung on it.
void dropSessionClient(Editing& editing) {
    if (editing.mapEditor && editing.mapEditor->inSession())
        editing.mapEditor->attachSession(nullptr, {});
    if (editing.sessionPlayInPanel) {
        setInputToGame(editing, false);
        editing.sessionPlayInPanel = false;
    }
    editing.process.playViewPointer.reset();
    editing.sessionClient.reset();
    editing.sessionHosted = false;
    editing.sessionPlayFullWindow = false;
    editing.sessionChatBacklog.clear();
}

bool connected(const Editing& editing) {
    return editing.sessionClient && editing.sessionClient->helloReceived();
}

} // namespace

void openSessionEditor(App& app) {
    openEditor(app, {});
    // The session's map is the one edited: no start screen offers another.
    if (app.editing.mapEditor) {
        app.editing.mapEditor->startScreenRequested = false;
        // A screenshot run is shot with the session's map in it, not the
        // blank document the editor holds until it is in step.
        if (!app.process.screenshotPath.empty())
            app.editing.mapEditor->automationSteps.insert(app.editing.mapEditor->automationSteps.begin(),
                                                          "session-wait-synced");
    }
}

void makeSessionClient(Editing& editing) {
    if (!editing.game.session)
        return;
    // Published maps go where the game's downloads go, never among the
    // player's own maps: the host chooses the name of the map it publishes.
    const fs::path downloads = editing.process.mapCacheDir;
    // The old one goes before the new one is handed the game's messages.
    editing.sessionClient.reset();
    // What it sends goes to the game it was made for, and nowhere once that
    // game is gone: an editor letting go of a stale client may still send.
    editing.sessionClient = std::make_unique<qor::mapedit::SessionClient>(
        editing.process.things,
        [&editing, setUp = editing.game.liveSetUps](std::vector<std::uint8_t> bytes, bool reliable) {
            if (!editing.game.session || editing.game.liveSetUps != setUp)
                return;
            if (reliable)
                editing.game.session->client.sendReliable(std::move(bytes));
            else
                editing.game.session->client.send(std::move(bytes));
        },
        downloads, qor::StockKeys{}, editing.process.gameDir / "maps");
    qor::mapedit::SessionClient* session = editing.sessionClient.get();
    editing.game.session->client.modeHandlers[qor::mapedit::sessionMessageCode] =
        [session](std::span<const std::uint8_t> bytes) { session->readMessages(bytes.data(), bytes.size()); };
    editing.sessionClientSetUp = editing.game.liveSetUps;
    editing.sessionNoticeShown = false;
    editing.sessionPlayerNotes = {};
}

bool sessionChatCommand(Editing& editing, const std::string& line) {
    if (!connected(editing))
        return false;
    qor::mapedit::SessionClient& session = *editing.sessionClient;
    if (line == "/edit" || line.starts_with("/edit ")) {
        session.askToEdit(line.size() > 5 ? line.substr(6) : std::string());
        if (editing.process.console)
            editing.process.console->print("Asked the host for edit rights.", 15);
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

void sessionChatEvent(Editing& editing, const qor::client::ClientEvent& event) {
    if (!connected(editing))
        return;
    if (event.kind == qor::client::ClientEvent::Chat && editing.game.mutedPlayers.contains(event.id))
        return;
    std::optional<ChatLine> line = SessionChat::lineFromEvent(event);
    if (!line)
        return;
    // In the game's words, as the chat lines over the game view have them:
    // a bracketed key becomes its text, joins and leaves the game's own.
    line->text = editing.process.nameText(line->text);
    if (event.kind == qor::client::ClientEvent::Joined)
        line->text = joinedText(editing.process, event.name);
    else if (event.kind == qor::client::ClientEvent::Left)
        line->text = leftText(editing.process, event.name);
    if (editing.mapEditor && editing.mapEditor->inSession()) {
        editing.mapEditor->chat.add(*editing.mapEditor, std::move(*line));
        return;
    }
    editing.sessionChatBacklog.push_back(std::move(*line));
    while (editing.sessionChatBacklog.size() > kChatBacklog)
        editing.sessionChatBacklog.pop_front();
}

void attachSessionEditor(Editing& editing) {
    if (!editing.mapEditor || !editing.sessionClient)
        return;
    MapEditor& e = *editing.mapEditor;
    MapEditor::SessionLink link;
    link.playHere = [&editing] { playSession(editing, true); };
    link.toGame = [&editing] { playSession(editing, false); };
    link.playFrom = [&editing](float x, float y) { playSession(editing, true, std::array<float, 2>{x, y}); };
    link.runCommand = [&editing](const std::string& line, bool team) { sendChat(editing, line, team); };
    link.liveWorld = [&editing]() -> const qor::client::World* {
        return editing.game.session ? &editing.game.session->client.world : nullptr;
    };
    link.hosting = editing.sessionHosted;
    e.attachSession(editing.sessionClient.get(), std::move(link));
    e.chat.send = [&editing](const std::string& line, bool team) { sendChat(editing, line, team); };
    while (!editing.sessionChatBacklog.empty()) {
        e.chat.add(e, std::move(editing.sessionChatBacklog.front()));
        editing.sessionChatBacklog.pop_front();
    }
}

void editSession(App& app) {
    if (!connected(app.editing))
        return;
    if (!app.editing.mapEditor)
        openSessionEditor(app);
    if (!app.editing.mapEditor)
        return;
    if (!app.editing.mapEditor->inSession())
        attachSessionEditor(app.editing);
    if (app.editing.sessionPlayInPanel) {
        setInputToGame(app.editing, false);
        app.editing.sessionPlayInPanel = false;
        app.process.currentTarget = nullptr;
    }
    app.process.playViewPointer.reset();
    app.editing.sessionPlayFullWindow = false;
    // The game's view is put away for the editor: its fades, black screen
    // and bars end, and a HUD a cinematic hid comes back for the next play.
    if (app.game.cinematics)
        app.game.cinematics->resetScreen();
    tellWhere(app.editing, true, std::nullopt);
    if (app.process.bindings)
        app.process.bindings->heldKeys.clear();
    SDL_ShowCursor();
    if (app.process.window)
        SDL_StartTextInput(app.process.window);
}

void playSessionInPanel(Editing& editing) {
    if (!editing.game.session || !editing.mapEditor)
        return;
    // The game draws into its own target for the Map panel from the next
    // frame on; the keyboard and mouse are the game's until given back.
    editing.sessionPlayInPanel = true;
    editing.sessionPlayFullWindow = false;
    editing.process.currentTarget = nullptr;
    setInputToGame(editing, true);
}

void playSession(Editing& editing, bool tell, std::optional<std::array<float, 2>> point) {
    if (!connected(editing) || !editing.game.session || !editing.mapEditor)
        return;
    if (tell)
        tellWhere(editing, false, point ? point : std::optional<std::array<float, 2>>(editing.mapEditor->viewCentre));
    if (!editing.mapEditor->settings.playFullWindow) {
        playSessionInPanel(editing);
        return;
    }
    // The session's game over the whole window, the editor waiting behind it.
    editing.sessionPlayInPanel = false;
    editing.sessionPlayFullWindow = true;
    // Nothing pressed or dragged in the editor carries into the game.
    if (editing.process.bindings)
        editing.process.bindings->heldKeys.clear();
    editing.game.spellBarState.pressedButton = -1;
    editing.game.spellBarState.aim = {};
    editing.game.spellBarState.drag = {};
    editing.process.dragging = false;
    if (editing.process.window)
        SDL_StopTextInput(editing.process.window);
    SDL_HideCursor();
}

void checkEditSession(App& app) {
    if (app.editing.sessionClient && (!app.game.session || app.editing.sessionClientSetUp != app.game.liveSetUps))
        dropSessionClient(app.editing);
    // A test's timed way out of the session's game: the Quit menu's Leave.
    if (app.process.options.sessionLeaveAfterMs != 0 && app.game.session && app.editing.sessionClient &&
        SDL_GetTicks() >= app.process.options.sessionLeaveAfterMs) {
        app.process.options.sessionLeaveAfterMs = 0;
        SDL_Log("(test) the session's game left, as its Quit menu's Leave");
        app.game.quitGame();
    }
    checkPrivateTestEnd(app.editing);
    {
        std::vector<std::string> names;
        bool changed = false;
        {
            std::lock_guard lock(app.editing.alwaysEditors->mutex);
            if (app.editing.alwaysEditors->changed) {
                names = app.editing.alwaysEditors->names;
                app.editing.alwaysEditors->changed = false;
                changed = true;
            }
        }
        if (changed && app.editing.mapEditor)
            app.editing.mapEditor->setAlwaysEditors(names);
    }
    // A joiner started for the session's editor has it open as soon as its
    // game is in, as the host has its own open from the start, not once the
    // session greets it: the game's own view of a large map, which nobody is
    // to look at, costs as much to draw as the download took. Only a host
    // whose block says it holds a live edit session has one to greet it (any
    // other game is played as it is); opening sooner would hold up the
    // game's join and download on this thread.
    const auto* game = app.game.session.get();
    if (app.process.options.sessionEditor && !app.editing.sessionHosted && game && game->server &&
        (game->server->hostFeatures & qor::net::kHostHoldsEditSession) != 0 &&
        game->client.state == qor::client::ClientState::InGame && app.editing.sessionClient && !app.editing.mapEditor)
        openSessionEditor(app);
    if (!connected(app.editing))
        return;
    qor::mapedit::SessionClient& session = *app.editing.sessionClient;
    if (!session.joinSent())
        session.join();
    if (!app.editing.sessionNoticeShown) {
        app.editing.sessionNoticeShown = true;
        if (app.process.console)
            app.process.console->print(
                "This game is a map editor session: F2 opens the editor (/edit asks the host for edit rights).", 15);
        logLine(fmt::format("edit session: {}, map {}", app.editing.sessionHosted ? "ours" : "joined",
                            session.hello() ? session.hello()->mapName : std::string()));
    }
    // A player without the editor is told in plain words what the session
    // gives his character and what it announces; an editor shows them.
    if (app.editing.sessionHosted || app.process.options.sessionEditor ||
        (app.editing.mapEditor && app.editing.mapEditor->inSession()))
        app.editing.sessionPlayerNotes.skip(session);
    else
        for (const std::string& line : app.editing.sessionPlayerNotes.take(session)) {
            app.game.systemMessage(line);
            if (app.process.console)
                app.process.console->print(line, 15);
            logLine("edit session: " + line);
        }
    session.sendPresence(static_cast<std::uint32_t>(SDL_GetTicks()));
    if (app.process.options.sessionEditor && !app.editing.sessionHosted) {
        if (app.editing.mapEditor && app.editing.mapEditor->inSession())
            return;
        app.process.options.sessionEditor = false;
        editSession(app);
    }
    if (app.editing.sessionHosted && app.editing.mapEditor && !app.editing.mapEditor->inSession()) {
        attachSessionEditor(app.editing);
        tellWhere(app.editing, true, std::nullopt);
    }
}

void endOwnSession(App& app) {
    if (app.editing.sessionHosted && app.game.localHost)
        app.game.localHost->beginQuit();
    endLiveGame(app);
    app.editing.sessionClient.reset();
}

void backToSessionGame(App& app, std::optional<std::array<float, 2>> point) {
    // Nothing of the Map panel's game stays: the game has the window.
    app.editing.sessionPlayInPanel = false;
    app.editing.inputToGame = false;
    app.process.currentTarget = nullptr;
    app.editing.sessionPlayFullWindow = false;
    if (connected(app.editing))
        tellWhere(app.editing, false, point);
    if (app.process.window)
        SDL_StopTextInput(app.process.window);
    app.setMouseMode(1);
}

SDL_AppResult hostedSessionGameEnded(App& app) {
    logLine(fmt::format("edit session: our game left: the session ends, to the {}",
                        app.editing.sessionFromGameList ? "game list" : "main menu"));
    if (app.editing.mapEditor && app.editing.mapEditor->inSession())
        app.editing.mapEditor->attachSession(nullptr, {});
    endOwnSession(app);
    app.editing.mapEditor.reset();
    if (app.process.movieShotTaken || app.process.options.openEditor || !app.front.menus)
        return SDL_APP_SUCCESS;
    menusAfterEditor(app);
    return SDL_APP_CONTINUE;
}

namespace {

// What every hosted session's director is given besides its map and
// switches: the log, and the always-allowed editors both ways. The host's
// own member is the one on the program's own link, never a name.
qor::server::EditSessionDirector::Config sessionConfig(Editing& editing, const fs::path& mapsFolder,
                                                       const std::string& mapName) {
    qor::server::EditSessionDirector::Config c;
    c.mapsFolder = mapsFolder;
    c.mapName = mapName;
    c.log = [](const std::string& line) { logLine(line); };
    // The director names the players it lets edit whenever they join on its
    // own thread; the frame's check hands them to the editor.
    c.alwaysEditorsChanged = [shared = editing.alwaysEditors](const std::vector<std::string>& names) {
        std::lock_guard lock(shared->mutex);
        shared->names = names;
        shared->changed = true;
    };
    if (editing.mapEditor)
        c.alwaysEditors = editing.mapEditor->settings.alwaysEditor;
    return c;
}

// Where a hosted session's map is kept and published: the editor's maps
// folder when one is given, else the game's.
fs::path sessionMapsFolder(const Process& process) {
    return process.options.editorMapsDir.empty() ? process.gameDir / "maps" : process.options.editorMapsDir;
}

// The front end takes a session just hosted as its own.
void hostedSession(Editing& editing, const std::string& map, std::uint16_t port, bool listed) {
    editing.sessionPlayFullWindow = false;
    editing.sessionHosted = true;
    // A quit signal must be told from a quit the user asks for.
    installQuitSignalWake();
    logLine(
        fmt::format("edit session: hosting {} at {} ({})", map, ownHostAddress(port), listed ? "listed" : "unlisted"));
}

} // namespace

void endSessionKeepingEditor(App& app) {
    Editing& editing = app.editing;
    if (!editing.sessionHosted || !app.game.localHost || !editing.mapEditor)
        return;
    MapEditor& e = *editing.mapEditor;
    const qor::mapedit::SessionClient* client = editing.sessionClient.get();
    const std::string name = client && client->hello() ? client->hello()->mapName : std::string();
    const std::optional<fs::path> file = editor::findMapFile(name, sessionMapsFolder(app.process));
    // What the host sees and the map as last published differ by what he
    // never published: that is unsaved in his editor from now on.
    const bool unpublished = !client || !(e.document == client->published());
    logLine(fmt::format("edit session: ended by its host, who goes on editing {} in the editor", name));
    if (e.inSession())
        e.attachSession(nullptr, {});
    endOwnSession(app);
    e.continueAfterSession(file.value_or(fs::path()), unpublished);
}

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
    // A session for this computer alone is listed nowhere.
    listed = listed && !setup.thisComputerOnly;
    if (app.game.localHost || app.game.session)
        return "a game is already running here";
    const fs::path gameMaps = app.process.gameDir / "maps";
    const fs::path mapsFolder = sessionMapsFolder(app.process);
    if (std::string why = editor::prepareSessionMap(setup, mapsFolder, gameMaps, app.process.things); !why.empty())
        return why;
    HostSettings s;
    readServerSettings(app.process, s);
    s.port = port;
    s.loopbackOnly = setup.thisComputerOnly || (!listed && app.process.options.loopback);
    s.map = setup.sessionMapName;
    s.mapsFolder = mapsFolder;
    s.serverName = sessionServerName(app.process.playerSetup.name);
    s.maxPlayers = sessionPlayerLimit(setup.playerLimit);
    s.joinPassword = setup.password;
    s.mapCycle = false;
    s.mapVote = 0;
    const ListingDecision listing = decideHostListing(app.front, s, listed);
    auto c = sessionConfig(app.editing, mapsFolder, setup.sessionMapName);
    c.takingEditors = setup.whoMayEdit != 0;
    c.playersCantDie = setup.playersCantDie;
    c.liveView = setup.showLivePlayers;
    c.liveCreatures = setup.showLiveCreatures;
    c.autoPublish = setup.autoPublishObjects;
    c.playTestMode = static_cast<std::uint32_t>(setup.playTestMode);
    c.modFolder = setup.modFolder;
    s.editSession = std::move(c);
    try {
        app.game.localHost = makeLocalHost(app.process, s);
    } catch (const std::exception& e) {
        app.game.localHost.reset();
        return e.what();
    }
    const std::uint16_t bound = app.game.localHost->boundPort();
    // Our own client reads the session's map where the editor keeps it.
    app.editing.playtestReturn.mapFolder = app.process.mapCacheDir;
    app.process.mapCacheDir = mapsFolder;
    // Taken as ours before our client joins, as the command line's session
    // is: the frame's check attaches the editor once the session greets it.
    hostedSession(app.editing, setup.sessionMapName, bound, listed);
    listHostedGame(app.game, app.front, listing, "edit session");
    app.front.menusShown = false;
    joinOwnGame(app, listed && !app.process.options.privateTest);
    if (app.process.dedicated)
        return {};
    if (!app.game.session) {
        app.editing.sessionHosted = false;
        app.process.mapCacheDir = app.editing.playtestReturn.mapFolder;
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
        commandLineSessionSetup(o.hostEditMap, o.hostEditMod, sessionMapsFolder(app.process), hostModsFolder());
    // The session's editor is open before the session: our own client
    // attaches it once the session greets it.
    if (!app.process.dedicated && !app.game.localHost && !app.game.session)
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
    if (!app.editing.mapEditor)
        return;
    const bool localOnly = app.process.options.loopback;
    const std::uint16_t port = app.process.options.menuHostPort != 0 ? app.process.options.menuHostPort : 18590;
    takeOnlineLogin(app.front);
    const ListingDecision listing = listingDecision(app.front, !localOnly);
    MapEditor& e = *app.editing.mapEditor;
    e.gameListNote = sessionSetupNote(listing, port);
    e.gameListWarning = listing.verdict != 0;
    auto onHost = [&app, port, listed = !localOnly](qor::mapedit::SessionSetup setup) {
        const std::string why = hostEditSession(app, setup, port, listed);
        if (why.empty())
            return;
        logLine(fmt::format("edit session: not hosted: {}", why));
        if (app.process.console)
            app.process.console->print("The edit session wasn't hosted: " + why, 15);
    };
    std::function<void()> onCancel;
    if (fromMenus)
        onCancel = [&app] {
            // Only an editor that was opened for the session goes.
            if (app.editing.mapEditor && !app.editing.mapEditor->inSession() && !app.game.localHost)
                app.editing.mapEditor->closeRequested = true;
        };
    e.openHostSessionDialog(std::move(onHost), std::move(onCancel));
}

} // namespace qorsdl
