#include "qorsdl/src/app/server_options_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/local_bots_setup.h"
#include "qorsdl/src/server_options/host_callbacks.h"
#include "qorsdl/src/server_options/server_options.h"

#include <algorithm>
#include <utility>

namespace qorsdl {

ServerOptions* serverOptionsFor(App& app) {
    // The callbacks hold the host they were made for: a window of a host
    // that has gone (or been replaced) goes with it, unasked.
    if (app.serverOptions && app.serverOptionsHost != app.localHost.get()) {
        app.serverOptions.reset();
        app.serverOptionsHost = nullptr;
    }
    if (!app.localHost)
        return nullptr;
    if (!app.serverOptions) {
        ServerOptions::Callbacks callbacks = makeServerOptionsCallbacks(*app.localHost);
        callbacks.botStatus = [&app] {
            const BotsPanelState s = botsPanelState(app);
            return ServerOptions::BotStatus{s.botCounts, s.easiestBot, s.hardestBot, s.botsInGame, s.maxBots, s.lines};
        };
        callbacks.setBots = [&app](const std::array<int, 3>& counts, int easiest, int hardest) {
            setLocalBots(app, counts, easiest, hardest);
        };
        app.serverOptions =
            std::make_unique<ServerOptions>(guiResources(app), app.gameDir / "window", std::move(callbacks));
        app.serverOptionsHost = app.localHost.get();
    }
    return app.serverOptions.get();
}

void toggleServerOptions(App& app) {
    ServerOptions* options = serverOptionsFor(app);
    if (!options)
        return;
    try {
        options->toggle();
    } catch (const std::exception& e) {
        logLine(std::string("server options: ") + e.what());
    }
}

bool serverOptionsEvent(App& app, const SDL_Event& event, int outputWidth, int outputHeight) {
    if (event.type == SDL_EVENT_QUIT)
        return false;
    ServerOptions* options = serverOptionsFor(app);
    if (!options || !options->isOpen())
        return false;
    // A key or button let go while the window is up is let go in the game too.
    if (app.bindings && (event.type == SDL_EVENT_KEY_UP || event.type == SDL_EVENT_MOUSE_BUTTON_UP))
        app.bindings->heldKeys.clear();
    return options->handleEvent(SDL_GetWindowFromEvent(&event), event, outputWidth, outputHeight);
}

void updateServerOptions(App& app) {
    ServerOptions* options = serverOptionsFor(app);
    if (!options)
        return;
    // "--server-options": opened once, as soon as the player is in the game.
    if (app.options.serverOptions && app.session && app.session->client.state == qor::client::ClientState::InGame) {
        app.options.serverOptions = false;
        try {
            if (!options->isOpen())
                options->open();
            if (options->isOpen() && app.options.serverOptionsPage != 0)
                options->showTab(static_cast<int>(std::min<std::uint32_t>(app.options.serverOptionsPage, 4)));
        } catch (const std::exception& e) {
            logLine(std::string("server options: ") + e.what());
        }
    }
    options->update(SDL_GetTicks());
}

void drawServerOptions(App& app, int outputWidth, int outputHeight) {
    if (ServerOptions* options = serverOptionsFor(app))
        options->draw(app.renderer, outputWidth, outputHeight);
}

} // namespace qorsdl
