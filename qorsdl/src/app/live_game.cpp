#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/mode_screens_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_screens.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/menus_setup.h"
#include "qorsdl/src/app/play_test.h"
#include "qorsdl/src/app/server_options_setup.h"
#include "qorsdl/src/app/start_failure.h"
#include "qorsdl/src/cinematics/cinematics.h"

#include <fmt/format.h>

#include <cmath>

namespace qorsdl {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

} // namespace

std::string ownHostAddress(std::uint16_t port) {
    return fmt::format("127.0.0.1:{}", port);
}

void App::clearGameState() {
    unbindModeUis(*this);
    // The ended game's map gives up its preload and its marks.
    if (sprites) {
        sprites->preloadMap(PreloadList{});
        sprites->mapLoading = false;
    }
    mapShownAt = 0;
    mapView.reset();
    shownMap = {};
    liveMap.clear();
    mapName.clear();
    shownMapSerial = 0;
    clientMapName.clear();
    smoothing = std::make_unique<Interpolator>();
    liveScene = LiveScene{};
    sight.reset();
    healthBars.clear();
    lastHeartbeat = 0;
    gameEnteredAt = 0;
    killFeed.clear();
    chatLines.clear();
    mutedPlayers.clear();
    if (bindings)
        bindings->heldKeys.clear();
    moving = false;
    cursorKind = 0;
    targeting = false;
    pointerObject.reset();
    pointerTarget.reset();
    closeGameScreens(*this);
}

void applySmoothing(App& app) {
    if (!app.smoothing)
        return;
    Interpolator& s = *app.smoothing;
    // 1 glides each thing to its new place; 2 draws the world a little
    // behind the host's clock, between its updates.
    s.glide = app.settings.smoothing == 1;
    s.interpolateObjects = s.interpolateView = app.settings.smoothing == 2;
    s.predict = app.predictMovement.value_or(false);
    // The local player's prediction runs in Smooth Network only.
    s.predictor.enabled = s.interpolateObjects;
    s.otherUnits = static_cast<std::uint8_t>(std::min<std::uint32_t>(app.otherUnits, 2));
}

void startLiveSession(App& app, const std::string& address) {
    if (app.window)
        SDL_StopTextInput(app.window);
    app.clearGameState();
    if (app.effects)
        app.effects->clear();
    applySmoothing(app);
    setUpLiveSession(app, address);
}

void joinOwnHost(App& app, const std::string& address, qor::server::GameHost&) {
    qor::client::PlayerProfile profile = clientProfile(app);
    // The own host is no listed server: no extension expected, no stock kind
    // and no identity of ours to offer it.
    auto session = std::make_unique<LiveSession>(address, std::move(profile), app.things, app.gameDir, app.mapCacheDir,
                                                 false, 0, 0, LiveSession::Clock{}, logLine);
    app.session = std::move(session);
    LocalHost& host = *app.localHost;
    host.setLocalClient(kLoopback, app.session->gamePort(), true);
    app.session->onHostDatagram = [&app](std::span<const std::uint8_t> bytes) {
        if (app.localHost)
            app.localHost->onClientDatagram(bytes.data(), bytes.size());
    };
    app.session->afterReceive = [&app] {
        if (app.localHost)
            app.localHost->flushToSync();
    };
    app.session->beforeSend = [&app] {
        if (app.localHost)
            app.localHost->refreshView();
    };
    app.session->client.localMapSource = [&app]() -> std::optional<std::filesystem::path> {
        return app.localHost ? app.localHost->hostMapPath() : std::nullopt;
    };
    app.session->client.onMapLoaded = [&app] {
        if (app.localHost)
            app.localHost->clientMapLoaded();
    };
}

void onClientEvent(App& app, const qor::client::ClientEvent& event) {
    using E = qor::client::ClientEvent;
    switch (event.kind) {
        case E::Kill: {
            E note = event;
            // An archer's bolt or arrow shows as the crossbow or bow it came from.
            if (note.damageType == 1 && note.damageKind != 0 && note.damageKind <= app.things.types.size()) {
                const std::string& weapon = app.things.types[note.damageKind - 1u].name;
                if (weapon == "ArcherBolt")
                    note.damageKind = app.typeIdByName("CrossBow");
                else if (weapon == "ArcherArrow")
                    note.damageKind = app.typeIdByName("Bow");
            }
            app.killFeed.push_back(std::move(note));
            while (app.killFeed.size() > App::kKillFeed)
                app.killFeed.pop_front();
            break;
        }
        case E::Left:
            app.mutedPlayers.erase(event.id);
            break;
        default:
            break;
    }
    sessionChatEvent(app, event);
    showClientEvent(app, event);
}

void serverMessageText(App& app, std::span<const std::uint8_t> message) {
    if (message.empty())
        return;
    const std::uint8_t code = message[0];
    if (code == 0xCB) {
        app.chatLines.clear();
        return;
    }
    if ((code != 0xA9 && code != 0xF0) || !app.session)
        return;
    const ServerTextSources sources = serverTextSources(app);
    const ServerText shown = code == 0xA9 ? informText(message.data(), message.size(), sources)
                                          : gauntletText(message.data(), message.size(), sources);
    for (const std::string& line : shown.lines)
        app.systemMessage(line);
    if (shown.sound != 0)
        app.playSound(static_cast<std::uint32_t>(shown.sound), 100);
    if (shown.dialog && app.cinematics)
        app.cinematics->dialog(Cinematics::kDialogOfGame, shown.dialogTitle, shown.dialogText, 33, {}, {});
}

