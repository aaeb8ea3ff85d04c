// SDL_AppIterate: one frame of the program. The hosted game, the bots, the
// edit session and the live game are stepped first, and the map editor's
// frame begins; then the window shows a movie while one plays, the legal
// screen, the menus, or the game's picture (the world lit and cut to sight,
// the live objects, effects, overlays and the game's windows), drawn into
// the editor's Map panel when the editor shows the game. Without a live game
// the picture is the map alone.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/cinematics_setup.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/console_wiring.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/editor_frame.h"
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/game_frame.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_light.h"
#include "qorsdl/src/app/game_overlays.h"
#include "qorsdl/src/app/game_screens.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/local_bots_setup.h"
#include "qorsdl/src/app/map_vote_setup.h"
#include "qorsdl/src/app/menus_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/pending_edits.h"
#include "qorsdl/src/app/play_test.h"
#include "qorsdl/src/app/private_test.h"
#include "qorsdl/src/app/server_options_setup.h"
#include "qorsdl/src/app/session_markers.h"
#include "qorsdl/src/app/small_screens.h"
#include "qorsdl/src/app/solo_death.h"
#include "qorsdl/src/app/trace_self.h"
#include "qorsdl/src/app/view3d_frame.h"
#include "qorsdl/src/app/weather_frame.h"
#include "qorsdl/src/gpu/render_state.h"
#include "qorsdl/src/live/frame_feeds.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/overlays.h"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <optional>

