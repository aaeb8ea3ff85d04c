// Teams named after their flags.

#include "server/host/flag_teams.h"

#include "server/host/teams.h"

#include "server/world/world.h"

#include <array>
#include <string_view>

namespace qor::server {

namespace {

// The string-table key of each team colour's name; a flag without a team
// material has colour 0, whose name is "None".
constexpr std::array<std::string_view, 10> kColourKeys{
    "advserv.wnd:None",
    "modifier.db:MaterialTeamRedDesc",
    "modifier.db:MaterialTeamBlueDesc",
    "modifier.db:MaterialTeamGreenDesc",
    "modifier.db:MaterialTeamCyanDesc",
    "modifier.db:MaterialTeamYellowDesc",
    "modifier.db:MaterialTeamVioletDesc",
    "modifier.db:MaterialTeamBlackDesc",
    "modifier.db:MaterialTeamWhiteDesc",
    "modifier.db:MaterialTeamOrangeDesc",
};

} // namespace

void makeFlagTeams(Fight& fight) {
    World& w = fight.world;
    w.teamRules |= 0x4;
    addTeam(w, 0);
    addTeam(w, 0);
    for (auto& [id, o] : w.objects) {
        if (!o.hasClass(object_class::FLAG) || o.destroyed() || o.team == 0)
            continue;
        Team* t = findTeam(w, o.team);
        if (!t)
            continue;
        const std::uint8_t colour = teamColourOf(o, fight.modifiers);
        if (colour < kColourKeys.size()) {
            const std::u16string name = worldText(w, kColourKeys[colour]);
            t->setName(name.size(), name.data(), 1);
        }
        t->colour = colour;
        queueBroadcast(w, teamMessage(w, *t));
        t->flagId = o.id;
    }
}

} // namespace qor::server
