// SDL_AppIterate: one frame. Without a live game (not in this build) the
// frame is the bare map viewer's, or a movie's while one plays.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"

#include <fmt/format.h>

namespace qorsdl {
namespace {

// The world of the bare viewer: floor, walls and the map's objects.
void drawWorld(App& app, const Camera& camera) {
    if (!app.mapView || !app.sprites)
        return;
    const std::uint64_t start = app.frameStats ? SDL_GetTicksNS() : 0;
    app.mapView->renderFloorTarget(app.renderer, camera, *app.sprites, nullptr, nullptr);
    app.mapView->draw(app.renderer, camera, *app.sprites, nullptr, 0, nullptr, nullptr, nullptr);
    if (app.frameStats)
        app.worldDrawTimes.push_back(static_cast<float>(static_cast<double>(SDL_GetTicksNS() - start) / 1e6));
}

SDL_AppResult frame(App& app) {
    app.fitToWindow();
    app.applyMouseSettings();
    if (app.audio)
        app.audio->update();
    bool shotArmed = !app.screenshotPath.empty() && !app.movieShotTaken;

    if (app.moviePlayer && app.moviePlayer->playing()) {
        app.moviePlayer->advance(SDL_GetTicks());
        if (app.moviePlayer->playing()) {
            int w = 0, h = 0;
            SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
            app.moviePlayer->draw(app.renderer, w, h);
            if (shotArmed && static_cast<double>(SDL_GetTicks()) >= 1000.0 * app.shotAfterSeconds) {
                app.movieShotTaken = true;
                return app.saveScreenshot() ? SDL_APP_SUCCESS : SDL_APP_FAILURE;
            }
            app.finishFrame();
            return SDL_APP_CONTINUE;
        }
    }

    // The map-only game frame.
    shotArmed = shotArmed && static_cast<double>(SDL_GetTicks()) >= 1000.0 * app.shotAfterSeconds;
    const Camera camera{app.camera[0], app.camera[1], app.zoom, app.screenWidth, app.screenHeight};
    app.beginGameTarget();
    SDL_SetRenderDrawColor(app.renderer, 0, 0, 0, 255);
    SDL_RenderClear(app.renderer);
    drawWorld(app, camera);

    app.presentGame();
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