namespace qorsdl {
namespace {

// The effects of a frame, after the live sprites: the demonstration's step when asked for, then the
// advance on the game clock (the client's, else the millisecond clock at 30
// game frames a second), the scene sprites and the shake. Returns the
// effect time.
double effectsFrame(LiveGame& game, Camera& camera, std::vector<MapView::SceneSprite>& scene) {
    Effects& fx = *game.process.effects;
    const std::uint64_t ticks = SDL_GetTicks();
    const double time = clientGameTime(game);
    if (game.process.options.fxDemo)
        game.process.fxDemo(static_cast<std::uint32_t>(ticks * 30 / 1000), scene);
    fx.setViewRect(camera.left(), camera.top(), static_cast<float>(camera.width) / camera.zoom,
                   static_cast<float>(camera.height) / camera.zoom);
    const std::uint32_t flags = game.session ? game.session->client.world.gameFlags : 0;
    fx.refreshManaBombRadius(&game.process.gameData, flags);
    // In a live game the effects follow the objects where the live sprites
    // just placed them.
    fx.advance(game.session ? &game.liveScene.anchors : &game.process.anchors, game.process.sprites.get(), time);
    if (game.process.sprites)
        fx.sceneSprites(*game.process.sprites, scene);
    camera.y += static_cast<float>(fx.shake());
    return time;
}

// What the host reports of the map's own objects (their switch, frame,
// status and light) taken into the map view, which draws, lights and sounds
// them by it.
void applyReportedStates(MapView& view, const qor::client::World& world) {
    if (world.tagged.empty())
        return;
    std::map<std::uint32_t, MapView::ObjectState> states;
    for (const auto& [extent, t] : world.tagged) {
        MapView::ObjectState& s = states[extent];
        if (t.frameKnown)
            s.imageOverride = t.frame;
        if (t.enabledKnown)
            s.enabled = t.enabled;
        if (t.xStatusKnown)
            s.status = static_cast<std::int32_t>(t.xStatus);
        if (t.lightIntensityKnown)
            s.intensity = t.lightIntensity;
        if (t.lightColourKnown)
            s.colour = MapView::Rgb{t.lightColour[0], t.lightColour[1], t.lightColour[2]};
    }
    view.applyObjectStates(states);
}

// The objects of the client's world, drawn with the map's, and the
// client's wall changes handed to the map view.
void addLiveSprites(LiveGame& game, const Camera& camera, std::vector<MapView::SceneSprite>& scene,
                    std::vector<SDL_FPoint>& placeholders) {
    if (!game.process.thingArt || !game.process.sprites || !game.process.mapView)
        return;
    LiveScene& live = game.liveScene;
    live.world = &game.session->client.world;
    live.art = game.process.thingArt.get();
    live.cache = game.process.sprites.get();
    live.modifiers = &game.process.modifiers;
    live.interpolator = game.smoothing.get();
    live.hud = game.hud.get();
    live.panel = game.creaturePanel.get();
    live.panelOpen = game.creaturePanel && game.creaturePanel->state == CreaturePanel::Shown;
    // Drawn where the smoothing puts things unless it is off.
    live.smoothObjects = game.process.settings.smoothing == 1 || game.process.settings.smoothing == 2;
    live.mapView = game.process.mapView.get();
    live.effects = game.process.effects.get();
    live.camera = camera;
    const auto mouse = game.process.mousePosition();
    live.mouseX = mouse[0];
    live.mouseY = mouse[1];
    live.font = game.process.font.get();
    live.fontsOn = game.process.font != nullptr;
    live.showNames = game.process.showNames;
    // Last frame's sight: what the pointer may pick.
    live.sight = game.sight.built() ? &game.sight : nullptr;
    if (live.typeSounds.empty())
        for (std::size_t type = 1; type < game.process.typeSoundLoops.size(); ++type)
            if (game.process.typeSoundLoops[type] > 0)
                live.typeSounds[static_cast<std::uint16_t>(type)] = game.process.typeSoundLoops[type];
    syncWallChanges(live);
    syncDoorStates(live);
    applyReportedStates(*game.process.mapView, *live.world);
    syncGoneObjects(live);
    // The bars fill while the map view draws their sprites, so they live
    // in the application until the painter after the world has read them.
    game.healthBars.clear();
    std::vector<MapView::SceneSprite> sprites = liveSprites(live, placeholders, game.healthBars);
    scene.insert(scene.end(), sprites.begin(), sprites.end());
}

// The game's windows, bottom to top. A window that ends the game while it
// draws (its client gone) leaves the rest undrawn; the disconnect window then
// lets go of the game that went.
void drawGameWindows(LiveGame& game) {
    int ow = 0, oh = 0;
    SDL_GetCurrentRenderOutputSize(game.process.renderer, &ow, &oh);
    const int w = game.process.screenWidth, h = game.process.screenHeight;
    const std::function<void()> windows[] = {
        [&] { drawChatEntry(game, ow, oh); },
        [&] { drawMapDownload(game, w, h); },
        [&] { drawServerOptions(game, ow, oh); },
        [&] { drawMotd(game, w, h); },
        [&] { drawQuestWindows(game); },
        [&] { drawQuitMenu(game, w, h); },
        [&] { drawOptionsWindow(game.process, ow, oh); },
        [&] { drawKeyBindingWindow(game.process, ow, oh); },
        [&] { drawDiscon(game, w, h); },
    };
    for (const auto& draw : windows) {
        if (!game.session)
            break;
        draw();
    }
    if (!game.session)
        drawDiscon(game, w, h);
}

SDL_AppResult frame(App& app) {
    // The hosted game's work first: finished hosts reaped, the live one pumped.
    LocalHost::poll();
    pollHosting(app.game);
    pollLocalBots(app.game);
    checkEditSession(app);
    if (const SDL_AppResult live = liveGameStep(app); live != SDL_APP_CONTINUE)
        return live;
    // With the editor open the game is drawn into its Map panel, over the
    // whole window, or not at all.
    bool editorEnds = false;
    if (const auto result = editorFrameStart(app, editorEnds))
        return *result;
    if (!editorEnds) {
        app.process.fitToWindow(app.game.session != nullptr);
        app.applyMouseSettings();
    }
    app.process.followSystemPointer();
    if (app.process.audio)
        app.process.audio->update();
    // The 3D view's switches before the console's commands of this frame,
    // which it takes up at the next.
    view3dFrameSwitches(app.game, app.front);
    consoleFrame(app.game, app.front.menus && app.front.menusShown && !app.game.session);
    if (app.process.quitRequested)
        return SDL_APP_SUCCESS;
    // Inside the editor the editor's frame takes the shot.
    bool shotArmed = !app.process.screenshotPath.empty() && !app.process.movieShotTaken && !editorEnds;

    if (app.process.moviePlayer && app.process.moviePlayer->active()) {
        app.process.moviePlayer->update(SDL_GetTicks());
        if (app.process.moviePlayer->active()) {
            int w = 0, h = 0;
            SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
            app.process.moviePlayer->draw(w, h);
            if (shotArmed && static_cast<double>(SDL_GetTicks()) >= 1000.0 * app.process.shotAfterSeconds) {
                app.process.movieShotTaken = true;
                return app.process.saveScreenshot() ? SDL_APP_SUCCESS : SDL_APP_FAILURE;
            }
            app.process.finishFrame();
            return SDL_APP_CONTINUE;
        }
    }

    // The legal screen of the start stands in for the menus' screens.
    if (app.front.legalScreen || (app.front.menus && app.front.menusShown && !app.editing.mapEditor)) {
        MenusLayers layers;
        layers.windows = [&app] { gameWindowsFrame(app.game); };
        layers.texts = [&app] {
            drawTooltip(app.game, true);
            drawFrameStats(app.game);
        };
        const SDL_AppResult result = menusFrame(app.front, layers);
        if (shotArmed && static_cast<double>(SDL_GetTicks()) >= 1000.0 * app.process.shotAfterSeconds) {
            app.process.movieShotTaken = true;
            return app.process.saveScreenshot() ? SDL_APP_SUCCESS : SDL_APP_FAILURE;
        }
        app.process.finishFrame();
        return result;
    }

    // "Lock to 30 FPS": a live game is drawn once for each of its frames.
    if (app.game.session && app.process.settings.smoothing == 3 && app.process.mapView &&
        !app.game.lock30.draws(app.game.session->client.hostFrame, SDL_GetTicks())) {
        if (editorEnds)
            return runEditorFrame(app);
        SDL_Delay(1);
        return SDL_APP_CONTINUE;
    }

    // The map-only game frame.
    // A live game's shot waits for the game to be shown; the bare viewer's
    // is taken after the time from the start.
    if (app.game.session) {
        questRulesStep(app.game);
        chatMapOptionsStep(app.game);
        enterGameStep(app.game);
        soloDeathStep(app.game);
        modeUisTick(app.game);
        traceSelfStep(app.game);
        // The play test's player, or a private test's, goes where it was sent.
        if (app.editing.playTest || app.process.options.privateTest)
            placePlayTestPlayer(app.editing);
    } else {
        app.game.holdForMapImages(); // a shown map waits for its HD images too
    }
    shotArmed = shotArmed && !(app.game.holdingWorld && !app.game.session) &&
                (app.game.session ? liveShotDue(app.editing, SDL_GetTicks())
                                  : static_cast<double>(SDL_GetTicks()) >= 1000.0 * app.process.shotAfterSeconds);
    Camera camera{app.process.camera[0], app.process.camera[1], app.process.zoom, app.process.screenWidth,
                  app.process.screenHeight};
    std::vector<MapView::SceneSprite> scene;
    std::vector<SDL_FPoint> markers;
    if (app.game.session) {
        // The session's members marked by their names, in its colours.
        sessionMarkers(app.editing.sessionClient.get(), app.game.session->client.world, app.game.liveScene);
        addLiveSprites(app.game, camera, scene, markers);
    }
    const double effectTime = app.process.effects ? effectsFrame(app.game, camera, scene) : 0;
    if (app.game.session) {
        const double gameTime = clientGameTime(app.game);
        // The client's sounds of the frame, the heartbeat of a weak player
        // and the loops of the objects around the listener.
        playSoundEvents(app.game, gameTime);
        heartbeatStep(app.game, gameTime);
        objectSoundsFrame(app);
        const auto [w, h] = app.process.outputSize();
        // A dialog's or a shop greeting's speech starts and stops with it,
        // before the trade screens show its text.
        followDialogSpeech(app.game);
        liveWindowsUpdate(app.game, w, h);
        choosePointer(app.game, app.game.session->client.state == qor::client::ClientState::InGame);
        updateCinematics(app.game);
        gameScreensFrame(app.game, app.front, w, h);
        addPointerRing(app.game, scene);
    } else if (app.process.mapView) {
        // A map shown alone plays its own loops around the camera.
        watchMapAlone(app.game, camera);
        objectSoundsFrame(app);
    }
    // The session's unpublished edits over the game's map, before it is drawn.
    showPendingEdits(app.editing);
    app.process.beginGameTarget();
    const bool flash =
        app.process.effects && app.process.effects->takeFlash(static_cast<std::uint32_t>(effectTime), SDL_GetTicks());
    const Uint8 clear = flash ? 255 : 0;
    SDL_SetRenderDrawColor(app.process.renderer, clear, clear, clear, 255);
    SDL_RenderClear(app.process.renderer);
    // While the cinematics keep the map hidden (after a fade to black, until
    // the next fade in) the world is not drawn, so it does not come back
    // between the fade's end and the next map.
    const bool worldShown = !(app.game.cinematics && !app.game.cinematics->mapDrawn());
    if (!flash && worldShown) {
        weatherFrame(app.game, app.front, camera);
        // A live game's light, which the effects' shapes take too while they draw.
        // Outside a game, on the program's clock.
        const double lightTime =
            app.game.session ? liveClock(app.game.liveScene) : static_cast<double>(SDL_GetTicks()) * 15 / 500;
        // What the client shows as live objects the map's own copies leave
        // to them, in the light, the picture, the sight and the 3D view alike.
        const std::set<std::uint32_t>* liveExtents = frameLiveExtents(app.game);
        LightGrid* grid = buildFrameLight(app.game, app.process.view3d.lightCamera(camera), lightTime, liveExtents);
        std::optional<GridLighting> lighting;
        if (grid)
            lighting.emplace(*grid);
        const MapLighting* light = lighting ? &*lighting : nullptr;
        const MapSight* sight =
            app.process.mapView && app.process.sprites ? buildFrameSight(app.game, camera, liveExtents) : nullptr;
        // Predicted objects the viewer cannot see go before they are drawn.
        if (app.game.session)
            dropUnseenPredictions(app.game, camera, scene);
        if (app.process.effects)
            app.process.effects->setLighting(light);
        discoverMinimap(app.game, camera);
        if (view3dShown(app.game, app.front))
            drawWorld3d(app.game, camera, scene, light, sight, liveExtents);
        else {
            drawWorld(app.game, camera, scene, light, sight, liveExtents);
            drawWeather(app.game, camera, light != nullptr, sight);
        }
        if (app.process.effects)
            app.process.effects->setLighting(nullptr);
    }
    // Players with nothing to draw stand as boxes; the markers show over a
    // flash too.
    // The 3D view draws no markers or world overlays.
    const bool shown3d = view3dShown(app.game, app.front);
    if (app.game.session && app.process.renderer && worldShown && !shown3d)
        drawPlaceholders(app.process.renderer, camera, markers);
    if (!flash && worldShown && !shown3d) {
        drawWorldOverlays(app.game, camera);
        modeUisDrawOverlay(app.game);
    }
    if (app.game.session) {
        drawCinematicsWorld(app.game);
        // A smaller window size blacks out the world round it, under the HUD.
        app.process.drawVideoSizeBands();
    }

    // The game's windows are part of its picture (and of its screenshots).
    if (app.game.session) {
        drawLiveWindows(app.game, app.process.screenWidth, app.process.screenHeight);
        if (app.game.hudShown && app.process.renderGui)
            drawRankScreen(app.game, app.process.screenWidth, app.process.screenHeight);
        mapVoteFrame(app.game, app.process.screenWidth, app.process.screenHeight);
    }
    // The windows over the game, the console, the texts and the pointer are
    // of its picture too: the gamma pass and the screenshots take them.
    drawGameOverlays(app.process);
    if (app.game.session)
        drawGameWindows(app.game);
    else
        gameWindowsFrame(app.game); // the map shown alone has the options windows too
    drawConsole(app.process);
    if (app.game.session) {
        drawNetstat(app.game, app.process.screenWidth, app.process.screenHeight);
        // A briefing or a dialog shows over the windows, under the pointer.
        drawCinematicsScreen(app.game);
        modeUisDrawTooltip(app.game);
        drawTooltip(app.game, false);
    }
    drawFrameStats(app.game);
    if (!disconNoticeShown(app.game))
        drawLeavingText(app.game);
    // In the Map panel the game's pointer shows only while the game holds
    // the keyboard and mouse; the editor's own pointer serves it otherwise.
    // It is drawn at the world's zoom, and plain while the cinematics run.
    if (!drawView3dPointer(app.game, app.front) && app.game.session && (!editorEnds || app.editing.inputToGame)) {
        const bool cinematic = app.game.cinematics && app.game.cinematics->active();
        drawPointer(app.process, cinematic ? 0 : app.game.cursorKind, app.process.zoom, gamePointerLook(app.game));
    }
    // A fade covers the whole picture, pointer and all.
    if (app.game.session)
        drawCinematicsEffects(app.game);
    // The picture goes onto the window, in its letterbox; inside the editor
    // it stays in a texture, overlays and pointer and all, for the Map panel.
    app.process.presentGame(editorEnds);
    if (editorEnds)
        return runEditorFrame(app);
    if (shotArmed) {
        app.process.movieShotTaken = true;
        return app.process.saveScreenshot() ? SDL_APP_SUCCESS : SDL_APP_FAILURE;
    }
    app.process.finishFrame();
    restWhileFetchingMap(app.game);
    ++app.process.framesRun;
    if (app.process.frameLimit >= 0 && app.process.framesRun >= app.process.frameLimit)
        return SDL_APP_SUCCESS;
    return SDL_APP_CONTINUE;
}

} // namespace

SDL_AppResult appIterate(void* appstate) {
    auto* app = static_cast<App*>(appstate);
    if (app && app->process.dedicated) {
        try {
            return dedicatedFrame(app->game);
        } catch (const std::exception& e) {
            logLine(fmt::format("frame: {}", e.what()));
            return SDL_APP_FAILURE;
        }
    }
    if (!app || !app->process.renderer)
        return SDL_APP_FAILURE;
    try {
        return frame(*app);
    } catch (const std::exception& e) {
        // No exception crosses SDL's callbacks.
        logLine(fmt::format("frame: {}", e.what()));
        return SDL_APP_FAILURE;
    }
}

} // namespace qorsdl
