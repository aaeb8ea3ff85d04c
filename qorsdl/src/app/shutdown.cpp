// SDL_AppQuit: texture holders before the renderer, the renderer before the
// window, the application last.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/cinematics/cinematics.h"

#include "qor/net/port_mapper.h"

#include <fmt/format.h>

namespace qorsdl {

namespace {

void endApp(App* app) {
    try {
        // The editor's textures and Dear ImGui go while the renderer is there.
        app->editing.mapEditor.reset();
        // The game ends before its host: the session, the listing (which takes
        // the game off the lobby), the port mapping, then the host, whose
        // players get the quit message for up to 2 s. The spell bars go back
        // into the character file while the client still says what game it was.
        if (app->game.session)
            saveSpellBars(app->game);
        // The screens let go of the session's mode objects, then their
        // textures go while the renderer is still there.
        unbindModeUis(app->game);
        app->game.modeUis.clear();
        // A program that quits in a game says so to its host, which would
        // otherwise keep the player (and a session's editor) until its
        // time-out.
        if (app->game.session && !app->game.localHost) {
            app->game.session->beginLeave();
            // A few frames' worth, for the leave to go out and be answered.
            for (int i = 0; i < 30 && !app->game.session->finished(); ++i) {
                app->game.session->pump();
                SDL_Delay(10);
            }
        }
        app->game.session.reset();
        // The live windows and the light grid hold sprites and textures.
        app->game.tradeScreens.reset();
        app->game.inventory.reset();
        app->game.creaturePanel.reset();
        app->process.cursors.reset();
        app->game.hud.reset();
        app->process.itemNames.reset();
        app->game.lightGrid.reset();
        app->game.sight.releaseTexture();
        app->game.spellBook.reset();
        app->front.menusGlows.reset();
        app->game.localBots.reset();
        app->game.listing.reset();
        if (app->game.portMapper)
            qor::net::PortMapper::retire(std::move(app->game.portMapper));
        app->game.cinematics.reset();
        app->game.questWindows.reset();
        if (app->game.localHost)
            LocalHost::finish(app->game.localHost);
        app->game.localHost.reset();
        LocalHost::shutdown(2000);
        app->process.moviePlayer.reset();
        app->game.discon.reset();
        app->game.mapVote.reset();
        app->game.mapThumbnails.reset(); // its textures, and its thread joined
        app->front.legalScreen.reset();
        app->process.audio.reset(); // its destructor stops the sound and writes a capture
        if (app->process.gameTarget) {
            SDL_DestroyTexture(app->process.gameTarget);
            app->process.gameTarget = nullptr;
        }
        if (app->process.gammaTarget) {
            SDL_DestroyTexture(app->process.gammaTarget);
            app->process.gammaTarget = nullptr;
        }
        app->process.mapView.reset();
        app->process.view3d.releaseTextures();
        app->process.effects.reset();
        app->process.sprites.reset();
        app->front.browser.reset(); // it holds the font
        app->process.font.reset();
        // The effect resources handed out, the bloom layer and the shader
        // set, with our GPU layer's objects, before the renderer.
        app->releaseShaderSet();
        if (app->process.renderer) {
            SDL_DestroyRenderer(app->process.renderer);
            app->process.renderer = nullptr;
        }
        if (app->process.window) {
            SDL_DestroyWindow(app->process.window);
            app->process.window = nullptr;
        }
    } catch (const std::exception& e) {
        logLine(fmt::format("shutdown: {}", e.what()));
    }
    delete app;
}

} // namespace

void appQuit(void* appstate, SDL_AppResult) {
    if (auto* app = static_cast<App*>(appstate))
        endApp(app);
    // Last, with or without an application: the workers that take retired
    // port mappings off the router are waited for, so that none is cut
    // short with the program.
    qor::net::PortMapper::joinRetired();
}

} // namespace qorsdl
