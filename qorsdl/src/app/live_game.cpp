#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/mode_screens_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_screens.h"
#include "qorsdl/src/app/host_row.h"
#include "qorsdl/src/app/host_save.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/menus_setup.h"
#include "qorsdl/src/app/play_test.h"
#include "qorsdl/src/app/server_options_setup.h"
#include "qorsdl/src/app/start_failure.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/gui/window.h"
#include "qorsdl/src/live/world_queries.h"
#include "qorsdl/src/screens/quest_windows.h"

#include <fmt/format.h>

#include <cmath>

namespace qorsdl {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
// How long a refused join waits for its host's row: a ping is sent again
// after a second.
constexpr std::chrono::milliseconds kHostRowWait{1500};
// How long before the host closed the connection its last line counts as
// its reason (milliseconds of the client's clock).
constexpr std::uint32_t kHostWordsBeforeClose = 3000;
// The newest extension version of a host this program can join.
constexpr std::uint16_t kNewestHostVersion = 7;

} // namespace

std::string ownHostAddress(std::uint16_t port) {
    return fmt::format("127.0.0.1:{}", port);
}

void App::clearGameState() {
    unbindModeUis(game);
    // The ended game's map gives up its preload and its marks.
    if (process.sprites) {
        process.sprites->preloadMap(PreloadList{});
        process.sprites->mapLoading = false;
    }
    game.mapShownAt = 0;
    process.mapView.reset();
    process.shownMap = {};
    game.liveMap.clear();
    process.mapName.clear();
    game.shownMapSerial = 0;
    game.clientMapName.clear();
    game.smoothing = std::make_unique<Interpolator>();
    game.liveScene = LiveScene{};
    game.sight.reset();
    game.healthBars.clear();
    game.lastHeartbeat = 0;
    game.gameEnteredAt = 0;
    game.chatMapNoted = 0;
    game.killFeed.clear();
    game.chatLines.clear();
    game.mutedPlayers.clear();
    if (process.bindings)
        process.bindings->heldKeys.clear();
    game.moving = false;
    game.cursorKind = 0;
    game.targeting = false;
    game.pointerObject.reset();
    game.pointerTarget.reset();
    game.pointerMapObject.reset();
    closeGameScreens(game);
}

void applySmoothing(LiveGame& game) {
    if (!game.smoothing)
        return;
    Interpolator& s = *game.smoothing;
    // 1 glides each thing to its new place; 2 draws the world a little
    // behind the host's clock, between its updates.
    s.glide = game.process.settings.smoothing == 1;
    s.interpolateObjects = s.interpolateView = game.process.settings.smoothing == 2;
    s.predict = game.predictMovement.value_or(false);
    // The local player's prediction runs in Smooth Network only.
    s.predictor.enabled = s.interpolateObjects;
    s.otherUnits = static_cast<std::uint8_t>(std::min<std::uint32_t>(game.otherUnits, 2));
    // Only the world's walkers may be drawn ahead of their last update:
    // players, creatures and the things drawn with animation slots; never a
    // missile, an item or a fixture.
    s.aheadFilter = [&game](const qor::client::Drawable& d) {
        const TypeArt* art = game.process.thingArt ? game.process.thingArt->byType(d.type) : nullptr;
        if (!art)
            return false;
        if (art->classes & (live_class::Monster | live_class::Player))
            return true;
        return art->draw.kind == qor::things::DrawKind::AnimationSlots;
    };
}

void gameEndsAround(Process& process) {
    if (process.audio)
        process.audio->leaveSession();
    gui::setNewWindowStyle(gui::kFrontEndWindowStyle);
}

void startLiveSession(App& app, const std::string& address) {
    if (app.process.window)
        SDL_StopTextInput(app.process.window);
    // The game's window files that name no font take the small one; the
    // menus' style would give them the large.
    gui::setNewWindowStyle(0);
    app.clearGameState();
    if (app.process.effects)
        app.process.effects->clear();
    applySmoothing(app.game);
    setUpLiveSession(app, address);
}

