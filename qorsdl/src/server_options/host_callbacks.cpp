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

} // namespace

ServerOptions::Callbacks makeServerOptionsCallbacks(LocalHost& host) {
    ServerOptions::Callbacks cb;
    LocalHost* h = &host;
    cb.hostSettings = [h] { return h->withGame([](GameHost& g) { return g.serverSettings(); }); };
    cb.mapList = [h] {
        return h->withGame([](GameHost& g) {
            std::vector<ServerOptions::MapEntry> maps;
            for (const GameHost::MapListEntry& m : g.mapList())
                maps.push_back({m.name, m.modes, m.minPlayers, m.maxPlayers});
            return maps;
        });
    };
    cb.modeLimits = [h](std::uint32_t flags) {
        return h->withGame([flags](GameHost& g) { return limitPair(g.currentLimits(flags)); });
    };
    cb.defaultLimits = [h](std::uint32_t flags) {
        return h->withGame([flags](GameHost& g) { return limitPair(g.defaultLimits(flags)); });
    };
    // Applying whole settings may change the map: it runs on the host's
    // thread between its frames, and the window does not wait for it.
    cb.startGame = [h](const ServerOptions::ServerSettings& settings) {
        h->post([settings](GameHost& g) { g.applyServerSettings(settings); });
    };
    cb.setGameName = [h](const std::string& name) { h->post([name](GameHost& g) { g.setGameName(name); }); };
    cb.chatMapName = [] { return std::string(kChatMap); };
    cb.windowOpened = [h](const ServerOptions::SettingsWindow& w) {
        h->withGame([&w](GameHost& g) { g.setPendingWindow(w); });
    };
    cb.windowChanged = [h](const ServerOptions::SettingsWindow& w) {
        h->withGame([&w](GameHost& g) { g.pendingWindow = w; });
    };
    cb.windowClosed = [h] { h->withGame([](GameHost& g) { g.pendingWindow.reset(); }); };
    cb.editSettings = [h](const ServerOptions::SettingsEdit& e) {
        h->withGame([&e](GameHost& g) { g.applySettingsEdit(e); });
    };
    cb.windowCommitted = [h](const ServerOptions::SettingsWindow& w) {
        h->withGame([&w](GameHost& g) { g.commitWindow(w); });
    };
    fillServerCallbacks(cb, host);
    fillRulesCallbacks(cb, host);
    return cb;
}

} // namespace qorsdl
