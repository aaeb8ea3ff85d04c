// SDL_AppEvent. Without a live game, an editor or the menus (none in this
// build) the events reach a playing movie or the bare map viewer's keys.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/cinematics_setup.h"
#include "qorsdl/src/app/console_wiring.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/editor_frame.h"
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_screens.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/input_bindings.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/map_vote_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/small_screens.h"
#include "qorsdl/src/app/view3d_frame.h"
#include "qorsdl/src/cinematics/cinematics.h"

#include <fmt/format.h>

namespace qorsdl {
namespace {

void zoomBy(Process& process, float factor) {
    process.zoom = clampZoom(process.zoom * factor);
}

// The end of the program while this program hosts: the players are told.
SDL_AppResult quitProgram(LiveGame& game) {
    if (game.localHost)
        LocalHost::finish(game.localHost);
    return SDL_APP_SUCCESS;
}

SDL_AppResult route(App& app, SDL_Event& e) {
    if (app.process.dedicated)
        return e.type == SDL_EVENT_QUIT ? quitProgram(app.game) : SDL_APP_CONTINUE;
    if (app.editing.mapEditor) {
        SDL_AppResult result = SDL_APP_CONTINUE;
        if (editorEvent(app, e, result))
            return result;
    } else if (e.type == SDL_EVENT_KEY_DOWN && !e.key.repeat && e.key.key == SDLK_F2 && app.game.session &&
               app.editing.sessionClient && app.editing.sessionClient->helloReceived()) {
        // F2 in an edit session's game opens the session's editor.
        editSession(app);
        return SDL_APP_CONTINUE;
    }
    // Pointer positions relative to the game's rectangle.
    if (app.process.letterboxed) {
        auto fit = [&](float& x, float& y) {
            x = std::clamp(x - app.process.letterbox.x, 0.0f, std::max(app.process.letterbox.w - 1, 0.0f));
            y = std::clamp(y - app.process.letterbox.y, 0.0f, std::max(app.process.letterbox.h - 1, 0.0f));
        };
        if (e.type == SDL_EVENT_MOUSE_MOTION)
            fit(e.motion.x, e.motion.y);
        else if (e.type == SDL_EVENT_MOUSE_BUTTON_DOWN || e.type == SDL_EVENT_MOUSE_BUTTON_UP)
            fit(e.button.x, e.button.y);
        else if (e.type == SDL_EVENT_MOUSE_WHEEL)
            fit(e.wheel.mouse_x, e.wheel.mouse_y);
    }

    releaseHeldInput(app.process, e);
    if (e.type == SDL_EVENT_WINDOW_FOCUS_LOST)
        gameFocusLost(app.game);
    if (view3dEvent(app.game, app.front, e))
        return SDL_APP_CONTINUE;
    if (app.process.moviePlayer && app.process.moviePlayer->active()) {
        if (e.type == SDL_EVENT_QUIT)
            return SDL_APP_SUCCESS;
        app.process.moviePlayer->handleEvent(e);
        return SDL_APP_CONTINUE;
    }
    if (app.front.legalScreen && e.type != SDL_EVENT_QUIT) {
        int w = 0, h = 0;
        SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
        app.front.legalScreen->handleEvent(e, w, h);
        return app.process.quitRequested ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
    }

    if (disconEvent(app.game, e))
        return SDL_APP_CONTINUE;
    // A cinematic's screen holds the input while it is up.
    if (app.game.session && app.game.cinematics && app.game.cinematics->active() &&
        app.game.cinematics->handleEvent(e, app.process.screenWidth, app.process.screenHeight))
        return SDL_APP_CONTINUE;
    if (questWindowsEvent(app.game, e))
        return SDL_APP_CONTINUE;
    if (consoleEvent(app.game, e) || gameWindowsEvent(app.game, e) || gameScreensEvent(app.game, e))
        return SDL_APP_CONTINUE;
    // While the chat entry is open it takes the keys and the typed text.
    if (app.game.session && chatEntryEvent(app.game, e))
        return SDL_APP_CONTINUE;
    // A live game's windows and pointer buttons come before the bindings.
    if (mapVoteEvent(app.game, e))
        return SDL_APP_CONTINUE;
    if (app.game.session && !(app.front.menus && app.front.menusShown)) {
        if (e.type == SDL_EVENT_WINDOW_FOCUS_LOST) {
            modeUisFocusLost(app.game);
        } else if (e.type == SDL_EVENT_KEY_DOWN && modeUisEvent(app.game, e)) {
            return SDL_APP_CONTINUE;
        }
    }
    // What the game's controls ask of the program is done once they ran.
    GameRequests asked;
    if (!(app.front.menus && app.front.menusShown) && gamePointerEvent(app.game, e, asked)) {
        runGameRequests(app.game, app.front, asked);
        return SDL_APP_CONTINUE;
    }
    // The controls that fire go to a game's dispatch; the bare viewer has none.
    std::vector<std::string> fired = bindingsEvent(app.process, e);
    const bool bound = !fired.empty();
    // What a cinematic holds back does not run; the rest does. Without the
    // quit menu its key stays free: it is the way out of the game then.
    if (app.game.session && app.game.cinematics)
        std::erase_if(fired, [&app](const std::string& action) {
            return (action != "ToggleQuitMenu" || app.game.quitMenu) && app.game.cinematics->blocks(action);
        });
    if (consoleControls(app.game, e, fired))
        return SDL_APP_CONTINUE;
    if (app.front.menus && app.front.menusShown) {
        if (e.type == SDL_EVENT_QUIT)
            return quitProgram(app.game);
        int w = 0, h = 0;
        SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
        app.front.menus->handleEvent(e, w, h, SDL_GetTicks());
        return app.process.quitRequested ? quitProgram(app.game) : SDL_APP_CONTINUE;
    }

    if (app.game.session) {
        if (e.type == SDL_EVENT_QUIT)
            return quitProgram(app.game);
        // A key or a click after the quit's "Character saved." goes on at once.
        if (app.game.quitSaveKeptAt != 0 && app.game.session->finished() &&
            ((e.type == SDL_EVENT_KEY_DOWN && !e.key.repeat) || e.type == SDL_EVENT_MOUSE_BUTTON_DOWN)) {
            app.game.quitSaveSeen = true;
            return SDL_APP_CONTINUE;
        }
        if (gameInputEvent(app.game, e, fired, asked)) {
            runGameRequests(app.game, app.front, asked);
            return SDL_APP_CONTINUE;
        }
        // A key bound to no control is the game's own, never the bare
        // viewer's; one whose controls a cinematic holds back does nothing.
        if (e.type == SDL_EVENT_KEY_DOWN) {
            if (!bound)
                unboundGameKey(app.game, e);
            return SDL_APP_CONTINUE;
        }
    }

    // The bare map viewer.
    const float step = 64.0f / app.process.zoom;
    switch (e.type) {
        case SDL_EVENT_QUIT:
            return quitProgram(app.game);
        case SDL_EVENT_KEY_DOWN:
            switch (e.key.key) {
                case SDLK_ESCAPE:
                    return SDL_APP_SUCCESS;
                case SDLK_A:
                case SDLK_LEFT:
                    app.process.camera[0] -= step;
                    break;
                case SDLK_D:
                case SDLK_RIGHT:
                    app.process.camera[0] += step;
                    break;
                case SDLK_W:
                case SDLK_UP:
                    app.process.camera[1] -= step;
                    break;
                case SDLK_S:
                case SDLK_DOWN:
                    app.process.camera[1] += step;
                    break;
                case SDLK_EQUALS:
                case SDLK_PAGEUP:
                case SDLK_KP_PLUS:
                    zoomBy(app.process, 1.25f);
                    break;
                case SDLK_MINUS:
                case SDLK_PAGEDOWN:
                case SDLK_KP_MINUS:
                    zoomBy(app.process, 0.8f);
                    break;
                case SDLK_L:
                    app.process.lightOn = !app.process.lightOn;
                    break;
                case SDLK_N:
                    app.process.showNames = !app.process.showNames;
                    break;
                case SDLK_V:
                    app.process.sightOn = !(app.process.sightSet ? app.process.sightOn : false);
                    app.process.sightSet = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (e.button.button == SDL_BUTTON_RIGHT)
                app.process.dragging = true;
            break;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            if (e.button.button == SDL_BUTTON_RIGHT)
                app.process.dragging = false;
            break;
        case SDL_EVENT_MOUSE_MOTION:
            if (app.process.dragging) {
                app.process.camera[0] -= e.motion.xrel / app.process.zoom;
                app.process.camera[1] -= e.motion.yrel / app.process.zoom;
            }
            break;
        case SDL_EVENT_MOUSE_WHEEL:
            zoomBy(app.process, e.wheel.y > 0 ? 1.25f : 0.8f);
            break;
        default:
            break;
    }
    return SDL_APP_CONTINUE;
}

} // namespace

SDL_AppResult appEvent(void* appstate, SDL_Event* event) {
    auto* app = static_cast<App*>(appstate);
    if (!app || !event)
        return SDL_APP_CONTINUE;
    try {
        return route(*app, *event);
    } catch (const std::exception& e) {
        logLine(fmt::format("event: {}", e.what()));
        return SDL_APP_FAILURE;
    }
}

} // namespace qorsdl
