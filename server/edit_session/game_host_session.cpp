#include "server/edit_session/game_host_session.h"

#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

namespace qor::server {

std::vector<SessionPlayer> GameHostSession::players() const {
    std::vector<SessionPlayer> out;
    out.reserve(host_.clients.size());
    for (const auto& [peer, client] : host_.clients) {
        SessionPlayer p;
        p.id = peer;
        p.name = client.name;
        p.inGame = client.inGame;
        if (const ServerObject* o = host_.playerObject(peer); o && !o->destroyed()) {
            p.objectId = o->id;
            p.playing = o->playerData && !o->playerData->observing;
        }
        p.peer = host_.clientRecord(peer) != nullptr;
        p.ownClient = p.peer && host_.peerHasExtension(peer);
        out.push_back(std::move(p));
    }
    return out;
}

std::size_t GameHostSession::backlog(std::uint8_t player) const {
    return host_.reliableBacklog(player);
}

bool GameHostSession::sendReliable(std::uint8_t player, std::span<const std::uint8_t> bytes) {
    if (!host_.clients.contains(player) || !host_.peerHasExtension(player))
        return false;
    return host_.sendReliable(player, bytes);
}

bool GameHostSession::sendUnreliable(std::uint8_t player, std::span<const std::uint8_t> bytes) {
    if (!host_.clients.contains(player) || !host_.peerHasExtension(player))
        return false;
    return host_.sendUnreliable(player, bytes);
}

bool GameHostSession::isLocalPlayer(std::uint8_t player) const {
    return host_.isLocalPlayer(player);
}

void GameHostSession::setPlayersCantDie(bool on) {
    host_.setPlayersImmortal(on);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> GameHostSession::mapObjects() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const World& w = host_.world();
    for (const std::uint32_t id : w.mapPlacedIds)
        if (const ServerObject* o = w.objectById(id); o && o->linkId != 0)
            out.emplace_back(id, o->linkId);
    return out;
}

std::uint32_t GameHostSession::worldFrame() const {
    return host_.simulation().stepDivider.frame;
}

} // namespace qor::server
