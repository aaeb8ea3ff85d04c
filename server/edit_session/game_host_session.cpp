#include "server/edit_session/game_host_session.h"

#include "server/host/observers.h"
#include "server/world/player_data.h"
#include "server/world/rounding_scope.h"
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
        p.joinNumber = client.joinNumber;
        p.name = client.name;
        p.inGame = client.inGame;
        if (const ServerObject* o = host_.playerObject(peer); o && !o->destroyed()) {
            p.objectId = o->id;
            p.playing = o->playerData && !o->playerData->observing;
        }
        p.peer = host_.clientRecord(peer) != nullptr;
        p.ownClient = p.peer && host_.peerHasExtension(peer);
        if (const auto endpoint = host_.peerEndpoint(peer))
            p.address = endpoint->address;
        out.push_back(std::move(p));
    }
    return out;
}

std::size_t GameHostSession::backlog(std::uint8_t player) const {
    return host_.reliableBacklog(player);
}

std::size_t GameHostSession::sequenceGap(std::uint8_t player) const {
    const qor::net::HostTransport::Peer* record = host_.clientRecord(player);
    if (!record)
        return 0;
    // From the oldest number not yet acknowledged to the next one to send.
    // An acknowledgement n says the peer has everything before n, so once
    // all is acknowledged the last one equals the next to send: the gap is
    // none then, not a whole turn of the numbers (which would keep the live
    // view from a quiet member for good).
    const qor::net::ReliableChannel& channel = record->channel;
    if (channel.packets.empty())
        return 0;
    return static_cast<std::uint8_t>(channel.nextSeq - channel.packets.front().seq);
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

bool GameHostSession::gameOver() const {
    return (host_.world().flags & world_flag::Intermission) != 0;
}

void GameHostSession::clearGameOver() {
    Simulation& sim = host_.simulation();
    host_.world().flags &= ~world_flag::Intermission;
    sim.intermissionArmed = 0;
    sim.intermissionMinEnd = 0;
    sim.intermissionOver = 0;
}

namespace {

ServerObject* character(World& world, std::uint32_t objectId) {
    ServerObject* o = world.objectById(objectId);
    return o && o->playerData && !o->destroyed() ? o : nullptr;
}

} // namespace

bool GameHostSession::makeObserver(std::uint32_t objectId) {
    ServerObject* o = character(host_.world(), objectId);
    if (!o)
        return false;
    RoundingScope rounding(host_.options.roundTowardZero != 0);
    Fight fight = host_.simulation().fight(host_.world().frame);
    return qor::server::makeObserver(fight, *o, 0, false);
}

void GameHostSession::returnToPlay(std::uint32_t objectId) {
    World& w = host_.world();
    ServerObject* o = character(w, objectId);
    if (!o)
        return;
    RoundingScope rounding(host_.options.roundTowardZero != 0);
    Fight fight = host_.simulation().fight(w.frame);
    assignSmallestTeam(fight, *o);
    w.seams->team->backIntoPlay(fight, *o);
    stopWatching(fight, *o);
    o->playerData->watchedId = 0;
}

void GameHostSession::movePlayer(std::uint32_t objectId, float x, float y) {
    World& w = host_.world();
    ServerObject* o = character(w, objectId);
    if (!o)
        return;
    RoundingScope rounding(host_.options.roundTowardZero != 0);
    w.seams->map->teleport(w, *o, x, y, host_.simulation().stepDivider.frame);
    o->playerData->viewX = x;
    o->playerData->viewY = y;
}

std::pair<float, float> GameHostSession::playerStart(std::uint32_t objectId) {
    World& w = host_.world();
    ServerObject* o = character(w, objectId);
    if (!o)
        return {0.0f, 0.0f};
    RoundingScope rounding(host_.options.roundTowardZero != 0);
    return w.playerStart(*o, host_.simulation().rng);
}

} // namespace qor::server