void joinOwnHost(App& app, const std::string& address, qor::server::GameHost& game) {
    qor::client::PlayerProfile profile = clientProfile(app.game);
    // A quest's map makes a quest of the game whatever it was hosted as, and
    // a quest takes quest characters only: the player hosting it joins with
    // one, as his guests must.
    if (!profile.quest && (game.world().flags & qor::server::world_flag::Quest)) {
        profile.quest = 1;
        logLine(fmt::format("{} is a quest's map: you join the game with a quest character", game.mapName));
    }
    // The own host is no listed server: no extension expected, no stock kind
    // and no identity of ours to offer it.
    auto session = std::make_unique<LiveSession>(address, std::move(profile), app.process.things, app.process.gameDir,
                                                 app.process.mapCacheDir, false, 0, 0, LiveSession::Clock{}, logLine);
    app.game.session = std::move(session);
    LocalHost& host = *app.game.localHost;
    host.setLocalClient(kLoopback, app.game.session->gamePort(), true);
    app.game.session->onHostDatagram = [&app](std::span<const std::uint8_t> bytes) {
        if (app.game.localHost)
            app.game.localHost->onClientDatagram(bytes.data(), bytes.size());
    };
    app.game.session->afterReceive = [&app] {
        if (app.game.localHost)
            app.game.localHost->flushToSync();
    };
    app.game.session->beforeSend = [&app] {
        if (app.game.localHost)
            app.game.localHost->refreshView();
    };
    app.game.session->client.localMapSource = [&app]() -> std::optional<std::filesystem::path> {
        return app.game.localHost ? app.game.localHost->hostMapPath() : std::nullopt;
    };
    app.game.session->client.onMapLoaded = [&app] {
        if (app.game.localHost)
            app.game.localHost->clientMapLoaded();
    };
}

void onClientEvent(Editing& editing, const qor::client::ClientEvent& event) {
    using E = qor::client::ClientEvent;
    switch (event.kind) {
        case E::Kill: {
            E note = event;
            // An archer's bolt or arrow shows as the crossbow or bow it came from.
            if (note.damageType == 1 && note.damageKind != 0 &&
                note.damageKind <= editing.process.things.types.size()) {
                const std::string& weapon = editing.process.things.types[note.damageKind - 1u].name;
                if (weapon == "ArcherBolt")
                    note.damageKind = editing.process.typeIdByName("CrossBow");
                else if (weapon == "ArcherArrow")
                    note.damageKind = editing.process.typeIdByName("Bow");
            }
            editing.game.killFeed.push_back(std::move(note));
            while (editing.game.killFeed.size() > LiveGame::kKillFeed)
                editing.game.killFeed.pop_front();
            break;
        }
        case E::Left:
            editing.game.mutedPlayers.erase(event.id);
            break;
        default:
            break;
    }
    sessionChatEvent(editing, event);
    showClientEvent(editing.game, event);
}

void serverMessageText(LiveGame& game, std::span<const std::uint8_t> message) {
    if (message.empty())
        return;
    const std::uint8_t code = message[0];
    if (code == 0xCB) {
        game.chatLines.clear();
        return;
    }
    if ((code != 0xA9 && code != 0xF0) || !game.session)
        return;
    const ServerTextSources sources = serverTextSources(game);
    const ServerText shown = code == 0xA9 ? informText(message.data(), message.size(), sources)
                                          : gauntletText(message.data(), message.size(), sources);
    // A quest game over's penalty is said in the game-over window that
    // opens with it: over the world the chat lines would lie under it.
    const bool inWindow = shown.penalty.any() && game.questWindows && game.questWindows->saysPenalty();
    if (inWindow)
        game.questWindows->notePenalty(shown.penalty);
    for (const std::string& line : shown.lines)
        game.systemMessage(line, !inWindow);
    if (shown.sound != 0)
        game.process.playSound(static_cast<std::uint32_t>(shown.sound), 100);
    if (shown.dialog && game.cinematics)
        game.cinematics->tryDialog(Cinematics::kDialogOfGame, shown.dialogTitle, shown.dialogText, 33, {}, {});
}

