// The server page's callbacks over the in-process host: the host switches,
// the teams, who may join and the ban list, kicks, and the local player.
// Each member reaches the game host under the game lock (withGame) and
// answers from one snapshot; without a host, with the neutral answer.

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

// Work without an answer.
template <class Work>
void act(const HostSource& h, Work&& work) {
    onGame(h, 0, [&](qor::server::GameHost& g) {
        work(g);
        return 0;
    });
}

} // namespace

void fillServerCallbacks(ServerOptions::Callbacks& cb, HostSource source) {
    using qor::server::GameHost;
    const HostSource h = std::move(source);
    cb.hostSwitches = [h] { return onGame(h, neutralHostSwitches(), [](GameHost& g) { return g.hostSwitches(); }); };
    cb.setHostSwitches = [h](const GameHost::HostSwitches& s) { act(h, [&](GameHost& g) { g.applyHostSwitches(s); }); };
    cb.teamState = [h] { return onGame(h, ServerOptions::TeamState{}, [](GameHost& g) { return g.teamsView(); }); };
    cb.setTeamSwitch = [h](int which, bool on) {
        act(h, [&](GameHost& g) {
            if (which == 0)
                g.setTeamPlay(on);
            else if (which == 1)
                g.setAutoAssign(on);
            else
                g.setTeamDamage(on);
        });
    };
    cb.reassignTeams = [h] { act(h, [](GameHost& g) { g.reshuffleTeams(); }); };
    cb.movePlayersToTeam = [h](const std::vector<std::string>& names, std::uint8_t team) {
        act(h, [&](GameHost& g) { g.moveToTeam(names, team); });
    };
    cb.joinTeam = [h](std::uint8_t team) {
        act(h, [&](GameHost& g) {
            if (const std::uint32_t me = localUnit(g))
                g.joinTeamLocal(me, team);
        });
    };
    cb.renameTeam = [h](std::uint8_t team, const std::string& name) {
        act(h, [&](GameHost& g) { g.renameTeamAs(team, name); });
    };
    cb.accessSettings = [h] {
        return onGame(h, neutralAccessSettings(), [](GameHost& g) { return g.accessSettings(); });
    };
    cb.setAccessSettings = [h](const GameHost::AccessSettings& a) {
        act(h, [&](GameHost& g) { g.setAccessSettings(a); });
    };
    cb.banList = [h] {
        return onGame(h, std::vector<std::string>{}, [](GameHost& g) {
            std::vector<std::string> names;
            for (const auto& ban : g.banListView())
                names.push_back(ban.name);
            return names;
        });
    };
    cb.addListedName = [h](const std::string& name, bool accessList) {
        act(h, [&](GameHost& g) { g.addAccessEntry(name, accessList); });
    };
    cb.removeListedName = [h](std::uint64_t index, bool accessList) {
        act(h, [&](GameHost& g) { g.removeAccessEntry(index, accessList); });
    };
    // The local player is never kicked: the host skips his unit.
    cb.kickPlayers = [h](const std::vector<std::string>& names, bool ban) {
        act(h, [&](GameHost& g) { g.kickPlayers(names, ban, localUnit(g)); });
    };
    cb.localPlayerId = [h] {
        return onGame(h, std::uint16_t{0}, [](GameHost& g) { return static_cast<std::uint16_t>(localUnit(g)); });
    };
}

} // namespace qorsdl