void followLiveGame(App& app) {
    if (!app.session)
        return;
    app.session->pump();
    followClientMap(app);
    // The host's effects go to the effects, which replay them on the game clock.
    auto& fx = app.session->client.world.fxEvents;
    if (app.effects)
        for (qor::client::FxEvent& event : fx)
            app.effects->push(std::move(event));
    fx.clear();
    const auto& client = app.session->client;
    if (app.smoothing)
        app.smoothing->update(client, static_cast<double>(SDL_GetTicks()));
    // The camera follows the smoothed view, landing on whole output pixels;
    // the newest position without one.
    if (const auto view = app.smoothing ? app.smoothing->viewPosition() : std::nullopt) {
        const float z = app.zoom > 0 ? app.zoom : 1;
        app.camera = {std::round(view->first * z) / z, std::round(view->second * z) / z};
    } else if (client.localPositionKnown) {
        app.camera = {static_cast<float>(client.localX), static_cast<float>(client.localY)};
    }
}

SDL_AppResult liveGameStep(App& app) {
    updateServerOptions(app);
    if (!app.session)
        return SDL_APP_CONTINUE;
    updateGameInput(app);
    followLiveGame(app);
    if (!app.session->finished())
        return SDL_APP_CONTINUE;
    // A play test's end leaves the editor open, unless the timed shot was
    // taken: then the program ends.
    if (app.sessionHosted)
        return hostedSessionGameEnded(app);
    if (app.playTest) {
        endLiveGame(app);
        return app.movieShotTaken ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
    }
    return leaveGame(app);
}

void requestQuit(App& app) {
    if (!app.session)
        return;
    if (!app.options.questGame || app.localHost) {
        app.session->beginLeave();
        return;
    }
    auto& client = app.session->client;
    if (app.saveAsked) {
        logLine("quit: at once");
        app.session->beginLeave();
        return;
    }
    logLine("quit: our save asked for first");
    // MSG_REQUEST_SAVE_PLAYER with our player's id.
    client.sendReliable({0xC1, static_cast<std::uint8_t>(client.localPlayerId & 0xFF),
                         static_cast<std::uint8_t>(client.localPlayerId >> 8)});
    app.saveAsked = true;
}

LeaveTexts leaveTexts(const LeaveFacts& f, const std::string& kickedText, const std::string& timeoutText,
                      const PackRefusal* packs) {
    using R = qor::client::LeaveReason;
    LeaveTexts t;
    const bool endReason = f.reason == R::ServerClosed || f.reason == R::Kicked || f.reason == R::TimedOut;
    const bool passwordProblem = !f.hosted && (f.refusal == 6 || f.passwordAsked);
    if (!f.failed || endReason)
        t.status = "Left " + f.game;
    else if (f.modeText)
        t.status = "Couldn't join " + f.game + ": " + *f.modeText;
    else if (passwordProblem)
        t.status =
            "Couldn't join " + f.game + (f.refusal == 6 ? ": the password was wrong" : ": it asks for a password");
    else if (packs && packs->hostTypes != 0 && packs->hostTypes != packs->ownTypes)
        t.status = "Couldn't join " + f.game + ": its content packs (" + packs->hostPacks + ") add object types" +
                   (packs->ownAdd ? ", and yours add other ones" : "") +
                   ". Install the same packs in the mods folder to join.";
    else
        t.status = "Couldn't join " + f.game + " (see " + logFileShown() + ")";
    if (f.reason == R::TimedOut)
        t.dialog = timeoutText;
    else if (f.reason == R::Kicked)
        t.dialog = kickedText;
    return t;
}

SDL_AppResult leaveGame(App& app) {
    // The game drew its own pointer; whatever comes next has the system's.
    if (app.window)
        SDL_ShowCursor();
    const bool hosted = app.localHost != nullptr;
    // The game's cinematics go first: they detach from the host and give
    // the interface back.
    app.cinematics.reset();
    app.questWindows.reset();
    // The hosted game leaves the lobby's list with its host.
    app.listing.reset();
    if (app.localHost)
        LocalHost::finish(app.localHost);
    app.localHost.reset();
    LeaveFacts facts;
    facts.game = app.gameAddress;
    facts.hosted = hosted;
    if (app.session) {
        const auto& client = app.session->client;
        facts.failed = client.state == qor::client::ClientState::Failed;
        facts.reason = client.leaveReason;
        facts.refusal = static_cast<std::uint8_t>(client.connection.failCode);
        facts.passwordAsked = client.passwordRequired;
        if (facts.failed)
            facts.modeText = modeUisJoinFailure(app, facts.refusal);
    }
    const std::optional<PackRefusal> packs = packRefusal(app);
    const LeaveTexts texts = leaveTexts(facts, app.randomText("Rovudude.c:Kicked"),
                                        app.randomText("Rovudude.c:Timeout"), packs ? &*packs : nullptr);
    logLine(fmt::format("game: {}", texts.status));
    if (!texts.dialog.empty())
        logLine(fmt::format("game: {}: {}", app.randomText("Rovudude.c:Notification"), texts.dialog));
    // Started from the menus: back to them for the next game.
    if (app.menus && !app.movieShotTaken)
        return returnToMenus(app, facts, texts);
    const bool failed = facts.failed && facts.reason == qor::client::LeaveReason::None;
    // Started straight into the game: the program ends, saying why.
    if (failed && !app.menus)
        showFailureBox(app, "QoR Core: couldn't join", texts.status);
    return failed ? SDL_APP_FAILURE : SDL_APP_SUCCESS;
}

} // namespace qorsdl
