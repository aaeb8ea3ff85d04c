// Map corrections for arriving members: a client draws the map from its own
// copy of the file, while the host's world may differ (a saved game, things
// destroyed before he came). An arriving member is told what is gone, the
// wall numbers the host sends him are put in the file's numbering, and team
// memberships are exchanged with the co-op members.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/host/teams.h"
#include "server/world/world.h"

#include <algorithm>
#include <set>

namespace qor::coop {

using qor::server::ServerObject;
namespace object_class = qor::server::object_class;
namespace object_flag = qor::server::object_flag;

namespace {

constexpr std::uint8_t kDestroyObject = 0x31, kDestroyWall = 0x3A;

std::vector<std::uint8_t> withNumber(std::uint8_t code, std::uint16_t number) {
    return {code, static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>(number >> 8)};
}

} // namespace

void CoopDirector::playerEntered(std::uint8_t player) {
    const auto it =
        std::find_if(party_.begin(), party_.end(), [&](const PartyMember& m) { return m.player == player; });
    if (it == party_.end())
        return;
    PartyMember& member = *it;
    syncTeams(member);
    if (member.isHost)
        return;
    findGoneStatics();
    for (std::uint16_t wire : goneStatics_)
        sendToMember(member, withNumber(kDestroyObject, wire));
    for (std::uint16_t wall : goneWalls_) {
        replayedWalls_[player].insert(wall);
        sendToMember(member, withNumber(kDestroyWall, wall));
    }
}

void CoopDirector::findGoneStatics() {
    goneStatics_.clear();
    if (fileStatics_.empty() || !host_)
        return;
    std::set<std::uint32_t> present;
    for (const auto& [id, o] : world().objects)
        if (o.hasClass(object_class::IMMOBILE | object_class::CLIENT_PERSIST) && !o.destroyed() && !o.deleted &&
            o.linkId != 0)
            present.insert(o.linkId);
    for (std::uint32_t number : fileStatics_)
        if (present.count(number) == 0)
            goneStatics_.push_back(static_cast<std::uint16_t>(number | 0x8000));
}

std::optional<std::vector<std::uint8_t>> CoopDirector::rewriteWallMessage(std::uint8_t player,
                                                                          std::span<const std::uint8_t> bytes) {
    if (wallRenumber_.empty() || bytes.size() <= 2 || bytes[0] != kDestroyWall)
        return std::nullopt;
    const auto member =
        std::find_if(party_.begin(), party_.end(), [&](const PartyMember& m) { return m.player == player; });
    if (member == party_.end() || member->isHost)
        return std::nullopt;
    const auto wall = static_cast<std::uint16_t>(bytes[1] | (bytes[2] << 8));
    // The director's own replays already carry the file's numbers.
    std::set<std::uint16_t>& replayed = replayedWalls_[player];
    if (replayed.erase(wall) != 0)
        return std::nullopt;
    const auto to = wallRenumber_.find(wall);
    if (to == wallRenumber_.end())
        return std::nullopt;
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    out[1] = static_cast<std::uint8_t>(to->second & 0xFF);
    out[2] = static_cast<std::uint8_t>(to->second >> 8);
    return out;
}

void CoopDirector::syncTeams(const PartyMember& member) {
    qor::server::World& w = world();
    auto teamOf = [&](const ServerObject* unit) -> qor::server::Team* {
        if (!unit || !unit->playerData || unit->team == 0 || !qor::server::isTeamMember(w, *unit, unit->team))
            return nullptr;
        return qor::server::findTeam(w, unit->team);
    };
    const ServerObject* arriving = host_->playerObject(member.player);
    std::optional<std::vector<std::uint8_t>> joinMessage;
    if (const qor::server::Team* team = teamOf(arriving))
        joinMessage = qor::server::teamMemberMessage(*team, *arriving);
    for (const PartyMember& other : party_) {
        if (other.player == member.player)
            continue;
        const ServerObject* unit = host_->playerObject(other.player);
        if (member.coopClient)
            if (const qor::server::Team* team = teamOf(unit))
                host_->sendToPlayer(member.player, qor::server::teamMemberMessage(*team, *unit), true);
        if (joinMessage && other.coopClient && hostListsPlayer(other.player) && host_->clients.at(other.player).inGame)
            host_->sendToPlayer(other.player, *joinMessage, true);
    }
}

} // namespace qor::coop
