// The teams page of the hosting player's server options window: the team
// switches, dealing the players again, moving players into a team and
// renaming one. A switch the game mode keeps fixed is never changed here.

#include "server/host/flag_teams.h"
#include "server/host/game_host.h"
#include "server/host/teams.h"

#include "server/world/player_data.h"
#include "server/world/world.h"

#include "qor/strings/text_conversion.h"

namespace qor::server {

namespace {

constexpr std::uint32_t kTeamDamage = 0x1, kAutoAssign = 0x2, kTeamPlay = 0x4;
constexpr std::uint32_t kCarriesFlag = 0x1; // the flag's bit of the held weapon kinds

bool anyTeam(const World& w) {
    return teamCount(w) != 0;
}

} // namespace

GameHost::TeamsView GameHost::teamsView() const {
    const World& w = world();
    TeamsView v;
    v.teamPlay = (w.teamRules & kTeamPlay) ? 1 : 0;
    v.autoAssign = (w.teamRules & kAutoAssign) ? 1 : 0;
    v.teamDamage = (w.teamRules & kTeamDamage) ? 1 : 0;
    v.chatMap = (w.flags & world_flag::ChatMap) ? 1 : 0;
    v.lockedSwitches = options.lockedSwitches;
    for (const Team& t : w.teams)
        if (t.active)
            v.teams.push_back({t.id, qor::strings::toUtf8(t.name), t.colour});
    for (const auto& [peer, c] : clients) {
        const ServerObject* unit = w.objectById(c.objectId);
        v.players.push_back({c.name, c.objectId, unit ? unit->team : std::uint8_t{0}});
    }
    return v;
}

void GameHost::setTeamPlay(bool on) {
    World& w = world();
    if (((w.teamRules & kTeamPlay) != 0) == on || (options.lockedSwitches & kTeamPlay))
        return;
    if (on) {
        Fight ctx = fight();
        makeFlagTeams(ctx);
        if (w.teamRules & kAutoAssign)
            reassignTeams(ctx, false);
        else
            switchTeamFlags(w, true);
    } else {
        switchTeamFlags(w, false);
        removeAllTeams(w, true);
    }
}

void GameHost::setAutoAssign(bool on) {
    World& w = world();
    if (((w.teamRules & kAutoAssign) != 0) == on || (options.lockedSwitches & kAutoAssign))
        return;
    if (!on) {
        w.teamRules &= ~kAutoAssign;
        switchTeamFlags(w, true);
        return;
    }
    switchTeamFlags(w, false);
    // With no team there is nobody to deal: the switch stays off.
    if (!anyTeam(w))
        return;
    w.teamRules |= kAutoAssign;
    Fight ctx = fight();
    reassignTeams(ctx, false);
}

void GameHost::setTeamDamage(bool on) {
    World& w = world();
    if (options.lockedSwitches & kTeamDamage)
        return;
    w.teamRules = on ? w.teamRules | kTeamDamage : w.teamRules & ~kTeamDamage;
}

void GameHost::reshuffleTeams() {
    if (options.lockedSwitches & kTeamPlay)
        return;
    Fight ctx = fight();
    reassignTeams(ctx, true);
}

void GameHost::moveToTeam(const std::vector<std::string>& names, std::uint8_t teamId) {
    World& w = world();
    Team* team = findTeam(w, teamId);
    if (!team)
        return;
    Fight ctx = fight();
    for (const std::string& name : names)
        for (const auto& [peer, c] : clients) {
            // Exactly the client's name: letter case counts here.
            if (c.name != name)
                continue;
            ServerObject* unit = w.objectById(c.objectId);
            if (!unit || !unit->playerData || unit->playerData->observing)
                continue;
            if (memberOfTeam(w, *unit, unit->team))
                switchTeam(w, *unit, *team, true, ctx.rng, ctx.frame);
            else
                joinTeam(w, teamId, *unit, true, true, ctx.rng, ctx.frame);
        }
}

void GameHost::joinTeamLocal(std::uint32_t objectId, std::uint8_t teamId) {
    World& w = world();
    Team* team = findTeam(w, teamId);
    ServerObject* unit = w.objectById(objectId);
    if (!team || !unit || !unit->playerData || unit->playerData->observing ||
        (unit->playerData->weaponClasses & kCarriesFlag))
        return;
    Fight ctx = fight();
    if (memberOfTeam(w, *unit, unit->team)) {
        switchTeam(w, *unit, *team, true, ctx.rng, ctx.frame);
        if (!(w.flags & world_flag::ChatMap)) {
            const auto [x, y] = w.playerStart(*unit, ctx.rng);
            w.seams->map->teleport(w, *unit, x, y, ctx.frame);
        }
    } else {
        joinTeam(w, teamId, *unit, true, true, ctx.rng, ctx.frame);
    }
}

void GameHost::renameTeamAs(std::uint8_t teamId, std::string_view name) {
    World& w = world();
    Team* team = findTeam(w, teamId);
    const std::u16string wide = qor::strings::toUtf16(name);
    if (!team || wide.empty())
        return;
    for (const Team& t : w.teams)
        if (t.active && namesEqualIgnoringCase(t.name, wide))
            return;
    renameTeam(w, *team, wide);
}

} // namespace qor::server
