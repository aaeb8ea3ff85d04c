#include "qorsdl/src/app/server_options_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/local_bots_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/server_options/host_callbacks.h"
#include "qorsdl/src/server_options/server_options.h"

#include <algorithm>
#include <utility>

namespace qorsdl {

void updateGameConfig(App& app, const qor::config::Config& changed) {
    if (app.process.config && app.process.config->write() == changed.write())
        return;
    app.process.applyStockSettings(changed);
    app.process.saveStockSettings();
}

ServerOptions::Callbacks serverOptionsCallbacks(App& app) {
    App* a = &app;
    ServerOptions::Callbacks cb =
        makeServerOptionsCallbacks([a] { return a->game.localHost.get(); }, &app.process.things);
    using qor::server::GameHost;
    // The switches and the access settings are kept for the next hosted
    // game too: in qor.cfg (and qorcore.cfg for the update rate and the map
    // vote), the flags as the host settled on them.
    cb.setHostSwitches = [a](const GameHost::HostSwitches& s) {
        if (!a->game.localHost)
            return;
        const std::uint32_t rules = a->game.localHost->withGame([&s](GameHost& g) {
            g.applyHostSwitches(s);
            return g.options.switches;
        });
        // A campaign with saves of its own keeps its settings to itself.
        if (hostedCampaignName(*a))
            return;
        if (a->process.config) {
            qor::config::Config copy = *a->process.config;
            copy.set("SendMessageOfTheDay", s.sendMotd ? "1" : "0");
            copy.set("MapCycle", s.mapCycle ? "1" : "0");
            copy.set("ItemRespawn", (rules & 0x2) ? "1" : "0");
            copy.set("CamperAlarm", (rules & 0x2000) ? "1" : "0");
            updateGameConfig(*a, copy);
        }
        const bool vote = s.mapVotes != 0;
        if (s.updateRate != a->process.settings.serverUpdateRate || vote != a->process.settings.serverMapVote) {
            ProgramSettings changed = currentProgramSettings(*a);
            changed.serverUpdateRate = s.updateRate;
            changed.serverMapVote = vote;
            applyProgramSettings(*a, changed);
            a->process.writeProgramSettings(currentProgramSettings(*a));
        }
    };
    cb.setAccessSettings = [a](const GameHost::AccessSettings& access) {
        if (!a->game.localHost)
            return;
        const std::uint32_t limit = a->game.localHost->withGame([&access](GameHost& g) {
            g.setAccessSettings(access);
            return g.options.maxPlayers;
        });
        if (hostedCampaignName(*a) || !a->process.config)
            return;
        qor::config::Config copy = *a->process.config;
        copy.set("MaxPlayers", std::to_string(limit));
        copy.set("SysopPassword", access.sysopPassword);
        updateGameConfig(*a, copy);
    };
    cb.specialModeName = [a] { return hostedCampaignName(*a); };
    return cb;
}

std::unique_ptr<ServerOptions> makeServerOptions(App& app, const gui::Resources& resources) {
    ServerOptions::Callbacks callbacks = serverOptionsCallbacks(app);
    callbacks.botStatus = [&app] {
        const BotsPanelState s = botsPanelState(app);
        return ServerOptions::BotStatus{s.botCounts, s.easiestBot, s.hardestBot, s.botsInGame, s.maxBots, s.lines};
    };
    callbacks.setBots = [&app](const std::array<int, 3>& counts, int easiest, int hardest) {
        setLocalBots(app, counts, easiest, hardest);
    };
    return std::make_unique<ServerOptions>(resources, app.process.gameDir / "window", std::move(callbacks));
}

ServerOptions* serverOptionsFor(App& app) {
    // The window is the run's; what an open one shows is the host's it was
    // opened for. Another host's game gets a fresh window: the old one's
    // pages are dropped, not applied to a host they never showed.
    if (app.game.serverOptions && app.game.serverOptionsHost != app.game.localHost.get()) {
        if (app.game.serverOptions->isOpen())
            app.game.serverOptions = makeServerOptions(app, guiResources(app));
        app.game.serverOptionsHost = app.game.localHost.get();
    }
    if (!app.game.localHost)
        return nullptr;
    return app.game.serverOptions.get();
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
    if (app.process.bindings && (event.type == SDL_EVENT_KEY_UP || event.type == SDL_EVENT_MOUSE_BUTTON_UP))
        app.process.bindings->heldKeys.clear();
    return options->handleEvent(SDL_GetWindowFromEvent(&event), event, outputWidth, outputHeight);
}

void updateServerOptions(App& app) {
    ServerOptions* options = serverOptionsFor(app);
    if (!options)
        return;
    // "--server-options": opened once, as soon as the player is in the game.
    if (app.process.options.serverOptions && app.game.session &&
        app.game.session->client.state == qor::client::ClientState::InGame) {
        app.process.options.serverOptions = false;
        try {
            if (!options->isOpen())
                options->open();
            if (options->isOpen() && app.process.options.serverOptionsPage != 0)
                options->showTab(static_cast<int>(std::min<std::uint32_t>(app.process.options.serverOptionsPage, 4)));
        } catch (const std::exception& e) {
            logLine(std::string("server options: ") + e.what());
        }
    }
    options->update(SDL_GetTicks());
}

void drawServerOptions(App& app, int outputWidth, int outputHeight) {
    if (ServerOptions* options = serverOptionsFor(app))
        options->draw(app.process.renderer, outputWidth, outputHeight);
}

} // namespace qorsdl