void followLiveGame(LiveGame& game) {
    if (!game.session)
        return;
    game.session->pump();
    followClientMap(game);
    // The host's effects go to the effects, which replay them on the game clock.
    auto& fx = game.session->client.world.fxEvents;
    if (game.process.effects)
        for (qor::client::FxEvent& event : fx)
            game.process.effects->push(std::move(event));
    fx.clear();
    const auto& client = game.session->client;
    if (game.smoothing) {
        // The local player's two-tap averaging is the live session's.
        game.smoothing->averageLocal = true;
        // Local time to the nanosecond's clock, in milliseconds: the
        // smoothing's clock estimate and easing see sub-millisecond steps.
        game.smoothing->update(client, static_cast<double>(SDL_GetTicksNS()) / 1e6);
    }
    // The camera follows the smoothed view, landing on whole output pixels;
    // the newest position without one.
    if (const auto view = game.smoothing ? game.smoothing->viewPosition() : std::nullopt) {
        const float z = game.process.zoom > 0 ? game.process.zoom : 1;
        game.process.camera = {std::round(view->first * z) / z, std::round(view->second * z) / z};
    } else if (client.localPositionKnown) {
        game.process.camera = {static_cast<float>(client.localX), static_cast<float>(client.localY)};
    }
}

SDL_AppResult liveGameStep(App& app) {
    updateServerOptions(app.game);
    if (!app.game.session)
        return SDL_APP_CONTINUE;
    updateGameInput(app.game);
    followLiveGame(app.game);
    reportPortMapping(app.game);
    if (!app.game.session->finished())
        return SDL_APP_CONTINUE;
    if (readingSavedNotice(app.game.quitSaveKeptAt, app.game.quitSaveSeen, SDL_GetTicks()))
        return SDL_APP_CONTINUE;
    // A play test's end leaves the editor open, unless the timed shot was
    // taken: then the program ends.
    if (app.editing.sessionHosted)
        return hostedSessionGameEnded(app);
    if (app.editing.playTest) {
        endLiveGame(app);
        return app.process.movieShotTaken ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
    }
    // A member's editor outlives the session's game: the game ends under it,
    // the editor stays open with the map as an unsaved copy, and the
    // program goes on (closing the editor then goes where it would have).
    if (app.editing.mapEditor) {
        logLine(fmt::format("edit session: the session's game is over ({}); the editor stays open without it",
                            app.game.session->client.leaveReason == qor::client::LeaveReason::HostEnded
                                ? "the host ended it"
                                : "left"));
        endLiveGame(app);
        return app.process.movieShotTaken ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
    }
    return leaveGame(app);
}

std::string takenClassesText(std::uint8_t taken) {
    static constexpr const char* kNames[] = {"Warrior", "Wizard", "Conjurer"};
    std::string names;
    for (unsigned c = 0; c < 3; ++c)
        if (taken & (1u << c))
            names += (names.empty() ? "" : " or ") + std::string(kNames[c]);
    return names.empty() ? std::string("no class's characters") : names + " characters only";
}

LeaveTexts leaveTexts(const LeaveFacts& f, const std::string& kickedText, const std::string& timeoutText,
                      const PackRefusal* packs) {
    using R = qor::client::LeaveReason;
    LeaveTexts t;
    const bool endReason = f.reason == R::ServerClosed || f.reason == R::Kicked || f.reason == R::TimedOut;
    const bool passwordProblem = !f.hosted && (f.refusal == 6 || f.passwordAsked);
    if (!f.failed || endReason) {
        t.status = "Left " + f.game;
    } else if (f.hostVersion > kNewestHostVersion) {
        t.status = "Couldn't join " + f.game;
        t.tooOld = true;
    } else if (passwordProblem) {
        t.status =
            "Couldn't join " + f.game + (f.refusal == 6 ? ": the password was wrong" : ": it asks for a password");
    } else if (packs && packs->hostTypes != 0 && packs->hostTypes != packs->ownTypes) {
        t.status = "Couldn't join " + f.game + ": its content packs (" + packs->hostPacks + ") add object types" +
                   (packs->ownAdd ? ", and yours add other ones" : "") +
                   ". Install the same packs in the mods folder to join.";
    } else if (f.modeText)
        t.status = "Couldn't join " + f.game + ": " + *f.modeText;
    else if (!f.hosted && f.refusal == 7 && f.takenClasses)
        t.status = "Couldn't join " + f.game + ": it doesn't take characters of your class (it takes " +
                   takenClassesText(*f.takenClasses) + ")";
    else if (!f.hosted && f.refusal == 7)
        // Without the game's row (its host gave none) the refusal still says why.
        t.status = "Couldn't join " + f.game + ": it doesn't take characters of your class";
    else
        t.status = "Couldn't join " + f.game + " (see " + logFileShown() + ")";
    if (f.reason == R::TimedOut)
        t.dialog = timeoutText;
    else if (f.reason == R::Kicked)
        t.dialog = kickedText;
    if (f.hostWords && (f.reason == R::ServerClosed || f.reason == R::Kicked))
        t.dialog = t.dialog.empty() ? *f.hostWords : t.dialog + "\n\n" + *f.hostWords;
    return t;
}

