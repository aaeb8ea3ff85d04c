#include "qorsdl/src/server_options/host_callbacks.h"

#include "qorsdl/src/host/local_host.h"

#include "server/host/game_host.h"

#include <utility>

namespace qorsdl {

namespace {

using qor::server::GameHost;

// The map a chat game is held on.
constexpr const char* kChatMap = "So_Druid";

std::pair<std::uint32_t, std::uint32_t> limitPair(const qor::server::ModeLimits& limits) {
    return {limits.lessons, limits.minutes};
}

using Limits = std::pair<std::uint32_t, std::uint32_t>;

} // namespace

ServerOptions::HostSwitches neutralHostSwitches() {
    ServerOptions::HostSwitches s;
    s.mapCycle = 1;
    s.updateRate = 30;
    s.mapVotes = 1;
    return s;
}

ServerOptions::AccessSettings neutralAccessSettings() {
    ServerOptions::AccessSettings a;
    a.playerLimit = 16;
    return a;
}

ServerOptions::Callbacks makeServerOptionsCallbacks(HostSource host, const qor::things::ThingDb* things) {
    ServerOptions::Callbacks cb;
    const HostSource h = std::move(host);
    cb.hostSettings = [h] {
        return onGame(h, ServerOptions::ServerSettings{}, [](GameHost& g) { return g.serverSettings(); });
    };
    cb.mapList = [h] {
        return onGame(h, std::vector<ServerOptions::MapEntry>{}, [](GameHost& g) {
            std::vector<ServerOptions::MapEntry> maps;
            for (const GameHost::MapListEntry& m : g.mapList())
                maps.push_back({m.name, m.modes, m.minPlayers, m.maxPlayers});
            return maps;
        });
    };
    cb.modeLimits = [h](std::uint32_t flags) {
        return onGame(h, Limits{}, [flags](GameHost& g) { return limitPair(g.currentLimits(flags)); });
    };
    cb.defaultLimits = [h](std::uint32_t flags) {
        return onGame(h, Limits{}, [flags](GameHost& g) { return limitPair(g.defaultLimits(flags)); });
    };
    // Applying whole settings may change the map: it runs on the host's
    // thread between its frames, and the window does not wait for it.
    cb.startGame = [h](const ServerOptions::ServerSettings& settings) {
        if (LocalHost* target = h ? h() : nullptr)
            target->post([settings](GameHost& g) { g.applyServerSettings(settings); });
    };
    cb.setGameName = [h](const std::string& name) {
        if (LocalHost* target = h ? h() : nullptr)
            target->post([name](GameHost& g) { g.setGameName(name); });
    };
    cb.chatMapName = [] { return std::string(kChatMap); };
    cb.windowOpened = [h](const ServerOptions::SettingsWindow& w) {
        onGame(h, 0, [&w](GameHost& g) {
            g.setPendingWindow(w);
            return 0;
        });
    };
    cb.windowChanged = [h](const ServerOptions::SettingsWindow& w) {
        onGame(h, 0, [&w](GameHost& g) {
            g.updatePendingWindow(w);
            return 0;
        });
    };
    cb.windowClosed = [h] {
        onGame(h, 0, [](GameHost& g) {
            g.pendingWindow.reset();
            return 0;
        });
    };
    cb.editSettings = [h](const ServerOptions::SettingsEdit& e) {
        onGame(h, 0, [&e](GameHost& g) {
            g.applySettingsEdit(e);
            return 0;
        });
    };
    cb.windowCommitted = [h](const ServerOptions::SettingsWindow& w) {
        onGame(h, 0, [&w](GameHost& g) {
            g.commitWindow(w);
            return 0;
        });
    };
    fillServerCallbacks(cb, h);
    fillRulesCallbacks(cb, h);
    cb.things = things;
    return cb;
}

ServerOptions::Callbacks makeServerOptionsCallbacks(LocalHost& host) {
    const auto* things = host.withGame([](GameHost& game) { return &game.simulation().things; });
    return makeServerOptionsCallbacks([h = &host] { return h; }, things);
}

void fillServerCallbacks(ServerOptions::Callbacks& cb, LocalHost& host) {
    fillServerCallbacks(cb, [h = &host] { return h; });
}

void fillRulesCallbacks(ServerOptions::Callbacks& cb, LocalHost& host) {
    fillRulesCallbacks(cb, [h = &host] { return h; });
    cb.things = host.withGame([](GameHost& game) { return &game.simulation().things; });
}

} // namespace qorsdl
