#include "qorsdl/src/app/server_options_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/local_bots_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/server_options/host_callbacks.h"
#include "qorsdl/src/server_options/server_options.h"

#include <algorithm>
#include <utility>

namespace qorsdl {

void updateGameConfig(Process& process, const qor::config::Config& changed) {
    if (process.config && process.config->write() == changed.write())
        return;
    process.applyStockSettings(changed);
    process.saveStockSettings();
}

ServerOptions::Callbacks serverOptionsCallbacks(LiveGame& game) {
    LiveGame* a = &game;
    ServerOptions::Callbacks cb = makeServerOptionsCallbacks([a] { return a->localHost.get(); }, &game.process.things);
    using qor::server::GameHost;
    // The switches and the access settings are kept for the next hosted
    // game too: in qor.cfg (and qorcore.cfg for the update rate and the map
    // vote), the flags as the host settled on them.
    cb.setHostSwitches = [a](const GameHost::HostSwitches& s) {
        if (!a->localHost)
            return;
        const std::uint32_t rules = a->localHost->withGame([&s](GameHost& g) {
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
            updateGameConfig(a->process, copy);
        }
        const bool vote = s.mapVotes != 0;
        if (s.updateRate != a->process.settings.serverUpdateRate || vote != a->process.settings.serverMapVote) {
            ProgramSettings changed = currentProgramSettings(a->process);
            changed.serverUpdateRate = s.updateRate;
            changed.serverMapVote = vote;
            applyProgramSettings(*a, changed);
            a->process.writeProgramSettings(currentProgramSettings(a->process));
        }
    };
    cb.setAccessSettings = [a](const GameHost::AccessSettings& access) {
        if (!a->localHost)
            return;
        const std::uint32_t limit = a->localHost->withGame([&access](GameHost& g) {
            g.setAccessSettings(access);
            return g.options.maxPlayers;
        });
        if (hostedCampaignName(*a) || !a->process.config)
            return;
        qor::config::Config copy = *a->process.config;
        copy.set("MaxPlayers", std::to_string(limit));
        copy.set("SysopPassword", access.sysopPassword);
        updateGameConfig(a->process, copy);
    };
    cb.specialModeName = [a] { return hostedCampaignName(*a); };
    return cb;
}

std::unique_ptr<ServerOptions> makeServerOptions(LiveGame& game, const gui::Resources& resources) {
    ServerOptions::Callbacks callbacks = serverOptionsCallbacks(game);
    callbacks.botStatus = [&game] {
        const BotsPanelState s = botsPanelState(game);
        return ServerOptions::BotStatus{s.botCounts, s.easiestBot, s.hardestBot, s.botsInGame, s.maxBots, s.lines};
    };
    callbacks.setBots = [&game](const std::array<int, 3>& counts, int easiest, int hardest) {
        setLocalBots(game, counts, easiest, hardest);
    };
    return std::make_unique<ServerOptions>(resources, game.process.gameDir / "window", std::move(callbacks));
}

ServerOptions* serverOptionsFor(LiveGame& game) {
    // The window is the run's; what an open one shows is the host's it was
    // opened for. Another host's game gets a fresh window: the old one's
    // pages are dropped, not applied to a host they never showed.
    if (game.serverOptions && game.serverOptionsHost != game.localHost.get()) {
        if (game.serverOptions->isOpen())
            game.serverOptions = makeServerOptions(game, guiResources(game.process));
        game.serverOptionsHost = game.localHost.get();
    }
    if (!game.localHost)
        return nullptr;
    return game.serverOptions.get();
}

void toggleServerOptions(LiveGame& game) {
    ServerOptions* options = serverOptionsFor(game);
    if (!options)
        return;
    try {
        options->toggle();
    } catch (const std::exception& e) {
        logLine(std::string("server options: ") + e.what());
    }
}

bool serverOptionsEvent(LiveGame& game, const SDL_Event& event, int outputWidth, int outputHeight) {
    if (event.type == SDL_EVENT_QUIT)
        return false;
    ServerOptions* options = serverOptionsFor(game);
    if (!options || !options->isOpen())
        return false;
    // A key or button let go while the window is up is let go in the game too.
    if (game.process.bindings && (event.type == SDL_EVENT_KEY_UP || event.type == SDL_EVENT_MOUSE_BUTTON_UP))
        game.process.bindings->heldKeys.clear();
    return options->handleEvent(SDL_GetWindowFromEvent(&event), event, outputWidth, outputHeight);
}

void updateServerOptions(LiveGame& game) {
    ServerOptions* options = serverOptionsFor(game);
    if (!options)
        return;
    // "--server-options": opened once, as soon as the player is in the game.
    if (game.process.options.serverOptions && game.session &&
        game.session->client.state == qor::client::ClientState::InGame) {
        game.process.options.serverOptions = false;
        try {
            if (!options->isOpen())
                options->open();
            if (options->isOpen() && game.process.options.serverOptionsPage != 0)
                options->showTab(static_cast<int>(std::min<std::uint32_t>(game.process.options.serverOptionsPage, 4)));
        } catch (const std::exception& e) {
            logLine(std::string("server options: ") + e.what());
        }
    }
    options->update(SDL_GetTicks());
}

void drawServerOptions(LiveGame& game, int outputWidth, int outputHeight) {
    if (ServerOptions* options = serverOptionsFor(game))
        options->draw(game.process.renderer, outputWidth, outputHeight);
}

} // namespace qorsdl