SDL_AppResult leaveGame(App& app) {
    // The game drew its own pointer; whatever comes next has the system's.
    if (app.process.window)
        SDL_ShowCursor();
    const bool hosted = app.game.localHost != nullptr;
    // The game's cinematics go first: they detach from the host and give
    // the interface back.
    app.game.cinematics.reset();
    app.game.questWindows.reset();
    // The player who hosts ended the game with his leave: the host ends
    // with it, and the game leaves the lobby's list with its host. (Any
    // other end of his game ends the host too: it runs for its player.)
    if (hosted && app.game.session && app.game.session->client.leaveReason == qor::client::LeaveReason::EndGame)
        logLine("hosting: the player who hosts ended the game");
    endHosting(app.game);
    LeaveFacts facts;
    facts.game = app.game.gameAddress;
    facts.hosted = hosted;
    if (app.game.session) {
        const auto& client = app.game.session->client;
        facts.failed = client.state == qor::client::ClientState::Failed;
        facts.reason = client.leaveReason;
        facts.refusal = static_cast<std::uint8_t>(client.connection.failCode);
        facts.passwordAsked = client.passwordRequired;
        if (facts.failed && app.game.session->server)
            facts.hostVersion = app.game.session->server->version;
        if (facts.failed) {
            // The game list's row says which classes a game takes; a game
            // joined by address has none, so its host is asked for it.
            std::optional<qor::lobby::FoundGame> asked;
            const qor::lobby::FoundGame* row = nullptr;
            if (const BrowserScreen* browser = app.front.browser.get();
                browser && browser->selected >= 0 && static_cast<std::size_t>(browser->selected) < browser->rows.size())
                row = &browser->rows[static_cast<std::size_t>(browser->selected)];
            if (!row && !hosted && facts.refusal == 7 && (asked = askHostRow(facts.game, kHostRowWait)))
                row = &*asked;
            facts.modeText = modeUisJoinFailure(app.game, facts.refusal, row);
            if (row)
                facts.takenClasses = static_cast<std::uint8_t>(~row->statusLow & 7u);
        }
        // A host that went silent before the game: the client says where.
        if (facts.failed && !facts.modeText && !client.hostGoneText.empty())
            facts.modeText = client.hostGoneText;
        // A map that could not be had: the client says why (not found where,
        // or the host's refusal of the download).
        if (facts.failed && !facts.modeText && !client.mapFailText.empty())
            facts.modeText = client.mapFailText;
        // A host's line just before it closed the connection says why.
        if (!client.lastHostLine.empty() && client.now - client.lastHostLineAt <= kHostWordsBeforeClose)
            facts.hostWords = client.lastHostLine;
    }
    const std::optional<PackRefusal> packs = packRefusal(app.game);
    const LeaveTexts texts = leaveTexts(facts, app.process.randomText("Rovudude.c:Kicked"),
                                        app.process.randomText("Rovudude.c:Timeout"), packs ? &*packs : nullptr);
    logLine(fmt::format("game: {}", texts.status));
    if (!texts.dialog.empty())
        logLine(fmt::format("game: {}: {}", app.process.randomText("Rovudude.c:Notification"), texts.dialog));
    // Started from the menus: back to them for the next game, and to the
    // music they played before it.
    if (app.front.menus && !app.process.movieShotTaken) {
        gameEndsAround(app.process);
        return returnToMenus(app, facts, texts);
    }
    const bool failed = facts.failed && facts.reason == qor::client::LeaveReason::None;
    // Started straight into the game: the program ends, saying why.
    if (!app.front.menus)
        logLine("game: the program was started only for this game (no menus to go back to): it ends");
    if (failed && !app.front.menus)
        showFailureBox(app.process, "QoR Core: couldn't join", texts.status);
    else if (!app.front.menus && !texts.dialog.empty())
        showFailureBox(app.process, "QoR Core: the game ended", texts.dialog);
    return failed ? SDL_APP_FAILURE : SDL_APP_SUCCESS;
}

} // namespace qorsdl
