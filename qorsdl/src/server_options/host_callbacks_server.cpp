// The server page's callbacks over the in-process host: the host switches,
// the teams, who may join and the ban list, kicks, and the local player.
// Each member reaches the game host under the game lock (withGame) and
// answers from one snapshot.

#include "qorsdl/src/server_options/host_callbacks.h"

#include "qorsdl/src/host/local_host.h"

namespace qorsdl {

namespace {

// The local player's unit in the hosted game; 0 without one.
std::uint32_t localUnit(const qor::server::GameHost& game) {
    for (const auto& [peer, client] : game.clients)
        if (game.isLocalClient(client))
            return client.objectId;
    return 0;
}

} // namespace

void fillServerCallbacks(ServerOptions::Callbacks& cb, LocalHost& host) {
    using qor::server::GameHost;
    LocalHost* h = &host;
    cb.hostSwitches = [h] { return h->withGame([](GameHost& g) { return g.hostSwitches(); }); };
    cb.setHostSwitches = [h](const GameHost::HostSwitches& s) {
        h->withGame([&](GameHost& g) { g.applyHostSwitches(s); });
    };
    cb.teamState = [h] { return h->withGame([](GameHost& g) { return g.teamsView(); }); };
    cb.setTeamSwitch = [h](int which, bool on) {
        h->withGame([&](GameHost& g) {
            if (which == 0)
                g.setTeamPlay(on);
            else if (which == 1)
                g.setAutoAssign(on);
            else
                g.setTeamDamage(on);
        });
    };
    cb.reassignTeams = [h] { h->withGame([](GameHost& g) { g.reshuffleTeams(); }); };
    cb.movePlayersToTeam = [h](const std::vector<std::string>& names, std::uint8_t team) {
        h->withGame([&](GameHost& g) { g.moveToTeam(names, team); });
    };
    cb.joinTeam = [h](std::uint8_t team) {
        h->withGame([&](GameHost& g) {
            if (const std::uint32_t me = localUnit(g))
                g.joinTeamLocal(me, team);
        });
    };
    cb.renameTeam = [h](std::uint8_t team, const std::string& name) {
        h->withGame([&](GameHost& g) { g.renameTeamAs(team, name); });
    };
    cb.accessSettings = [h] { return h->withGame([](GameHost& g) { return g.accessSettings(); }); };
    cb.setAccessSettings = [h](const GameHost::AccessSettings& a) {
        h->withGame([&](GameHost& g) { g.setAccessSettings(a); });
    };
    cb.banList = [h] {
        return h->withGame([](GameHost& g) {
            std::vector<std::string> names;
            for (const auto& ban : g.banListView())
                names.push_back(ban.name);
            return names;
        });
    };
    cb.addListedName = [h](const std::string& name, bool accessList) {
        h->withGame([&](GameHost& g) { g.addAccessEntry(name, accessList); });
    };
    cb.removeListedName = [h](std::uint64_t index, bool accessList) {
        h->withGame([&](GameHost& g) { g.removeAccessEntry(index, accessList); });
    };
    // The local player is never kicked: the host skips his unit.
    cb.kickPlayers = [h](const std::vector<std::string>& names, bool ban) {
        h->withGame([&](GameHost& g) { g.kickPlayers(names, ban, localUnit(g)); });
    };
    cb.localPlayerId = [h] {
        return h->withGame([](GameHost& g) { return static_cast<std::uint16_t>(localUnit(g)); });
    };
}

} // namespace qorsdl
