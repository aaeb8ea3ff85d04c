// SDL_AppIterate: one frame. Without a live game (not in this build) the
// frame is the bare map viewer's, or a movie's while one plays.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/cinematics_setup.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/console_wiring.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/editor_launch.h"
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
#include "qorsdl/src/app/small_screens.h"
#include "qorsdl/src/app/solo_death.h"
#include "qorsdl/src/app/view3d_frame.h"
#include "qorsdl/src/app/weather_frame.h"
#include "qorsdl/src/gpu/render_state.h"
#include "qorsdl/src/live/frame_feeds.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/overlays.h"

#include <fmt/format.h>

#include <optional>

namespace qorsdl {
namespace {

// The effects of a frame, after the live sprites: the demonstration's step when asked for, then the
// advance on the game clock (the client's, else the millisecond clock at 30
// game frames a second), the scene sprites and the shake. Returns the
// effect time.
double effectsFrame(App& app, Camera& camera, std::vector<MapView::SceneSprite>& scene) {
    Effects& fx = *app.effects;
    const std::uint64_t ticks = SDL_GetTicks();
    const double time = clientGameTime(app);
    if (app.options.fxDemo)
        app.fxDemo(static_cast<std::uint32_t>(ticks * 30 / 1000), scene);
    fx.setViewRect(camera.left(), camera.top(), static_cast<float>(camera.width) / camera.zoom,
                   static_cast<float>(camera.height) / camera.zoom);
    const std::uint32_t flags = app.session ? app.session->client.world.gameFlags : 0;
    fx.refreshManaBombRadius(&app.gameData, flags);
    // In a live game the effects follow the objects where the live sprites
    // just placed them.
    fx.advance(app.session ? &app.liveScene.anchors : &app.anchors, app.sprites.get(), time);
    if (app.sprites)
        fx.sceneSprites(*app.sprites, scene);
    camera.y += static_cast<float>(fx.shake());
    return time;
}

// The objects of the client's world, drawn with the map's, and the
// client's wall changes handed to the map view.
void addLiveSprites(App& app, const Camera& camera, std::vector<MapView::SceneSprite>& scene,
                    std::vector<SDL_FPoint>& placeholders) {
    if (!app.thingArt || !app.sprites || !app.mapView)
        return;
    LiveScene& live = app.liveScene;
    live.world = &app.session->client.world;
    live.art = app.thingArt.get();
    live.cache = app.sprites.get();
    live.modifiers = &app.modifiers;
    live.interpolator = app.smoothing.get();
    live.hud = app.hud.get();
    live.panel = app.creaturePanel.get();
    live.panelOpen = app.creaturePanel && app.creaturePanel->state == CreaturePanel::Shown;
    // Drawn where the smoothing puts things unless it is off.
    live.smoothObjects = app.settings.smoothing == 1 || app.settings.smoothing == 2;
    live.mapView = app.mapView.get();
    live.effects = app.effects.get();
    live.camera = camera;
    const auto mouse = app.mousePosition();
    live.mouseX = mouse[0];
    live.mouseY = mouse[1];
    live.font = app.font.get();
    live.fontsOn = app.font != nullptr;
    live.showNames = app.showNames;
    // Last frame's sight: what the pointer may pick.
    live.sight = app.sight.built() ? &app.sight : nullptr;
    if (live.typeSounds.empty())
        for (std::size_t type = 1; type < app.typeSoundLoops.size(); ++type)
            if (app.typeSoundLoops[type] > 0)
                live.typeSounds[static_cast<std::uint16_t>(type)] = app.typeSoundLoops[type];
    syncWallChanges(live);
    // The bars fill while the map view draws their sprites, so they live
    // in the application until the painter after the world has read them.
    app.healthBars.clear();
    std::vector<MapView::SceneSprite> sprites = liveSprites(live, placeholders, app.healthBars);
    scene.insert(scene.end(), sprites.begin(), sprites.end());
}

// The world: floor, walls, the map's objects and the effects, lit by the
// frame's light when there is one and cut to the viewer's sight when it is on.
void drawWorld(App& app, const Camera& camera, const std::vector<MapView::SceneSprite>& scene, const MapLighting* light,
               const MapSight* sight) {
    if (!app.mapView || !app.sprites)
        return;
    const std::uint64_t start = app.frameStats ? SDL_GetTicksNS() : 0;
    // A new map's world shows once its first view's images are made.
    if (app.holdingWorld)
        return;
    if (app.effects)
        app.effects->beginFrame(sight, app.renderGlow, app.fadeObjects);
    app.mapView->renderFloorTarget(app.renderer, camera, *app.sprites, light, sight);
    app.mapView->draw(app.renderer, camera, *app.sprites, scene.data(), scene.size(), nullptr, light, sight);
    if (app.effects) {
        app.effects->draw(app.renderer, camera, sight, app.renderGlow, true, false);
        // The glowing effects again, blurred and laid over the picture.
        if (app.frameTargets && app.frameTargets->begin(app.renderer, camera.width, camera.height)) {
            app.effects->draw(app.renderer, camera, sight, app.renderGlow, false, true);
            app.frameTargets->finish(app.renderer);
        }
    }
    if (app.frameStats)
        app.worldDrawTimes.push_back(static_cast<float>(static_cast<double>(SDL_GetTicksNS() - start) / 1e6));
}

SDL_AppResult frame(App& app) {
    // The hosted game's work first: finished hosts reaped, the live one pumped.
    LocalHost::poll();
    pollHosting(app);
    pollLocalBots(app);
    checkEditSession(app);
    if (const SDL_AppResult live = liveGameStep(app); live != SDL_APP_CONTINUE)
        return live;
    // With the editor open the game is drawn into its Map panel, over the
    // whole window, or not at all.
    bool editorEnds = false;
    if (const auto result = editorFrameStart(app, editorEnds))
        return *result;
    if (!editorEnds) {
        app.fitToWindow();
        app.applyMouseSettings();
    }
    app.followSystemPointer();
    if (app.audio)
        app.audio->update();
    // The 3D view's switches before the console's commands of this frame,
    // which it takes up at the next.
    view3dFrameSwitches(app);
    consoleFrame(app);
    if (app.quitRequested)
        return SDL_APP_SUCCESS;
    // Inside the editor the editor's frame takes the shot.
    bool shotArmed = !app.screenshotPath.empty() && !app.movieShotTaken && !editorEnds;

    if (app.moviePlayer && app.moviePlayer->active()) {
        app.moviePlayer->update(SDL_GetTicks());
        if (app.moviePlayer->active()) {
            int w = 0, h = 0;
            SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
            app.moviePlayer->draw(w, h);
            if (shotArmed && static_cast<double>(SDL_GetTicks()) >= 1000.0 * app.shotAfterSeconds) {
                app.movieShotTaken = true;
                return app.saveScreenshot() ? SDL_APP_SUCCESS : SDL_APP_FAILURE;
            }
            app.finishFrame();
            return SDL_APP_CONTINUE;
        }
    }

    // The legal screen stands in for the menus until it has finished.
    if (app.legalScreen) {
        app.legalScreen->update(SDL_GetTicks());
        if (app.legalScreen->finished()) {
            app.legalScreen.reset();
        } else {
            int w = 0, h = 0;
            SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
            SDL_SetRenderDrawColor(app.renderer, 0, 0, 0, 255);
            SDL_RenderClear(app.renderer);
            app.legalScreen->draw(app.renderer, w, h);
            if (shotArmed && static_cast<double>(SDL_GetTicks()) >= 1000.0 * app.shotAfterSeconds) {
                app.movieShotTaken = true;
                return app.saveScreenshot() ? SDL_APP_SUCCESS : SDL_APP_FAILURE;
            }
            app.finishFrame();
            return SDL_APP_CONTINUE;
        }
    }

    if (app.menus && app.menusShown && !app.mapEditor) {
        const SDL_AppResult result = menusFrame(app);
        gameWindowsFrame(app);
        drawTooltip(app, true);
        drawFrameStats(app);
        if (shotArmed && static_cast<double>(SDL_GetTicks()) >= 1000.0 * app.shotAfterSeconds) {
            app.movieShotTaken = true;
            return app.saveScreenshot() ? SDL_APP_SUCCESS : SDL_APP_FAILURE;
        }
        app.finishFrame();
        return result;
    }

    // The map-only game frame.
    // A live game's shot waits for the game to be shown; the bare viewer's
    // is taken after the time from the start.
    if (app.session) {
        questRulesStep(app);
        enterGameStep(app);
        soloDeathStep(app);
        modeUisTick(app);
        // The play test's player, or a private test's, goes where it was sent.
        if (app.playTest || app.options.privateTest)
            placePlayTestPlayer(app);
    } else {
        app.holdForMapImages(); // a shown map waits for its HD images too
    }
    shotArmed = shotArmed && !(app.holdingWorld && !app.session) &&
                (app.session ? liveShotDue(app, SDL_GetTicks())
                             : static_cast<double>(SDL_GetTicks()) >= 1000.0 * app.shotAfterSeconds);
    Camera camera{app.camera[0], app.camera[1], app.zoom, app.screenWidth, app.screenHeight};
    std::vector<MapView::SceneSprite> scene;
    std::vector<SDL_FPoint> markers;
    if (app.session)
        addLiveSprites(app, camera, scene, markers);
    const double effectTime = app.effects ? effectsFrame(app, camera, scene) : 0;
    if (app.session) {
        const double gameTime = clientGameTime(app);
        // The client's sounds of the frame, the heartbeat of a weak player
        // and the loops of the objects around the listener.
        playSoundEvents(app, gameTime);
        heartbeatStep(app, gameTime);
        objectSoundsFrame(app);
        int w = 0, h = 0;
        SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
        liveWindowsUpdate(app, w, h);
        choosePointer(app, app.session->client.state == qor::client::ClientState::InGame);
        updateCinematics(app);
        gameScreensFrame(app, w, h);
        addPointerRing(app, scene);
    }
    // The session's unpublished edits over the game's map, before it is drawn.
    showPendingEdits(app);
    app.beginGameTarget();
    const bool flash = app.effects && app.effects->takeFlash(static_cast<std::uint32_t>(effectTime), SDL_GetTicks());
    const Uint8 clear = flash ? 255 : 0;
    SDL_SetRenderDrawColor(app.renderer, clear, clear, clear, 255);
    SDL_RenderClear(app.renderer);
    if (!flash) {
        weatherFrame(app, camera);
        // A live game's light, which the effects' shapes take too while they draw.
        LightGrid* grid =
            app.session ? buildFrameLight(app, app.view3d.lightCamera(camera), liveClock(app.liveScene)) : nullptr;
        std::optional<GridLighting> lighting;
        if (grid)
            lighting.emplace(*grid);
        const MapLighting* light = lighting ? &*lighting : nullptr;
        const MapSight* sight = app.mapView && app.sprites ? buildFrameSight(app, camera) : nullptr;
        // Predicted objects the viewer cannot see go before they are drawn.
        if (app.session)
            dropUnseenPredictions(app, camera, scene);
        if (app.effects)
            app.effects->setLighting(light);
        discoverMinimap(app, camera);
        if (view3dShown(app))
            drawWorld3d(app, camera, scene, light, sight);
        else {
            drawWorld(app, camera, scene, light, sight);
            drawWeather(app, camera, light != nullptr, sight);
        }
        if (app.session)
            modeUisDrawOverWorld(app);
        if (app.effects)
            app.effects->setLighting(nullptr);
    }
    // Players with nothing to draw stand as boxes; the markers show over a
    // flash too.
    // The 3D view draws no markers or world overlays.
    const bool shown3d = view3dShown(app);
    if (app.session && app.renderer && !shown3d)
        drawPlaceholders(app.renderer, camera, markers);
    if (!flash && !shown3d)
        drawWorldOverlays(app, camera);
    modeUisDrawOverlay(app);
    if (app.session)
        drawCinematicsWorld(app);

    // The game's windows are part of its picture (and of its screenshots).
    if (app.session) {
        drawLiveWindows(app, app.screenWidth, app.screenHeight);
        if (app.hudShown && app.renderGui)
            drawRankScreen(app, app.screenWidth, app.screenHeight);
        mapVoteFrame(app, app.screenWidth, app.screenHeight);
        drawNetstat(app, app.screenWidth, app.screenHeight);
        drawDiscon(app, app.screenWidth, app.screenHeight);
        drawMapDownload(app, app.screenWidth, app.screenHeight);
        drawCinematicsScreen(app);
        modeUisDrawTooltip(app);
        drawGameScreens(app, app.screenWidth, app.screenHeight);
    }
    // Inside the editor the game's picture stays in its target, overlays
    // and pointer and all, for the Map panel.
    if (!editorEnds)
        app.presentGame();
    drawGameOverlays(app);
    gameWindowsFrame(app);
    drawConsole(app);
    if (app.session)
        drawTooltip(app, false);
    drawFrameStats(app);
    if (!disconNoticeShown(app))
        drawLeavingText(app);
    if (!drawView3dPointer(app) && app.session)
        drawPointer(app, app.cursorKind, 1);
    if (editorEnds) {
        flushRenderStates(app.renderer);
        SDL_SetRenderTarget(app.renderer, nullptr);
        app.currentTarget = nullptr;
        return editorFrame(app);
    }
    if (shotArmed) {
        app.movieShotTaken = true;
        return app.saveScreenshot() ? SDL_APP_SUCCESS : SDL_APP_FAILURE;
    }
    app.finishFrame();
    ++app.framesRun;
    if (app.frameLimit >= 0 && app.framesRun >= app.frameLimit)
        return SDL_APP_SUCCESS;
    return SDL_APP_CONTINUE;
}

} // namespace

SDL_AppResult appIterate(void* appstate) {
    auto* app = static_cast<App*>(appstate);
    if (app && app->dedicated) {
        try {
            return dedicatedFrame(*app);
        } catch (const std::exception& e) {
            logLine(fmt::format("frame: {}", e.what()));
            return SDL_APP_FAILURE;
        }
    }
    if (!app || !app->renderer)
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
