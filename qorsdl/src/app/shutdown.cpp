// SDL_AppQuit: texture holders before the renderer, the renderer before the
// window, the application last.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/cinematics/cinematics.h"

#include <fmt/format.h>

namespace qorsdl {

void appQuit(void* appstate, SDL_AppResult) {
    auto* app = static_cast<App*>(appstate);
    if (!app)
        return;
    try {
        // The editor's textures and Dear ImGui go while the renderer is there.
        app->mapEditor.reset();
        // The game ends before its host: the session, the listing (which takes
        // the game off the lobby), the port mapping, then the host, whose
        // players get the quit message for up to 2 s. The spell bars go back
        // into the character file while the client still says what game it was.
        if (app->session)
            saveSpellBars(*app);
        // The screens let go of the session's mode objects, then their
        // textures go while the renderer is still there.
        unbindModeUis(*app);
        app->modeUis.clear();
        // A program that quits in a game says so to its host, which would
        // otherwise keep the player (and a session's editor) until its
        // time-out.
        if (app->session && !app->localHost) {
            app->session->beginLeave();
            // A few frames' worth, for the leave to go out and be answered.
            for (int i = 0; i < 30 && !app->session->finished(); ++i) {
                app->session->pump();
                SDL_Delay(10);
            }
        }
        app->session.reset();
        // The live windows and the light grid hold sprites and textures.
        app->tradeScreens.reset();
        app->inventory.reset();
        app->creaturePanel.reset();
        app->cursors.reset();
        app->hud.reset();
        app->itemNames.reset();
        app->lightGrid.reset();
        app->sight.releaseTexture();
        app->spellBook.reset();
        app->menusGlows.reset();
        app->localBots.reset();
        app->listing.reset();
        if (app->portMapper)
            qor::net::PortMapper::retire(std::move(app->portMapper));
        app->cinematics.reset();
        app->questWindows.reset();
        if (app->localHost)
            LocalHost::finish(app->localHost);
        app->localHost.reset();
        LocalHost::shutdown(2000);
        app->moviePlayer.reset();
        app->discon.reset();
        app->mapVote.reset();
        app->mapThumbnails.reset(); // its textures, and its thread joined
        app->legalScreen.reset();
        app->audio.reset(); // its destructor stops the sound and writes a capture
        if (app->gameTarget) {
            SDL_DestroyTexture(app->gameTarget);
            app->gameTarget = nullptr;
        }
        if (app->gammaTarget) {
            SDL_DestroyTexture(app->gammaTarget);
            app->gammaTarget = nullptr;
        }
        app->mapView.reset();
        app->view3d.releaseTextures();
        app->effects.reset();
        app->sprites.reset();
        app->browser.reset(); // it holds the font
        app->font.reset();
        // The effect resources handed out, the bloom layer and the shader
        // set, with our GPU layer's objects, before the renderer.
        app->releaseShaderSet();
        if (app->renderer) {
            SDL_DestroyRenderer(app->renderer);
            app->renderer = nullptr;
        }
        if (app->window) {
            SDL_DestroyWindow(app->window);
            app->window = nullptr;
        }
    } catch (const std::exception& e) {
        logLine(fmt::format("shutdown: {}", e.what()));
    }
    delete app;
}

} // namespace qorsdl
